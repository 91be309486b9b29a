/*
 * Shows a rich text through a window that is scrolled by an offset in pixels. The setters only
 * redo the layout; arrange fixes size and place, makes a scroll bar if the text is too high, and
 * copies text, lines and colour into a snapshot. Drawing reads that snapshot through cached bands,
 * so a changed text appears only after the next arrange. Text row r is drawn at textArea.y + r -
 * offset; keys, scroll bar notices and the roll's timer all work by changing the offset. The modal
 * calls, run and autoScroll, close the view afterwards if it still exists.
 */
#include "ui/widgets/obj_text_view.h"

#include "base/zyr_color.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/obj_scrollbar.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kDefaultWidth = 300;
constexpr int32_t kTallest = 470;
constexpr int32_t kTopWhenTall = 5;
constexpr uint32_t kRollInterval = 50;

} // namespace

CObjTextView::CObjTextView(const char* initialText, std::source_location madeAt)
    : ZYR_Object(KIND_DIALOG, nullptr), textColor(colorWhite)
{
    madeAt_ = madeAt;
    put_obj_to_layer(LAYER_PANELS);
    setText(initialText);
}

CObjTextView::~CObjTextView()
{
    close();
}

void CObjTextView::setText(const char* newText)
{
    text = newText ? newText : "";
    layoutText();
}

void CObjTextView::appendFormat(const char* format, ...)
{
    if (!format)
        return;
    // A buffer of this size belongs on the heap, as it could overflow the stack.
    std::vector<char> buffer(kFormatBufferSize);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    // vsnprintf returns the length the whole result would have, so a cut text is limited to what
    // the buffer holds without its terminator. A negative result, meaning an error, appends
    // nothing.
    if (written > 0)
        text.append(buffer.data(), std::min(size_t(written), buffer.size() - 1));
    layoutText();
}

void CObjTextView::setColor(const ZYR_COLOR& colour)
{
    textColor = colour.isUnset() ? colorWhite : colour;
    layoutText();
}

void CObjTextView::setFontSize(int32_t size)
{
    if (size > 0)
        fontSize = size;
    layoutText();
}

void CObjTextView::layoutText()
{
    lines.clear();
    lineCount = 0;
    textHeight = 0;
    // An area narrower than the font size gets no layout, which leaves zero lines and zero height.
    if (text.empty() || textArea.w < fontSize)
        return;
    const ZYR_RECT laid = layoutRichText(text.c_str(), fontSize, textArea.w);
    if (laid.h == 0)
        return;
    lines = richTextLines;
    lineCount = int32_t(lines.size());
    textHeight = laid.h;
}

void CObjTextView::arrange()
{
    if (width_ == 0)
        width_ = kDefaultWidth;
    const int32_t w = int32_t(width_);
    // The wrap width has to be set before the layout, since the automatic height below comes from
    // the laid-out text. Normal mode leaves a margin of 5 pixels on each side.
    textArea.w = selfScrolling ? w : w - 10;
    layoutText();
    scrollBar.reset();

    int32_t h = int32_t(height_);
    if (h != 0) {
        if (y_ <= 0)
            y_ = (kLogicalScreenHeight - h) / 2;
    } else {
        // Automatic height: a text 200 high with no y is centred at (480 - 200) / 2 = 140, one 600
        // high becomes 470 at y 5, and with y 100 a text 500 high is cut to 370. The results are
        // stored in the members, so a later arrange takes a nonzero height as given and does not
        // fit the box again.
        h = textHeight;
        if (y_ <= 0) {
            if (h <= kTallest) {
                y_ = (kLogicalScreenHeight - h) / 2;
            } else {
                h = kTallest;
                y_ = kTopWhenTall;
            }
        } else if (y_ + h > kTallest) {
            h = kTallest - y_;
        }
        height_ = uint32_t(std::max(h, 0));
    }
    if (x_ <= 0)
        x_ = (kLogicalScreenWidth - w) / 2;

    if (selfScrolling) {
        textArea = ZYR_RECT{x_, y_, w, int32_t(height_)};
    } else {
        textArea = ZYR_RECT{x_ + 5, y_ + 5, w - 10, int32_t(height_) - 10};
        if (textArea.h < textHeight) {
            // The bar places itself from this view's x, width and height, so these must be final
            // by now. Its range counts pixels, which lets its position serve directly as the
            // offset.
            scrollBar.reset(new CObjScrollBar(this, -1, -1, 0, 0));
            scrollBar->setContent(textHeight, textArea.h);
            scrollBar->wheelStep = 3 * fontSize;
        }
    }

    // The snapshot that drawing shows until the next arrange.
    bands.clear();
    shown = std::make_unique<Shown>();
    shown->text = text;
    shown->lines = lines;
    shown->colour = textColor;
    shown->fontSize = fontSize;
    shown->width = std::max(textArea.w, 0);
    shown->height = textHeight;
    int32_t top = 0;
    for (const RichTextLine& line : lines) {
        // Lines are 2 pixels apart: heights 20 and 24 give tops 0 and 22, and a third line starts
        // at 48. autoScroll adds the same gap.
        shown->tops.push_back(top);
        top += line.height + 2;
    }
}

void CObjTextView::show()
{
    set_visible(true);
    set_enabled(true);
    selfScrolling = false;
    arrange();
    offset = 0;
    invalidate();
}

void CObjTextView::run()
{
    const uint32_t id = getId();
    show();
    set_focus(true);
    run_modal_loop();
    if (is_object_alive(id))
        close();
}

void CObjTextView::autoScroll(int32_t startLine, int32_t speed)
{
    const uint32_t id = getId();
    set_visible(true);
    set_enabled(true);
    selfScrolling = true;
    arrange();
    if (speed <= 0)
        speed = fontSize / 2 + 1;
    scrollSpeed = speed;
    offset = -int32_t(height_);
    if (lineCount > 0) {
        startLine = std::clamp(startLine, 0, lineCount - 1);
        for (int32_t i = 0; i < startLine; ++i)
            offset += lines[size_t(i)].height + 2;
    }
    set_focus(true);
    timer.reset();
    // Pixels per tick; the 50 has to match kRollInterval. Speed 100 gives 5, while speed 11 would
    // round down to 0 and is raised to 1 so that the roll moves and ends.
    step = std::max(speed * 50 / 1000, 1);
    timer.reset(new CObjTimer(kRollInterval, this));
    invalidate();
    run_modal_loop();
    if (is_object_alive(id))
        close();
}

void CObjTextView::close()
{
    set_visible(false);
    set_enabled(false);
    scrollBar.reset();
    timer.reset();
    bands.clear();
    shown.reset();
    invalidate();
}

// ---------------------------------------------------------------------------
// Drawing

CGraphInterface* CObjTextView::band(int32_t index)
{
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i].index == index) {
            // Moves the band found to the back, so the front is the least recently used one and is
            // dropped first when the cache is full.
            std::rotate(bands.begin() + long(i), bands.begin() + long(i) + 1, bands.end());
            return bands.back().surface.get();
        }
    if (bands.size() >= kKeptBands)
        bands.erase(bands.begin());
    const int32_t bandTop = index * kBandHeight, bandBottom = bandTop + kBandHeight;
    const std::vector<int32_t>& tops = shown->tops;
    // The lines that reach into the band.
    const size_t first = size_t(std::upper_bound(tops.begin(), tops.end(), bandTop) - tops.begin());
    const size_t from = first > 0 ? first - 1 : 0;
    const size_t to = size_t(std::lower_bound(tops.begin(), tops.end(), bandBottom) - tops.begin());
    std::unique_ptr<CGraphInterface> surface(createSurface(shown->width, kBandHeight, 1));
    if (surface && from < to) {
        surface->setDefaultFonts();
        drawRichTextLines(surface.get(), 0, tops[from] - bandTop, shown->width, shown->text.c_str(),
                          int32_t(shown->text.size()), shown->lines, from, to, shown->fontSize, &shown->colour,
                          true);
    }
    // A null surface is cached too; draw then skips those rows.
    bands.push_back(Band{index, std::move(surface)});
    return bands.back().surface.get();
}

void CObjTextView::draw()
{
    if (!selfScrolling && background && ScreenSurface)
        ScreenSurface->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &backgroundFill);
    if (ScreenSurface && shown && shown->width > 0 && shown->height > 0 && textArea.h > 0) {
        // Text rows [top, bottom) are visible; row r is drawn at textArea.y + r - offset.
        const int32_t top = std::max(offset, 0);
        const int32_t bottom = std::min(offset + textArea.h, shown->height);
        // Each pass copies the part of one band that is visible. Offset 200 with an area 300 high
        // takes rows 200 to 255 from band 0 and then 244 rows from band 1.
        for (int32_t row = top; row < bottom;) {
            const int32_t index = row / kBandHeight;
            const int32_t inBand = row - index * kBandHeight;
            const int32_t rows = std::min(kBandHeight - inBand, bottom - row);
            if (CGraphInterface* surface = band(index)) {
                const ZYR_RECT source{0, inBand, shown->width, rows};
                const ZYR_RECT target{textArea.x, textArea.y + row - offset, shown->width, rows};
                surface->blitTo(ScreenSurface, &source, &target);
            }
            row += rows;
        }
    }
    ZYR_Object::draw();
}

// ---------------------------------------------------------------------------
// Input

void CObjTextView::scrollKey(int32_t delta)
{
    if (selfScrolling || !scrollBar)
        return;
    // setPosition sends no notice, so the offset is set here as well. The bar's maximum stops the
    // text with its last row at the bottom of the area.
    offset = std::clamp(offset + delta, 0, std::max(scrollBar->getMaximum(), 0));
    scrollBar->setPosition(offset);
    invalidate();
}

int32_t CObjTextView::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (type == MSG_TIMER && code == TIMER_TICK && timer && data == timer.get()) {
        offset += step;
        // Once the offset reaches the text height the last row has passed the top edge.
        if (offset < textHeight) {
            invalidate();
        } else {
            end_modal_loop();
            timer.reset();
        }
        return 1;
    }
    if (type == MSG_NOTICE && scrollBar && data == scrollBar.get() && code >= NOTICE_SCROLL_DRAG &&
        code <= NOTICE_SCROLL_CANCEL) {
        // Dragging, a finished change and a cancelled drag are treated alike, because the bar's
        // position is already right in each case.
        offset = scrollBar->getPosition();
        invalidate();
        return 0;
    }
    switch (pressedKey(type, code, data)) {
    case KEYSYM_RETURN:
    case KEYSYM_ESCAPE:
    case KEYSYM_SPACE:
    case KEYSYM_KP_ENTER:
        end_modal_loop();
        return 0;
    case KEYSYM_UP:
        scrollKey(-(fontSize + 2));
        return 0;
    case KEYSYM_DOWN:
        scrollKey(fontSize + 2);
        return 0;
    case KEYSYM_PAGEUP:
        scrollKey(-textArea.h);
        return 0;
    case KEYSYM_PAGEDOWN:
        scrollKey(textArea.h);
        return 0;
    default:
        return 0;
    }
}

void settleDialogGeometry(int32_t& x, int32_t& y, uint32_t& width, uint32_t& height)
{
    // The size is settled first because centring uses it: the defaults of 480 by 300 give x 80 and
    // y 90.
    if (width <= 20)
        width = 480;
    if (height <= 25)
        height = 300;
    if (x <= 0)
        x = (kLogicalScreenWidth - int32_t(width)) / 2;
    if (y <= 0)
        y = (kLogicalScreenHeight - int32_t(height)) / 2;
}

CObjTextView* makeDialogTextView(ZYR_Object* dialog, const char* text)
{
    CObjTextView* view = new CObjTextView(text);
    view->set_parent(dialog);
    view->remove_from_layer();
    view->set_position(dialog->getX(), dialog->getY());
    // The dialog must be larger than these margins. Size, place and background are set before
    // show, which arranges the view from them.
    view->set_size(dialog->getWidth() - 27, dialog->getHeight() - 25);
    view->background = false;
    view->show();
    return view;
}
