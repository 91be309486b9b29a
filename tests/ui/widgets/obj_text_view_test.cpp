// The text view: arranging, scrolling, the self-scrolling roll, empty and
// very long texts.
#include "support/widget_fixture.h"
#include "widget_input.h"

#include "graphics/rich_text.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_text_view.h"

#include <string>

namespace {

using TextViewTest = WidgetTest;

// Follows a text view from layout through scrolling to the pixels it draws. show() lays the text
// out and sets up the scroll bar, after which keys, the wheel and the bar share one offset into
// the text; autoScroll instead runs that offset by timer until the roll ends. The drawing tests
// paint the screen black, switch the background off and look for any other colour. Texts come from
// linesOf, which ends each line with # and numbers it with one digit, so lines keep the same
// length.
std::string linesOf(int n, const char* word = "第行文字")
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::string(word) + std::to_string(i % 10) + "#";
    return text;
}

// True at the first pixel that is not pure black. The area must be painted black beforehand, or
// old drawing counts as ink.
bool inkIn(const ZYR_RECT& r)
{
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const ZYR_COLOR c = ScreenSurface->getPixel(x, y);
            if (c.red + c.green + c.blue > 0)
                return true;
        }
    return false;
}

TEST_F(TextViewTest, AGivenSizeScrollsOverTheTallerText)
{
    CObjTextView view(linesOf(23).c_str());
    EXPECT_EQ(view.getKind(), uint32_t(KIND_DIALOG));
    EXPECT_EQ(view.getLayer(), LAYER_PANELS);
    EXPECT_FALSE(view.isVisible());
    view.set_size(400, 200);
    view.show();
    // The text area loses 5 pixels on each side: 400 - 10 = 390 and 200 - 10 = 190. With no
    // position given, the view is centred on 640 x 480, at x (640 - 400) / 2 = 120 and y (480 -
    // 200) / 2 = 140.
    EXPECT_EQ(view.getTextArea().w, 390);
    EXPECT_EQ(view.getTextArea().h, 190);
    EXPECT_EQ(view.getY(), 140);
    EXPECT_EQ(view.getX(), 120);
    const int32_t height = view.getTextHeight();
    // More than two pages of 190, so the first page down cannot reach the end and the clamp is met
    // by a later press.
    ASSERT_GT(height, 380);
    ASSERT_NE(view.getScrollBar(), nullptr);
    EXPECT_EQ(view.getScrollBar()->getMaximum(), height - 190);
    EXPECT_EQ(view.getScrollBar()->getPage(), 190);
    EXPECT_EQ(view.getScrollBar()->wheelStep, 60);
    pressKeyOn(&view, KEYSYM_UP);
    EXPECT_EQ(view.getOffset(), 0);
    pressKeyOn(&view, KEYSYM_PAGEDOWN);
    pressKeyOn(&view, KEYSYM_PAGEDOWN);
    pressKeyOn(&view, KEYSYM_PAGEDOWN);
    EXPECT_EQ(view.getOffset(), height - 190); // clamped
    EXPECT_EQ(view.getScrollBar()->getPosition(), height - 190);
    pressKeyOn(&view, KEYSYM_DOWN);
    EXPECT_EQ(view.getOffset(), height - 190);
    pressKeyOn(&view, KEYSYM_UP);
    // The arrow moves by one line, 22 pixels at the default size.
    EXPECT_EQ(view.getOffset(), height - 190 - 22);
    // A wheel message to the bar moves the view too, by the bar's step of 60, so the offset
    // follows the bar as well as the reverse.
    mouseOn(view.getScrollBar(), MOUSE_WHEELUP, 0, 0);
    EXPECT_EQ(view.getOffset(), height - 190 - 22 - 60);
}

TEST_F(TextViewTest, AnUnsizedViewTakesTheTextsHeightUpTo470)
{
    CObjTextView view(linesOf(40).c_str()); // far over 600 pixels
    view.set_size(300, 0);
    view.show();
    // The height stops at 470, which leaves y at (480 - 470) / 2 = 5.
    EXPECT_EQ(view.getHeight(), 470u);
    EXPECT_EQ(view.getY(), 5);
    EXPECT_EQ(view.getX(), 170);

    CObjTextView low(linesOf(5).c_str());
    low.set_position(0, 400);
    low.show();
    EXPECT_EQ(low.getWidth(), 300u);
    EXPECT_EQ(low.getHeight(), 70u); // 470 - 400
    // Five lines of 22 need 110 pixels and 70 are left below y 400, so a bar appears even though
    // no size was set.
    EXPECT_NE(low.getScrollBar(), nullptr);
}

TEST_F(TextViewTest, TheRollStepsByItsSpeed)
{
    // The steps fit 20 ticks a second: 20 / 20 = 1 and 100 / 20 = 5. For speed 0, 11 / 20 would be
    // 0 and the roll would stand still, so the step is at least 1.
    struct Case {
        int32_t speed, step;
    } cases[] = {{20, 1}, {100, 5}, {0, 1}}; // speed 0 at size 20: 11 pixels a second
    for (const Case& c : cases) {
        CObjTextView view(linesOf(2).c_str());
        view.set_size(200, 0);
        // Returns when the roll is over, so the checks below see the finished state: view hidden,
        // timer gone.
        view.autoScroll(0, c.speed);
        EXPECT_EQ(view.getStep(), c.step) << c.speed;
        EXPECT_GE(view.getOffset(), view.getTextHeight()); // ended when the text had passed
        EXPECT_FALSE(view.isVisible());
        EXPECT_EQ(view.getTimer(), nullptr);
    }
}

TEST_F(TextViewTest, TheRollStartsAtTheStartLineAndEndsOnAKey)
{
    CObjTextView view(linesOf(6).c_str());
    view.set_size(200, 100);
    bool checked = false;
    // Runs while autoScroll is still busy below, so it must be set up before that call. The flag
    // proves that it ran at all.
    at(10, [&] {
        // Starting at line 2: two lines (22 each) nearer than -height.
        EXPECT_LE(view.getOffset(), -100 + 44 + 1);
        EXPECT_TRUE(view.isSelfScrolling());
        pressKeyOn(&view, KEYSYM_DOWN); // no scrolling keys in the roll
        checked = true;
        ui().tapKey(SDLK_ESCAPE);
    });
    view.autoScroll(2, 20);
    EXPECT_TRUE(checked);
    // The offset starts below zero and climbs. Still being negative shows that Escape ended the
    // roll, not the end of the text.
    EXPECT_LT(view.getOffset(), 0);
}

TEST_F(TextViewTest, SetTextOnAShownViewShowsAtTheNextShow)
{
    CObjTextView view("甲乙丙丁");
    view.set_size(300, 100);
    view.background = false;
    view.show();
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    view.draw();
    const ZYR_RECT area = view.getTextArea();
    ASSERT_TRUE(inkIn(area));
    view.setText("");
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    view.draw();
    // The old text is still drawn, because setText leaves the laid out picture alone until the
    // next show().
    EXPECT_TRUE(inkIn(area));
    view.show();
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    view.draw();
    EXPECT_FALSE(inkIn(area)); // an empty text: nothing, and no surface of height 0
    EXPECT_EQ(view.renderedBands(), 0u);
    EXPECT_EQ(view.getTextHeight(), 0);
}

TEST_F(TextViewTest, AVeryLongTextIsDrawnRightAtItsEnd)
{
    // Some 44,000 pixels of text, far past what a 16-bit coordinate holds.
    const std::string tail = linesOf(9, "结尾");
    CObjTextView longView((linesOf(2000) + tail).c_str());
    longView.set_size(400, 200);
    longView.background = false;
    longView.show();
    ASSERT_GT(longView.getTextHeight(), 40000);
    longView.getScrollBar()->scrollBy(longView.getScrollBar()->getMaximum());
    EXPECT_EQ(longView.getOffset(), longView.getTextHeight() - 190);
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    longView.draw();
    // However long the text, the number of rendered bands held at once has a limit.
    EXPECT_LE(longView.renderedBands(), CObjTextView::kKeptBands);
    // A copy is needed because the short view is drawn onto the same screen surface afterwards.
    std::unique_ptr<CGraphInterface> drawn(ScreenSurface->copyRect(&longView.getTextArea()));

    // The same last lines in a short view, scrolled to its end, look the same.
    CObjTextView shortView((linesOf(10) + tail).c_str());
    shortView.set_size(400, 200);
    shortView.background = false;
    shortView.show();
    shortView.getScrollBar()->scrollBy(shortView.getScrollBar()->getMaximum());
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    shortView.draw();
    const ZYR_RECT area = shortView.getTextArea();
    // Two black areas would also compare equal, so there must be some text to compare.
    ASSERT_TRUE(inkIn(area));
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w; ++x) {
            // The copy counts from 0, 0, while the screen needs the corner of the text area added.
            const ZYR_COLOR a = drawn->getPixel(x, y), b = ScreenSurface->getPixel(area.x + x, area.y + y);
            ASSERT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue) << x << "," << y;
        }
}

TEST_F(TextViewTest, AppendFormatColourAndSize)
{
    CObjTextView view(nullptr);
    view.set_size(300, 100);
    view.show(); // sets the wrap width
    view.appendFormat("%s%d", "第", 7);
    EXPECT_EQ(view.getText(), "第7");
    EXPECT_EQ(view.getLineCount(), 1);
    view.setColor(ZYR_COLOR());
    // A colour that is not set falls back to opaque white, just as size 0 falls back to 20 below.
    EXPECT_EQ(view.getColor(), ZYR_COLOR(255, 255, 255, 255));
    view.setFontSize(0);
    EXPECT_EQ(view.getFontSize(), 20);
    view.setFontSize(30);
    EXPECT_EQ(view.getTextHeight(), 32);
    // The key is queued before run(), which waits for input and would otherwise not return.
    ui().tapKey(SDLK_RETURN);
    view.run();
    EXPECT_FALSE(view.isVisible());
}

} // namespace
