/*
 * Draws a filled rounded rectangle with a border, holding both colours as members that are passed
 * by address to the screen surface on each draw.
 */
#include "ui/widgets/obj_roundbox.h"

#include "graphics/graph_interface.h"
#include "base/log.h"

CObjRoundBox::CObjRoundBox(ZYR_Object* parent, int32_t x, int32_t y, uint32_t width, uint32_t height,
                           const ZYR_COLOR& border, const ZYR_COLOR& fill)
    : ZYR_Object(KIND_ROUNDBOX, parent), fillColor(fill)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    setBorderColor(border);
    if (!parent) {
        logError("CObjRoundBox cannot be initialized with NULL parent!\n");
        return;
    }
    put_obj_to_layer(parent->getLayer());
    set_visible(true);
    invalidate();
}

void CObjRoundBox::setBorderColor(const ZYR_COLOR& colour)
{
    // Only the border has this fallback; an unset fill is stored as it is given.
    borderColor = colour.isUnset() ? paletteColor(240, 255) : colour;
}

void CObjRoundBox::draw()
{
    if (ScreenSurface)
        ScreenSurface->drawRoundBox(x_, y_, int(width_), int(height_), &borderColor, &fillColor);
    ZYR_Object::draw();
}
