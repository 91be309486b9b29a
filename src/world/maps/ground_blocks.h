// The ground tiles no figure stands on: water, deep mud and the like.  The
// scene maps and the battle field share them.
#pragma once

#include <cstdint>

// Ground codes (layer value / 2) that cannot be walked on.
constexpr bool groundBlocks(int32_t code)
{
    return (code >= 179 && code <= 181) || (code >= 253 && code <= 269) || (code >= 508 && code <= 511) ||
           (code >= 662 && code <= 665) || code == 674;
}

// Ground codes of the world map's water, where the lead rides a boat.
constexpr bool groundIsWater(int32_t code)
{
    return (code >= 179 && code <= 181) || (code >= 253 && code <= 335) || (code >= 508 && code <= 511);
}
