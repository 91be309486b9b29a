// The list box: rows and the scroll bar, shortening, keys over disabled
// rows, removing and inserting, clicks, moves and how rows are drawn.
#include "support/widget_fixture.h"
#include "widget_input.h"

#include "ui/loop/frame_render.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_listbox.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"

#include <string>

namespace {

using ListBoxTest = WidgetTest;

// Drives a list box through its calls, keys, clicks and scroll bar, then checks row indexes,
// geometry, notices and pixels. The numbers rest on rows 22 pixels high in a text area 5 pixels
// inside the box: a height of 300 leaves 290, and 290 / 22 gives 13 whole rows. Once the rows
// outnumber that, a scroll bar appears, and its position and the first visible row move together.
// The helper here adds n enabled rows, of which only the odd ones get a tooltip.
void fill(CObjListBox& box, int n)
{
    for (int i = 0; i < n; ++i)
        box.addItem(("第" + std::to_string(i) + "行").c_str(), i % 2 ? "单数" : nullptr, 1);
}

TEST_F(ListBoxTest, ARowTooManyBringsTheBar)
{
    NoticeListener parent(root());
    CObjListBox box(parent.object);
    EXPECT_EQ(box.getKind(), uint32_t(KIND_LISTBOX));
    EXPECT_EQ(box.getLayer(), -1);
    box.set_position(10, 20);
    box.set_size(400, 300);
    EXPECT_EQ(box.getVisibleRows(), 13);
    fill(box, 13);
    EXPECT_EQ(box.getScrollBar(), nullptr);
    EXPECT_EQ(box.getTextArea(), (ZYR_RECT{15, 25, 390, 290}));
    box.addItem("多一行", nullptr, 1);
    ASSERT_NE(box.getScrollBar(), nullptr);
    // The bar stands outside the box, 2 pixels off its right edge: 10 + 400 + 2 = 412.
    EXPECT_EQ(box.getScrollBar()->get_rect(), (ZYR_RECT{412, 20, 20, 300}));
    // The maximum is the number of rows out of view: 14 - 13 = 1.
    EXPECT_EQ(box.getScrollBar()->getMaximum(), 1);
    EXPECT_EQ(box.getScrollBar()->wheelStep, 3);
    // The text area gives up the bar's 20 pixels, 390 - 20, though the bar is beside the box.
    EXPECT_EQ(box.getTextArea().w, 370);

    // A move keeps the bar where layout puts it.
    box.set_position(50, 60);
    EXPECT_EQ(box.getScrollBar()->get_rect(), (ZYR_RECT{452, 60, 20, 300}));
    EXPECT_EQ(box.getTextArea().x, 55);
}

TEST_F(ListBoxTest, LongTextsAreShortenedAtCharacterBoundaries)
{
    const std::string chinese = "一二三四五六七八九十一二三四五六七八九十"; // 40 bytes
    // Limits are in bytes. At 37 the dots take 3 and leave 34, which is 17 whole characters. With
    // "a" in front, 34 would cut a character in half, so the text stops at 33 bytes and a fourth
    // dot fills the room. At 3 there is no room for text and dots, so the text is simply cut.
    struct Case {
        std::string text;
        int32_t limit;
        std::string shown;
    } cases[] = {
        {chinese, 37, chinese.substr(0, 34) + "..."},
        {"a" + chinese, 37, "a" + chinese.substr(0, 32) + "...."}, // a character never splits
        {chinese, 40, chinese},
        {"abcdef", 3, "abc"},
        {"abcdef", 0, ""},
        {"abcdef", -4, ""}, // a text area narrower than nothing
    };
    for (const Case& c : cases) {
        const std::string shown = CObjListBox::shortenedText(c.text, c.limit);
        EXPECT_EQ(shown, c.shown) << c.limit;
        // A negative limit is treated as 0, so the result must be empty there.
        EXPECT_LE(int32_t(shown.size()), std::max(c.limit, 0));
    }
    // A box too narrow for any text draws without trouble.
    CObjListBox box(root());
    box.set_size(20, 50);
    box.addItem(chinese.c_str(), nullptr, 1);
    box.draw();
}

TEST_F(ListBoxTest, KeysSkipDisabledRowsAndStopAtTheEnds)
{
    NoticeListener parent(root());
    CObjListBox box(parent.object);
    box.set_size(200, 100); // 4 rows
    // Rows 2, 3 and 7 are disabled, which puts a gap in the middle and a disabled row at the very
    // end.
    for (int i = 0; i < 8; ++i)
        box.addItem(std::to_string(i).c_str(), nullptr, i == 2 || i == 3 || i == 7 ? 0 : 1);
    box.select(4);
    // Up from 4 passes over 3 and 2 in one press.
    pressKeyOn(&box, KEYSYM_UP);
    EXPECT_EQ(box.current, 1);
    pressKeyOn(&box, KEYSYM_DOWN);
    EXPECT_EQ(box.current, 4);
    pressKeyOn(&box, KEYSYM_DOWN);
    pressKeyOn(&box, KEYSYM_DOWN);
    pressKeyOn(&box, KEYSYM_DOWN); // 6 is the last enabled row
    EXPECT_EQ(box.current, 6);
    // Row 6 is the lowest of the four rows in view: 6 - 4 + 1 = 3.
    EXPECT_EQ(box.getFirstVisible(), 3);
    EXPECT_EQ(box.getScrollBar()->getPosition(), 3);
    // A page is the 4 visible rows, so 6 - 4 = 2 is tried first.
    pressKeyOn(&box, KEYSYM_PAGEUP); // 2 is disabled: on upwards to 1
    EXPECT_EQ(box.current, 1);
    EXPECT_EQ(box.getFirstVisible(), 1);
    pressKeyOn(&box, KEYSYM_PAGEDOWN); // 5
    EXPECT_EQ(box.current, 5);
    pressKeyOn(&box, KEYSYM_PAGEDOWN); // past the end: the last enabled row
    EXPECT_EQ(box.current, 6);
    // One notice for select(4) and one for each of seven keys; the Down pressed while already on 6
    // moves nothing and sends none.
    EXPECT_EQ(parent.count(NOTICE_LIST_SELECT), 8);
}

TEST_F(ListBoxTest, SelectTellsEveryTimeAndShowsTheTooltip)
{
    NoticeListener parent(root());
    CObjListBox box(parent.object);
    fill(box, 3);
    box.select(1);
    // Selecting the row that is already current still sends a notice.
    box.select(1);
    EXPECT_EQ(parent.count(NOTICE_LIST_SELECT), 2);
    EXPECT_TRUE(box.getTooltipBox()->isVisible());
    EXPECT_EQ(std::string(box.getTooltipBox()->getText()), "单数");
    EXPECT_EQ(box.getTooltipBox()->getX(), 70);
    EXPECT_EQ(box.getTooltipBox()->getTextColor(), ZYR_COLOR(255, 255, 0, 255));
    // Row 0 was added without a tooltip, so the box left from row 1 must be hidden.
    box.select(0);
    EXPECT_FALSE(box.getTooltipBox()->isVisible());
    box.select(7); // past the end: nothing
    EXPECT_EQ(box.current, 0);
    // Unlike 7, -1 is accepted and leaves no row current.
    box.select(-1);
    EXPECT_EQ(box.current, -1);
}

TEST_F(ListBoxTest, RemovingAndInsertingKeepTheCurrentRow)
{
    NoticeListener parent(root());
    CObjListBox box(parent.object);
    fill(box, 4);
    box.select(3);
    // Drops the notice of select(3), so the count below belongs to the removal alone.
    parent.clear();
    // The result is the number of rows left.
    EXPECT_EQ(box.removeItem(3), 3);
    EXPECT_EQ(box.current, 2); // the new last row
    EXPECT_EQ(parent.count(NOTICE_LIST_SELECT), 1);
    box.insertItem(0, "新的", nullptr, 1);
    // A row put in before the current one shifts its index from 2 to 3, so the same text stays
    // current.
    EXPECT_EQ(box.current, 3);
    EXPECT_EQ(box.getItemText(3), "第2行");
    box.removeItem(0);
    EXPECT_EQ(box.current, 2);
    EXPECT_EQ(box.findItem("第2行"), 2);
    EXPECT_EQ(box.findItem("没有"), -1);
    box.setItem(1, "改了", nullptr, 255);
    EXPECT_EQ(box.getItemText(1), "改了");
    EXPECT_TRUE(box.isItemEnabled(1));
    box.setItem(1, nullptr, nullptr, 0);
    EXPECT_FALSE(box.isItemEnabled(1));
}

TEST_F(ListBoxTest, ClicksSelectEnabledRowsOnly)
{
    NoticeListener parent(root());
    CObjListBox box(parent.object);
    box.set_position(100, 100);
    box.set_size(200, 200);
    box.addItem("一", nullptr, 1);
    box.addItem("二", nullptr, 0);
    box.addItem("三", nullptr, 1);
    // 105 is the top of the text area, so 105 + 44 + 3 falls 3 pixels into row 2.
    EXPECT_EQ(box.itemAt(110, 105 + 22 * 2 + 3), 2);
    EXPECT_EQ(mouseOn(&box, MOUSE_LCLICK, 110, 105 + 22 * 2 + 3), 1);
    EXPECT_EQ(box.current, 2);
    EXPECT_EQ(mouseOn(&box, MOUSE_LCLICK, 110, 105 + 22 + 3), 0); // disabled
    // The point is still inside the box, where a sixth row would stand, but only three rows exist.
    EXPECT_EQ(mouseOn(&box, MOUSE_LCLICK, 110, 105 + 22 * 5), 0); // below the rows
    EXPECT_EQ(box.current, 2);
    int32_t x = 0, y = 0;
    box.rowPosition(1, &x, &y);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 127);
    box.rowPosition(9, &x, &y);
    EXPECT_EQ(x, -1);
}

TEST_F(ListBoxTest, TheCurrentRowIsFilledAndDisabledRowsAreGrey)
{
    CObjListBox box(root());
    box.set_position(100, 100);
    box.set_size(200, 120);
    box.addItem("一", nullptr, 1);
    box.addItem("二", nullptr, 1);
    box.select(1);
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    box.draw();
    // x 290 lies near the right end of the text area, past the one-character text, so the pixel
    // shows the row's fill; 11 is half a row's height.
    EXPECT_EQ(pixel(290, 105 + 22 + 11), (std::array<int, 3>{95, 95, 95}));
    EXPECT_NE(pixel(290, 105 + 11), (std::array<int, 3>{95, 95, 95}));
    const ZYR_COLOR none;
    // The colours are for ordinary, current and disabled rows in that order, as the red row 0 and
    // the blue row 1 show.
    box.setBackColors(none, ZYR_COLOR(0, 0, 200, 255), ZYR_COLOR(200, 0, 0, 255));
    box.setItem(0, nullptr, nullptr, 0);
    box.draw();
    EXPECT_EQ(pixel(290, 105 + 11), (std::array<int, 3>{200, 0, 0}));
    EXPECT_EQ(pixel(290, 105 + 22 + 11), (std::array<int, 3>{0, 0, 200}));
    EXPECT_EQ(box.getTextColor(0), ZYR_COLOR(255, 255, 255, 255));
}

// A Latin letter's tail reaches below its 22-pixel row: an underscore is
// drawn there, over the next row's fill, not cut off at the row's edge.
TEST_F(ListBoxTest, AnUnderscoreShowsBelowItsRowOverTheNextRowsFill)
{
    CObjListBox box(root());
    box.set_position(100, 100);
    box.set_size(200, 120);
    box.addItem("__", nullptr, 1);
    box.addItem("二", nullptr, 1);
    box.setBackColors(ZYR_COLOR(), ZYR_COLOR(0, 0, 200, 255), ZYR_COLOR());
    // The current row's text is yellow, which has no blue in it, so the test for white below
    // cannot take it for an underscore of the first row.
    box.setTextColors(ZYR_COLOR(255, 255, 255, 255), ZYR_COLOR(255, 255, 0, 255), ZYR_COLOR());
    box.select(1);
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    box.draw();
    int white = 0, blue = 0;
    for (int y = 105; y < 105 + 22 + 8; ++y)
        for (int x = 105; x < 135; ++x) {
            const std::array<int, 3> p = pixel(x, y);
            // Asks for both red and blue to be bright, which neither the blue fill nor yellow text
            // can meet; only pixels from y 127 down, in the second row, are counted.
            if (p[0] > 128 && p[2] > 128)
                white += y >= 105 + 22 ? 1 : 0;
            if (p == std::array<int, 3>{0, 0, 200})
                ++blue;
        }
    EXPECT_GT(white, 0) << "the underscores below the first row";
    EXPECT_GT(blue, 0) << "the second row's fill";
}

TEST_F(ListBoxTest, TheBarScrollsTheRows)
{
    CObjListBox box(root());
    box.set_size(200, 100);
    fill(box, 10);
    CObjScrollBar* bar = box.getScrollBar();
    ASSERT_NE(bar, nullptr);
    // One wheel step moves three rows, from 0 to 3, well within the maximum of 10 - 4 = 6. The
    // topmost visible row is then item 3.
    mouseOn(bar, MOUSE_WHEELDOWN, 0, 0);
    EXPECT_EQ(box.getFirstVisible(), 3);
    EXPECT_EQ(box.itemAt(10, 10), 3);
}

} // namespace
