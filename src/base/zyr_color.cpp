/*
 * Builds colours and keeps their packed identity. Components pass through set and repack, as a new
 * alpha does, while a single value is split into components and kept as packed unchanged.
 */
#include "base/zyr_color.h"

#include "base/game_palette.h"

ZYR_COLOR::ZYR_COLOR(unsigned r, unsigned g, unsigned b, unsigned a)
{
    set(r, g, b, a);
}

// 0xFF102030 gives red 0x10, green 0x20, blue 0x30 and alpha 0xFF.
ZYR_COLOR::ZYR_COLOR(uint32_t value)
    : red(uint8_t(value >> 16)), green(uint8_t(value >> 8)), blue(uint8_t(value)), alpha(uint8_t(value >> 24)),
      packed(value)
{
}

void ZYR_COLOR::set(unsigned r, unsigned g, unsigned b, unsigned a)
{
    red = uint8_t(r);
    green = uint8_t(g);
    blue = uint8_t(b);
    alpha = uint8_t(a);
    repack();
}

void ZYR_COLOR::repack()
{
    // Components 16, 32, 48, 255 pack to 0xFF302010, so they compare unequal to a colour made from
    // the value 0xFF102030.
    packed = uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
}

// Repacking puts packed in component order even when the colour was made from one value.
void ZYR_COLOR::setAlpha(unsigned a)
{
    alpha = uint8_t(a);
    repack();
}

ZYR_COLOR paletteColor(int index, unsigned alpha)
{
    // The mask wraps the index: 256 reads entry 0, -1 entry 255.
    const uint8_t* entry = GamePalette[index & 0xFF];
    return ZYR_COLOR(uint8_t(entry[0] * 4), uint8_t(entry[1] * 4), uint8_t(entry[2] * 4), alpha);
}

const ZYR_COLOR colorShade(1, 1, 1, 95);
const ZYR_COLOR colorDenseShade(1, 1, 1, 230);
const ZYR_COLOR colorCaptionPlate(236, 236, 244, 235);
const ZYR_COLOR colorPaleGold(207, 207, 175, 255);
const ZYR_COLOR colorWhite(255, 255, 255, 255);
const ZYR_COLOR colorRed(255, 0, 0, 255);
const ZYR_COLOR colorGreen(0, 255, 0, 255);
const ZYR_COLOR colorBlue(0, 0, 255, 255);
const ZYR_COLOR colorBlack(1, 0, 0, 255);
const ZYR_COLOR colorYellow(255, 255, 0, 255);
const ZYR_COLOR colorMagenta(255, 0, 255, 255);
const ZYR_COLOR colorGrey(95, 95, 95, 255);
