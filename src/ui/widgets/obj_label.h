// CObjLabel: a passive widget showing a piece of rich text that sizes the
// label.  It draws itself onto the ScreenSurface, then its children, and takes
// no input (it stays disabled).
#pragma once

#include "base/zyr_color.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjLabel : public ZYR_Object {
public:
    // Position stored directly, size 0 x 0; a child of the parent when one is
    // given; setText when a text is given; visible.
    CObjLabel(ZYR_Object* parent, const char* text, int32_t x, int32_t y);
    ~CObjLabel() override;

    // A non-empty text is copied (font size 20 unless set) and sizes the
    // label; an empty or null text leaves no text and keeps the size.
    void setText(const char* text);
    // A font file for this label (null: the surface's current fonts) and its
    // size (20 when 0 or less).
    void setFont(const char* path, int32_t size);
    // Packed 0 draws in palette colour 33.
    void setColor(const ZYR_COLOR& colour) { textColor = colour; }
    // Width and height of the text laid out at the font size, wrapped at 600,
    // and the plate's margins where it has one.
    void fitToText();
    // A plate under the text: a round box of `fill` in `border`, 5 pixels
    // past the text at the sides and 3 above and below it, as a plain
    // message box lays its text; the label grows by it.  For a caption that
    // stands straight on the map or the field, whose grass, roofs and trees
    // no colour of text reads on everywhere.  An unset fill: no plate.
    void setPlate(const ZYR_COLOR& fill, const ZYR_COLOR& border);

    void draw() override;

    const char* getText() const { return text; }
    const ZYR_COLOR& getColor() const { return textColor; }
    const char* getFontFile() const { return fontFile; }
    int8_t getFontSize() const { return fontSize; }

    bool bold = false;     // drawn twice, one pixel apart
    bool shadowed = false; // drawn with a shadow

private:
    char* text = nullptr;
    char* fontFile = nullptr;
    int8_t fontSize = 0;
    ZYR_COLOR textColor;
    ZYR_COLOR plateFill, plateBorder;
};
