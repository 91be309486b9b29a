/*
 * Keeps rows of text in parallel vectors and shows a scrolled window of them. Adding, removing,
 * resizing and moving run the layout, which decides whether a scroll bar is needed and where the
 * text goes; drawing and hit testing then share that text area and the first visible row. Clicks
 * and keys end in the same selection step, which updates the tooltip and tells the parent. The
 * parent may destroy the list while handling that notice, so code that goes on to use the list
 * first checks that it is still alive.
 */
#include "ui/widgets/obj_listbox.h"

#include "base/zyr_color.h"
#include "graphics/rich_text.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"

#include <algorithm>

namespace {

constexpr int32_t kBarWidth = 20;
constexpr int32_t kBarGap = 2;
constexpr int32_t kWheelStep = 3;
constexpr int32_t kBarStyle = 1;
constexpr int32_t kBytesPerPixel10 = 10; // a byte of text takes 10 pixels

const ZYR_COLOR kDefaultText[3] = {ZYR_COLOR(255, 255, 255, 255), ZYR_COLOR(1, 0, 0, 255),
                                   ZYR_COLOR(95, 95, 95, 255)};
const ZYR_COLOR kDefaultBack[3] = {ZYR_COLOR(), ZYR_COLOR(95, 95, 95, 255), ZYR_COLOR()};

} // namespace

CObjListBox::CObjListBox(ZYR_Object* parent, std::source_location madeAt) : ZYR_Object(KIND_LISTBOX, parent)
{
    madeAt_ = madeAt;
    std::copy(std::begin(kDefaultText), std::end(kDefaultText), textColors);
    std::copy(std::begin(kDefaultBack), std::end(kDefaultBack), backColors);
    tooltipBox.reset(new CObjMsgBox(this));
    set_size(100, 50);
    set_visible(true);
    set_enabled(true);
}

CObjListBox::~CObjListBox()
{
    scrollBar.reset();
    tooltipBox.reset();
}

// The three vectors must grow together, since one index serves them all, and before layout, which
// compares the row count with the visible rows. The result is the new count, so the added row's
// index is one less.
int32_t CObjListBox::addItem(const char* text, const char* tooltip, int32_t enabledFlag)
{
    texts.emplace_back(text ? text : "");
    tooltips.emplace_back(tooltip ? tooltip : "");
    enabled.push_back(uint8_t(enabledFlag));
    layout();
    return getItemCount();
}

int32_t CObjListBox::insertItem(int32_t index, const char* text, const char* tooltip, int32_t enabledFlag)
{
    if (index < 0)
        index = 0;
    if (index >= getItemCount())
        return addItem(text, tooltip, enabledFlag);
    texts.insert(texts.begin() + index, text ? text : "");
    tooltips.insert(tooltips.begin() + index, tooltip ? tooltip : "");
    enabled.insert(enabled.begin() + index, uint8_t(enabledFlag));
    // A current row at or past the insertion point moves down by one: with row 3 current,
    // inserting at 3 makes row 4 current. No notice goes out, since the same text stays chosen. A
    // current of -1 stays, as index is at least 0 here.
    if (current >= index)
        ++current;
    layout();
    return getItemCount();
}

void CObjListBox::setItem(int32_t index, const char* text, const char* tooltip, int32_t enabledFlag)
{
    if (index < 0 || index >= getItemCount())
        return;
    if (text)
        texts[size_t(index)] = text;
    if (tooltip)
        tooltips[size_t(index)] = tooltip;
    if ((enabledFlag & 0x80) == 0)
        enabled[size_t(index)] = uint8_t(enabledFlag);
}

int32_t CObjListBox::removeItem(int32_t index)
{
    if (index < 0 || index >= getItemCount())
        return getItemCount();
    texts.erase(texts.begin() + index);
    tooltips.erase(tooltips.begin() + index);
    enabled.erase(enabled.begin() + index);
    const uint32_t id = getId();
    // The row that slid into the gap becomes current, or the new last one when the end was
    // removed. Removing the sole row passes -1, which clears the choice.
    if (index == current)
        select(index < getItemCount() ? index : getItemCount() - 1);
    else if (index < current)
        --current;
    if (is_object_alive(id))
        layout();
    return getItemCount();
}

int32_t CObjListBox::findItem(const char* text) const
{
    if (!text)
        return -1;
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text)
            return int32_t(i);
    return -1;
}

void CObjListBox::select(int32_t index)
{
    if (index >= getItemCount())
        return;
    // Stored before the notice, so that the parent can read the new row while handling it.
    current = index;
    if (tooltipBox) {
        if (index >= 0 && !tooltips[size_t(index)].empty())
            tooltipBox->showText(tooltips[size_t(index)].c_str(), &colorYellow, &tooltipRect);
        else
            tooltipBox->close();
    }
    // The id is taken first because the parent's handler may delete this list, after which no
    // member may be read.
    const uint32_t id = getId();
    if (ZYR_Object* parent = getParent())
        parent->send_message(MSG_NOTICE, NOTICE_LIST_SELECT, this);
    if (is_object_alive(id))
        invalidate();
}

void CObjListBox::setTextColors(const ZYR_COLOR& normal, const ZYR_COLOR& currentColour, const ZYR_COLOR& third)
{
    const ZYR_COLOR* given[3] = {&normal, &currentColour, &third};
    for (int i = 0; i < 3; ++i)
        textColors[i] = given[i]->isUnset() ? kDefaultText[i] : *given[i];
}

void CObjListBox::setBackColors(const ZYR_COLOR& normal, const ZYR_COLOR& currentColour, const ZYR_COLOR& third)
{
    const ZYR_COLOR* given[3] = {&normal, &currentColour, &third};
    for (int i = 0; i < 3; ++i)
        backColors[i] = given[i]->isUnset() ? kDefaultBack[i] : *given[i];
}

void CObjListBox::layout()
{
    const int32_t w = int32_t(width_), h = int32_t(height_);
    if (visibleRows < getItemCount()) {
        // The bar is built anew here, so a pointer from getScrollBar does not outlast the next
        // layout. It stands 2 pixels outside the list's right edge, and firstVisible carries the
        // scroll position over from the old bar.
        scrollBar.reset(new CObjScrollBar(this, x_ + w + kBarGap, y_, kBarWidth, h));
        scrollBar->setContent(getItemCount(), visibleRows);
        scrollBar->wheelStep = kWheelStep;
        scrollBar->setStyle(kBarStyle);
        scrollBar->setPosition(firstVisible);
        textArea = ZYR_RECT{x_ + 5, y_ + 5, w - 10 - kBarWidth, h - 10};
    } else {
        scrollBar.reset();
        textArea = ZYR_RECT{x_ + 5, y_ + 5, w - 10, h - 10};
    }
}

int32_t CObjListBox::itemAt(int32_t px, int32_t py) const
{
    const int point[2] = {px, py};
    if (!pointInRect(point, &textArea))
        return -1;
    // The rectangle test has to come first, as division rounds towards zero and a point just above
    // the area would count as row 0. With the area at y 105 and firstVisible 3, a click at 150
    // gives 45 / 22 = 2 and so item 5.
    const int32_t row = (py - textArea.y) / kRowHeight;
    // A strip too low for a row can be left at the bottom: a 90-pixel area holds 4 rows and 2
    // spare pixels.
    if (row >= visibleRows)
        return -1;
    const int32_t index = firstVisible + row;
    return index < getItemCount() ? index : -1;
}

void CObjListBox::rowPosition(int32_t index, int32_t* px, int32_t* py) const
{
    int32_t rx = -1, ry = -1;
    if (index >= firstVisible && index < firstVisible + visibleRows && index < getItemCount()) {
        rx = textArea.x;
        ry = textArea.y + kRowHeight * (index - firstVisible);
    }
    if (px)
        *px = rx;
    if (py)
        *py = ry;
}

std::string CObjListBox::shortenedText(const std::string& text, int32_t limit)
{
    if (limit < 0)
        limit = 0;
    if (int32_t(text.size()) <= limit)
        return text;
    if (limit <= 3)
        return text.substr(0, size_t(limit));
    // Three bytes are held back for dots, and a byte of 0x80 or more is taken with its follower so
    // that the pair is not split. For limit 10, plain letters keep 7 and get 3 dots; two-byte
    // characters keep 6, as 8 would pass 7, and get 4 dots. The result is 10 bytes either way.
    int32_t keep = 0;
    while (keep < limit - 3) {
        const int32_t step = static_cast<unsigned char>(text[size_t(keep)]) >= 0x80 ? 2 : 1;
        if (keep + step > limit - 3)
            break;
        keep += step;
    }
    return text.substr(0, size_t(keep)) + std::string(size_t(limit - keep), '.');
}

void CObjListBox::draw()
{
    if (ScreenSurface) {
        ScreenSurface->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &colorShade);
        const int32_t limit = textArea.w / kBytesPerPixel10;
        // The rows' back colours first, then their texts: a Latin letter's
        // tail ('g', 'p', '_') reaches below its 22-pixel row, into the gap
        // above the next row's glyphs, and is clipped only by the box's frame.
        const ZYR_RECT inside{textArea.x, textArea.y, textArea.w, y_ + int(height_) - 1 - textArea.y};
        for (const bool textPass : {false, true})
            for (int32_t k = firstVisible; visibleRows > 0 && k < firstVisible + visibleRows && k < getItemCount();
                 ++k) {
                if (k < 0)
                    continue;
                const ZYR_RECT row{textArea.x, textArea.y + kRowHeight * (k - firstVisible), textArea.w, kRowHeight};
                // The current row has its own look even when it is disabled.
                const int look = k == current ? 1 : enabled[size_t(k)] ? 0 : 2;
                if (!textPass) {
                    if (!backColors[look].isUnset())
                        ScreenSurface->fillRect(&row, &backColors[look]);
                    continue;
                }
                const std::string shown = shortenedText(texts[size_t(k)], limit);
                if (!textColors[look].isUnset() && !shown.empty())
                    drawRichText(ScreenSurface, &row, shown.c_str(), &inside, &textColors[look], true);
            }
    }
    ZYR_Object::draw();
}

// ---------------------------------------------------------------------------
// Input

int32_t CObjListBox::enabledRowFrom(int32_t from, int32_t step) const
{
    for (int32_t k = from; k >= 0 && k < getItemCount(); k += step)
        if (enabled[size_t(k)])
            return k;
    return -1;
}

void CObjListBox::moveTo(int32_t row)
{
    const uint32_t id = getId();
    select(row);
    if (!is_object_alive(id))
        return;
    // The window moves just far enough: with rows 2 to 6 showing, row 7 sets firstVisible to 7 - 5
    // + 1 = 3.
    if (row < firstVisible)
        firstVisible = row;
    else if (visibleRows > 0 && row >= firstVisible + visibleRows)
        firstVisible = row - visibleRows + 1;
    if (scrollBar)
        scrollBar->setPosition(firstVisible);
}

int32_t CObjListBox::handleKey(int32_t key)
{
    const int32_t count = getItemCount();
    int32_t row = -1;
    switch (key) {
    case KEYSYM_UP:
        // The cap keeps the start inside the list if current lies past its end. With no current
        // row the start is -2, so nothing moves.
        row = enabledRowFrom(std::min(current, count) - 1, -1);
        break;
    case KEYSYM_DOWN:
        row = enabledRowFrom(current + 1, 1);
        break;
    case KEYSYM_PAGEUP: {
        // With row 7 current and 5 rows visible the search starts at row 2 and goes upwards. If it
        // finds nothing, or the jump passes the top, the first enabled row is taken.
        const int32_t from = current - visibleRows;
        row = from >= 0 ? enabledRowFrom(std::min(from, count - 1), -1) : -1;
        if (row < 0)
            row = enabledRowFrom(0, 1);
        break;
    }
    case KEYSYM_PAGEDOWN: {
        // The same downwards: row 3 plus 5 visible is 8, past a list of 7, so the last enabled row
        // is taken.
        const int32_t from = std::max(current + visibleRows, 0);
        row = from < count ? enabledRowFrom(from, 1) : -1;
        if (row < 0)
            row = enabledRowFrom(count - 1, -1);
        break;
    }
    default:
        return 0;
    }
    if (row >= 0)
        moveTo(row);
    return 0;
}

int32_t CObjListBox::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (const int32_t key = pressedKey(type, code, data); key >= 0)
        return handleKey(key);
    if (type == MSG_MOUSE && code == MOUSE_LCLICK && data) {
        const MouseMessageData* at = static_cast<const MouseMessageData*>(data);
        const int32_t row = itemAt(at->x, at->y);
        if (row < 0 || !enabled[size_t(row)])
            return 0;
        select(row);
        return 1;
    }
    if (type != MSG_NOTICE)
        return 0;
    if (code == NOTICE_RESIZED && data == this) {
        // The inset of 5 above and below comes off first: height 50 gives 40 / 22 = 1 row.
        visibleRows = std::max((int32_t(height_) - 10) / kRowHeight, 0);
        if (visibleRows == 0)
            return 0;
        layout();
        return 1;
    }
    if (code == NOTICE_MOVED && data == this) {
        // The bar and the text area go where layout puts them for the new place.
        layout();
        return 1;
    }
    if (scrollBar && data == scrollBar.get() && code >= NOTICE_SCROLL_DRAG && code <= NOTICE_SCROLL_CANCEL) {
        firstVisible = scrollBar->getPosition();
        invalidate();
        return 1;
    }
    return 0;
}
