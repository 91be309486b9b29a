/*
 * Finds a role's portrait through its record and hands out the whole picture, its top-left corner,
 * or a drawing of that corner. The two corner functions both go through loadRolePortrait and
 * delete the surface it returns, while surfaces returned from here belong to the caller.
 */
#include "world/media/role_portraits.h"

#include "files/pak_archive.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "world/records/game_data.h"

#include <cstdio>

namespace {

constexpr int kBlankPortraitWidth = 560;
constexpr int kBlankPortraitHeight = 400;
constexpr int kPortraitCorner = 100;

} // namespace

CGraphInterface* loadRolePortrait(int role)
{
    const RoleRecord* record = gameData.role(role);
    if (record != nullptr) {
        const int portrait = (*record)[RoleField::Figure];
        char path[64];
        // 12 gives 12.png, 10012 gives 12i.png, and exactly 10000 already counts as an "i"
        // picture, 0i.png.
        if (portrait < 10000)
            std::snprintf(path, sizeof path, "resource/head/%d.png", portrait);
        else
            std::snprintf(path, sizeof path, "resource/head/%di.png", portrait % 10000);
        // A picture the pack set does not list is not tried at all; one that is listed but fails
        // to load also ends in the blank surface.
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

void drawRoleHead(CGraphInterface* target, int role, int x, int y)
{
    CGraphInterface* portrait = loadRolePortrait(role);
    if (portrait == nullptr)
        return;
    const ZYR_RECT part{0, 0, 100, 100};
    const ZYR_RECT place{x, y, 100, 100};
    portrait->blitTo(target, &part, &place);
    delete portrait;
}
