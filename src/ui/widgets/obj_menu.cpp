/*
 * Offers items as a scrolled grid of buttons and, when run modally, returns the chosen index or a
 * mask of ticked items. Items live in five parallel vectors; the buttons are a window onto them,
 * built by show when there are none and repainted by refresh for the present scroll offset. Keys
 * and hovering move the current item, refresh and tell the parent, while a click sets it and goes
 * on as if Enter had been pressed. Closing deletes the buttons but keeps the items, so a later
 * show can build them again.
 */
#include "ui/widgets/obj_menu.h"

#include "platform/sdl_platform.h"
#include "ui/loop/event_source.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"

#include <algorithm>
#include <cstring>

// buildButtons appends this entry and the next one in this order, and confirm knows them by place:
// second last and last.
const char* const kStartBattleItem = "开始战斗";
const char* const kStartBattleTooltip = "使用选定的角色参加战斗";
const char* const kEveryoneFightsItem = "全员出战";
const char* const kEveryoneFightsTooltip = "所有在队队友都参加战斗";

namespace {

constexpr int32_t kDefaultFontSize = 20;
// Bottom edge of a tooltip placed by default: 472 - 54 puts its top at 418. It also caps a height
// worked out by buildButtons.
constexpr int32_t kBottomLimit = 472;
constexpr int32_t kTooltipWidth = 500;
constexpr int32_t kTooltipHeight = 54;
constexpr int32_t kWheelStep = 5;
// A letter in the key column starts this far right of the column's edge.
constexpr int32_t kKeyColumnInset = 3;
// A button draws its letter 2 pixels left of the place it is given.
constexpr int32_t kHotKeyLeftOfCorner = 2;

// Counts as unset, so code that tests isUnset puts its own default in its place.
const ZYR_COLOR kPacked0;
const ZYR_COLOR kPacked1(uint32_t(1)); // alpha 0: draws nothing

} // namespace

// ---------------------------------------------------------------------------
// Construction and items

CObjMenu::CObjMenu(int32_t count, const char* const* itemTexts, const char* const* itemTooltips,
                   const ZYR_COLOR* itemColours, const uint8_t* enabledFlags, std::source_location madeAt)
    : ZYR_Object(KIND_MENU, nullptr)
{
    madeAt_ = madeAt;
    initMenu(count);
    // initMenu has sized the vectors, taking a negative count as 0, so they bound the loop. A null
    // array, or a null text or tooltip in one, leaves the defaults: empty strings, the style's
    // text colour, enabled.
    for (int32_t i = 0; i < getItemCount(); ++i) {
        if (itemTexts && itemTexts[i])
            texts[size_t(i)] = itemTexts[i];
        if (itemTooltips && itemTooltips[i])
            tooltips[size_t(i)] = itemTooltips[i];
        if (itemColours)
            colours[size_t(i)] = itemColours[i];
        if (enabledFlags)
            enabled[size_t(i)] = enabledFlags[i];
    }
}

CObjMenu::CObjMenu(int32_t count, std::source_location madeAt) : ZYR_Object(KIND_MENU, nullptr)
{
    madeAt_ = madeAt;
    initMenu(count);
}

void CObjMenu::initMenu(int32_t count)
{
    put_obj_to_layer(LAYER_MENUS);
    // Here -1 and 0 stand for not given; buildButtons replaces them with a centred place and a
    // size fitted to the items.
    x_ = y_ = -1;
    width_ = height_ = 0;
    // Comes before the item colours are filled, as they copy the style's text colour. A later
    // setStyle leaves those copies as they are.
    setStyle(0);
    const size_t n = size_t(std::max(count, 0));
    texts.assign(n, std::string());
    tooltips.assign(n, std::string());
    colours.assign(n, styleColours[COLOUR_ITEM_TEXT]);
    enabled.assign(n, 1);
    chosen.assign(n, 0);
    makeTooltipBox();
}

CObjMenu::~CObjMenu()
{
    close();
}

void CObjMenu::makeTooltipBox()
{
    tooltipBox.reset(new CObjMsgBox(this));
    tooltipBox->background = style == 0;
}

int32_t CObjMenu::addItem(const char* text, const char* tooltip, const ZYR_COLOR* colour, int32_t enabledFlag)
{
    // The five vectors grow together, as one index serves them all. On a visible menu the refresh
    // repaints the existing buttons without making more; the grid is sized in buildButtons, which
    // show calls when the grid is empty.
    texts.emplace_back(text ? text : "");
    tooltips.emplace_back(tooltip ? tooltip : "");
    colours.push_back(colour && !colour->isUnset() ? *colour : styleColours[COLOUR_ITEM_TEXT]);
    enabled.push_back(uint8_t(enabledFlag));
    chosen.push_back(0);
    if (isVisible())
        refresh();
    return getItemCount();
}

void CObjMenu::setItem(int32_t index, const char* text, const char* tooltip, const ZYR_COLOR* colour,
                       int32_t enabledFlag)
{
    if (index < 0 || index >= getItemCount())
        return;
    const size_t i = size_t(index);
    if (text)
        texts[i] = text;
    if (tooltip)
        tooltips[i] = tooltip;
    if (colour)
        colours[i] = *colour;
    // 255 keeps the flag, as null keeps a text, tooltip or colour.
    if (enabledFlag != 255)
        enabled[i] = uint8_t(enabledFlag);
    if (isVisible())
        refresh();
}

int32_t CObjMenu::removeItem(int32_t index)
{
    if (index < 0 || index >= getItemCount())
        return getItemCount();
    const auto at = [index](auto& list) { list.erase(list.begin() + index); };
    at(texts);
    at(tooltips);
    at(colours);
    at(enabled);
    at(chosen);
    if (isVisible())
        refresh();
    return getItemCount();
}

// Changes the flag without repainting; the button shows it at the next refresh.
void CObjMenu::setItemEnabled(int32_t i, bool on)
{
    if (i >= 0 && i < getItemCount())
        enabled[size_t(i)] = on ? 1 : 0;
}

void CObjMenu::setItemChosen(int32_t i, bool on)
{
    if (i >= 0 && i < getItemCount())
        chosen[size_t(i)] = on ? 1 : 0;
}

void CObjMenu::setStyle(int32_t newStyle)
{
    style = newStyle;
    static const ZYR_COLOR table[3][kStyleColourCount] = {
        {ZYR_COLOR(255, 255, 255, 255), ZYR_COLOR(1, 1, 1, 95), ZYR_COLOR(111, 95, 0, 127),
         ZYR_COLOR(255, 255, 0, 255), ZYR_COLOR(159, 159, 159, 255), ZYR_COLOR(255, 255, 0, 255)},
        {ZYR_COLOR(1, 0, 0, 255), kPacked1, ZYR_COLOR(1, 1, 1, 95), ZYR_COLOR(47, 47, 47, 255),
         ZYR_COLOR(111, 111, 111, 255), ZYR_COLOR(191, 191, 191, 255)},
        {kPacked0, kPacked1, ZYR_COLOR(1, 1, 1, 95), ZYR_COLOR(207, 207, 207, 255),
         ZYR_COLOR(127, 127, 127, 255), ZYR_COLOR(191, 191, 191, 255)},
    };
    // A style outside 0 to 2 is stored and passed to the scroll bar but leaves the colours alone.
    if (newStyle >= 0 && newStyle <= 2) {
        std::copy(std::begin(table[newStyle]), std::end(table[newStyle]), styleColours);
        if (newStyle != 0 && tooltipBox)
            tooltipBox->background = false;
    }
    if (scrollBar)
        scrollBar->setStyle(newStyle);
}

void CObjMenu::setFontSize(int32_t size)
{
    if (size == fontSize)
        return;
    fontSize = size;
    // The cells keep the size they were built with; just the font changes.
    for (auto& row : buttonGrid)
        for (CObjButton* button : row)
            button->setFont(nullptr, size);
}

// ---------------------------------------------------------------------------
// Layout

int32_t CObjMenu::totalRowsFor(int32_t count) const
{
    // Rounds up: 7 items in 3 columns give 6 / 3 + 1 = 3 rows, 6 items give 5 / 3 + 1 = 2. An
    // empty menu counts as 1 row, so the result can serve as a divisor.
    return count > 0 ? (count - 1) / cols() + 1 : 1;
}

int32_t CObjMenu::rowsPerColumn() const
{
    return std::max({totalRowsFor(getItemCount()), visibleRows, 1});
}

int32_t CObjMenu::cellItemIndex(int32_t row, int32_t column) const
{
    // With 7 items in 3 columns and no scrolling, row 1 and column 2 is item 2 + 3 * 1 = 5 when
    // filled across. Filled down it is 1 + 2 * 3 = 7, past the end, so callers must check the
    // result against the count.
    if (rowMajor)
        return column + cols() * (row + scrollOffset);
    return row + scrollOffset + column * std::max(totalRows, 1);
}

void CObjMenu::buildButtons()
{
    // 0 means the default size; a negative one is no size either (and must not divide by zero).
    const int32_t asked = fontSize > 0 ? fontSize : kDefaultFontSize;
    // Added once, even if the grid is built again after a close. They must precede the measuring
    // below, and confirm and show rely on them being the last two items.
    if (multipleChoice && !choiceItemsAdded) {
        const ZYR_COLOR plain;
        addItem(kStartBattleItem, kStartBattleTooltip, &plain, 1);
        addItem(kEveryoneFightsItem, kEveryoneFightsTooltip, &plain, 1);
        choiceItemsAdded = true;
    }
    // Length is counted in bytes, each taken as half a font size wide, so 8 bytes at size 20 need
    // 80 pixels. A multiple choice reserves one byte more for the '*' that refresh puts before a
    // ticked item.
    widestText = 0;
    for (const std::string& text : texts)
        widestText = std::max(widestText, int32_t(text.size()));
    if (multipleChoice)
        ++widestText;

    const int32_t count = getItemCount();
    const int32_t room = std::max(keyColumn, 0);
    // Noted before a width is filled in, because the font is shrunk just for a width that was
    // given. Sizes and places found below stay in the members, so a later build takes them as
    // given.
    const bool widthSet = width_ != 0;
    if (!widthSet)
        width_ = uint32_t(std::max(cols() * (widestText * asked / 2 + 20 + room), 0));
    const int32_t fs = widthSet ? fittedFontSize(asked, room) : asked;
    if (height_ == 0) {
        const int32_t pitch = fs + 5 + std::max(extraButtonHeight, 0);
        // One row of slack is added: 10 items in one column at pitch 25 give 275. The cap applies
        // before centring, so with y_ still at -1 it is 473.
        int32_t h = visibleRows > 0 ? (visibleRows + 1) * pitch : (count / cols() + 1) * pitch;
        if (h > kBottomLimit - y_)
            h = kBottomLimit - y_;
        height_ = uint32_t(std::max(h, 0));
    }
    if (x_ < 0)
        x_ = (kLogicalScreenWidth - int32_t(width_)) / 2;
    if (y_ < 0)
        y_ = (kLogicalScreenHeight - int32_t(height_)) / 2;
    // A negative count asks for as many rows as the height holds: 473 / 25 = 18. The limits below
    // then keep it from 1 to the rows that the items need.
    if (visibleRows < 0)
        visibleRows = int32_t(height_) / (fs + 5 + std::max(extraButtonHeight, 0));

    totalRows = totalRowsFor(count);
    visibleRows = std::max(std::min(visibleRows, totalRows), 1);
    scrollOffset = 0;

    if (tooltipRect.w == 0)
        tooltipRect.w = kTooltipWidth;
    if (tooltipRect.h == 0)
        tooltipRect.h = kTooltipHeight;
    if (tooltipRect.x < 0)
        tooltipRect.x = (kLogicalScreenWidth - tooltipRect.w) / 2;
    if (tooltipRect.y < 0)
        tooltipRect.y = kBottomLimit - tooltipRect.h;

    scrollBar.reset(new CObjScrollBar(this, -1, -1, 0, 0));
    scrollBar->setContent(totalRows, visibleRows);
    scrollBar->wheelStep = kWheelStep;
    scrollBar->setStyle(style);
    // Needs the reset offset and the new bar, and scrolls a current item beyond the first window
    // into view.
    ensureCurrentVisible();

    clearButtonGrid();
    // One column of 8 bytes at size 20, without a key column, gives menu width 100, button 90 and
    // cell 60; (60 - 90) / 2 + 20 leaves 5 pixels on either side.
    const int32_t bw = widestText * fs / 2 + 10, bh = fs + 6 + std::max(extraButtonHeight, 0);
    const int32_t cw = (int32_t(width_) - 40) / cols(), ch = (int32_t(height_) - 10) / rows();
    const ZYR_COLOR& highlight = styleColours[COLOUR_HIGHLIGHT];
    const ZYR_COLOR& border = styleColours[COLOUR_BORDER];
    for (int32_t i = 0; i < visibleRows; ++i) {
        std::vector<CObjButton*> row;
        for (int32_t j = 0; j < cols(); ++j) {
            // The key column and the button, side by side, centred in the cell.
            CObjButton* button = new CObjButton(this, x_ + j * cw + (cw - bw - room) / 2 + 20 + room,
                                                y_ + i * ch + (ch - bh) / 2 + 5, uint32_t(std::max(bw, 0)),
                                                uint32_t(std::max(bh, 0)));
            // With a key column of 20 the offset is 3 + 2 - 20 = -15. The button's own 2 pixels
            // make that 17 left of its edge, which is 3 inside the column.
            if (room > 0)
                button->hotKeyOffset = kKeyColumnInset + kHotKeyLeftOfCorner - room;
            button->playSounds = false;
            button->setFillColors(kPacked0, highlight, highlight);
            button->setBorderColors(kPacked0, border, border);
            // The hover state marks the current item, also when keys moved it there, so the mouse
            // leaving must not clear it.
            button->resetOnLeave = false;
            // Without shrinking, fontSize goes on unchanged, so a 0 is handed to the button as 0.
            button->setFont(nullptr, fs != asked ? fs : fontSize);
            row.push_back(button);
        }
        buttonGrid.push_back(std::move(row));
    }
}

int32_t CObjMenu::fittedFontSize(int32_t asked, int32_t room) const
{
    if (smallestFontSize <= 0)
        return asked;
    // A button is centred in its column: alone it may spread over the
    // column's 20-pixel margins on either side, beside others it must keep
    // within the column and 4 pixels from the next.
    const int32_t column = (int32_t(width_) - 40) / cols();
    const int32_t space = cols() > 1 ? column - 4 : column + 40;
    int32_t fs = asked;
    // A given width of 200 with one column leaves a space of 200. A text of 24 bytes needs 24 * 20
    // / 2 + 10 = 250 at size 20 and shrinks to 15, where it needs 190. At smallestFontSize the
    // loop stops even if the text is still too wide.
    while (fs > smallestFontSize && widestText * fs / 2 + 10 + room > space)
        --fs;
    return fs;
}

void CObjMenu::clearButtonGrid()
{
    for (auto& row : buttonGrid)
        for (CObjButton* button : row)
            delete button;
    buttonGrid.clear();
}

void CObjMenu::ensureCurrentVisible()
{
    const int32_t count = getItemCount();
    if (current < 0 || current >= count)
        return;
    // The row depends on the filling order. The window then moves just far enough: if rows() is 4
    // and the offset 0, row 6 scrolls to 6 - 4 + 1 = 3.
    const int32_t row = rowMajor ? current / cols() : current % totalRowsFor(count);
    if (row < scrollOffset)
        scrollOffset = row;
    else if (row >= scrollOffset + rows())
        scrollOffset = row - rows() + 1;
    if (scrollBar)
        scrollBar->setPosition(scrollOffset);
}

void CObjMenu::refresh()
{
    if (scrollOffset < 0)
        scrollOffset = 0;
    const int32_t count = getItemCount();
    const ZYR_COLOR& border = styleColours[COLOUR_BORDER];
    for (size_t i = 0; i < buttonGrid.size(); ++i) {
        for (size_t j = 0; j < buttonGrid[i].size(); ++j) {
            CObjButton* button = buttonGrid[i][j];
            const int32_t k = cellItemIndex(int32_t(i), int32_t(j));
            // Cells past the last item are switched off, so that a short last row or column shows
            // no empty buttons.
            if (k < 0 || k >= count) {
                button->set_enabled(false);
                button->set_visible(false);
                continue;
            }
            // The button works even for a disabled item, which can thus become current and show
            // its tooltip; confirm is what refuses it.
            button->set_enabled(true);
            button->set_visible(true);
            const size_t item = size_t(k);
            if (multipleChoice && chosen[item])
                button->setCaption(("*" + texts[item]).c_str());
            else
                button->setCaption(texts[item].c_str());
            // A caption gives unset hover borders a white default; keep the style's.
            button->setBorderColors(kPacked0, border, border);
            const ZYR_COLOR& text = enabled[item] ? colours[item] : styleColours[COLOUR_DISABLED_TEXT];
            button->setTextColors(text, text, text);
            button->setState(k == current ? CObjButton::STATE_HOVER : CObjButton::STATE_NORMAL);
        }
    }
    if (!tooltipBox)
        return;
    // The tooltip's box has the menu's own fill.
    tooltipBox->fill = styleColours[COLOUR_FILL];
    if (current >= 0 && current < count && tooltipsOn && !tooltips[size_t(current)].empty())
        tooltipBox->showTimed(tooltips[size_t(current)].c_str(), &styleColours[COLOUR_TOOLTIP_TEXT], -1,
                              &tooltipRect);
    else
        tooltipBox->close();
}

// The answer is null also for an item scrolled out of the window, and while no buttons are built.
CObjButton* CObjMenu::getItemButton(int32_t item) const
{
    if (item < 0 || item >= getItemCount())
        return nullptr;
    for (size_t i = 0; i < buttonGrid.size(); ++i)
        for (size_t j = 0; j < buttonGrid[i].size(); ++j)
            if (cellItemIndex(int32_t(i), int32_t(j)) == item)
                return buttonGrid[i][j];
    return nullptr;
}

int32_t CObjMenu::itemIndexOfButton(const CObjButton* button) const
{
    // Compares addresses without looking inside, so a sender that is not a grid button yields -1.
    for (size_t i = 0; i < buttonGrid.size(); ++i)
        for (size_t j = 0; j < buttonGrid[i].size(); ++j)
            if (buttonGrid[i][j] == button) {
                const int32_t k = cellItemIndex(int32_t(i), int32_t(j));
                return k < getItemCount() ? k : -1;
            }
    return -1;
}

// ---------------------------------------------------------------------------
// Showing

int32_t CObjMenu::show(bool canEscape, bool multiple, bool modal)
{
    if (getItemCount() == 0)
        return -1;
    escapable = canEscape ? 1 : 0;
    multipleChoice = multiple;
    // A negative current is left alone, so a menu can open with nothing marked.
    if (current >= getItemCount())
        current = 0;
    if (!tooltipBox)
        makeTooltipBox();
    if (buttonGrid.empty())
        buildButtons();
    // A menu that was given a parent leaves the layer initMenu put it in, and does not take the
    // focus below.
    if (getParent())
        remove_from_layer();
    set_visible(true);
    set_enabled(true);
    if (!getParent())
        set_focus(true);

    // Handlers of the notices below may delete the menu, so its id is read beforehand.
    const uint32_t id = getId();
    refresh();
    invalidate();
    send_message(MSG_NOTICE, NOTICE_MENU_SELECT, this);
    if (!is_object_alive(id))
        return -1;
    if (ZYR_Object* parent = getParent())
        parent->send_message(MSG_NOTICE, NOTICE_MENU_SELECT, this);
    // A menu shown without its own loop stays open and reports its choice to the parent by notice;
    // the 0 does not mean item 0.
    if (!is_object_alive(id) || !modal)
        return 0;

    run_modal_loop();
    if (!is_object_alive(id))
        return -1;
    int32_t result = current;
    if (multipleChoice) {
        uint32_t mask = 0;
        // The last two entries are commands and get no bit. Items 0 and 2 ticked give 1 + 4 = 5.
        for (int32_t i = 0; i + 2 < getItemCount(); ++i)
            if (chosen[size_t(i)])
                mask |= 1u << (i % 32);
        result = int32_t(mask);
    }
    if (tooltipBox)
        tooltipBox->close();
    // Otherwise the grid stays, and the next show uses the same buttons.
    if (closeAfterRun)
        close();
    // Once the game quits every loop unwinds: a menu ended that way chose
    // nothing, so that a caller showing it again in a loop lets go too.
    return gameQuitting ? -1 : result;
}

// Also runs from the destructor, perhaps after an earlier close, when nothing is left to delete.
// Items, ticks and the current index are kept for another show, but pointers from getItemButton
// end here.
void CObjMenu::close()
{
    tooltipBox.reset();
    scrollBar.reset();
    clearButtonGrid();
    set_enabled(false);
    set_visible(false);
    if (isFocused())
        pass_focus(true);
    invalidate();
}

void CObjMenu::draw()
{
    if (background && ScreenSurface)
        ScreenSurface->drawRoundBox(x_, y_, int(width_), int(height_), &styleColours[COLOUR_BORDER],
                                    &styleColours[COLOUR_FILL]);
    ZYR_Object::draw();
}

// ---------------------------------------------------------------------------
// Input

int32_t CObjMenu::tellParent(int32_t code)
{
    ZYR_Object* parent = getParent();
    return parent ? parent->send_message(MSG_NOTICE, code, this) : 0;
}

void CObjMenu::selectNotice()
{
    // Sent to the menu itself; handleNotice passes it on to the parent.
    send_message(MSG_NOTICE, NOTICE_MENU_SELECT, this);
}

// The result may lie outside the list, and handleKey wraps or clamps it. When items are filled
// downwards, a side step is a whole column: 10 items in 2 columns go from 2 to 7.
int32_t CObjMenu::movedCurrent(int32_t key) const
{
    const int32_t count = getItemCount();
    const int32_t r = rowsPerColumn(), vr = rows(), c = cols();
    const int32_t tr = totalRowsFor(count);
    switch (key) {
    case KEYSYM_UP:
        return rowMajor ? current - c : current - 1;
    case KEYSYM_DOWN:
        return rowMajor ? current + c : current + 1;
    case KEYSYM_RIGHT:
        return rowMajor ? current + 1 : current + r;
    case KEYSYM_LEFT:
        return rowMajor ? current - 1 : current - r;
    case KEYSYM_PAGEUP:
        // Within the first page it goes to the top of the same column: with 3 columns and 4 rows
        // showing, 7 goes to 1, while 14 moves a full page to 2.
        if (rowMajor)
            return current / c < vr ? current % c : current - vr * c;
        return current % r < vr ? current / r * r : current - vr;
    case KEYSYM_PAGEDOWN: {
        int32_t next;
        // Past the end it aims at the last row: 20 items in 3 columns make 7 rows, so with 4
        // showing, 14 aims at 2 + 6 * 3 = 20 and the cap below makes it 19. Filled downwards, it
        // stops at the column's foot: 7 in a column of 10 goes to 9.
        if (rowMajor)
            next = current / c + vr < tr ? current + vr * c : current % c + (tr - 1) * c;
        else
            next = current % r + vr < r ? current + vr : (current / r + 1) * r - 1;
        return std::min(next, count - 1);
    }
    default:
        return current;
    }
}

int32_t CObjMenu::confirm()
{
    const int32_t count = getItemCount();
    if (browseOnly || current < 0 || current >= count)
        return 0;
    const uint32_t id = getId();
    if (!multipleChoice) {
        if (!enabled[size_t(current)])
            return 0;
        // The parent hears of the choice before the loop ends and may delete the menu, so the loop
        // is ended just when the menu is still there.
        const int32_t answer = tellParent(NOTICE_MENU_CHOSEN);
        if (is_object_alive(id))
            end_modal_loop();
        return answer;
    }
    if (current == count - 2) {
        // Starting needs at least one ticked item; without one the menu stays open.
        bool any = false;
        for (int32_t i = 0; i < count - 2; ++i)
            any = any || chosen[size_t(i)];
        if (!any)
            return 0;
        const int32_t answer = tellParent(NOTICE_MENU_CHOSEN);
        if (is_object_alive(id))
            end_modal_loop();
        return answer;
    }
    if (current == count - 1) {
        // The ticks, disabled items included, are set before the notice, so the parent and the
        // mask from show both see them.
        for (int32_t i = 0; i < count - 2; ++i)
            chosen[size_t(i)] = 1;
        const int32_t answer = tellParent(NOTICE_MENU_CHOSEN);
        if (is_object_alive(id))
            end_modal_loop();
        return answer;
    }
    if (!enabled[size_t(current)])
        return 0;
    // An ordinary item flips its tick, and the loop goes on.
    chosen[size_t(current)] ^= 1;
    refresh();
    invalidate();
    return 1;
}

int32_t CObjMenu::handleKey(int32_t key)
{
    const int32_t count = getItemCount();
    switch (key) {
    case KEYSYM_UP:
    case KEYSYM_DOWN:
    case KEYSYM_LEFT:
    case KEYSYM_RIGHT:
    case KEYSYM_PAGEUP:
    case KEYSYM_PAGEDOWN: {
        if (count == 0)
            return 1;
        int32_t next = movedCurrent(key);
        // Wrapping keeps the column when the grid is full: 10 items filled across 2 columns go up
        // from 1 to -1 and so to 9.
        if (next < 0)
            next = wrap ? next + count : 0;
        if (next >= count)
            next = wrap ? next - count : count - 1;
        // A step longer than the list would still miss it after one wrap, and current indexes the
        // vectors.
        current = std::clamp(next, 0, count - 1);
        // Must precede refresh, which maps buttons to items by the scroll offset.
        ensureCurrentVisible();
        refresh();
        if (scrollBar)
            scrollBar->setPosition(scrollOffset);
        const uint32_t id = getId();
        selectNotice();
        if (is_object_alive(id))
            invalidate();
        return 1;
    }
    case KEYSYM_RETURN:
    case KEYSYM_SPACE:
    case KEYSYM_KP_ENTER:
        return confirm();
    case KEYSYM_ESCAPE:
        if (escapable == 1 || browseOnly) {
            // For a single choice this becomes the -1 that show returns.
            current = -1;
            end_modal_loop();
            return 1;
        }
        return 0;
    default:
        break;
    }
    // Other keys go to the item buttons, so that their hot keys work.
    ScopedDeletedFlag gone(this);
    KeyMessageData press{key, 0};
    for (size_t i = 0; i < buttonGrid.size() && !gone.deleted(); ++i)
        for (size_t j = 0; j < buttonGrid[i].size() && !gone.deleted(); ++j) {
            if (cellItemIndex(int32_t(i), int32_t(j)) >= getItemCount())
                continue;
            buttonGrid[i][j]->send_message(MSG_KEY, KEY_PRESS, &press);
        }
    return 0;
}

int32_t CObjMenu::handleNotice(int32_t code, void* data)
{
    // The menu's own notices end here, before data is taken for a button below: the select one
    // goes up to the parent, the others are answered 0.
    if (data == this)
        return code == NOTICE_MENU_SELECT ? tellParent(NOTICE_MENU_SELECT) : 0;
    if (scrollBar && data == scrollBar.get() && code >= NOTICE_SCROLL_DRAG && code <= NOTICE_SCROLL_CANCEL) {
        // The buttons stay in place; with the new offset refresh gives them other items. The
        // current item does not follow and may scroll out of sight.
        scrollOffset = scrollBar->getPosition();
        invalidate();
        refresh();
        return 1;
    }
    if (code != NOTICE_CLICKED && code != NOTICE_HOVER)
        return 0;
    const int32_t item = itemIndexOfButton(static_cast<const CObjButton*>(data));
    if (code == NOTICE_CLICKED) {
        if (item < 0)
            return 0;
        current = item;
        refresh();
        // The click becomes an Enter press, so mouse and keyboard share the checks in confirm.
        KeyMessageData enter{KEYSYM_RETURN, 0};
        return send_message(MSG_KEY, KEY_PRESS, &enter);
    }
    if (item >= 0)
        current = item;
    ensureCurrentVisible();
    refresh();
    invalidate();
    selectNotice();
    return 1;
}

int32_t CObjMenu::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (type == MSG_NOTICE)
        return handleNotice(code, data);
    // A negative key stands for a message that is no key press, hence the test below.
    const int32_t key = pressedKey(type, code, data);
    return key >= 0 ? handleKey(key) : 0;
}

int32_t CObjMenu::handleMouse(int32_t type, int32_t code, void* data)
{
    if (type != MSG_MOUSE || !data)
        return 0;
    const MouseMessageData* at = static_cast<const MouseMessageData*>(data);
    if (!hit_test(at->x, at->y) && hideTooltipOnLeave && tooltipBox)
        tooltipBox->close();
    ScopedDeletedFlag gone(this);
    int32_t answer = 0;
    // A snapshot: a handler may refresh or close the menu.
    std::vector<uint32_t> buttons;
    for (size_t i = 0; i < buttonGrid.size(); ++i)
        for (size_t j = 0; j < buttonGrid[i].size(); ++j)
            if (cellItemIndex(int32_t(i), int32_t(j)) < getItemCount())
                buttons.push_back(buttonGrid[i][j]->getId());
    for (uint32_t buttonId : buttons) {
        // Looked up afresh by id, because an earlier handler may have deleted the button while the
        // menu lives on.
        ZYR_Object* button = get_object_by_id(buttonId);
        if (!button)
            continue;
        if (code == MOUSE_MOVE) {
            const bool inside = button->hit_test(at->x, at->y);
            // Enter and leave are made here from the change of position. Later buttons get them
            // even after one has answered, so the button that the mouse left still hears of it.
            if (inside != button->isHovered()) {
                button->setHovered(inside);
                MouseMessageData point = *at;
                button->send_message(MSG_MOUSE, inside ? MOUSE_ENTER : MOUSE_LEAVE, &point);
                if (gone.deleted())
                    return answer;
                button = get_object_by_id(buttonId);
                if (!button)
                    continue;
            }
        }
        // The first nonzero answer keeps the message from further buttons. A handler gets a copy
        // of the point, so its changes do not reach the next one.
        if (answer == 0) {
            MouseMessageData point = *at;
            answer = button->send_message(MSG_MOUSE, code, &point);
        }
        if (gone.deleted())
            return answer;
    }
    // The bar sees the message even when a button has answered it.
    if (scrollBar) {
        MouseMessageData point = *at;
        return scrollBar->send_message(MSG_MOUSE, code, &point);
    }
    return answer;
}
