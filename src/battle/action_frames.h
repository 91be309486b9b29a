// ActionFrames: the attack-action frame lists of the battle, one per action
// number 0 to 999.  Each list is the index/data pair of its "fight/" files:
// its count is the number of frames, its entries the frames' run-length
// pictures; a list without entries is not loaded.  The battle loads a list
// when an action animation first needs it and frees them all when the battle
// field goes; the pictures are drawn by PictureId like every other (the game
// hands this table to the picture look-up, `pictureTables`).
#pragma once

#include <cstdint>

#include "files/record_files.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_id.h" // kActionCount, kActionFrameBase, kFramesPerAction

extern IdxGrpPair ActionFrames[kActionCount];

// Whether the action's frame list is loaded.
bool actionFramesLoaded(int action);
// Frees one action's frame list (nothing outside 0 .. 999).
void freeActionFrames(int action);
// Frees every frame list.
void freeAllActionFrames();

// The PictureId of frame `frame` of action `action`.
constexpr int32_t actionFrameId(int action, int frame)
{
    return kActionFrameBase + action * kFramesPerAction + frame;
}

// Draws one frame at (x, y) (its offsets applied) through the surface's
// picture drawing, limited to clip.
void drawActionFrame(CGraphInterface* target, int x, int y, int action, int frame,
                     const ZYR_RECT* clip, uint8_t alpha, uint8_t mode);
