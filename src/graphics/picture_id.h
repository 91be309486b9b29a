// PictureId: one integer naming every sprite of the game; its range selects
// the picture table.
//
//   1 .. 99999999            world map   (number = id)
//   100000001 .. 199999999   scene       (number = id - 100000000)
//   200000001 .. 299999999   battle      (number = id - 200000000)
//   300000000 .. 399999999   action frames: action (id - 300000000) / 10000,
//                            frame id % 10000 (frames count from 0)
//   400000001 and above      skill effects (number = id - 400000000)
//
// Number 0 of a table, ids of 0 and below and numbers at or beyond a table's
// count have no picture.  A PNG file under "mirel/" with the picture's number
// takes the place of the run-length picture when it exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/record_files.h"
#include "graphics/graph_interface.h"
#include "graphics/rle8_picture.h"

class CGraphSDL;

constexpr int32_t kEffectPictureBase = 400000000;
// The action frames: kActionCount actions of up to kFramesPerAction frames.
constexpr int kActionCount = 1000;
constexpr int32_t kActionFrameBase = 300000000;
constexpr int32_t kFramesPerAction = 10000;

// The tables the ids are looked up in.  The game hands them in at start-up:
// the picture sets of the game data and the battle's action frame lists
// (kActionCount of them, a list without entries being not loaded).  A table
// left null holds no pictures.
struct PictureTables {
    const IdxGrpPair* worldMap = nullptr;
    const IdxGrpPair* scene = nullptr;
    const IdxGrpPair* battle = nullptr;
    const IdxGrpPair* effects = nullptr;
    const IdxGrpPair* actionFrames = nullptr;
};
extern PictureTables pictureTables;

// The picture of an id, or an absent one.  An action whose frames are not
// loaded logs a warning naming the action.
RLE8Pic findPicture(int32_t id);

// The override file of an id: "mirel/skill_pic/%05d.png",
// "mirel/action_pic/%05d_%05d.png" (action, frame), "mirel/battle_pic/%05d.png",
// "mirel/scene_pic/%05d.png" or "mirel/bigmap_pic/%05d.png".
void pictureOverridePath(int32_t id, char* buffer, size_t capacity);

// Draws the picture of an id at (x, y) (its offsets applied) onto the
// software surface, limited to clip, with the alpha and mode (normal, dark,
// bright).  A decoded or loaded picture is kept in `pictureIdCache`, in its
// normal colours, and later draws blit that copy.  Nothing is drawn for an id
// without a run-length picture, even when an override file exists; an
// override file that cannot be decoded logs "Read image %s error!".
void drawPictureById(CGraphSDL* target, int x, int y, int32_t id, const ZYR_RECT* clip,
                     uint8_t alpha, uint8_t mode);
