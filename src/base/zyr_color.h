// ZYR_COLOR: the colour passed to every drawing operation.
//
// Drawing reads the four components.  The packed value only identifies the
// colour (equality, "unset" when 0, the settings' stored colours) and its byte
// order depends on how the colour was made: from components it is
// red | green << 8 | blue << 16 | alpha << 24; from one value it is that value,
// read as 0xAARRGGBB.
#pragma once

#include <cstdint>

class ZYR_COLOR {
public:
    ZYR_COLOR() = default;
    ZYR_COLOR(unsigned red, unsigned green, unsigned blue, unsigned alpha);
    explicit ZYR_COLOR(uint32_t value);
    virtual ~ZYR_COLOR() = default;

    ZYR_COLOR(const ZYR_COLOR&) = default;
    ZYR_COLOR& operator=(const ZYR_COLOR&) = default;

    void set(unsigned red, unsigned green, unsigned blue, unsigned alpha);
    void repack();
    void setAlpha(unsigned alpha);

    bool isUnset() const { return packed == 0; }
    bool operator==(const ZYR_COLOR& other) const { return packed == other.packed; }

    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    uint32_t packed = 0;
};

// Entry (index & 0xFF) of the game palette, each 6-bit component times 4,
// with the low byte of alpha; packed in component order.
ZYR_COLOR paletteColor(int index, unsigned alpha);

// Colours shared by the screens.  Black text is red 1, so that it stays apart
// from the transparent colour key 0, 0, 0.
extern const ZYR_COLOR colorShade;
// The ground of a box or a list over other text: what is under it stays a
// trace (about 1.1:1 against it), white on it stands at about 17:1.
extern const ZYR_COLOR colorDenseShade;
// The dense pale plate of a caption in the choosers' pure blue over the map
// or the field (about 8:1 for the blue on it).
extern const ZYR_COLOR colorCaptionPlate;
extern const ZYR_COLOR colorPaleGold;
extern const ZYR_COLOR colorWhite;
extern const ZYR_COLOR colorRed;
extern const ZYR_COLOR colorGreen;
extern const ZYR_COLOR colorBlue;
extern const ZYR_COLOR colorBlack;
extern const ZYR_COLOR colorYellow;
extern const ZYR_COLOR colorMagenta;
extern const ZYR_COLOR colorGrey;
