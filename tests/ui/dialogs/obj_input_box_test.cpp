// The number input box and inputNumber.
#include "support/widget_fixture.h"

#include "ui/dialogs/obj_input_box.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using InputBoxTest = WidgetTest;

// Each case queues its keys first and then calls run, whose own loop reads them and returns the
// number or -1. A digit appends, so 0 becomes 1, 12, 123, and the result is capped at the maximum
// at once: 65000 followed by 9 would be 650009, so 65535 is kept.
TEST_F(InputBoxTest, KeysMakeTheNumber)
{
    struct Case {
        const char* name;
        int32_t initial, maximum;
        std::vector<int> keys;
        int32_t result;
    } cases[] = {
        {"typing past the maximum keeps it", 500, 99, {'5', SDLK_RETURN}, 99},
        {"digits append", 0, 9999, {'1', '2', '3', SDLK_RETURN}, 123},
        {"keypad digits are digits", 0, 9999, {SDLK_KP4, SDLK_KP2, SDLK_KP_ENTER}, 42},
        {"backspace drops the last digit", 7, 100, {SDLK_BACKSPACE, SDLK_SPACE}, 0},
        {"escape cancels", 30, 100, {'5', SDLK_ESCAPE}, -1},
        {"return at once gives the capped initial", 80, 50, {SDLK_RETURN}, 50},
        {"other keys do nothing", 3, 100, {'a', SDLK_LEFT, SDLK_RETURN}, 3},
        {"a large maximum does not overflow", 65000, 65535, {'9', '9', SDLK_RETURN}, 65535},
        {"a maximum past 16 bits is kept", 70000, 100000, {SDLK_RETURN}, 70000},
        {"digits up to a 32-bit maximum", 0, 2000000000, {'1', '2', '3', '4', '5', '6', SDLK_RETURN}, 123456},
        {"the largest maximum does not overflow", 0, 2147483647,
         {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', SDLK_RETURN}, 2147483647},
        {"a negative initial counts as 0", -5, 100, {SDLK_RETURN}, 0},
        {"a negative maximum counts as 0", 5, -1, {'7', SDLK_RETURN}, 0},
    };
    for (const Case& c : cases) {
        CObjInputBox box;
        // Every key list ends in a key that closes the box (Return, keypad Enter, Space or
        // Escape), because run comes back only when the box is closed.
        for (int key : c.keys)
            ui().tapKey(key);
        EXPECT_EQ(box.run("数量", c.initial, c.maximum, 100, 100), c.result) << c.name;
        EXPECT_FALSE(box.isVisible()) << c.name;
        EXPECT_FALSE(box.isActive()) << c.name;
    }
}

TEST_F(InputBoxTest, ARightClickCancels)
{
    CObjInputBox box;
    // Button 3 is SDL's right button. The click is queued before run, like the keys above, and
    // gives the same -1 as Escape.
    ui().clickButton(3, 320, 240);
    EXPECT_EQ(box.run("数量", 5, 10, -1, -1), -1);
}

TEST_F(InputBoxTest, TheBoxIsSizedByThePromptAndShowsTheValue)
{
    CObjInputBox box;
    EXPECT_EQ(box.getKind(), uint32_t(KIND_INPUTBOX));
    EXPECT_EQ(box.getLayer(), LAYER_INPUTBOX);
    // run blocks until the box closes, so the open box can be checked only from callbacks that
    // fire while it runs.
    at(5, [&] {
        // The call below passes x -1 and y 0, and the box still lands in the middle of the 640
        // pixel width: (640 - 190) / 2 = 225.
        EXPECT_EQ(box.get_rect(), (ZYR_RECT{225, 150, 190, 34}));
        char line[200];
        EXPECT_STREQ(box.shownLine(line, sizeof line), "0123456789: 12_");
        // Two backspaces take 12 to 1 and then to 0. A value of 0 is shown as no digit at all,
        // which the second callback checks once the loop has handled the keys.
        ui().tapKey(SDLK_BACKSPACE);
        ui().tapKey(SDLK_BACKSPACE);
    });
    at(50, [&] {
        char line[200];
        EXPECT_STREQ(box.shownLine(line, sizeof line), "0123456789: _");
        box.draw();
        ui().tapKey(SDLK_RETURN);
    });
    EXPECT_EQ(box.run("0123456789", 12, 100, -1, 0), 0);
}

// The box stands over the bag's grid and card: a white ground under it stays
// a trace, and the "_" cursor, which hangs below the digits, keeps off the
// bottom frame (the two rows above it hold no ink of the line).
TEST_F(InputBoxTest, TheBoxIsDenseAndItsCursorKeepsOffTheFrame)
{
    CObjInputBox box;
    std::array<int, 3> ground{};
    int cursorInk = 0, inkOverFrame = 0;
    at(5, [&] {
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        box.draw();
        const int x = box.getX(), y = box.getY(), w = int(box.getWidth()), h = int(box.getHeight());
        ground = pixel(x + w - 8, y + h / 2);
        // The scan leaves out the frame's bottom row and 6 pixels at either side. With a height of
        // 34 it covers rows 17 to 32, and ink in rows 31 and 32 counts as touching the frame.
        for (int row = y + h / 2; row < y + h - 1; ++row)
            for (int column = x + 6; column < x + w - 6; ++column)
                if (pixel(column, row)[0] > 128)
                    ++(row >= y + h - 3 ? inkOverFrame : cursorInk);
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(box.run("请输入想购买的数量", 1, 9, 100, 100), -1);
    for (int value : ground)
        EXPECT_LE(value, 40);
    EXPECT_GT(cursorInk, 0) << "the line's lower half and the cursor are drawn";
    EXPECT_EQ(inkOverFrame, 0);
}

TEST_F(InputBoxTest, ALongPromptIsCutAtACharacterBoundary)
{
    // The counts work out at two bytes a character, and the leading "a" puts each character at an
    // odd offset: 1 + 49 * 2 = 99 fills the room exactly. Copying from the second byte tests the
    // even offsets, where one byte stays free.
    std::string prompt = "a";
    for (int i = 0; i < 60; ++i)
        prompt += "数";
    char out[CObjInputBox::kPromptSize];
    CObjInputBox::copyPrompt(out, prompt.c_str());
    EXPECT_EQ(std::strlen(out), 99u); // "a" and 49 whole characters
    CObjInputBox::copyPrompt(out, prompt.c_str() + 1);
    EXPECT_EQ(std::strlen(out), 98u); // 49 characters; the 50th would pass 99 bytes
    EXPECT_EQ(std::string(out), prompt.substr(1, 98));
    CObjInputBox::copyPrompt(out, nullptr);
    EXPECT_STREQ(out, "");
}

TEST_F(InputBoxTest, InputNumberUsesTheDefaultPrompt)
{
    // inputNumber makes its box itself, so the callback reaches it through the focus, and the kind
    // is checked before the cast.
    at(5, [&] {
        ZYR_Object* focused = currentFocusedObj;
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->getKind(), uint32_t(KIND_INPUTBOX));
        EXPECT_STREQ(static_cast<CObjInputBox*>(focused)->getPrompt(), kInputNumberPrompt);
        ui().tapKey('4');
        ui().tapKey(SDLK_RETURN);
    });
    EXPECT_EQ(inputNumber(nullptr, 0, 50), 4);
    at(5, [&] { ui().tapKey(SDLK_RETURN); });
    // Cut to 16 bits, 99999 would come back as 34463.
    EXPECT_EQ(inputNumber(nullptr, 99999, 100000), 99999); // no cut to 16 bits on the way
    ui().tapKey(SDLK_ESCAPE);
    EXPECT_EQ(inputNumber("多少", 3, 50), -1);
    // Once the box is gone, the focus must be back on the root, or later keys would go nowhere.
    EXPECT_EQ(currentFocusedObj, root());
}

} // namespace
