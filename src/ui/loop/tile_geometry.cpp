/*
 * Converts between map tiles and screen points on a diamond grid, where a step in x goes right and
 * down and a step in y goes left and down.
 */
#include "ui/loop/tile_geometry.h"

namespace {

constexpr int32_t kHalfTileWidth = 18;
constexpr int32_t kHalfTileHeight = 9;
constexpr int32_t kCentreX = 320;
constexpr int32_t kCentreY = 240;

} // namespace

GridPoint tile_to_screen(int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    const int32_t dx = x - cx;
    const int32_t dy = y - cy;
    return {kHalfTileWidth * (dx - dy) + kCentreX, kHalfTileHeight * (dx + dy) + kCentreY};
}

GridPoint screen_to_tile(int32_t sx, int32_t sy, int32_t cx, int32_t cy)
{
    // Inverts tile_to_screen: with centre (10, 10), point (338, 249) gives e = f = 1, hence (11.5,
    // 10.5), truncated to tile (11, 10).
    const double e = double(sy - kCentreY) / kHalfTileHeight;
    const double f = double(sx - kCentreX) / kHalfTileWidth;
    // Conversion to an integer truncates toward zero.
    return {int32_t(cx + 0.5 + (e + f) / 2), int32_t(cy + 0.5 + (e - f) / 2)};
}

GridPoint tile_delta_to_screen(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;
    return {kHalfTileWidth * (dx - dy), kHalfTileHeight * (dx + dy)};
}
