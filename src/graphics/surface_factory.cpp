// The surface factories.
#include "graphics/surface_factory.h"

#include <cstdio>

#include "files/pak_archive.h"
#include "graphics/graph_sdl.h"
#include "graphics/graph_sdl_gl.h"
#include "files/settings.h"
#include "ui/event_source.h"
#include "world/game_data.h"

namespace {

constexpr int kBlankPortraitWidth = 560;
constexpr int kBlankPortraitHeight = 400;
constexpr int kPortraitCorner = 100;

} // namespace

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

CGraphInterface* loadRolePortrait(int role)
{
    const RoleRecord* record = gameData.role(role);
    if (record != nullptr) {
        const int portrait = (*record)[RoleField::Figure];
        char path[64];
        if (portrait < 10000)
            std::snprintf(path, sizeof path, "resource/head/%d.png", portrait);
        else
            std::snprintf(path, sizeof path, "resource/head/%di.png", portrait % 10000);
        if (PackSet != nullptr && PackSet->contains(path)) {
            CGraphInterface* picture = loadImageSurface(path);
            if (picture != nullptr)
                return picture;
        }
    }
    return createSurface(kBlankPortraitWidth, kBlankPortraitHeight, 0);
}

CGraphInterface* loadRolePortraitCorner(int role)
{
    CGraphInterface* corner = createSurface(kPortraitCorner, kPortraitCorner, 0);
    CGraphInterface* portrait = loadRolePortrait(role);
    const ZYR_RECT part{0, 0, kPortraitCorner, kPortraitCorner};
    const ZYR_RECT place{0, 0, kPortraitCorner, kPortraitCorner};
    portrait->blitTo(corner, &part, &place);
    delete portrait;
    return corner;
}

CZYREvent* createEventSource()
{
    return new CEventSDL();
}
