// Attack areas: the cells of the 64 x 64 battle grid an action reaches around
// a centre cell, returned in a cell mask (4096 bytes, byte x + 64 y, 1 =
// inside).  Sixteen shapes (area types 0-15, SkillRecord field 35) of a size
// (field 67), turned by a direction where the shape has one (0 up, 1 right,
// 2 left, 3 down, -1 none) and widened by the actor's extra area.  The area
// functions only compute: they never change roles or draw.
#pragma once

#include <cstdint>

class CObjMap;

// Area types.
enum AreaType : int32_t {
    AREA_POINT = 0,
    AREA_LINE = 1,
    AREA_CROSS = 2,
    AREA_SQUARE = 3,
    AREA_DIAMOND = 4,
    AREA_WHOLE_MAP = 5,
    AREA_SELF = 6,
    AREA_GRID = 7,
    AREA_DOUBLE_BARS = 8,
    AREA_STAR = 9,
    AREA_WIDENING_FAN = 10,
    AREA_NARROWING_FAN = 11,
    AREA_PINWHEEL = 12,
    AREA_WIDE_LINE = 13,
    AREA_DISC = 14,
    AREA_WIDE_CROSS = 15,
};

// Zeroes the 4096 bytes of the mask, or of the running battle's areaMask
// when it is null.
void clearAreaMask(uint8_t* mask);

// The area around (x, y) into `out`, whose 4096 bytes it replaces (the
// running battle's areaMask when null).  Only cells of the map (and of the
// grid) are marked, the centre too; the work is bounded by the map, whatever
// the size.  A type above 15, or a turned type without a direction, marks the
// centre alone.  The map gives the bounds (64 x 64 when null).
void markAreaCells(const CObjMap* map, int32_t x, int32_t y, int32_t areaType, int32_t size, int32_t direction,
                   uint8_t extra, uint8_t* out);
