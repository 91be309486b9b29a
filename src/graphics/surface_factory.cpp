// The surface factories.
#include "graphics/surface_factory.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "files/settings.h"
#include "graphics/graph_sdl.h"
#include "graphics/graph_sdl_gl.h"
#include "platform/sdl_platform.h"

#include <string>

namespace {

// Owns the new surface until createScreen succeeds: a throw deletes it before the exception goes
// on, so callers have nothing to free on failure.
CGraphInterface* makeScreen(CGraphInterface* surface, int width, int height, uint8_t fullScreen)
{
    try {
        surface->createScreen(width, height, fullScreen);
    } catch (...) {
        delete surface;
        throw;
    }
    return surface;
}

} // namespace

CGraphInterface* createScreenSurface(int width, int height, uint8_t fullScreen)
{
    if (OpenGL) {
        try {
            return makeScreen(new CGraphSDLGL(), width, height, fullScreen);
        } catch (ZYR_Exception& failure) {
            // Just the video mode error leads to the software back end; other failures go to the
            // caller unchanged.
            if (failure.errorNumber() != ERR_VIDEO_MODE)
                throw;
            // No OpenGL here (a remote shell, a minimal desktop): this run
            // draws with the software back end at its own size; the setting
            // itself is kept for the next run.
            std::string why = failure.message();
            // Trailing line breaks would split the log line inside its brackets.
            while (!why.empty() && why.back() == '\n')
                why.pop_back();
            logWarning("OpenGL cannot be used (%s); this run draws without it.\n", why.c_str());
            OpenGL = 0;
            // The arguments and the window globals change together, so the window made below and
            // the code that reads WindowWidth and WindowHeight agree on its size.
            width = WindowWidth = kLogicalScreenWidth;
            height = WindowHeight = kLogicalScreenHeight;
        }
    }
    return makeScreen(new CGraphSDL(), width, height, fullScreen);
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
    // The outcome of loadFile is read from the surface itself: no SDL surface, or zero for both
    // width and height, counts as nothing loaded.
    if (surface->getSDLSurface() == nullptr || (surface->width == 0 && surface->height == 0)) {
        delete surface;
        return nullptr;
    }
    return surface;
}
