// The isometric grid of the maps and animations: tiles of 36 x 18 pixels, the
// centre tile (cx, cy) drawn at the screen point (320, 240).
#pragma once

#include <cstdint>

struct GridPoint {
    int32_t x;
    int32_t y;
};

// Screen point of tile (x, y).
GridPoint tile_to_screen(int32_t x, int32_t y, int32_t cx, int32_t cy);
// Tile under the screen point (sx, sy); exact for tiles with non-negative coordinates.
GridPoint screen_to_tile(int32_t sx, int32_t sy, int32_t cx, int32_t cy);
// Screen offset from tile (x1, y1) to tile (x2, y2).
GridPoint tile_delta_to_screen(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
