/*
 * Makes a row of buttons act as one group with two separate marks: the current button, moved by
 * hovering, clicking or arrow keys, and the chosen one, set by a click or a confirm key. Button
 * notices and keys arrive in handle_message, which updates the marks, has refreshLooks restyle the
 * buttons and tells the parent. A mark is an index into the slot array, -1 for none, and slots may
 * be empty. spreadButtons is separate from this and moves overlapping buttons apart.
 */
#include "ui/widgets/obj_radio_button.h"

#include "graphics/graph_interface.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"

#include <algorithm>
#include <cmath>

namespace {

// Enough for any screenful of buttons; only a damaged layout could need more.
constexpr int32_t kMaxTries = 100000;

int64_t area(const ZYR_RECT& r)
{
    // Negative sizes count as 0, and widening before the multiplication keeps large rectangles
    // from overflowing 32 bits.
    return int64_t(std::max(r.w, 0)) * std::max(r.h, 0);
}

} // namespace

CObjRadioButton::CObjRadioButton(ZYR_Object* parent, int32_t n, CObjButton* const* pointers)
    : ZYR_Object(KIND_RADIO, parent)
{
    initGroup(0);
    if (n > 0)
        setButtons(n, pointers);
}

CObjRadioButton::CObjRadioButton(ZYR_Object* parent, int32_t n, CObjButton* first) : ZYR_Object(KIND_RADIO, parent)
{
    initGroup(0);
    if (n > 0)
        setButtonsContiguous(n, first);
}

CObjRadioButton::CObjRadioButton(ZYR_Object* parent, const std::vector<CObjButton*>& pointers)
    : ZYR_Object(KIND_RADIO, parent)
{
    initGroup(0);
    setButtonsFromVector(pointers);
}

CObjRadioButton::~CObjRadioButton()
{
    freeSlots();
}

// Frees only the array of pointers; the buttons are not deleted and the two marks keep their
// values.
void CObjRadioButton::freeSlots()
{
    delete[] buttons;
    buttons = nullptr;
    count = 0;
}

void CObjRadioButton::initGroup(int32_t n)
{
    freeSlots();
    chosen = current = -1;
    showOnlyMarked = keyboardEnabled = wrap = currentIsChosen = false;
    set_visible(true);
    set_enabled(true);
    if (n > 0) {
        // The slots must start as null, because setButton reads the old entry before it replaces
        // it.
        buttons = new CObjButton*[size_t(n)]();
        count = n;
    }
}

CObjButton* CObjRadioButton::getButton(int32_t index) const
{
    return buttons && index >= 0 && index < count ? buttons[index] : nullptr;
}

void CObjRadioButton::setButton(int32_t index, CObjButton* button)
{
    if (!buttons || index < 0 || index >= count)
        return;
    // Detaches the replaced button only while it is still this group's child, so one that has
    // since moved to another parent stays there.
    if (buttons[index] && buttons[index]->getParent() == this)
        buttons[index]->set_parent(nullptr);
    buttons[index] = button;
    if (button) {
        button->resetOnLeave = false;
        button->set_parent(this);
    }
}

void CObjRadioButton::setButtons(int32_t n, CObjButton* const* pointers)
{
    freeSlots();
    if (n <= 0)
        return;
    buttons = new CObjButton*[size_t(n)]();
    count = n;
    for (int32_t i = 0; i < n; ++i)
        setButton(i, pointers ? pointers[i] : nullptr);
}

void CObjRadioButton::setButtonsContiguous(int32_t n, CObjButton* first)
{
    std::vector<CObjButton*> pointers;
    for (int32_t i = 0; i < n; ++i)
        pointers.push_back(first ? first + i : nullptr);
    setButtons(n, pointers.data());
}

void CObjRadioButton::setButtonsFromVector(const std::vector<CObjButton*>& pointers)
{
    setButtons(int32_t(pointers.size()), pointers.data());
}

// Tells the parent only when the index changes. The message goes last, since the parent's handler
// may delete the group.
void CObjRadioButton::setCurrent(int32_t index)
{
    if (index == current)
        return;
    current = index;
    refreshLooks();
    invalidate();
    if (ZYR_Object* parent = getParent())
        parent->send_message(MSG_NOTICE, NOTICE_RADIO_SELECT, this);
}

// Changes the mark without telling the parent; notifyChosen does that separately.
void CObjRadioButton::setChosen(int32_t index)
{
    chosen = index;
    refreshLooks();
    invalidate();
}

void CObjRadioButton::notifyChosen()
{
    if (ZYR_Object* parent = getParent(); parent && chosen >= 0)
        parent->send_message(MSG_NOTICE, NOTICE_RADIO_CHOSEN, this);
}

void CObjRadioButton::refreshLooks()
{
    for (int32_t i = 0; i < count; ++i) {
        if (!buttons[i])
            continue;
        buttons[i]->setState(CObjButton::STATE_NORMAL);
        if (showOnlyMarked)
            buttons[i]->set_visible(false);
    }
    if (CObjButton* button = getButton(current); button && !currentIsChosen) {
        button->set_visible(true);
        button->setState(CObjButton::STATE_HOVER);
    }
    // Done after the hover look, so a button that is both current and chosen ends up pressed.
    if (CObjButton* button = getButton(chosen)) {
        button->set_visible(true);
        button->setState(CObjButton::STATE_PRESSED);
    }
}

int32_t CObjRadioButton::indexOf(const void* button) const
{
    for (int32_t i = 0; i < count; ++i)
        if (buttons[i] && buttons[i] == button)
            return i;
    return -1;
}

int32_t CObjRadioButton::buttonFrom(int32_t start, int32_t step) const
{
    for (int32_t i = start; i >= 0 && i < count; i += step)
        if (buttons[i])
            return i;
    return -1;
}

// Moves each button that shares more than a quarter of its own or an earlier button's area with
// that earlier one. Tries walk a grid of d x d cells around the earlier button's original place, a
// cell being that button's size, and d grows with the try count. Try 1 gives d = 2, column 0, row
// -1: one height above; try 2 gives column -1, row 0: one width to the left.
void CObjRadioButton::spreadButtons()
{
    std::vector<ZYR_RECT> working, start;
    std::vector<int32_t> tries(size_t(std::max(count, 0)), 0);
    for (int32_t i = 0; i < count; ++i) {
        const ZYR_RECT r = buttons[i] ? buttons[i]->get_rect() : ZYR_RECT{};
        working.push_back(r);
        start.push_back(r);
    }
    for (int32_t j = 1; j < count; ++j) {
        if (!buttons[j])
            continue;
        for (int32_t k = 0; k < j; ++k) {
            if (!buttons[k])
                continue;
            const ZYR_RECT overlap = intersectRect(&working[size_t(k)], &working[size_t(j)]);
            const int64_t shared = area(overlap);
            if (shared <= area(working[size_t(k)]) / 4 && shared <= area(working[size_t(j)]) / 4)
                continue;
            // Out of tries: the button stays at its last place, overlapping or not. The count runs
            // per moved button across all its restarts, which bounds the search.
            if (tries[size_t(j)] >= kMaxTries)
                break;
            const int32_t t = ++tries[size_t(j)];
            const int32_t d = int32_t(std::floor(std::sqrt(double(t)))) + 1;
            const int32_t column = t % d - d / 2, row = t / d - d / 2;
            const ZYR_RECT& around = start[size_t(k)];
            working[size_t(j)].x = around.x + column * around.w;
            working[size_t(j)].y = around.y + row * around.h;
            buttons[j]->set_position(working[size_t(j)].x, working[size_t(j)].y);
            k = -1; // search again from the first button
        }
    }
}

int32_t CObjRadioButton::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    // Taken before any message goes out: the parent may delete the group while handling one, and
    // the id can still be checked afterwards without touching members.
    const uint32_t id = getId();
    if (type == MSG_NOTICE) {
        const int32_t i = indexOf(data);
        if (i < 0)
            return 0;
        if (code == NOTICE_HOVER && !currentIsChosen) {
            setCurrent(i);
            if (!is_object_alive(id))
                return 0;
            refreshLooks();
            invalidate();
        } else if (code == NOTICE_CLICKED) {
            // The parent hears of the selection first, if it changed, and then of the choice.
            setCurrent(i);
            if (!is_object_alive(id))
                return 0;
            chosen = i;
            refreshLooks();
            invalidate();
            notifyChosen();
        }
        return 0;
    }
    const int32_t key = pressedKey(type, code, data);
    if (key < 0)
        return 0;
    if (buttons && keyboardEnabled && count > 0) {
        int32_t found = -2; // -2: not an arrow or confirm key
        if (key == KEYSYM_UP || key == KEYSYM_LEFT) {
            int32_t from = current - 1;
            if (from < 0 && wrap)
                from = count - 1;
            // Clamping makes the first button stay current without wrap: from 0, -1 becomes 0
            // again. It also lets a group with no current button start at slot 0.
            found = buttonFrom(std::clamp(from, 0, count - 1), -1);
            if (found < 0 && wrap) // empty slots at the start: on from the end
                found = buttonFrom(count - 1, -1);
        } else if (key == KEYSYM_DOWN || key == KEYSYM_RIGHT) {
            int32_t from = current + 1;
            if (wrap && from >= count)
                from = 0;
            found = buttonFrom(std::clamp(from, 0, count - 1), 1);
            if (found < 0 && wrap) // empty slots at the end: on from the start
                found = buttonFrom(0, 1);
        } else if (isConfirmKey(key)) {
            if (current >= 0 && current < count) {
                chosen = current;
                refreshLooks();
                invalidate();
                notifyChosen();
            }
            return 0;
        }
        if (found >= 0) {
            setCurrent(found);
            return 0;
        }
    }
    // Reached by keys other than arrows and confirm, by arrows that found no button, and by every
    // key while the keyboard is off or the group is empty.
    send_message_to_children(type, code, data);
    return 0;
}
