// The picture kept beside each save: the screen at saving time, 640 x 480,
// with where the lead stands, the save time and the version written on it.
#pragma once

#include "graphics/bounded_picture.h"

#include <cstdint>
#include <ctime>

class CGraphInterface;

// A new 640 x 480 surface (owned by the caller) holding the screen; with
// `withInfo` the captions: in a scene its name at (10, 10), on the world map
// "大地图", then "坐标：(x, y)" of the lead at (40, 40); in any other place
// neither line; "保存时间：..." of `when` (local time) at (40, 75) and the
// version at (40, 110), shadowed, in palette colour 240.
CGraphInterface* renderSaveThumbnail(bool withInfo, time_t when);
// Renders the thumbnail of now and writes it as a PNG file (through a
// temporary file): 0, or -1 (logged) when it cannot be written.
int32_t saveThumbnail(const char* path, bool withInfo);

// kSlotPictureBounds (graphics/bounded_picture.h) says what a slot's picture may be.

// The picture of save slot `slot` ("save/save<slot>.png") stretched (smooth)
// to width x height, as the save and load panel shows it; the caller owns it.
// Null when the slot has none (nothing logged: a save may be without its
// picture) and when its picture is refused (logged): past
// kSlotPictureBounds, no PNG, or damaged.
CGraphInterface* loadSlotPicture(int slot, int width, int height);
