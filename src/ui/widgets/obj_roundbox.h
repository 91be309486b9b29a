// CObjRoundBox: a rounded rectangle (corners cut by 4 pixels) that joins its
// parent's draw layer.
#pragma once

#include "base/zyr_color.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjRoundBox : public ZYR_Object {
public:
    // With a parent: its child, in its draw layer (error 18 when the parent is
    // in none), shown.  Without one the box only logs that it cannot be made
    // and stays hidden and out of every layer.
    CObjRoundBox(ZYR_Object* parent, int32_t x, int32_t y, uint32_t width, uint32_t height,
                 const ZYR_COLOR& border, const ZYR_COLOR& fill);

    // Packed 0 gives palette colour 240, alpha 255.
    void setBorderColor(const ZYR_COLOR& colour);
    void setFillColor(const ZYR_COLOR& colour) { fillColor = colour; }
    const ZYR_COLOR& getBorderColor() const { return borderColor; }
    const ZYR_COLOR& getFillColor() const { return fillColor; }

    void draw() override;

private:
    ZYR_COLOR borderColor;
    ZYR_COLOR fillColor;
};
