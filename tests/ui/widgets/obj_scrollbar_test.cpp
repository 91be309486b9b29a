// The scroll bar: its thumb, placement, styles and the pointer.
#include "support/widget_fixture.h"
#include "widget_input.h"

#include "ui/widgets/obj_scrollbar.h"

namespace {

using ScrollBarTest = WidgetTest;

// Checks the sums that link a scroll bar's range to thumb pixels, and the notices sent when the
// position moves. A bar 200 high has 2 pixels of edge at each end, leaving a track of 196, and the
// thumb's share of it decides how many free pixels stand for the range. The tests set content or
// range first, since thumb length, clamping and dragging depend on it, then send mouse messages
// straight to the bar and read back position and journal.
TEST_F(ScrollBarTest, TheThumbTakesThePageShareOfTheTrack)
{
    NoticeListener parent(root());
    CObjScrollBar bar(parent.object, 100, 50, 20, 200);
    bar.setContent(30, 10);
    EXPECT_EQ(bar.getMinimum(), 0);
    // The largest position is content less one page, 30 - 10 = 20, so at the end the last page
    // fills the view.
    EXPECT_EQ(bar.getMaximum(), 20);
    EXPECT_EQ(bar.getPage(), 10);
    EXPECT_EQ(bar.getThumbLength(), 65); // 10 x 196 / 30
    EXPECT_EQ(bar.getThumbRect().y, 52);
    bar.setPosition(20);
    // At the last position the thumb has moved by the whole free length, 196 - 65 = 131.
    EXPECT_EQ(bar.getThumbRect().y, 50 + 2 + 131);
    EXPECT_EQ(bar.getThumbRect().x, 102);
    EXPECT_EQ(bar.getThumbRect().w, 16);

    bar.setContent(1000, 1); // a tiny page still gives a thumb of 10
    // The plain share would be 1 x 196 / 1000 = 0 pixels, too small to see or grab.
    EXPECT_EQ(bar.getThumbLength(), 10);
}

TEST_F(ScrollBarTest, PlacementDefaultsComeFromTheParent)
{
    FakeObject owner("owner", KIND_HOLDER, root());
    owner.set_position(40, 60);
    owner.set_size(200, 150);
    CObjScrollBar bar(&owner, -1, -1, 0, 0);
    // A position of -1 and a size of 0 ask for defaults: x is 5 past the parent's right edge, 40 +
    // 200 + 5 = 245, y and height are the parent's, and the width is 20.
    EXPECT_EQ(bar.get_rect(), (ZYR_RECT{245, 60, 20, 150}));
    EXPECT_EQ(bar.getKind(), uint32_t(KIND_SCROLLBAR));
    EXPECT_EQ(bar.getParent(), &owner);
    EXPECT_TRUE(bar.isVisible() && bar.isEnabled());
    EXPECT_TRUE(bar.getTrackColor().isUnset()); // transparent until styled
}

TEST_F(ScrollBarTest, AnEmptyBarDrawsNothing)
{
    CObjScrollBar bar(root(), 100, 50, 20, 200);
    // A style is needed first. An unstyled bar is transparent, and the black pixel below would
    // then prove nothing.
    bar.setStyle(0);
    bar.setContent(5, 10);
    // The content is shorter than the page, so the maximum stops at 0 and does not become 5 - 10 =
    // -5.
    EXPECT_EQ(bar.getMaximum(), 0);
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    bar.draw();
    EXPECT_EQ(pixel(101, 60), (std::array<int, 3>{0, 0, 0}));
    bar.setContent(30, 10);
    bar.draw();
    EXPECT_NE(pixel(100, 100), (std::array<int, 3>{0, 0, 0})); // the border
}

TEST_F(ScrollBarTest, SetPositionClampsAndTellsNobody)
{
    NoticeListener parent(root());
    CObjScrollBar bar(parent.object, 100, 50, 20, 200);
    bar.setContent(30, 10);
    bar.setPosition(-5);
    EXPECT_EQ(bar.getPosition(), 0);
    bar.setPosition(99);
    EXPECT_EQ(bar.getPosition(), 20);
    EXPECT_TRUE(parent.journal.empty());
    // Unlike setPosition, scrollBy reports the change: 20 - 3 = 17, with one notice.
    bar.scrollBy(-3);
    EXPECT_EQ(bar.getPosition(), 17);
    EXPECT_EQ(parent.count(NOTICE_SCROLL_CHANGED), 1);
}

TEST_F(ScrollBarTest, ACancelledDragRestoresThePositionAndSends111)
{
    NoticeListener parent(root());
    CObjScrollBar bar(parent.object, 100, 50, 20, 200);
    bar.setContent(30, 10);
    const ZYR_RECT thumb = bar.getThumbRect();
    EXPECT_EQ(mouseOn(&bar, MOUSE_LDOWN, thumb.x + 5, thumb.y + 5), 1);
    EXPECT_TRUE(bar.isDragging());
    // 131 free pixels for 20 positions: 66 pixels down is position 10.
    EXPECT_EQ(mouseOn(&bar, MOUSE_MOVE, thumb.x + 5, thumb.y + 5 + 66), 1);
    EXPECT_EQ(bar.getPosition(), 10);
    EXPECT_EQ(parent.count(NOTICE_SCROLL_DRAG), 1);
    // The right button cancels even though 0, 0 is far from the bar, because a drag is under way.
    // The position returns to 0, where the drag began.
    EXPECT_EQ(mouseOn(&bar, MOUSE_RDOWN, 0, 0), 1);
    EXPECT_EQ(bar.getPosition(), 0);
    EXPECT_FALSE(bar.isDragging());
    EXPECT_EQ(parent.count(NOTICE_SCROLL_CANCEL), 1);
    EXPECT_EQ(parent.count(NOTICE_SCROLL_CHANGED), 0);

    // A drag that ends normally reports 110.
    mouseOn(&bar, MOUSE_LDOWN, thumb.x + 5, thumb.y + 5);
    // The pointer is now 195 pixels below the press at +5, beyond the 131 free ones, so the
    // position is clamped to 20.
    mouseOn(&bar, MOUSE_MOVE, thumb.x + 5, thumb.y + 200);
    EXPECT_EQ(bar.getPosition(), 20);
    mouseOn(&bar, MOUSE_LUP, thumb.x + 5, thumb.y + 200);
    // The changed notice comes once, for the finished drag. The cancelled one before it added
    // none.
    EXPECT_EQ(parent.count(NOTICE_SCROLL_CHANGED), 1);
}

TEST_F(ScrollBarTest, TrackClicksAndTheWheel)
{
    NoticeListener parent(root());
    CObjScrollBar bar(parent.object, 100, 50, 20, 200);
    bar.setContent(30, 10);
    bar.wheelStep = 5;
    // At the minimum the wheel changes nothing, yet the message is taken.
    EXPECT_EQ(mouseOn(&bar, MOUSE_WHEELUP, 0, 0), 1);
    EXPECT_EQ(bar.getPosition(), 0);
    EXPECT_EQ(parent.count(NOTICE_SCROLL_CHANGED), 0);
    EXPECT_EQ(mouseOn(&bar, MOUSE_WHEELDOWN, 0, 0), 1);
    EXPECT_EQ(bar.getPosition(), 5);
    EXPECT_EQ(parent.count(NOTICE_SCROLL_CHANGED), 1);
    // A click low on the track: 20 x (240 - 50 - 32 - 2) / 131 = 23, clamped to 20.
    EXPECT_EQ(mouseOn(&bar, MOUSE_LDOWN, 110, 240), 1);
    EXPECT_EQ(bar.getPosition(), 20);
    // The bar covers x 100 to 119. A press elsewhere is answered with 0, meaning not taken.
    EXPECT_EQ(mouseOn(&bar, MOUSE_LDOWN, 300, 240), 0); // off the bar
}

TEST_F(ScrollBarTest, AThumbFillingTheTrackNeverMoves)
{
    NoticeListener parent(root());
    CObjScrollBar bar(parent.object, 100, 50, 20, 14); // track 10, thumb 10
    bar.setRange(0, 5, 1);
    // Thumb and track are both 10 long, which leaves 0 free pixels. Turning pixels into positions
    // by dividing by that length is impossible here, so clicks and drags must leave the position
    // alone.
    EXPECT_EQ(bar.getThumbLength(), 10);
    EXPECT_EQ(mouseOn(&bar, MOUSE_LDOWN, 110, 63), 1); // the track below the thumb
    EXPECT_EQ(bar.getPosition(), 0);
    EXPECT_FALSE(bar.isDragging());
    mouseOn(&bar, MOUSE_LDOWN, 110, 53); // the thumb: a drag that cannot move
    mouseOn(&bar, MOUSE_MOVE, 110, 400);
    EXPECT_EQ(bar.getPosition(), 0);
}

TEST_F(ScrollBarTest, StylesSetTheFourColours)
{
    CObjScrollBar bar(root(), 0, 0, 20, 100);
    bar.setStyle(1);
    EXPECT_TRUE(bar.getBorderColor().isUnset());
    EXPECT_EQ(bar.getTrackColor(), ZYR_COLOR(1, 1, 1, 175));
    EXPECT_EQ(bar.getHoveredThumbColor(), ZYR_COLOR(255, 255, 255, 191));
    // The number 7 is kept as given, while the track colour reads the same as under style 1.
    bar.setStyle(7);
    EXPECT_EQ(bar.getStyle(), 7);
    EXPECT_EQ(bar.getTrackColor(), ZYR_COLOR(1, 1, 1, 175));
}

} // namespace
