/*
 * Asks for a number in a one-line modal box and keeps it within 0 and a maximum after every key.
 * run prepares prompt, limits and place, then blocks in the modal loop while handle_message edits
 * the value; close ends that loop, and run turns the value into its answer. A value of -1 marks a
 * cancelled entry.
 */
#include "ui/dialogs/obj_input_box.h"

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "ui/loop/key_symbols.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char* const kInputNumberPrompt = "请输入数字";

namespace {

// Room for the longest line: 99 bytes of prompt, the colon and space, ten digits, the cursor and
// the terminator make 113.
constexpr size_t kLineSize = 200;
constexpr int32_t kDefaultY = 150;
// The line stands this far below the box's top; the box is tall enough for
// the "_" cursor, which hangs below the digits' line, to keep off its frame.
constexpr int32_t kLineTop = 4;
constexpr uint32_t kBoxHeight = 34;

} // namespace

CObjInputBox::CObjInputBox() : ZYR_Object(KIND_INPUTBOX, nullptr)
{
    put_obj_to_layer(LAYER_INPUTBOX);
}

CObjInputBox::~CObjInputBox()
{
    // After a key has ended the loop this is a second close, so its steps must bear repeating.
    close();
}

void CObjInputBox::copyPrompt(char (&out)[kPromptSize], const char* text)
{
    size_t length = 0;
    if (text) {
        // Whole characters only: a byte of 0x80 or more starts a two-byte one.
        while (text[length] != '\0') {
            // A lone high byte just before the terminator counts as one, so the scan cannot step
            // over the end.
            const size_t step = static_cast<unsigned char>(text[length]) >= 0x80 && text[length + 1] != '\0' ? 2 : 1;
            // With 98 bytes taken, a two-byte character would make 100 and is left out whole.
            if (length + step > kPromptSize - 1)
                break;
            length += step;
        }
        std::memcpy(out, text, length);
    }
    out[length] = '\0';
}

int32_t CObjInputBox::run(const char* text, int32_t initial, int32_t maximumValue, int32_t x, int32_t y)
{
    copyPrompt(prompt, text);
    // Raised to 0 before the next line, since std::clamp needs its lower bound not above its upper
    // one.
    maximum = std::max(maximumValue, 0);
    value = std::clamp(initial, 0, maximum);
    const int32_t bytes = int32_t(std::strlen(prompt));
    width_ = uint32_t(10 * bytes + 90);
    height_ = kBoxHeight;
    if (x == -1) {
        // Centres the box on x 320 for any prompt length: 10 bytes give a width of 190 and x 225.
        // The y passed in is ignored in this case.
        x = (550 - 10 * bytes) / 2;
        y = kDefaultY;
    }
    x_ = x;
    y_ = y;
    active = true;
    set_enabled(true);
    set_visible(true);
    set_focus(true);
    invalidate();
    const uint32_t id = getId();
    run_modal_loop();
    // The box may be deleted while its loop runs; no member may be read then.
    if (!is_object_alive(id))
        return -1;
    active = false;
    return value < 0 ? -1 : value;
}

void CObjInputBox::close()
{
    kill_focus(true);
    set_enabled(false);
    set_visible(false);
    pass_focus(true);
    end_modal_loop();
}

void CObjInputBox::clampValue()
{
    value = std::clamp(value, 0, maximum);
}

const char* CObjInputBox::shownLine(char* buffer, size_t size) const
{
    // Zero shows as the bare cursor, so an empty entry and a typed 0 look alike, and both are
    // accepted as 0.
    if (value > 0)
        std::snprintf(buffer, size, "%s: %d_", prompt, value);
    else
        std::snprintf(buffer, size, "%s: _", prompt);
    return buffer;
}

void CObjInputBox::draw()
{
    if (!active || !ScreenSurface)
        return;
    // Dense: the box stands over the bag's grid and the item's card.
    ScreenSurface->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &colorDenseShade);
    char line[kLineSize];
    drawTextAt(ScreenSurface, x_ + 5, y_ + kLineTop, shownLine(line, sizeof line), &colorWhite);
}

int32_t CObjInputBox::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    const int32_t key = pressedKey(type, code, data);
    if (key < 0)
        return result;
    if (key == KEYSYM_ESCAPE) {
        value = -1;
        invalidate();
        close();
    } else if (key == KEYSYM_BACKSPACE) {
        // Drops the last digit: 123 becomes 12, and a single digit becomes 0.
        value /= 10;
        clampValue();
        invalidate();
    } else if (isConfirmKey(key)) {
        invalidate();
        close();
    } else if ((key >= '0' && key <= '9') || (key >= KEYSYM_KP0 && key <= KEYSYM_KP9)) {
        // Keypad codes lie above the ASCII digits, so one comparison picks the base. With a
        // maximum of 50, typing 5 after 7 gives 75, which is held at 50.
        const int32_t digit = key >= KEYSYM_KP0 ? key - KEYSYM_KP0 : key - '0';
        // Past the maximum the value stays at the maximum; no overflow on the way.
        value = int32_t(std::min<int64_t>(int64_t(std::max(value, 0)) * 10 + digit, maximum));
        clampValue();
        invalidate();
    }
    return result;
}

int32_t inputNumber(const char* prompt, int32_t initial, int32_t maximum)
{
    CObjInputBox box;
    // The null prompt is replaced here because run itself would show an empty one.
    return box.run(prompt ? prompt : kInputNumberPrompt, initial, maximum, -1, -1);
}
