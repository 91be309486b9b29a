// Pictures by id: the table look-up, the override files and the drawing
// through the picture-id cache.
#include "graphics/picture_id.h"

#include <SDL/SDL.h>

#include <cstdio>

#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"
#include "graphics/pixel_ops.h"
#include "files/file_services.h"
#include "base/log.h"

PictureTables pictureTables;

namespace {

RLE8Pic tableEntry(const IdxGrpPair* table, int32_t number)
{
    // Number 0 means no picture, so an id equal to a range's base yields an empty result.
    if (number <= 0 || table == nullptr)
        return RLE8Pic{};
    return readRLE8Pic(table->entry(number), table->size(number));
}

// Blits the stored surface with the picture's offsets, limited to clip and the
// target.
void blitCachedPicture(CGraphSDL* target, int x, int y, const RLE8Pic& pic,
                       SDL_Surface* picture, const ZYR_RECT* clip, uint8_t alpha, uint8_t mode)
{
    // The offsets are subtracted: with x = 100 and an xOffset of 30, the left edge lands at 70.
    const ZYR_RECT placed{x - pic.xOffset, y - pic.yOffset, picture->w, picture->h};
    const ZYR_RECT visible = pictureDrawArea(target, clip, placed.x, placed.y, placed.w, placed.h);
    if (visible.w < 1 || visible.h < 1)
        return;
    // The source part is counted from the picture's own corner: placed at x = -20 and visible from
    // 0, it is read from column 20.
    SDL_Rect from{Sint16(visible.x - placed.x), Sint16(visible.y - placed.y), Uint16(visible.w),
                  Uint16(visible.h)};
    SDL_Rect to{Sint16(visible.x), Sint16(visible.y), Uint16(visible.w), Uint16(visible.h)};
    SDLBlitWithAlphaMode(picture, &from, target->sdlSurface, &to, alpha, mode);
}

} // namespace

RLE8Pic findPicture(int32_t id)
{
    if (id <= 0)
        return RLE8Pic{};
    // Ranges are tested from the highest base down and the first match wins, so the bases must
    // stay in descending order here.
    if (id >= kEffectPictureBase)
        return tableEntry(pictureTables.effects, id - kEffectPictureBase);
    if (id >= kActionFrameBase) {
        const int action = (id - kActionFrameBase) / kFramesPerAction;
        // The remainder is taken from the whole id, so it gives the frame within the action only
        // while kActionFrameBase is a multiple of kFramesPerAction. Unlike in tableEntry, number 0
        // is looked up here.
        const int frame = id % kFramesPerAction;
        // Keeps the index inside the actionFrames array for ids between the last action and the
        // effect range.
        if (action >= kActionCount)
            return RLE8Pic{};
        const IdxGrpPair* frames = pictureTables.actionFrames ? &pictureTables.actionFrames[action] : nullptr;
        if (frames == nullptr || frames->entries == nullptr) {
            logWarning("Warning: 索引为%d的出招动画不存在或未读入内存。\n", action);
            return RLE8Pic{};
        }
        return readRLE8Pic(frames->entry(frame), frames->size(frame));
    }
    if (id >= kBattlePictureBase)
        return tableEntry(pictureTables.battle, id - kBattlePictureBase);
    if (id >= kScenePictureBase)
        return tableEntry(pictureTables.scene, id - kScenePictureBase);
    return tableEntry(pictureTables.worldMap, id);
}

void pictureOverridePath(int32_t id, char* buffer, size_t capacity)
{
    // The ranges must match findPicture's. For example, kScenePictureBase + 12 gives
    // mirel/scene_pic/00012.png, and frame 7 of action 3 gives mirel/action_pic/00003_00007.png.
    if (id >= kEffectPictureBase)
        std::snprintf(buffer, capacity, "mirel/skill_pic/%05d.png", id - kEffectPictureBase);
    else if (id >= kActionFrameBase)
        std::snprintf(buffer, capacity, "mirel/action_pic/%05d_%05d.png",
                      (id - kActionFrameBase) / kFramesPerAction, id % kFramesPerAction);
    else if (id >= kBattlePictureBase)
        std::snprintf(buffer, capacity, "mirel/battle_pic/%05d.png", id - kBattlePictureBase);
    else if (id >= kScenePictureBase)
        std::snprintf(buffer, capacity, "mirel/scene_pic/%05d.png", id - kScenePictureBase);
    else
        std::snprintf(buffer, capacity, "mirel/bigmap_pic/%05d.png", id);
}

void drawPictureById(CGraphSDL* target, int x, int y, int32_t id, const ZYR_RECT* clip,
                     uint8_t alpha, uint8_t mode)
{
    // The table entry is needed even when an override file exists, because the drawing offsets
    // come from it. An id without an entry draws nothing.
    const RLE8Pic pic = findPicture(id);
    if (!pic)
        return;
    applyCacheLimits();
    if (id >= 0) {
        if (SDL_Surface* cached = pictureIdCache.find(id)) {
            blitCachedPicture(target, x, y, pic, cached, clip, alpha, mode);
            return;
        }
    }

    char path[200];
    pictureOverridePath(id, path, sizeof path);
    // Without an override file the table picture is drawn straight away, and this function caches
    // nothing.
    if (!fileExists(path)) {
        drawRLE8Pic(target, x, y, pic, clip, alpha, mode, id);
        return;
    }

    SDL_Surface* copy = nullptr;
    {
        CGraphSDL loaded;
        loadPictureFile(&loaded, path);
        if (loaded.sdlSurface == nullptr) {
            // A file that exists but cannot be loaded ends the draw without falling back to the
            // table picture. Nothing is cached by id, so the next call tries again.
            logError("Read image %s error!\n", path);
            return;
        }
        // The copy outlives the temporary `loaded` and is the surface both drawn and offered to
        // the cache.
        copy = copySDLSurface(loaded.sdlSurface);
    }
    if (copy == nullptr)
        return;
    // Drawn first, because the next step may free it. If insert accepts the copy the cache owns
    // it, otherwise it is released here.
    blitCachedPicture(target, x, y, pic, copy, clip, alpha, mode);
    if (id < 0 || !pictureIdCache.insert(id, copy))
        SDL_FreeSurface(copy);
}
