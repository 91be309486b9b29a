/*
 * Shows a block of rich text whose laid-out size becomes the widget's own size. The setters store
 * a new text, font or plate and measure again, and drawing relies on the rectangle that this left
 * behind. Text and font path are private copies that the label frees itself.
 */
#include "ui/widgets/obj_label.h"

#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"

#include <cstring>

namespace {

constexpr int8_t kDefaultSize = 20;
constexpr int32_t kWrapWidth = 600;
constexpr int kDefaultColour = 33;
// The plate's margins past the text.
constexpr int32_t kPlateSides = 5, kPlateEnds = 3;

// The copy includes the ending zero and comes from new[], so its owner must release it with
// delete[].
char* copyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

CObjLabel::CObjLabel(ZYR_Object* parent, const char* initialText, int32_t x, int32_t y)
    : ZYR_Object(KIND_LABEL, parent)
{
    x_ = x;
    y_ = y;
    if (initialText)
        setText(initialText);
    set_visible(true);
}

CObjLabel::~CObjLabel()
{
    delete[] text;
    delete[] fontFile;
}

void CObjLabel::setText(const char* newText)
{
    delete[] text;
    text = nullptr;
    if (newText && *newText) {
        text = copyText(newText);
        // The layout below measures with this size, so it must be set first; one chosen earlier
        // through setFont stays.
        if (fontSize == 0)
            fontSize = kDefaultSize;
        fitToText();
    }
    invalidate();
}

void CObjLabel::setFont(const char* path, int32_t size)
{
    delete[] fontFile;
    fontFile = path ? copyText(path) : nullptr;
    fontSize = size > 0 ? int8_t(size) : kDefaultSize;
    fitToText();
}

void CObjLabel::fitToText()
{
    const ZYR_RECT laid = layoutRichText(text, fontSize, kWrapWidth);
    const bool plate = !plateFill.isUnset();
    // A text laid out at 100 x 20 makes a label of 110 x 26 with a plate.
    width_ = uint32_t(laid.w + (plate ? 2 * kPlateSides : 0));
    height_ = uint32_t(laid.h + (plate ? 2 * kPlateEnds : 0));
}

void CObjLabel::setPlate(const ZYR_COLOR& fill, const ZYR_COLOR& border)
{
    plateFill = fill;
    plateBorder = border;
    if (text)
        fitToText();
    invalidate();
}

void CObjLabel::draw()
{
    CGraphInterface* screen = ScreenSurface;
    if (screen) {
        if (fontFile) {
            screen->setChineseFont(fontFile, fontSize);
            screen->setEnglishFont("resource/consola.ttf", fontSize + 1);
        }
        const ZYR_COLOR colour = textColor.isUnset() ? paletteColor(kDefaultColour, 255) : textColor;
        if (text && *text) {
            ZYR_RECT box = get_rect();
            if (!plateFill.isUnset()) {
                screen->drawRoundBox(box.x, box.y, box.w, box.h, &plateBorder, &plateFill);
                // The margins added by fitToText come off again, so the text gets the width it was
                // measured at: 110 - 2 * 5 = 100.
                box = ZYR_RECT{box.x + kPlateSides, box.y + kPlateEnds, box.w - 2 * kPlateSides,
                               box.h - 2 * kPlateEnds};
            }
            if (bold)
                screen->drawBoldTextInRect(&box, text, &colour);
            else if (shadowed)
                screen->drawShadowTextInRect(&box, text, &colour);
            else
                screen->drawTextInRect(&box, text, &colour, true);
        }
        // The fonts belong to the shared surface, so a label that changed them puts the defaults
        // back for whatever draws next.
        if (fontFile)
            screen->setDefaultFonts();
    }
    ZYR_Object::draw();
}
