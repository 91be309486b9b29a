/*
 * Keeps an integer range with a position in it and maps both onto a thumb rectangle inside a
 * track. Every change of range or position passes through updateThumb, which repairs the values
 * and recomputes the thumb, so drawing and hit tests can read the stored rectangle. Dragging and
 * track clicks use the reverse mapping, from pixels to positions. User changes go to the parent as
 * notices; the bar may be gone when such a call returns, so the input code notes its id beforehand
 * and checks it before touching members again.
 */
#include "ui/widgets/obj_scrollbar.h"

#include <algorithm>

namespace {

constexpr int32_t kDefaultWidth = 20;
constexpr int32_t kParentGap = 5;
constexpr int32_t kMinimumThumb = 10;

struct BarColours {
    ZYR_COLOR border, track, thumb, hoveredThumb;
};

// Fills out and returns true for a known style; for another number it leaves out untouched, and
// setStyle then keeps the colours it had.
bool styleColours(int32_t style, BarColours& out)
{
    switch (style) {
    case 0:
        out = {ZYR_COLOR(255, 255, 255, 255), ZYR_COLOR(1, 1, 1, 95), ZYR_COLOR(255, 255, 255, 95),
               ZYR_COLOR(255, 255, 255, 175)};
        return true;
    case 1:
        out = {ZYR_COLOR(), ZYR_COLOR(1, 1, 1, 175), ZYR_COLOR(255, 255, 255, 127),
               ZYR_COLOR(255, 255, 255, 191)};
        return true;
    case 2:
        out = {ZYR_COLOR(), ZYR_COLOR(), ZYR_COLOR(255, 255, 255, 127), ZYR_COLOR(255, 255, 255, 255)};
        return true;
    default:
        return false;
    }
}

} // namespace

CObjScrollBar::CObjScrollBar(ZYR_Object* parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : ZYR_Object(KIND_SCROLLBAR, parent)
{
    init(x, y, w, h);
}

CObjScrollBar::CObjScrollBar(ZYR_Object* parent, const ZYR_RECT& rect)
    : CObjScrollBar(parent, rect.x, rect.y, rect.w, rect.h)
{
}

CObjScrollBar::~CObjScrollBar()
{
    reset();
}

void CObjScrollBar::init(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const ZYR_Object* parent = getParent();
    // Negative coordinates are requests for automatic placement, so a bar cannot be put left of or
    // above the screen's origin. The parent's geometry is read once here; the bar does not follow
    // later moves.
    if (x < 0)
        x = parent ? parent->getX() + int32_t(parent->getWidth()) + kParentGap : 0;
    if (y < 0)
        y = parent ? parent->getY() : 0;
    if (w == 0)
        w = kDefaultWidth;
    if (h == 0)
        h = parent ? int32_t(parent->getHeight()) : 0;
    x_ = x;
    y_ = y;
    width_ = uint32_t(std::max(w, 0));
    height_ = uint32_t(std::max(h, 0));
    maximum = minimum = position = 0;
    hideWhenEmpty = true;
    dragging = false;
    page = 1;
    wheelStep = 1;
    dragStartX = dragStartY = dragStartPosition = 0;
    style = 0;
    hovered = false;
    thumbRect = ZYR_RECT{};
    borderColor = trackColor = thumbColor = hoveredThumbColor = ZYR_COLOR();
    set_visible(true);
    set_enabled(true);
    updateThumb();
}

void CObjScrollBar::setRange(int32_t minimumValue, int32_t maximumValue, int32_t pageSize)
{
    minimum = minimumValue;
    maximum = maximumValue;
    page = pageSize;
    updateThumb();
    invalidate();
}

void CObjScrollBar::setContent(int32_t total, int32_t visible)
{
    // With 1000 rows of which 300 are visible the range is 0..700 and the page 300, so the last
    // position shows rows 700 to 999.
    if (total < visible)
        setRange(0, 0, 1);
    else
        setRange(0, total - visible, visible);
}

void CObjScrollBar::setPosition(int32_t newPosition)
{
    position = newPosition;
    updateThumb();
    invalidate();
}

void CObjScrollBar::scrollBy(int32_t delta)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. The notice goes out even when the clamped position is unchanged.
    position = std::clamp(position + delta, minimum, std::max(minimum, maximum));
    updateThumb();
    tellParent(NOTICE_SCROLL_CHANGED);
    invalidate();
}

void CObjScrollBar::setStyle(int32_t newStyle)
{
    style = newStyle;
    BarColours colours;
    if (!styleColours(newStyle, colours))
        return;
    borderColor = colours.border;
    trackColor = colours.track;
    thumbColor = colours.thumb;
    hoveredThumbColor = colours.hoveredThumb;
    invalidate();
}

void CObjScrollBar::updateThumb()
{
    // The range is put in order before the clamp, and the page is raised to at least 1 so that the
    // division for the thumb length cannot be by zero.
    if (maximum < minimum)
        maximum = minimum;
    const int64_t range = int64_t(maximum) - minimum;
    position = std::clamp(position, minimum, maximum);
    if (page < 1)
        page = 1;
    // The track is the height less 2 pixels at each end. Height 104, range 0..300 and page 100
    // give a track of 100 and a thumb of 100 * 100 / 400 = 25; position 150 then puts the thumb
    // (100 - 25) * 150 / 300 = 37 pixels below the track's top. The products are 64-bit so that
    // large ranges do not overflow.
    const int64_t track = int64_t(height_) - 4;
    thumbLength = int32_t(std::max<int64_t>(int64_t(page) * track / (page + range), kMinimumThumb));
    thumbRect.x = x_ + 2;
    thumbRect.w = int32_t(width_) - 4;
    thumbRect.h = thumbLength;
    thumbRect.y = y_ + 2;
    if (range != 0)
        thumbRect.y += int32_t((track - thumbLength) * (int64_t(position) - minimum) / range);
}

void CObjScrollBar::reset()
{
    set_visible(false);
    set_enabled(false);
    dragging = false;
    dragStartX = dragStartY = dragStartPosition = 0;
    invalidate();
}

void CObjScrollBar::tellParent(int32_t code)
{
    if (ZYR_Object* parent = getParent())
        parent->send_message(MSG_NOTICE, code, this);
}

bool CObjScrollBar::moveTo(int32_t newPosition)
{
    // Comparing after the clamp means that dragging on past an end reports no further change.
    newPosition = std::clamp(newPosition, minimum, maximum);
    if (newPosition == position)
        return false;
    position = newPosition;
    updateThumb();
    return true;
}

// ---------------------------------------------------------------------------
// Drawing and input

void CObjScrollBar::draw()
{
    if (maximum <= minimum && hideWhenEmpty)
        return;
    if (ScreenSurface) {
        ScreenSurface->drawRoundBox(x_, y_, int(width_), int(height_), &borderColor, &trackColor);
        const ZYR_COLOR noBorder;
        ScreenSurface->drawRoundBox(&thumbRect, &noBorder, hovered ? &hoveredThumbColor : &thumbColor);
    }
    ZYR_Object::draw();
}

int32_t CObjScrollBar::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (type != MSG_MOUSE || !getParent())
        return 0;
    // Taken before any notice is sent, because the member cannot be read once the bar is deleted.
    const uint32_t id = getId();
    const MouseMessageData* at = static_cast<const MouseMessageData*>(data);
    const int32_t px = at ? at->x : 0, py = at ? at->y : 0;
    const int32_t range = maximum - minimum;
    switch (code) {
    case MOUSE_MOVE:
        if (!dragging || range <= 0)
            return 0;
        // The position is worked out from where the drag began, not from the last move, so
        // rounding does not add up. With a range of 300 and 75 free pixels, a pointer 10 pixels
        // below its start gives 40 positions more.
        if (freeTrack() > 0 &&
            moveTo(int32_t(dragStartPosition + int64_t(range) * (py - dragStartY) / freeTrack()))) {
            tellParent(NOTICE_SCROLL_DRAG);
            if (is_object_alive(id))
                invalidate();
        }
        return 1;
    case MOUSE_ENTER:
        hovered = true;
        invalidate();
        return 1;
    case MOUSE_LEAVE:
        // A drag keeps the hover look while the pointer is outside; releasing or cancelling tests
        // the pointer again.
        if (!dragging) {
            hovered = false;
            invalidate();
        }
        return 0;
    case MOUSE_LDOWN: {
        const int point[2] = {px, py};
        if (pointInRect(point, &thumbRect)) {
            dragging = true;
            dragStartX = px;
            dragStartY = py;
            dragStartPosition = position;
            return 1;
        }
        if (!hit_test(px, py))
            return 0;
        if (freeTrack() > 0) {
            // Centres the thumb on the pointer. The max stops a click near the top from going
            // below the minimum, and updateThumb limits one near the bottom.
            position = minimum + int32_t(int64_t(range) * std::max(0, py - y_ - thumbLength / 2 - 2) / freeTrack());
            updateThumb();
        }
        tellParent(NOTICE_SCROLL_CHANGED);
        if (is_object_alive(id))
            invalidate();
        return 1;
    }
    case MOUSE_LUP:
        if (!dragging)
            return 0;
        // Cleared before the notice, so a parent that asks isDragging already sees the drag as
        // finished.
        dragging = false;
        tellParent(NOTICE_SCROLL_CHANGED);
        if (is_object_alive(id)) {
            invalidate();
            hovered = hit_test(px, py);
        }
        return 1;
    case MOUSE_RDOWN:
        if (!dragging)
            return 0;
        // Cancelling puts back the position from the start of the drag; the parent is told only if
        // that differs from the present one.
        if (position != dragStartPosition) {
            position = dragStartPosition;
            updateThumb();
            tellParent(NOTICE_SCROLL_CANCEL);
            if (!is_object_alive(id))
                return 1;
            invalidate();
        }
        hovered = hit_test(px, py);
        dragging = false;
        return 1;
    case MOUSE_WHEELUP:
    case MOUSE_WHEELDOWN: {
        const bool up = code == MOUSE_WHEELUP;
        // A step may overshoot the end: position 5 less a step of 60 is -55, which updateThumb
        // brings back to the minimum before the parent is told.
        if (up ? position > minimum : position < maximum) {
            position += up ? -wheelStep : wheelStep;
            updateThumb();
            tellParent(NOTICE_SCROLL_CHANGED);
            if (is_object_alive(id))
                invalidate();
        }
        return 1;
    }
    default:
        return 0;
    }
}
