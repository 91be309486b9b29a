// Message and dialogue boxes: where showText puts a box, the question and
// confirmation boxes and their keys, timed and floating boxes, the pages of a
// dialogue, and what the boxes draw.
#include "support/widget_fixture.h"

#include "base/replay_flags.h"
#include "graphics/image_cache.h"
#include "graphics/rich_text.h"
#include "files/file_services.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

// Checks CObjMsgBox through the rectangles it reports, the pixels it leaves on the screen and the
// test clock. Calls that block until the player answers get their input in one of two ways: events
// queued before the call, which the box's own loop then reads, or a callback set with at(), which
// runs while the box is waiting and must itself send the closing key. The positions follow from a
// 640 x 480 screen.
class MsgBoxTest : public WidgetTest {
protected:
    // The tip-bar picture of kind 3 there or not, with no cache remembering
    // the other.
    void useTipBarPicture(bool there) const
    {
        if (there)
            writePicture(kTipBarTestPicture);
        else
            std::remove(kTipBarTestPicture.path);
        clearFileExistsCache();
        pictureFileCache.clear();
    }
};

std::array<int, 4> rectOf(const ZYR_RECT& r)
{
    return {r.x, r.y, r.w, r.h};
}

// The sizes are unsigned, and a braced array of int refuses a narrowing conversion, so both are
// cast.
std::array<int, 4> rectOf(const ZYR_Object& o)
{
    return {o.getX(), o.getY(), int(o.getWidth()), int(o.getHeight())};
}

// Each row goes through showText with a fresh box, so no size or colour carries over from the row
// before.
TEST_F(MsgBoxTest, ShowTextSizesAndPlacesTheBox)
{
    // The expected boxes below are worked out from this layout. If the font measures differently,
    // the test stops here rather than failing in every row.
    const ZYR_RECT r5 = layoutRichText("abcde", 20, 600);
    ASSERT_EQ(r5.w, 50);
    ASSERT_EQ(r5.h, 22);
    struct Case {
        const char* name;
        int32_t tipKind;
        bool withPicture;      // the tip-bar picture of kind 3 exists
        bool withRect;
        ZYR_RECT rect;
        // A box sized by its text adds 10 to the width and 6 to the height: 50 x 22 gives 60 x 28.
        // Centring gives x = (640 - 60) / 2 = 290 and y = (480 - 28) / 2 - 100 = 126. A y that
        // comes out negative becomes 0, as for the height of 470, where the sum gives -95.
        std::array<int, 4> box; // x, y, w, h afterwards
        // In a plain box the text starts 5 right of and 3 below the corner, and keeps its laid-out
        // size. In a tip bar it starts 62 right and 5 down and takes the room left in the bar: 400
        // x 30 leaves 400 - 65 = 335 by 30 - 7 = 23.
        std::array<int, 4> text;
    };
    const Case cases[] = {
        {"no rect: sized by the text, centred, 100 above the middle", 0, false, false, {},
         {290, 126, 60, 28}, {295, 129, 50, 22}},
        {"zero width: sized by the text at the given place", 0, false, true, {10, 20, 0, 0},
         {10, 20, 60, 28}, {15, 23, 50, 22}},
        {"a rect: taken as it is", 0, false, true, {30, 40, 200, 50}, {30, 40, 200, 50}, {35, 43, 50, 22}},
        {"negative x and y: centred", 0, false, true, {-1, -1, 200, 40}, {220, 120, 200, 40}, {225, 123, 50, 22}},
        {"a tall box stays on the screen", 0, false, true, {5, -1, 200, 470}, {5, 0, 200, 470}, {10, 3, 50, 22}},
        {"taller than the screen", 0, false, true, {5, -1, 200, 600}, {5, 0, 200, 600}, {10, 3, 50, 22}},
        {"text taller than the box: the box grows", 0, false, true, {5, 5, 200, 20}, {5, 5, 200, 28},
         {10, 8, 50, 22}},
        {"grown at the screen's foot, it moves up", 0, false, true, {5, 470, 200, 20}, {5, 452, 200, 28},
         {10, 455, 50, 22}},
        {"tip bar with its picture", 3, true, true, {10, 10, 100, 50}, {130, 10, 380, 32}, {192, 15, 315, 25}},
        {"tip bar without a picture, no rect", 3, false, false, {}, {120, 125, 400, 30}, {182, 130, 335, 23}},
        {"tip bar without a picture, a rect", 3, false, true, {10, 10, 300, 40}, {10, 10, 300, 40}, {72, 15, 235, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useTipBarPicture(c.withPicture);
        CObjMsgBox box(nullptr);
        box.tipKind = c.tipKind;
        const ZYR_COLOR green(0, 200, 0, 255);
        // A missing rectangle and one of zero width both size the box by its text, but only the
        // second also gives the place.
        box.showText("abcde", &green, c.withRect ? &c.rect : nullptr);
        EXPECT_EQ(rectOf(box), c.box);
        EXPECT_EQ(rectOf(box.getTextRect()), c.text);
        EXPECT_TRUE(box.isVisible());
        // showText makes the box visible without enabling it.
        EXPECT_FALSE(box.isEnabled());
        EXPECT_EQ(box.getLayer(), LAYER_MSGBOXES);
        // A tip bar replaces the caller's colour with its own near-black, while a plain box keeps
        // the green that was passed in.
        const ZYR_COLOR expected = c.tipKind ? ZYR_COLOR(1, 0, 0, 255) : green;
        EXPECT_EQ(box.getTextColor().packed, expected.packed);
    }
}

// A tip bar holds one line: a text that needs two would lose the second under
// the bar's edge, so it is shown in a plain box, in its own colour, whole.
TEST_F(MsgBoxTest, ATextLongerThanATipBarsLineGetsAPlainBox)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    struct Case {
        const char* name;
        bool withPicture;
        const char* text;
        bool tipBar;
    };
    const Case cases[] = {
        {"one line, bar drawn", false, "不可打造", true},
        {"one line, bar picture", true, "abcde", true},
        {"two lines", false, "最大生命或内力值小于等于2500，不可打造", false},
        {"two lines, bar picture", true, "最大生命或内力值小于等于2500，不可打造", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useTipBarPicture(c.withPicture);
        CObjMsgBox box(nullptr);
        box.tipKind = 3;
        box.showText(c.text, &white, nullptr);
        const ZYR_RECT laid = layoutRichText(c.text, 20, 600);
        if (c.tipBar) {
            // The text offset tells the two shapes apart: 62 in a tip bar, 5 in a plain box.
            EXPECT_EQ(box.getTextRect().x - box.getX(), 62);
            EXPECT_NE(box.getTextColor().packed, white.packed);
        } else {
            // The box is placed by the rule for a plain box without a rectangle, so nothing of the
            // tip bar's geometry may remain once the text has proved too long.
            EXPECT_EQ(rectOf(box), (std::array<int, 4>{(640 - laid.w - 10) / 2, (480 - laid.h - 6) / 2 - 100,
                                                        laid.w + 10, laid.h + 6}));
            EXPECT_EQ(box.getTextRect().h, laid.h);
            EXPECT_EQ(box.getTextColor().packed, white.packed);
        }
    }
}

// A box sized by its text shows no box for an empty text (an empty slot's
// tip), not a speck of one; a box given its size keeps it.
TEST_F(MsgBoxTest, AnEmptyTextSizedByItsTextShowsNoBox)
{
    for (const int w : {0, 100}) {
        SCOPED_TRACE(w);
        CObjMsgBox box(nullptr);
        // Width 0 asks for sizing by the text, while 100 x 30 is a size to be kept even with
        // nothing to write in it.
        const ZYR_RECT at{230, 435, w, w ? 30 : 0};
        box.showText("", nullptr, &at);
        // The screen is blacked first, so a pixel of another colour can only come from the box's
        // own draw.
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        box.draw();
        int drawn = 0;
        // The scanned area reaches 5 pixels beyond the 100 x 30 box on each side, so a speck just
        // outside the given corner would be counted too.
        for (int y = 430; y < 470; ++y)
            for (int x = 225; x < 335; ++x)
                drawn += pixel(x, y) != std::array<int, 3>{0, 0, 0} ? 1 : 0;
        EXPECT_EQ(drawn > 0, w > 0);
        EXPECT_EQ(box.getWidth(), uint32_t(w));
    }
}

TEST_F(MsgBoxTest, AnUnsetColourIsWhiteAndAChildBoxLeavesItsLayer)
{
    FakeObject panel("panel", KIND_DIALOG);
    CObjMsgBox box(&panel);
    // Only a box without a parent goes to LAYER_MSGBOXES. One made inside a panel has layer -1 and
    // must still have it after showText.
    EXPECT_EQ(box.getLayer(), -1);
    const ZYR_COLOR unset;
    // A null text is stored as an empty string, so getText gives a string that can be read. A
    // colour object that was never set counts as white.
    box.showText(nullptr, &unset, nullptr);
    EXPECT_STREQ(box.getText(), "");
    EXPECT_EQ(box.getTextColor().packed, ZYR_COLOR(255, 255, 255, 255).packed);
    EXPECT_EQ(box.getParent(), &panel);
    EXPECT_EQ(box.getLayer(), -1);
}

// ---------------------------------------------------------------------------
// Questions

struct QuestionCase {
    const char* name;
    // May lie outside the two buttons. With 5, the highlight falls on the second button and Return
    // gives 1, but Escape hands back the 5 untouched.
    int32_t defaultChoice;
    std::function<void(UiHarness&)> input;
    // 0 for the first button and 1 for the second, or the raw default when the question is
    // cancelled.
    int32_t result;
};

TEST_F(MsgBoxTest, QuestionsAnswerByKeyPointerAndHotKey)
{
    // The box lands at (170, 110); the buttons (80 x 28) at (205, 177) and (355, 177).
    const QuestionCase cases[] = {
        {"Return takes the highlighted second button", 5, [](UiHarness& u) { u.tapKey(SDLK_RETURN); }, 1},
        {"Escape gives the default unclamped", 5, [](UiHarness& u) { u.tapKey(SDLK_ESCAPE); }, 5},
        {"a right click is Escape", 0, [](UiHarness& u) { u.clickButton(3, 10, 10); }, 0},
        {"Left then Space", 1, [](UiHarness& u) { u.tapKey(SDLK_LEFT), u.tapKey(SDLK_SPACE); }, 0},
        {"Right then keypad Enter", 0, [](UiHarness& u) { u.tapKey(SDLK_RIGHT), u.tapKey(SDLK_KP_ENTER); }, 1},
        {"y clicks the first", 1, [](UiHarness& u) { u.tapKey(SDLK_y); }, 0},
        {"n clicks the second", 0, [](UiHarness& u) { u.tapKey(SDLK_n); }, 1},
        {"hovering the first, then Return", 1,
         [](UiHarness& u) { u.moveMouse(210, 180), u.tapKey(SDLK_RETURN); }, 0},
        {"clicking the second", 0, [](UiHarness& u) { u.moveMouse(360, 180), u.clickButton(1, 360, 180); }, 1},
        {"other keys do nothing", 0, [](UiHarness& u) { u.tapKey(SDLK_a), u.tapKey(SDLK_UP), u.tapKey(SDLK_RETURN); }, 0},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The input is queued before the box exists. runQuestion blocks, so nothing after it could
        // supply the answer.
        c.input(ui());
        CObjMsgBox box(nullptr);
        EXPECT_EQ(box.runQuestion("走吗？", nullptr, 8, nullptr, c.defaultChoice), c.result);
        // The box hides itself and gives up both buttons before it returns, so a caller must not
        // keep pointers to them.
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.getQuestionButtons(), nullptr);
        EXPECT_TRUE(box.childIds().empty());
        ui().runUntilIdle(); // whatever the case left in the queue
    }
}

TEST_F(MsgBoxTest, TheQuestionBoxLightsTheDefaultButtonAt170By110)
{
    // askYesNo makes its box internally and returns only with an answer, so the box can be
    // examined only from a callback that runs during the wait.
    at(30, [this] {
        forceRedraw();
        CObjMsgBox* box = nullptr;
        // The test has no pointer to the box askYesNo made, so it finds it among the registered
        // objects by kind.
        for (auto& [id, object] : ObjectRegistry)
            if (object->getKind() == KIND_MSGBOX)
                box = static_cast<CObjMsgBox*>(object);
        ASSERT_NE(box, nullptr);
        // The picture is 300 x 100: x = (640 - 300) / 2 = 170 and y = (480 - 100) / 2 - 80 = 110.
        // The buttons stand 35 in from either side, and their top is 33 above the box's foot: 210
        // - 33 = 177.
        EXPECT_EQ(rectOf(*box), (std::array<int, 4>{170, 110, 300, 100}));
        const CObjButton* buttons = box->getQuestionButtons();
        EXPECT_EQ(rectOf(buttons[0]), (std::array<int, 4>{205, 177, 80, 28}));
        EXPECT_EQ(rectOf(buttons[1]), (std::array<int, 4>{355, 177, 80, 28}));
        EXPECT_EQ(buttons[0].getHotKey(), 'y');
        EXPECT_FALSE(buttons[1].resetOnLeave);
        const TestPicture& box_ = kChoiceBoxTestPicture;
        const TestPicture& lit = kButtonLitTestPicture;
        const TestPicture& dark = kButtonNormalTestPicture;
        // One point on the box clear of the buttons, one on each button, and one just outside the
        // corner. The default is 1, so the second button is the lit one.
        EXPECT_EQ(pixel(172, 112), (std::array<int, 3>{box_.r, box_.g, box_.b}));
        EXPECT_EQ(pixel(210, 200), (std::array<int, 3>{dark.r, dark.g, dark.b}));
        EXPECT_EQ(pixel(360, 200), (std::array<int, 3>{lit.r, lit.g, lit.b}));
        EXPECT_EQ(pixel(169, 109), (std::array<int, 3>{0, 0, 0}));
        // Ends the wait inside askYesNo. Escape returns the default, which is the 1 expected
        // below.
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(askYesNo("走吗？", 0, 1), 1);
}

// Return, Escape, both other confirming keys, a left click on the button and a right click
// elsewhere must each end the box.
TEST_F(MsgBoxTest, ConfirmationBoxesEndOnTheirKeysAndTheButton)
{
    const std::pair<const char*, std::function<void(UiHarness&)>> cases[] = {
        {"Return", [](UiHarness& u) { u.tapKey(SDLK_RETURN); }},
        {"Escape", [](UiHarness& u) { u.tapKey(SDLK_ESCAPE); }},
        {"Space", [](UiHarness& u) { u.tapKey(SDLK_SPACE); }},
        {"keypad Enter", [](UiHarness& u) { u.tapKey(SDLK_KP_ENTER); }},
        {"a click on the button", [](UiHarness& u) { u.clickButton(1, 320, 230); }},
        {"a right click", [](UiHarness& u) { u.clickButton(3, 5, 5); }},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        // Queued ahead of the real input, so the box has to pass over a key that means nothing to
        // it and go on waiting.
        ui().tapKey(SDLK_a); // not one of them
        input(ui());
        CObjMsgBox box(nullptr);
        box.runMessageBox("好", nullptr, nullptr);
        // The box stays for its caller to delete, centred 40 above the middle.
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(rectOf(box), (std::array<int, 4>{170, 150, 300, 100}));
        // Unlike a question, a confirmation keeps its button after returning, so its place can be
        // checked here.
        ASSERT_NE(box.getConfirmButton(), nullptr);
        EXPECT_EQ(rectOf(*box.getConfirmButton()), (std::array<int, 4>{280, 217, 80, 28}));
        EXPECT_LE(ui().pendingEvents(), 1); // at most the closing key's release
        ui().runUntilIdle();
    }
    // The negative y asks for the usual height, (480 - 100) / 2 - 40 = 150. The x of 20 has no
    // effect.
    const int32_t place[2] = {20, -5};
    ui().tapKey(SDLK_RETURN);
    CObjMsgBox box(nullptr);
    box.runMessageBox("好", nullptr, place);
    EXPECT_EQ(rectOf(box), (std::array<int, 4>{170, 150, 300, 100})); // the picture centres x
}

// A confirmation or a question holds its whole text above its buttons: a
// text of more lines than the 300 x 100 box holds makes it taller (the
// picture's top half at its top, its middle row repeated, its bottom half at
// its foot), centred anew where it was placed without a y; a text taller
// than the screen takes a smaller size.
TEST_F(MsgBoxTest, AChoiceBoxGrowsToHoldItsWholeText)
{
    // The picture opaque in its top 60 rows, clear below.
    const TestPicture& p = kChoiceBoxTestPicture;
    writeMaskedPicture(p.path, 300, 100, ZYR_RECT{0, 0, 300, 60}, p.r, p.g, p.b);
    pictureFileCache.clear();
    std::string three, tooTall;
    for (int i = 0; i < 40; ++i)
        three += "甲"; // 14, 14 and 12 on a line
    // At size 20 these make 22 lines, 484 pixels high, more than the screen's 480. At 16 there are
    // 18 characters on a line and 17 lines of 18 pixels, so the box is 306 + 42 = 348 high.
    for (int i = 0; i < 300; ++i)
        tooTall += "甲";
    struct Case {
        const char* name;
        std::string text;
        bool question;
        const int32_t* position;
        std::array<int, 4> box;
        int32_t size; // the size the text is laid out at
    };
    // The x of -1 leaves the box centred. At y 400 a box 108 high would pass the screen's foot, so
    // it moves up to 480 - 108 = 372.
    const int32_t low[2] = {-1, 400};
    const Case cases[] = {
        {"one line", "好", false, nullptr, {170, 150, 300, 100}, 20},
        {"three lines", three, false, nullptr, {170, 146, 300, 108}, 20},
        {"three lines placed low stay on the screen", three, false, low, {170, 372, 300, 108}, 20},
        {"a question of three lines", three, true, nullptr, {170, 106, 300, 108}, 20},
        {"taller than the screen at 20", tooTall, false, nullptr, {170, 26, 300, 348}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A question wraps its text 10 pixels narrower than a confirmation. At size 20 both widths
        // take 14 characters a line.
        const int32_t wrap = c.question ? 280 : 290;
        const ZYR_RECT laid = layoutRichText(c.text.c_str(), c.size, wrap);
        // Shared by both kinds of box. A confirmation is checked after it returns, but a question
        // has dropped its buttons by then and must be checked while it waits.
        const auto check = [&](const CObjMsgBox& box, const CObjButton& button) {
            EXPECT_EQ(rectOf(box), c.box);
            const ZYR_RECT text = box.getTextRect();
            EXPECT_EQ(text.y, c.box[1] + 5);
            EXPECT_EQ(text.w, laid.w);
            EXPECT_EQ(text.h, laid.h) << "every line";
            EXPECT_EQ(button.getY(), c.box[1] + c.box[3] - 33);
            // The last line must end at least 4 pixels above the buttons.
            EXPECT_LE(text.y + text.h + 4, button.getY());
            forceRedraw();
            // The top half, the middle row repeated down to the bottom half's
            // 10 opaque rows, the 40 clear ones.
            const int foot = c.box[1] + c.box[3];
            EXPECT_EQ(pixel(172, c.box[1] + 2), (std::array<int, 3>{p.r, p.g, p.b}));
            // The bottom half starts 50 above the foot and its first 10 rows are opaque, down to
            // foot - 41. A picture stretched as a whole would put this edge elsewhere.
            EXPECT_EQ(pixel(172, foot - 41), (std::array<int, 3>{p.r, p.g, p.b}));
            EXPECT_EQ(pixel(172, foot - 39), (std::array<int, 3>{0, 0, 0}));
        };
        if (c.question) {
            // The clock runs on through all the rows, so the time is counted from now and not from
            // the start of the test.
            at(elapsed() + 30, [&] {
                CObjMsgBox* box = nullptr;
                for (auto& [id, object] : ObjectRegistry)
                    if (object->getKind() == KIND_MSGBOX)
                        box = static_cast<CObjMsgBox*>(object);
                ASSERT_NE(box, nullptr);
                check(*box, box->getQuestionButtons()[0]);
                ui().tapKey(SDLK_ESCAPE);
            });
            CObjMsgBox box(nullptr);
            box.runQuestion(c.text.c_str(), nullptr, 8, nullptr, 1);
        } else {
            ui().tapKey(SDLK_RETURN);
            CObjMsgBox box(nullptr);
            box.runMessageBox(c.text.c_str(), nullptr, c.position);
            ASSERT_NE(box.getConfirmButton(), nullptr);
            check(box, *box.getConfirmButton());
        }
        ui().runUntilIdle();
    }
}

// ---------------------------------------------------------------------------
// Timed and floating boxes

TEST_F(MsgBoxTest, TimedBoxesCloseAtTheirDeadline)
{
    // A duration of -1 means no deadline and makes no timer, while 0 means the first tick, not at
    // once. The three boxes are open together, so one closing must leave the others alone.
    CObjMsgBox never(nullptr), soon(nullptr), later(nullptr);
    never.showTimed("一直", nullptr, -1, nullptr);
    soon.showTimed("马上", nullptr, 0, nullptr);
    later.showTimed("一秒", nullptr, 1000, nullptr);
    EXPECT_EQ(never.getTimer(), nullptr);
    runFor(60); // the first 50 ms tick
    EXPECT_FALSE(soon.isVisible());
    // Closing drops the text as well as hiding the box, so getText gives null afterwards.
    EXPECT_EQ(soon.getText(), nullptr);
    EXPECT_TRUE(later.isVisible());
    runFor(1000);
    EXPECT_FALSE(later.isVisible());
    EXPECT_EQ(later.getTimer(), nullptr);
    EXPECT_TRUE(never.isVisible());
    never.close();
    EXPECT_FALSE(never.isVisible());
}

// The call itself runs the clock until the box closes. The upper bound leaves room for the tick on
// which the deadline is noticed.
TEST_F(MsgBoxTest, TheModalTimedBoxReturnsAtTheDeadline)
{
    CObjMsgBox box(nullptr);
    box.showTimedModal("等", nullptr, 300, nullptr);
    EXPECT_FALSE(box.isVisible());
    EXPECT_GE(elapsed(), 300u);
    EXPECT_LT(elapsed(), 400u);
}

TEST_F(MsgBoxTest, AFloatingBoxGrowsStaysShrinksAndDeletesItself)
{
    // Made with new because the box deletes itself at the end. The id is kept apart, since the
    // pointer may not be used after that.
    auto* box = new CObjMsgBox(nullptr);
    const uint32_t id = box->getId();
    box->showFloating("浮", nullptr, 2000, nullptr);
    // Ticks come every 50 ms, so two have passed after 120 ms, and the growing box is at step 2.
    runFor(120);
    EXPECT_EQ(box->getPhase(), 1u);
    EXPECT_EQ(box->getStep(), 2u);
    runFor(200);
    EXPECT_EQ(box->getPhase(), 2u);
    // Shrinking from 2250 ms, gone at the tick of 2550 ms.
    runFor(2535 - elapsed());
    // Stops the test before the pointer is read if the box has already gone. The last tick, at
    // 2500 ms, brought the step down to 0, and the next one deletes the box.
    ASSERT_TRUE(is_object_alive(id));
    EXPECT_EQ(box->getPhase(), 3u);
    EXPECT_EQ(box->getStep(), 0u);
    runFor(2560 - elapsed());
    EXPECT_FALSE(is_object_alive(id));
}

// No input is queued for the blocking calls, so each must return by itself while the flag is set.
// showText still shows its box, and runQuestion still waits for an answer: the n gives 1 although
// the default is 0.
TEST_F(MsgBoxTest, NothingIsShownWhileAReplaySeeks)
{
    replaySeeking = true;
    CObjMsgBox box(nullptr);
    box.showTimed("a", nullptr, 100, nullptr);
    box.showAndWait("b", nullptr, 0, nullptr);
    box.runMessageBox("c", nullptr, nullptr);
    box.runDialogue("d", 1, 2, 0);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.getPosition(), 2); // the dialogue still stores its position
    box.showText("e", nullptr, nullptr);
    EXPECT_TRUE(box.isVisible());
    ui().tapKey(SDLK_n);
    EXPECT_EQ(box.runQuestion("f", nullptr, 8, nullptr, 0), 1);
}

// ---------------------------------------------------------------------------
// Dialogue

// A text of n Chinese characters (GBK), numbered so every line differs.
std::string longText(int characters)
{
    const char* const digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::string text;
    for (int i = 0; i < characters; ++i)
        text += digits[i % 10];
    return text;
}

TEST_F(MsgBoxTest, ALongDialogueWaitsOncePerPage)
{
    startFrameTimer();
    // 24 characters a line, 4 lines a page: 250 characters make three pages.
    const std::string text = longText(250);
    CObjMsgBox box(nullptr);
    std::vector<int32_t> pages;
    // One key for each page. The page start is read before the key is sent, since the key turns
    // the page.
    for (uint32_t t : {100u, 200u, 300u})
        at(t, [&] {
            pages.push_back(box.getPageStart());
            ui().tapKey(SDLK_SPACE);
        });
    box.runDialogue(text.c_str(), 3, 0, 0);
    // Page starts are byte offsets: 24 x 4 = 96 characters are 192 bytes. The third page holds the
    // remaining 58 characters, and the key at 300 ms ends the dialogue.
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 192, 384}));
    EXPECT_GE(elapsed(), 300u);
    EXPECT_LT(elapsed(), 400u);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.getLayer(), LAYER_DIALOGUE);
}

TEST_F(MsgBoxTest, SkippingEndsTheDialogueWithoutWaiting)
{
    startFrameTimer();
    // Control is held down from the start, not tapped, and no key is queued. The dialogue must run
    // through its three pages by that state alone.
    ui().input().mods = KMOD_LCTRL;
    CObjMsgBox box(nullptr);
    box.runDialogue(longText(250).c_str(), 3, 0, 0);
    EXPECT_LT(elapsed(), 20u);
    EXPECT_FALSE(box.isVisible());
}

// If a page took only the lines that fit, this one would take none and the dialogue would never
// advance.
TEST_F(MsgBoxTest, APageWhoseFirstLineDoesNotFitMovesOnByThatLine)
{
    startFrameTimer();
    // A line of 120-pixel characters cannot fit the 100-pixel text box.
    const std::string text = std::string("\x1c\x78") + "大字#" + "\x1c\x01" + "后面的话";
    CObjMsgBox box(nullptr);
    std::vector<int32_t> pages;
    for (uint32_t t : {100u, 200u})
        at(t, [&] {
            pages.push_back(box.getPageStart());
            ui().tapKey(SDLK_SPACE);
        });
    box.runDialogue(text.c_str(), -1, 2, 0);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], 0);
    // The second page starts right after the #: two bytes of size code, four of text and the #
    // itself put it at offset 7.
    EXPECT_EQ(text.substr(size_t(pages[1])), "\x1c\x01后面的话");
}

TEST_F(MsgBoxTest, TheDialogueDrawsItsFramePortraitNameAndText)
{
    startFrameTimer();
    CObjMsgBox box(nullptr);
    box.setSpeakerName("贺伯");
    const ZYR_COLOR white(255, 255, 255, 255);
    at(50, [&] {
        forceRedraw();
        const TestPicture& frame = kDialogueFrameTestPicture;
        // In position 1 the frame lies at the top of the screen, and its lower edge falls between
        // rows 165 and 175.
        EXPECT_EQ(pixel(5, 165), (std::array<int, 3>{frame.r, frame.g, frame.b}));
        EXPECT_EQ(pixel(5, 175), (std::array<int, 3>{0, 0, 0}));
        EXPECT_EQ(box.getSpeaker(), 7);
        ui().tapKey(SDLK_RETURN);
    });
    box.runDialogue("话", 10007, 1, 0); // modulo 10000
    EXPECT_EQ(box.getSpeaker(), 7);
    EXPECT_EQ(box.getPosition(), 1);
    // Position 2 has no speaker, whatever number is given. A negative speaker passes through
    // without the modulo.
    EXPECT_EQ(CObjMsgBox::dialogueSpeaker(5, 2), -1);
    EXPECT_EQ(CObjMsgBox::dialogueSpeaker(-3, 0), -3);
}

// The speaker's name stands on the frame's name tab centred on x 60, within
// the room of eight bytes at its size (24 pixels): a longer one smaller.
TEST_F(MsgBoxTest, TheSpeakersNameOfAnyLengthStaysOnTheNameTab)
{
    startFrameTimer();
    // Four, eight and ten bytes: under the limit, exactly at it, and over it. At 24 pixels a
    // character, the last would be 120 wide, more than the tab's 96.
    for (const std::string name : {"贺伯", "欧阳小舟", "欧阳小舟子"}) {
        SCOPED_TRACE(name);
        CObjMsgBox box(nullptr);
        box.setSpeakerName(name.c_str());
        // Starting values that any white pixel replaces. If none is found, left stays greater than
        // right and the assertion after the dialogue fails.
        int left = 640, right = -1;
        at(elapsed() + 50, [&] {
            forceRedraw();
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 640; ++x)
                    if (pixel(x, y) == std::array<int, 3>{255, 255, 255}) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ui().tapKey(SDLK_RETURN);
        });
        box.runDialogue("话", 7, 1, 0);
        ASSERT_LE(left, right);
        // Eight bytes of 12 pixels make 96, so the name may reach 48 to either side of x 60.
        EXPECT_GE(left, 60 - 48);
        EXPECT_LE(right, 60 + 48);
        EXPECT_NEAR((left + right) / 2.0, 60, 3);
    }
}

TEST_F(MsgBoxTest, AWaitedTextEndsOnAKeyAndCloses)
{
    makeSkipButton();
    at(40, [this] { ui().tapKey(SDLK_LEFT), ui().tapKey(SDLK_x); });
    CObjMsgBox box(nullptr);
    // A time of 0 sets no limit here, and the box waits for the keys sent at 40 ms.
    box.showAndWait("等", nullptr, 0, nullptr);
    EXPECT_FALSE(box.isVisible());
    EXPECT_GE(elapsed(), 40u);
    // With no further key, the 200 ms limit ends the wait: at least 40 + 200 = 240 ms on the
    // clock. The same box can be shown again after it has closed.
    box.showAndWait("超时", nullptr, 200, nullptr);
    EXPECT_GE(elapsed(), 240u);
}

} // namespace
