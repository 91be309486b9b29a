// The surface factories.
#include "graphics/surface_factory.h"

#include "files/settings.h"
#include "graphics/graph_sdl.h"
#include "graphics/graph_sdl_gl.h"

CGraphInterface* createScreenSurface(int width, int height, uint8_t fullScreen)
{
    CGraphInterface* surface = OpenGL ? new CGraphSDLGL() : new CGraphSDL();
    try {
        surface->createScreen(width, height, fullScreen);
    } catch (...) {
        delete surface;
        throw;
    }
    return surface;
}

CGraphInterface* createSurface(int width, int height, uint8_t alpha)
{
    CGraphSDL* surface = new CGraphSDL();
    try {
        surface->createOffscreen(width, height, alpha);
    } catch (...) {
        delete surface;
        throw;
    }
    return surface;
}

CGraphInterface* loadImageSurface(const char* path)
{
    CGraphSDL* surface = new CGraphSDL();
    surface->loadFile(path);
    if (surface->getSDLSurface() == nullptr || (surface->width == 0 && surface->height == 0)) {
        delete surface;
        return nullptr;
    }
    return surface;
}
