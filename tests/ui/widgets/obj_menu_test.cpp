// The grid menu: layout, keys, choosing, multiple choice, mouse, embedding
// and the faults it must not have (empty menus, a current outside the items).
#include "support/widget_fixture.h"
#include "widget_input.h"

#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "platform/quit_signal.h"
#include "ui/loop/event_source.h"
#include "ui/loop/frame_render.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using MenuTest = WidgetTest;

// Shows grid menus in two ways: without a loop, so that a test can press keys and look at buttons
// directly, or as a modal run, for which the keys are queued beforehand because show() returns
// only when the run ends. Items fill the grid by columns or, with rowMajor, by rows; current is
// the chosen item, scrollOffset the first row in view, and the buttons show the rows from there
// on. show() takes whether Escape ends it, whether several items can be ticked, and whether it is
// modal. The helper here hands its caller a menu of n enabled items with numbered captions and
// tooltips.
std::unique_ptr<CObjMenu> menuOf(int n, const char* prefix = "项")
{
    auto menu = std::make_unique<CObjMenu>(0);
    const ZYR_COLOR plain;
    for (int i = 0; i < n; ++i) {
        const std::string text = prefix + std::to_string(i);
        const std::string tip = "提示" + std::to_string(i);
        menu->addItem(text.c_str(), tip.c_str(), &plain, 1);
    }
    return menu;
}

TEST_F(MenuTest, TenItemsInOneColumnAreLaidOutFromTheFontSize)
{
    auto menu = menuOf(10);
    EXPECT_EQ(menu->getKind(), uint32_t(KIND_MENU));
    EXPECT_EQ(menu->getLayer(), LAYER_MENUS);
    EXPECT_EQ(menu->show(true, false, false), 0);
    EXPECT_EQ(menu->getHeight(), 275u); // (10 / 1 + 1) x 25
    // Centred on a screen 480 high: (480 - 275) / 2 is 102 in whole pixels.
    EXPECT_EQ(menu->getY(), 102);
    EXPECT_EQ(menu->visibleRows, 10); // 275 / 25 = 11, then the 10 rows there are
    EXPECT_EQ(menu->getTotalRows(), 10);
    // Widths count bytes: the two-byte character and the digit make 3, so the menu is 3 x 10 + 20
    // = 50 wide.
    const int32_t widest = int32_t(std::string("项0").size());
    EXPECT_EQ(menu->getWidth(), uint32_t(widest * 10 + 20));
    EXPECT_EQ(menu->getX(), (640 - int32_t(menu->getWidth())) / 2);
    // Buttons: widest x 10 + 10 by 26, centred in their cells.
    CObjButton* first = menu->getItemButton(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), uint32_t(widest * 10 + 10));
    EXPECT_EQ(first->getHeight(), 26u);
    EXPECT_EQ(menu->itemIndexOfButton(menu->getItemButton(7)), 7);
    // The tooltip rectangle's defaults and the scroll bar beside the menu.
    EXPECT_EQ(menu->tooltipRect, (ZYR_RECT{70, 418, 500, 54}));
    ASSERT_NE(menu->getScrollBar(), nullptr);
    // The bar is there even though all ten rows are in view, 5 pixels to the right of the menu.
    EXPECT_EQ(menu->getScrollBar()->getX(), menu->getX() + int32_t(menu->getWidth()) + 5);
    EXPECT_EQ(menu->getScrollBar()->wheelStep, 5);
    EXPECT_EQ(std::string(menu->getTooltipBox()->getText()), "提示0");
}

TEST_F(MenuTest, ColumnMovesWrapOrStopAtTheEnds)
{
    for (const bool wrap : {true, false}) {
        auto menu = menuOf(7);
        menu->columns = 3;
        menu->wrap = wrap;
        menu->show(true, false, false);
        // Seven items in three columns need 7 / 3 rounded up, 3 rows. They run down the columns: 0
        // to 2, 3 to 5, then 6 alone.
        EXPECT_EQ(menu->getTotalRows(), 3);
        // Item 5 sits in row 2 of column 1; the cell of row 2, column 2 holds nothing.
        EXPECT_EQ(menu->cellItemIndex(2, 1), 5);
        // The grid still has a button for a cell without an item; it is hidden and disabled, so it
        // can be neither seen nor clicked.
        EXPECT_FALSE(menu->getButtonGrid()[2][2]->isVisible());
        EXPECT_FALSE(menu->getButtonGrid()[2][2]->isEnabled());
        menu->current = 5;
        pressKeyOn(menu.get(), KEYSYM_RIGHT);
        // Right adds a column of 3 rows: 5 + 3 = 8 is past the seven items, so it wraps to 8 - 7 =
        // 1 or stops at the last item, 6.
        EXPECT_EQ(menu->current, wrap ? 1 : 6);
        menu->current = 0;
        pressKeyOn(menu.get(), KEYSYM_UP);
        EXPECT_EQ(menu->current, wrap ? 6 : 0);
    }
}

TEST_F(MenuTest, PageKeysInBothOrders)
{
    // By columns, a page is the number of visible rows: 7 + 5 = 12, while 2 - 5 stops at 0 and 18
    // + 5 at 19. By rows, a page is visible rows times columns, 2 x 3: 1 + 6 = 7. When that leaves
    // the grid the column is kept: 7 goes to 10 in the bottom row and 4 to 1 in the top row.
    struct Case {
        bool rowMajor;
        int items, columns, rows, from, key, to;
    } cases[] = {
        {false, 20, 1, 5, 7, KEYSYM_PAGEDOWN, 12},  {false, 20, 1, 5, 12, KEYSYM_PAGEUP, 7},
        {false, 20, 1, 5, 2, KEYSYM_PAGEUP, 0},     {false, 20, 1, 5, 18, KEYSYM_PAGEDOWN, 19},
        {true, 12, 3, 2, 1, KEYSYM_PAGEDOWN, 7},    {true, 12, 3, 2, 7, KEYSYM_PAGEDOWN, 10},
        {true, 12, 3, 2, 10, KEYSYM_PAGEUP, 4},     {true, 12, 3, 2, 4, KEYSYM_PAGEUP, 1},
        {true, 11, 3, 2, 7, KEYSYM_PAGEDOWN, 10},   // the bottom row's cell is empty: the last item
        {true, 12, 3, 2, 4, KEYSYM_DOWN, 7},        {true, 12, 3, 2, 4, KEYSYM_LEFT, 3},
    };
    for (const Case& c : cases) {
        auto menu = menuOf(c.items);
        menu->rowMajor = c.rowMajor;
        menu->columns = c.columns;
        menu->visibleRows = c.rows;
        menu->show(true, false, false);
        menu->current = c.from;
        pressKeyOn(menu.get(), c.key);
        EXPECT_EQ(menu->current, c.to) << c.rowMajor << " from " << c.from << " key " << c.key;
        // The bar must follow each key move, or dragging it next would start from the wrong row.
        EXPECT_EQ(menu->getScrollBar()->getPosition(), menu->scrollOffset);
    }
}

TEST_F(MenuTest, ModalChoiceReturnsTheItemAndEscapeMinusOne)
{
    auto menu = menuOf(4);
    // Queued before show(), which runs its own loop: two steps down from item 0, then Return on
    // item 2.
    ui().tapKey(SDLK_DOWN);
    ui().tapKey(SDLK_DOWN);
    ui().tapKey(SDLK_RETURN);
    EXPECT_EQ(menu->show(true, false, true), 2);
    // By default the menu closes once its run is over, which takes down its buttons and tooltip
    // box; the next show() has to build them again.
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(menu->getTooltipBox(), nullptr); // closed after the run
    EXPECT_TRUE(menu->getButtonGrid().empty());

    ui().tapKey(SDLK_ESCAPE);
    EXPECT_EQ(menu->show(true, false, true), -1);
    // No key is queued for this run, so an empty menu that entered the loop would wait for input.
    EXPECT_EQ(CObjMenu(0).show(true, false, true), -1); // an empty menu returns at once
}

// While the game quits every loop unwinds: a menu shown then (a caller that
// shows its menu again after each choice, as the role list does) chooses
// nothing, or the caller would show it again for ever; and the quit signal
// still ends the game from a loop entered on the way out.
TEST_F(MenuTest, AMenuShownWhileTheGameQuitsChoosesNothing)
{
    auto menu = menuOf(4);
    // A real item is made current, so the -1 below cannot be just the value of current handed
    // back.
    menu->current = 2;
    gameQuitting = true;
    EXPECT_EQ(menu->show(true, false, true), -1);
    EXPECT_EQ(menu->show(true, true, true), -1);
    // From here show() must leave by an exception, not by a result; the line after the call is
    // reached only if it returns normally.
    quitSignalReceived = 1;
    try {
        menu->show(true, false, true);
        ADD_FAILURE() << "the loop entered on the way out did not take the signal";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
}

TEST_F(MenuTest, EscapeNeedsEscapableOrBrowseOnly)
{
    auto menu = menuOf(3);
    // Keeps the menu built after the first run, so the second show() goes on with the same one.
    menu->closeAfterRun = false;
    // Escape is queued first and must be ignored, since the first argument is false. If it ended
    // the run the result would be -1, not the 1 reached by Down and Return.
    ui().tapKey(SDLK_ESCAPE);
    ui().tapKey(SDLK_DOWN);
    ui().tapKey(SDLK_RETURN);
    EXPECT_EQ(menu->show(false, false, true), 1);

    menu->browseOnly = true;
    menu->current = 0;
    ui().tapKey(SDLK_RETURN); // chooses nothing
    ui().tapKey(SDLK_ESCAPE);
    // The first argument is still false, so it is browseOnly that lets Escape end this run.
    EXPECT_EQ(menu->show(false, false, true), -1);
}

TEST_F(MenuTest, ADisabledItemCannotBeChosenByKeyOrClick)
{
    NoticeListener parent(root());
    auto menu = menuOf(3);
    menu->set_parent(parent.object);
    menu->setItem(1, nullptr, nullptr, nullptr, 0);
    menu->show(true, false, false);
    // Set directly so that Return really lands on the disabled item, which is then tried by a
    // click as well.
    menu->current = 1;
    pressKeyOn(menu.get(), KEYSYM_RETURN);
    menu->getItemButton(1)->click();
    EXPECT_EQ(parent.count(NOTICE_MENU_CHOSEN), 0);
    EXPECT_EQ(menu->getItemButton(1)->getTextColor(0), menu->getStyleColor(CObjMenu::COLOUR_DISABLED_TEXT));
    // An enabled item clicked in the same menu does send the notice, so the 0 above is due to item
    // 1 being disabled and not to a parent that hears nothing.
    menu->getItemButton(2)->click();
    EXPECT_EQ(parent.count(NOTICE_MENU_CHOSEN), 1);
    EXPECT_EQ(menu->current, 2);
}

TEST_F(MenuTest, MultipleChoiceTicksAndEndsWithAMask)
{
    auto menu = menuOf(3);
    // The menu stays built between runs, so the second run starts from the ticks of the first and
    // the button captions can be read afterwards.
    menu->closeAfterRun = false;
    // 开始战斗 with nothing ticked does nothing; 全员出战 ticks every real item.
    for (int key : {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_DOWN, SDLK_RETURN})
        ui().tapKey(key);
    // Two items are added after the three real ones: start is 3, everyone is 4. Three Downs and
    // Return try start with no ticks, so the run goes on; Down and Return on 4 then tick items 0
    // to 2 and end the run. Bit i of the result stands for item i.
    EXPECT_EQ(menu->show(true, true, true), 0b111);
    ASSERT_EQ(menu->getItemCount(), 5);
    EXPECT_EQ(menu->getItemText(3), kStartBattleItem);
    EXPECT_EQ(menu->getItemTooltip(4), kEveryoneFightsTooltip);
    // The extra byte is room for the '*' put in front of a ticked caption.
    EXPECT_EQ(menu->getWidestText(), int32_t(std::string(kStartBattleItem).size()) + 1);

    // Untick item 1 and start: the mask holds 0 and 2; the caption shows the tick.
    menu->current = 1;
    // The first Return unticks item 1, two Downs reach the start item at 3, and the second Return
    // ends the run with bits 0 and 2 left.
    ui().tapKey(SDLK_RETURN);
    ui().tapKey(SDLK_DOWN);
    ui().tapKey(SDLK_DOWN);
    ui().tapKey(SDLK_RETURN);
    EXPECT_EQ(menu->show(true, true, true), 0b101);
    EXPECT_EQ(menu->getItemButton(0)->getCaption(), "*项0");
    EXPECT_EQ(menu->getItemCount(), 5);

    // A closed menu shown again gets a new tooltip box and no second pair of items.
    menu->close();
    EXPECT_EQ(menu->getTooltipBox(), nullptr);
    ui().tapKey(SDLK_ESCAPE);
    menu->show(true, true, true);
    // Still five: the start and everyone items are added once for a menu, not at each show().
    EXPECT_EQ(menu->getItemCount(), 5);
    EXPECT_NE(menu->getTooltipBox(), nullptr);
}

// The hook below is a plain function with no parameter for the menu, so it finds the menu here.
// The pointer is set just for the one test and cleared before the menu is destroyed.
CObjMenu* hookedMenu = nullptr;

// Returns 1 to mark 'x' as handled and 0 to let other messages go their normal way. It puts
// current outside the menu's three items and then ends the loop, so show() has an odd value to
// hand back.
int32_t endWith102(int32_t type, int32_t code, void* data)
{
    if (pressedKey(type, code, data) != 'x')
        return 0;
    hookedMenu->current = 102;
    hookedMenu->end_modal_loop();
    return 1;
}

TEST_F(MenuTest, AHookValuePassesThroughUnclamped)
{
    auto menu = menuOf(3);
    hookedMenu = menu.get();
    menu->set_message_hook(endWith102);
    ui().tapKey('x');
    // The value must come back as the hook left it, neither limited to 0 to 2 nor turned into -1.
    EXPECT_EQ(menu->show(true, false, true), 102);
    hookedMenu = nullptr;
}

TEST_F(MenuTest, RemovingItemsLeavesNoItemAtCurrent)
{
    NoticeListener parent(root());
    auto menu = menuOf(5);
    menu->set_parent(parent.object);
    menu->show(true, false, false);
    menu->current = 4;
    // The result is the number of items left, which is also why the removal of a ninth item below
    // still gives 4.
    EXPECT_EQ(menu->removeItem(4), 4);
    // Four items are left, 0 to 3, so current now points past the end; Return must choose nothing
    // and the tooltip has no item to show.
    EXPECT_EQ(menu->current, 4); // left as it was
    EXPECT_FALSE(menu->getTooltipBox()->isVisible());
    pressKeyOn(menu.get(), KEYSYM_RETURN);
    EXPECT_EQ(parent.count(NOTICE_MENU_CHOSEN), 0);
    EXPECT_EQ(menu->removeItem(9), 4); // outside: nothing
    // Empties the menu while it is still shown, then sends it moving, paging, choosing and letter
    // keys. None of them may step to an item or divide by an item count of 0.
    while (menu->getItemCount() > 0)
        menu->removeItem(0);
    for (int key : {int(KEYSYM_DOWN), int(KEYSYM_UP), int(KEYSYM_RIGHT), int(KEYSYM_PAGEDOWN), int(KEYSYM_PAGEUP),
                    int(KEYSYM_RETURN), int('a')})
        pressKeyOn(menu.get(), key);
    EXPECT_EQ(parent.count(NOTICE_MENU_CHOSEN), 0);
    menu->refresh();
    // With no items there is no button to hand out, so the lookup gives null after a refresh too.
    EXPECT_EQ(menu->getItemButton(0), nullptr);
}

TEST_F(MenuTest, ALowMenuNeverDividesByZero)
{
    auto menu = menuOf(3);
    // Three poor values are set together: a height of 5 pixels, no columns and a negative font
    // size. show() must still settle on at least one row, and the moves must keep current within
    // the three items.
    menu->set_size(60, 5); // room for no row at all
    menu->columns = 0;
    menu->setFontSize(-5);
    EXPECT_EQ(menu->show(true, false, false), 0);
    EXPECT_GE(menu->visibleRows, 1);
    pressKeyOn(menu.get(), KEYSYM_RIGHT);
    pressKeyOn(menu.get(), KEYSYM_PAGEDOWN);
    EXPECT_GE(menu->current, 0);
    EXPECT_LT(menu->current, 3);
}

TEST_F(MenuTest, AMenuWithAParentIsDrawnByItsParentOnly)
{
    NoticeListener parent(root());
    auto menu = menuOf(3);
    menu->set_parent(parent.object);
    menu->show(true, false, false);
    // A menu without a parent sits in LAYER_MENUS; with one it gets -1, which takes it out of the
    // layers, so that it is not drawn a second time.
    EXPECT_EQ(menu->getLayer(), -1);
    EXPECT_FALSE(menu->isFocused());
    EXPECT_EQ(parent.count(NOTICE_MENU_SELECT), 2); // through itself and directly
}

TEST_F(MenuTest, HoverMakesCurrentAndAClickChoosesOnce)
{
    NoticeListener parent(root());
    auto menu = menuOf(4);
    menu->set_parent(parent.object);
    menu->show(true, false, false);
    CObjButton* third = menu->getItemButton(2);
    // The position is read after show() because that is what lays the buttons out; 5 pixels in
    // from the corner is inside the button.
    const int cx = third->getX() + 5, cy = third->getY() + 5;
    ui().moveMouse(cx, cy);
    ui().clickButton(1, cx, cy);
    ui().runUntilIdle();
    EXPECT_EQ(menu->current, 2);
    // The move and the click both reach the item, but only the click chooses it, and just once.
    EXPECT_EQ(parent.count(NOTICE_MENU_CHOSEN), 1);
    EXPECT_EQ(std::string(menu->getTooltipBox()->getText()), "提示2");
}

TEST_F(MenuTest, AnEmbeddedMenusButtonIsClickedOnce)
{
    NoticeListener owner(root());
    auto menu = menuOf(4);
    menu->set_parent(owner.object);
    menu->embedded = true;
    CObjMenu* forwardTo = menu.get();
    // The owner passes each mouse message on to the menu, as a widget holding an embedded menu
    // would. The single notice expected below shows that this path does not make one click choose
    // twice.
    owner.object->onMessage = [forwardTo](FakeObject&, int32_t type, int32_t code, void* data) {
        return type == MSG_MOUSE ? forwardTo->handleMouse(type, code, data) : 0;
    };
    menu->show(true, false, false);
    CObjButton* second = menu->getItemButton(1);
    const int cx = second->getX() + 5, cy = second->getY() + 5;
    ui().moveMouse(cx, cy);
    ui().clickButton(1, cx, cy);
    ui().runUntilIdle();
    EXPECT_EQ(menu->current, 1);
    EXPECT_EQ(owner.count(NOTICE_MENU_CHOSEN), 1);
    // Leaving the menu hides the tooltip when asked to.
    menu->hideTooltipOnLeave = true;
    // The point (5, 5) is near the screen's corner, well outside the centred menu, so the move
    // counts as leaving it.
    MouseMessageData away{5, 5};
    menu->handleMouse(MSG_MOUSE, MOUSE_MOVE, &away);
    EXPECT_FALSE(menu->getTooltipBox()->isVisible());
}

TEST_F(MenuTest, TheWheelScrollsAndKeysKeepTheCurrentRowVisible)
{
    auto menu = menuOf(30);
    menu->visibleRows = 8;
    menu->show(true, false, false);
    // 30 rows less the 8 in view leaves 22 positions to scroll.
    EXPECT_EQ(menu->getScrollBar()->getMaximum(), 22);
    menu->current = 29;
    // Assigning current does not scroll by itself, so two keys go round the end and back: only a
    // key move brings the row into view.
    pressKeyOn(menu.get(), KEYSYM_DOWN); // wraps to 0
    pressKeyOn(menu.get(), KEYSYM_UP);   // back to 29
    // The last row ends up at the bottom: 29 - 8 + 1 = 22, which puts item 29 in grid row 29 - 22
    // = 7.
    EXPECT_EQ(menu->scrollOffset, 22);
    EXPECT_EQ(menu->getItemButton(29), menu->getButtonGrid()[7][0]);
    mouseOn(menu->getScrollBar(), MOUSE_WHEELUP, 0, 0);
    // One wheel step is five rows: 22 - 5 = 17, and current plays no part in it.
    EXPECT_EQ(menu->scrollOffset, 17);
    EXPECT_EQ(menu->getButtonGrid()[0][0]->getCaption(), "项17");
}

TEST_F(MenuTest, TheHighlightIsDrawnBehindTheCurrentItem)
{
    auto menu = menuOf(4, "ab");
    // Without the menu's own fill, pixels where nothing is drawn stay black, so any other colour
    // at the sampled point comes from the highlight.
    menu->background = false;
    menu->show(true, false, false);
    menu->current = 2;
    // current was written directly, so the buttons have to be brought up to date before the
    // redraw.
    menu->refresh();
    forceRedraw();
    const CObjButton* lit = menu->getItemButton(2);
    const CObjButton* plain = menu->getItemButton(1);
    const std::array<int, 3> black{0, 0, 0};
    EXPECT_NE(pixel(lit->getX() + 3, lit->getY() + lit->getHeight() / 2), black);
    EXPECT_EQ(pixel(plain->getX() + 3, plain->getY() + plain->getHeight() / 2), black);
}

// With a key column the hot-key letters stand in it, inside the box and
// clear of its left border, and left of their buttons, whose highlight's
// frame runs through a letter drawn over a button's corner.  A computed
// width grows by the column; a given one keeps its size and the column is
// taken from the cells.
TEST_F(MenuTest, AKeyColumnHoldsTheLettersBetweenTheBoxsBorderAndTheHighlight)
{
    static const char* const kItems[] = {"移动&Q", "攻击&W", "医疗&A"};
    const ZYR_COLOR letter = paletteColor(48, 255);
    struct Case {
        const char* name;
        uint32_t width; // 0: computed
        int columns;
        uint32_t laidWidth;
    };
    // The widest text counts 6 bytes with its '&' and letter: 60 + 20 makes the usual 80, and the
    // key column adds 16. With 300 given, the column has to come out of the 300.
    const Case cases[] = {
        {"one column, the width computed", 0, 1, 6 * 10 + 20 + 16},
        {"two columns in a given width", 300, 2, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjMenu menu(3, kItems, nullptr, nullptr, nullptr);
        menu.set_position(10, 20);
        menu.keyColumn = 16;
        menu.columns = c.columns;
        menu.set_size(c.width, 0);
        menu.show(true, false, false);
        EXPECT_EQ(menu.getWidth(), c.laidWidth);
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        forceRedraw();
        // Letter-coloured pixels are counted over the whole screen and then again within each
        // item's key column; when both sums agree, no part of a letter lies anywhere else.
        int total = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                total += pixel(x, y) == std::array<int, 3>{letter.red, letter.green, letter.blue};
        int inColumns = 0;
        for (int item = 0; item < 3; ++item) {
            const CObjButton* button = menu.getItemButton(item);
            ASSERT_NE(button, nullptr);
            // The key column is the 16 pixels just left of the button. The scan stops a pixel
            // short of it, so a letter touching the button fails the final comparison.
            const int left = button->getX() - 16;
            EXPECT_GE(left, menu.getX() + 3) << "the column clear of the box's border";
            int inColumn = 0;
            for (int y = button->getY(); y < button->getY() + int(button->getHeight()); ++y)
                for (int x = left; x < button->getX() - 1; ++x)
                    inColumn += pixel(x, y) == std::array<int, 3>{letter.red, letter.green, letter.blue};
            EXPECT_GT(inColumn, 0) << "item " << item;
            inColumns += inColumn;
        }
        EXPECT_EQ(inColumns, total) << "no letter over a button";
    }
}

// The tooltip's box has the menu's own fill: a menu given a darker board is
// as dark under its tooltip.
TEST_F(MenuTest, TheTooltipBoxTakesTheMenusFill)
{
    auto plain = menuOf(2);
    plain->show(true, false, false);
    EXPECT_EQ(plain->getTooltipBox()->fill, colorShade);
    // Takes the first menu off the screen, so the pixels read below come from the dark one alone.
    plain.reset();

    auto menu = menuOf(2);
    const ZYR_COLOR dark(1, 1, 1, 224);
    menu->setStyleColor(CObjMenu::COLOUR_FILL, dark);
    menu->show(true, false, false);
    EXPECT_EQ(menu->getTooltipBox()->fill, dark);
    // White shows any lack of cover: a fill of 1 at alpha 224 lets about 31 / 255 of it through,
    // giving roughly 32, under the limit of 40.
    ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
    forceRedraw();
    const ZYR_RECT& tip = menu->tooltipRect;
    // Sampled 10 pixels from the right end at half height, beyond the short tooltip text.
    for (int value : pixel(tip.x + tip.w - 10, tip.y + tip.h / 2))
        EXPECT_LE(value, 40) << "over white";
}

// A menu given a width that leaves its columns too narrow for the widest
// item takes a smaller size, down to its smallest, where it has one: its
// buttons and key columns then keep to their columns, 4 pixels apart, and
// to the menu's box.
TEST_F(MenuTest, AWidthTooNarrowForTheWidestItemTakesASmallerSize)
{
    // A smallest of 0 means the size may not shrink. fits is false where the smallest size, or the
    // lack of one, leaves the text too wide; only the shown size is checked then.
    struct Case {
        const char* what;
        std::string widest;
        int columns, width, size, smallest, keyColumn;
        int shown;
        bool fits;
    };
    const Case cases[] = {
        {"eight bytes fit three columns of 300", "甲乙丙丁", 3, 300, 18, 14, 0, 18, true},
        {"ten bytes take 14 pixels there", "甲乙丙丁戊", 3, 300, 18, 12, 0, 14, true},
        {"no smaller than the smallest", "甲乙丙丁戊", 3, 300, 18, 17, 0, 17, false},
        {"never smaller without a smallest", "甲乙丙丁戊", 3, 300, 18, 0, 0, 18, false},
        {"one column of 100 spreads over its margins", "甲乙丙丁戊", 1, 100, 20, 14, 0, 18, true},
        {"the key column counts", "甲乙丙丁戊", 2, 250, 20, 12, 20, 14, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjMenu menu(0);
        const ZYR_COLOR plain;
        // Two rows of items, of which only item 1 is wide. The size must suit it, although the
        // button measured below is item 0, so all buttons share one size.
        for (int k = 0; k < 2 * c.columns; ++k)
            menu.addItem(k == 1 ? c.widest.c_str() : "甲", nullptr, &plain, 1);
        menu.columns = c.columns;
        // Numbers the items along the rows, so items 0 to columns - 1 are the top row that the
        // loop below walks from left to right.
        menu.rowMajor = true;
        menu.keyColumn = c.keyColumn;
        menu.setFontSize(c.size);
        menu.smallestFontSize = c.smallest;
        menu.set_position(10, 10);
        menu.set_size(uint32_t(c.width), 0);
        menu.show(true, false, false);
        const CObjButton* first = menu.getItemButton(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getFontSize(), c.shown);
        if (!c.fits)
            continue;
        int32_t right = menu.getX();
        for (int k = 0; k < c.columns; ++k) {
            const CObjButton* button = menu.getItemButton(k);
            ASSERT_NE(button, nullptr);
            // The gap is measured from the left edge of the key column, not of the button. The
            // first one only has to lie inside the menu; each later one keeps 4 pixels from the
            // button before it.
            EXPECT_GE(button->getX() - c.keyColumn, k == 0 ? right : right + 4) << "item " << k;
            right = button->getX() + int32_t(button->getWidth());
        }
        EXPECT_LE(right, menu.getX() + int32_t(menu.getWidth()));
    }
}

TEST_F(MenuTest, StylesAndFontSize)
{
    auto menu = menuOf(2);
    // Set before the first show(): the tooltip box exists already and changes at once, while the
    // scroll bar is checked only after show().
    menu->setStyle(1);
    EXPECT_FALSE(menu->getTooltipBox()->background);
    EXPECT_EQ(menu->getStyleColor(CObjMenu::COLOUR_FILL).packed, 1u);
    const ZYR_COLOR plain;
    // A default-constructed colour stands for no choice of its own, so the item takes the text
    // colour of the style in force.
    menu->addItem("新", nullptr, &plain, 1);
    EXPECT_EQ(menu->getItemColor(2), ZYR_COLOR(47, 47, 47, 255));
    menu->show(true, false, false);
    EXPECT_EQ(menu->getScrollBar()->getStyle(), 1);
    menu->setFontSize(16);
    // Both the new size and the later style reach the buttons and the bar already on show, without
    // another show().
    EXPECT_EQ(menu->getItemButton(0)->getFontSize(), 16);
    menu->setStyle(2);
    EXPECT_EQ(menu->getScrollBar()->getStyle(), 2);
}

} // namespace
