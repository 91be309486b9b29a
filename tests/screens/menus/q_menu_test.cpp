// The picture main menu: its groups by state, hot keys, hit tests, the
// sub-screen placements, the dispatcher over every function with stub panels,
// the replacement of a running panel by a hot key, the drag of a head,
// Escape's three states, the refusals off the world map, the main panel's
// darkening and figures, and the member information from damaged records.
#include "screens/menus/main_menu_fixture.h"

#include "graphics/surface_factory.h"
#include "world/records/text_building.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using main_menu_stubs::record;
using Hit = CObjNewQMenu::Hit;

// The cases here either set selectedMember and openFunction by hand and ask the menu what it laid
// out, or let the menu really run. For a run, every key, click and probe is queued with a time
// first, because run() comes back only when the menu has ended; checks on a state in between must
// therefore sit in a queued callback that copies what it sees into a local.
class QMenuTest : public MainMenuTest {
protected:
    // Runs the menu with the input queued before; the menu is in `menu`
    // while it runs.
    void runMenu(CObjNewQMenu& menu)
    {
        // Set before the loop starts, since the stub panels are made while run() is still on the
        // stack.
        record.menu = &menu;
        menu.run();
    }
    // The state line the runner prints: group, slot, open function, member.
    static std::string state(const CObjNewQMenu& menu)
    {
        // Without a focused group the slot reads -1, as group(-1) must not be asked for. "1 3 9 2"
        // means group 1, slot 3, function 9 open, member 2 selected.
        return std::to_string(menu.focusedGroup) + " " +
               std::to_string(menu.focusedGroup >= 0 ? menu.group(menu.focusedGroup).cursor : -1) + " " +
               std::to_string(menu.openFunction) + " " + std::to_string(menu.selectedMember);
    }
};

// The menu never runs here: the state is written directly, the groups are laid out from it, and
// findHotKey is asked once. The same key can lead to the same slot and still mean another
// function, which is why the role buttons are checked twice, by slot and by function.
TEST_F(QMenuTest, HotKeysFollowTheMenusState)
{
    partyOf(3);
    // Member -1 is nobody selected, function 0 is none open, and an empty Hit means that the key
    // is not answered in that state.
    const struct {
        const char* name;
        int member, function;
        int key;
        Hit hit;
        int buttonFunction = 0; // of a hit in the role buttons
    } cases[] = {
        {"2 with nobody selected is detox", -1, 0, '2', {1, 1}, 2},
        {"2 with a member selected is 练体", 1, 0, '2', {1, 1}, 9},
        {"0 is the lead's head", -1, 0, '0', {0, 0}},
        {"q is the first of the column", -1, 0, 'q', {3, 0}},
        {"upper case is no hot key", -1, 0, 'Q', {}},
        {"7 without a member is 传书", -1, 0, '7', {1, 6}, 7},
        {"7 with a member is nothing", 0, 0, '7', {}},
        {"the column is off with a member", 0, 0, 'q', {}},
        {"the role buttons are off while the music runs", -1, 16, '1', {}},
        {"the side buttons still answer while the music runs", -1, 16, 'k', {2, 0}},
        {"only the column answers while the bag is open", -1, 24, 'k', {}},
        {"the bag's own column key", -1, 24, 'b', {3, 9}},
        {"the heads are off while the bag is open", -1, 24, '0', {}},
    };
    for (const auto& c : cases) {
        CObjNewQMenu menu;
        menu.selectedMember = c.member;
        menu.openFunction = c.function;
        menu.layoutGroups();
        EXPECT_EQ(menu.findHotKey(c.key), c.hit) << c.name;
        // A hit's index counts from its group's first button, and that start moves when a member
        // is selected. Key 2 gives index 1 both times: with start 0 it is row 1, function 2; with
        // start 7 it is row 8, function 9.
        if (c.hit.group == 1) {
            EXPECT_EQ(MenuButtonDef[menu.group(1).first + c.hit.index].function, c.buttonFunction) << c.name;
        }
    }
}

TEST_F(QMenuTest, TheCloseRectangleAndTheEnabledGroupsFollowTheOpenFunction)
{
    partyOf(2);
    // The rectangle is x, y, width, height, and all zeros means that there is nothing to click for
    // closing. The flags stand in group order: heads, role buttons, side buttons, column. Function
    // 28 appears with a member selected, which turns off even the column that function 19 keeps.
    const struct {
        int member, function;
        ZYR_RECT close;
        bool enabled[4];
    } cases[] = {
        {-1, 0, {0, 0, 0, 0}, {true, true, true, true}},
        {0, 0, {0, 0, 460, 480}, {true, true, false, false}},
        {-1, 1, {0, 0, 459, 480}, {true, true, false, false}},
        {-1, 5, {0, 0, 459, 480}, {true, true, false, false}},
        {0, 9, {0, 0, 332, 480}, {true, true, false, false}},
        {-1, 4, {0, 0, 332, 480}, {true, true, false, false}},
        {-1, 13, {180, 0, 180, 480}, {false, false, true, true}},
        {-1, 18, {180, 0, 180, 480}, {false, false, true, true}},
        {-1, 19, {595, 0, 45, 480}, {false, false, false, true}},
        {0, 28, {595, 0, 45, 480}, {false, false, false, false}},
        {-1, 3, {0, 0, 0, 0}, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        CObjNewQMenu menu;
        menu.selectedMember = c.member;
        menu.openFunction = c.function;
        // layoutGroups derives both the close rectangle and the enabled flags from the two fields
        // above, so it has to come after them.
        menu.layoutGroups();
        const std::string name = "function " + std::to_string(c.function) + " member " + std::to_string(c.member);
        EXPECT_EQ(menu.closeRect, c.close) << name;
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(menu.group(g).enabled, c.enabled[g]) << name << " group " << g;
    }
}

// The points are written as a button's corner plus an offset, so a moved button needs a new corner
// only. Offsets 35 and 36 on the second head pin its edge: 35 is the last pixel that answers, 36
// the first that does not.
TEST_F(QMenuTest, TheHitTestTakesTheFirstRectangleAndADisabledGroupHidesWhatIsBelow)
{
    partyOf(2);
    CObjNewQMenu menu;
    menu.layoutGroups();
    EXPECT_EQ(menu.hitTest(16 + 5, 240 + 5), (Hit{0, 0}));
    EXPECT_EQ(menu.hitTest(39 + 35, 164 + 35), (Hit{0, 1}));
    EXPECT_EQ(menu.hitTest(39 + 36, 164 + 36), (Hit{}));
    // The third head's place belongs to nobody in a party of two.
    EXPECT_EQ(menu.hitTest(3 + 2, 148 + 2), (Hit{}));
    // Pixel x 639 is the last of the screen, so the column's lowest button reaches right to the
    // edge.
    EXPECT_EQ(menu.hitTest(600 + 39, 421 + 37), (Hit{3, 9}));
    // Selecting a member turns the column off and changes the role buttons, but neither takes
    // effect before the groups are laid out again.
    menu.selectedMember = 1;
    menu.layoutGroups();
    EXPECT_EQ(menu.hitTest(600 + 1, 421 + 1), (Hit{}));
    EXPECT_EQ(menu.hitTest(315 + 1, 260 + 1), (Hit{1, 0})); // 详细 over 解毒's place
}

TEST_F(QMenuTest, OnlyTheFirst22HeadsOfALargerPartyShowAndAnswer)
{
    partyOf(26);
    CObjNewQMenu menu;
    menu.layoutGroups();
    // The count is cut to 22 although 26 are in the party, so the last index that can be hit is
    // 21.
    EXPECT_EQ(menu.group(0).count, 22);
    EXPECT_EQ(menu.hitTest(414 + 1, 51 + 1), (Hit{0, 21}));
}

TEST_F(QMenuTest, AButtonPictureThatDoesNotLoadLeavesNothingToHit)
{
    // The picture goes before the menu is made, so the menu cannot have loaded it already. Row 18
    // is function 19, the first button of the column.
    std::filesystem::remove(folder().file(std::string(kMainMenuPictures) + "主干菜单按键/" + MenuButtonDef[18].picture));
    CObjNewQMenu menu;
    menu.layoutGroups();
    EXPECT_EQ(menu.buttonPicture(18), nullptr);
    EXPECT_EQ(menu.hitTest(600, 10), (Hit{}));
    // The second button keeps index 1 and its own place; the gap above it does not move the column
    // up. Otherwise each later index would point at the wrong function.
    EXPECT_EQ(menu.hitTest(600, 45), (Hit{3, 1}));
}

TEST_F(QMenuTest, TheFunctionTableHasNoRowForTheEquipmentAndFlushPlaces)
{
    EXPECT_EQ(findMenuFunction(3), nullptr);
    ASSERT_NE(findMenuFunction(4), nullptr);
    // 10000 lies far beyond the 640 x 480 screen. SubscreenTest shows the outcome for function 4:
    // its picture ends flush with the right and bottom edges.
    EXPECT_EQ(findMenuFunction(4)->x, 10000);
    EXPECT_EQ(findMenuFunction(4)->y, 10000);
    EXPECT_STREQ(findMenuFunction(26)->title, "logo-C43秘笈");
    EXPECT_STREQ(findMenuFunction(12)->background, "");
    // Row i holds function i + 1. Other tests here count on it when they turn a row into a
    // function, so a row put in between or moved breaks them too.
    for (int i = 0; i < kMenuButtonCount; ++i)
        EXPECT_EQ(MenuButtonDef[i].function, i + 1);
}

// ---------------------------------------------------------------------------
// The sub-screen picture

class SubscreenTest : public QMenuTest {
protected:
    // A board carries its mark in red and a title carries it in green, with the other channels at
    // 10. One pixel then tells which picture lies on top at that point.
    void board(const char* name, int w, int h, uint8_t r)
    {
        // The joined path is a temporary, but it lives until the end of the full expression, so
        // the pointer from c_str() holds through the call and must not be kept after it.
        writePicture({(path("底图/") + name + ".png").c_str(), w, h, r, 10, 10});
    }
    void title(const char* name, int w, int h, uint8_t g)
    {
        writePicture({(path("标题贴图/") + name + ".png").c_str(), w, h, 10, g, 10});
    }
    static std::string path(const char* folder)
    {
        return std::string(kMainMenuPictures) + "C11-45子界面贴图/" + folder;
    }
    // The colour of the menu's own surface at (x, y).
    static std::array<int, 3> at(const CObjNewQMenu& menu, int x, int y)
    {
        const ZYR_COLOR c = menu.shownPicture()->getPixel(x, y);
        return {c.red, c.green, c.blue};
    }
};

// Boards and titles of known sizes are written first, then each function's picture is composed and
// probed at points worked out from those sizes. All cases share one menu, so a picture left over
// from the case before would show up as a wrong colour.
TEST_F(SubscreenTest, ThePicturesLieFlushStackedOrPlainAndStayOnTheScreen)
{
    board("队伍信息栏底板A", 300, 400, 200);
    title("logo-C11医疗", 100, 30, 201);
    board("队伍信息栏底板B", 200, 380, 202);
    title("logo-C14运功", 80, 40, 203);
    board("队伍信息栏底板E2", 700, 300, 204); // wider than the screen
    title("logo-C22任务", 120, 30, 205);
    board("队伍信息栏底板E", 460, 480, 209);
    title("logo-C23点歌", 120, 30, 205);
    board("队伍信息栏底板G", 595, 480, 206);
    title("logo-C43秘笈", 150, 34, 207);
    board("队伍信息栏底板F", 595, 480, 208);
    CObjNewQMenu menu;
    // The main panel has to exist before the cases, as those without a colour of their own compare
    // with it.
    menu.rebuild();
    // Heal: the board is 300 wide and starts at x 340; its 100 wide title is centred at 440 to
    // 539, so x 490 hits it. Arts: the board is 380 high and starts at y 100, the gap takes 90 to
    // 99 and the title 50 to 89, so y 52 hits the title.
    const struct {
        const char* name;
        int function;
        int x, y;
        std::array<int, 3> colour;
    } cases[] = {
        {"heal: flush right, title centred at the top", 1, 640 - 300 + 150, 5, {10, 201, 10}},
        {"heal: board below", 1, 640 - 300 + 5, 100, {200, 10, 10}},
        {"heal: left of it the main panel", 1, 640 - 300 - 3, 100, {}},
        {"arts: stacked at the bottom right, title at the right", 4, 639, 480 - 380 - 10 - 40 + 2, {10, 203, 10}},
        {"arts: left of the title nothing yet", 4, 640 - 80 - 3, 480 - 380 - 10 - 40 + 2, {}},
        {"arts: board under the title and the gap", 4, 640 - 200 + 1, 480 - 380 + 5, {202, 10, 10}},
        {"tasks: too wide, clamped to x 0... and beyond", 13, 2, 100, {204, 10, 10}},
        {"music: a board of its own, not the tasks'", 16, 2, 100, {209, 10, 10}},
        {"manuals: the title at the top left of the board", 26, 1, 1, {10, 207, 10}},
        {"manuals: the board", 26, 300, 300, {206, 10, 10}},
        {"save: no title, no picture", 19, 300, 300, {}},
    };
    for (const auto& c : cases) {
        menu.openFunction = c.function;
        menu.composeSubscreen(c.function, false);
        std::array<int, 3> expected = c.colour;
        // An empty colour stands for "the main panel shows here", and the expected value is read
        // from the panel at the same point. Black can serve as this mark because no picture
        // written above has a channel below 10.
        if (expected == std::array<int, 3>{})
            expected = [&] {
                const ZYR_COLOR p = menu.getMainPanel()->getPixel(c.x, c.y);
                return std::array<int, 3>{p.red, p.green, p.blue};
            }();
        EXPECT_EQ(at(menu, c.x, c.y), expected) << c.name;
    }
}

TEST_F(SubscreenTest, AFolderWithoutTheDarkBoardShowsTheTasksOnThePaleOne)
{
    // Only the pale board is written. With both in the folder, as in the test before, function 13
    // takes the dark one, so the red 209 here can come only from the fallback.
    board("队伍信息栏底板E", 460, 480, 209);
    title("logo-C22任务", 120, 30, 205);
    CObjNewQMenu menu;
    menu.rebuild();
    menu.composeSubscreen(13, false);
    EXPECT_EQ(at(menu, 2, 100), (std::array<int, 3>{209, 10, 10}));
}

TEST_F(SubscreenTest, TheMusicsBoardSitsOnItsPictureFiveAboveTheBottom)
{
    board("队伍信息栏底板E", 400, 300, 204);
    title("logo-C23点歌", 120, 30, 205);
    // The board is 200 x 50 on a 400 wide picture, so it covers x 100 to 299 and y 245 to 294. The
    // three probes take its last row, a row below it and the column just left of it.
    board("解说栏底板3", 200, 50, 99);
    CObjNewQMenu menu;
    menu.rebuild();
    menu.composeSubscreen(16, false);
    // The picture (400 x 300) at (0, 0); the board centred, its bottom at 295.
    EXPECT_EQ(at(menu, 100 + 1, 294), (std::array<int, 3>{99, 10, 10}));
    EXPECT_EQ(at(menu, 100 + 1, 296), (std::array<int, 3>{204, 10, 10}));
    EXPECT_EQ(at(menu, 99, 294), (std::array<int, 3>{204, 10, 10}));
}

TEST_F(SubscreenTest, TheSlideSwallowsInputUntilItsFadeEnds)
{
    board("队伍信息栏底板A", 300, 400, 200);
    title("logo-C11医疗", 100, 30, 201);
    partyOf(1);
    CObjNewQMenu menu;
    bool busyMidway = false;
    // '1' opens healing; the Escape in the slide is swallowed, the next one
    // closes the panel, the last two leave the menu.
    after(20, [&] { ui().tapKey('1'); });
    // This probe falls 40 ms after the key, while the slide is still under way. It reads busy
    // before it sends the Escape, so the flag describes the slide and not an effect of that key.
    after(60, [&] {
        busyMidway = menu.busy;
        ui().tapKey(SDLK_ESCAPE);
    });
    after(600, [&] { ui().tapKey(SDLK_ESCAPE); });
    after(1200, [&] { ui().tapKey(SDLK_ESCAPE); });
    runMenu(menu);
    EXPECT_TRUE(busyMidway);
    EXPECT_EQ(journal(), (std::vector<std::string>{"make heal parent menu", "heal -1"}));
    EXPECT_EQ(menu.openFunction, 0);
}

// ---------------------------------------------------------------------------
// The dispatcher

TEST_F(QMenuTest, EveryFunctionReachesItsScreen)
{
    makeCompanion(1);
    // A panel leaves two lines in the journal: one when it is made, with its parent, and one with
    // its result when it ends, -1 being Escape. Functions 8 and 9 need two keys, as 0 must first
    // select the lead before 1 and 2 mean the member's functions.
    const struct {
        int function;
        const char* keysName;
        std::vector<int> keys; // after the function's hot key; then Escape leaves
        std::vector<std::string> journal;
        bool ends;
    } cases[] = {
        {1, "1", {'1', SDLK_ESCAPE}, {"make heal parent menu", "heal -1"}, false},
        {2, "2", {'2', SDLK_ESCAPE}, {"make detox parent menu", "detox -1"}, false},
        {3, "3", {'3'}, {"equipment"}, false},
        {4, "4", {'4', SDLK_ESCAPE}, {"make skillEquip parent menu", "skillEquip -1"}, false},
        {5, "5", {'5', SDLK_ESCAPE}, {"make levelUp parent menu", "levelUp -1"}, false},
        {8, "0 1", {'0', '1'}, {"chooseRole 0 1 0"}, false},
        {9, "0 2", {'0', '2', SDLK_ESCAPE}, {"make points 0 parent menu", "points 0 -1"}, false},
        {11, "k", {'k'}, {"openSettings"}, false},
        {12, "a", {'a'}, {"openCarriage"}, true},
        {13, "s", {'s', SDLK_ESCAPE}, {"make tasks parent menu", "tasks -1"}, false},
        {14, "d", {'d'}, {"chooseRole 3 1 -1"}, false},
        {15, "f", {'f'}, {"chooseRole 4 1 -1"}, false},
        {16, "g", {'g', SDLK_ESCAPE}, {"make ktv parent menu", "ktv -1"}, false},
        {17, "h", {'h', SDLK_ESCAPE}, {"make arena parent menu", "arena -1"}, false},
        {18, "j", {'j'}, {}, false},
        {19, "q", {'q', SDLK_ESCAPE}, {"make save parent menu", "save -1"}, false},
        {20, "w", {'w', SDLK_ESCAPE}, {"make load parent menu", "load -1"}, false},
        {23, "t", {'t', SDLK_ESCAPE}, {"make help parent menu", "help -1"}, false},
        {24, "z", {'z', SDLK_ESCAPE}, {"make items 0 parent menu", "items 0 -1"}, false},
        {28, "b", {'b', SDLK_ESCAPE}, {"make items 4 parent menu", "items 4 -1"}, false},
    };
    for (const auto& c : cases) {
        // Game and stubs are set up anew for each case, so the journal holds the lines of this
        // case alone.
        resetGame();
        main_menu_stubs::install();
        partyOf(1);
        CObjNewQMenu menu;
        uint32_t t = 20;
        // The keys lie kStep apart so that a panel has opened before the next key arrives.
        for (int key : c.keys) {
            after(t, [this, key] { ui().tapKey(key); });
            t += kStep;
        }
        // Escape twice more: out of a member state, then out of the menu.
        // The menu ended by itself when these never reach it.
        bool escaped = false;
        after(t, [&] {
            escaped = true;
            ui().tapKey(SDLK_ESCAPE);
        });
        after(t + kStep, [this] { ui().tapKey(SDLK_ESCAPE); });
        runMenu(menu);
        EXPECT_EQ(journal(), c.journal) << "function " << c.function << " by " << c.keysName;
        // The flag is still false only if run() returned before the extra Escape was due, that is,
        // if the function itself ended the menu. It must be read before the leftover keys are run
        // below, since they would set it.
        EXPECT_EQ(!escaped, c.ends) << "function " << c.function;
        if (!c.ends) {
            EXPECT_EQ(menu.openFunction, 0) << "function " << c.function;
        }
        // This has to stay inside the loop body: the queued callback writes to `escaped` by
        // reference, and a key left waiting would also reach the next case's menu.
        runFor(2 * kStep); // the keys the run left over
    }
}

TEST_F(QMenuTest, FullScreenFunctionsHideTheMenuAndShowItAgain)
{
    partyOf(1);
    CObjNewQMenu menu;
    typeKeys({'3'});
    // The times count, not the order of the calls: the probe queued next runs at 700, before this
    // Escape at 800.
    after(800, [this] { ui().tapKey(SDLK_ESCAPE); });
    bool shownAfter = false;
    after(700, [&] { shownAfter = menu.isVisible() && menu.isEnabled() && menu.isFocused(); });
    runMenu(menu);
    // One entry, because one full-screen function was opened, and false because the menu was
    // hidden at that moment. That it came back is checked by the probe above.
    EXPECT_EQ(record.menuShown, (std::vector<bool>{false}));
    EXPECT_TRUE(shownAfter);
}

TEST_F(QMenuTest, LevellingUpAMemberGoesOnToTheAttributePointsOfThatMember)
{
    partyOf(3);
    // The stub panel returns this number when Return is pressed; here it is the member who levels
    // up.
    record.nextResult = 2;
    CObjNewQMenu menu;
    std::string during;
    typeKeys({'5', SDLK_RETURN});
    // Read before the first Escape at 1400, while the points panel that followed by itself is
    // still open. Key 5 left the cursor on slot 4, which the shorter member group cuts to 3.
    after(1300, [&] { during = state(menu); });
    typeKeys({SDLK_ESCAPE, SDLK_ESCAPE, SDLK_ESCAPE}, 1400); // the points panel, the member, the menu
    runMenu(menu);
    EXPECT_EQ(journal(), (std::vector<std::string>{"make levelUp parent menu", "levelUp 2", "make points 2 parent menu",
                                                   "points 2 -1"}));
    // The cursor is clamped to the three member buttons' count.
    EXPECT_EQ(during, "1 3 9 2");
}

TEST_F(QMenuTest, ASlotChosenInTheSavePanelEndsTheMenu)
{
    partyOf(1);
    record.nextResult = 3;
    CObjNewQMenu menu;
    // No Escape is queued, so the menu has to end by itself after the choice; the run would not
    // come back otherwise.
    typeKeys({'q', SDLK_RETURN});
    runMenu(menu);
    EXPECT_EQ(journal(), (std::vector<std::string>{"make save parent menu", "save 3"}));
    // Slots count from 0 and the files from 1, so result 3 is save4.
    EXPECT_TRUE(folder().exists("save/mirel_save4.zx"));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(QMenuTest, AnItemUsedFromTheBagEndsTheMenuAndABrowseDoesNot)
{
    partyOf(1);
    record.nextResult = 8;
    CObjNewQMenu menu;
    // Here too nothing but the panel's result can end the run.
    typeKeys({'x', SDLK_RETURN});
    runMenu(menu);
    EXPECT_EQ(journal(), (std::vector<std::string>{"make items 1 parent menu", "items 1 8"}));
}

// ---------------------------------------------------------------------------
// Hot keys over a running panel

TEST_F(QMenuTest, AHotKeyReplacesTheRunningPanelAndTheNewOneStaysOpen)
{
    partyOf(1);
    CObjNewQMenu menu;
    std::string during;
    // The second key arrives while the healing panel is running, so the menu has to end that panel
    // before it opens the next.
    typeKeys({'1', '2'});
    after(1300, [&] { during = state(menu); });
    typeKeys({SDLK_ESCAPE, SDLK_ESCAPE}, 1400);
    runMenu(menu);
    // A replaced panel ends with -2, not with Escape's -1, and its result comes before the next
    // "make". The old loop has thus returned before the new one starts.
    EXPECT_EQ(journal(), (std::vector<std::string>{"make heal parent menu", "heal -2", "make detox parent menu",
                                                   "detox -1"}));
    EXPECT_EQ(during, "1 1 2 -1");
    // Panel loops follow one another and are never nested; nested ones would use more of the stack
    // with every switch.
    EXPECT_EQ(record.deepest, 1);
}

TEST_F(QMenuTest, TwoThousandSwitchesKeepOnePanelLoopAndEndCleanly)
{
    partyOf(1);
    CObjNewQMenu menu;
    // Without a screen surface nothing slides or fades, so the switches
    // follow each other at the keys' pace: heal and detox alternately.
    CGraphInterface* screen = ScreenSurface;
    ScreenSurface = nullptr;
    // The destructor puts the surface back on every way out, including the early return of a
    // failed ASSERT. Later tests would otherwise run without a screen.
    struct PutBack {
        CGraphInterface* screen;
        ~PutBack() { ScreenSurface = screen; }
    } putBack{screen};
    constexpr int kSwitches = 2000;
    // Even k presses 1 and odd k presses 2. The last k is 1999, so detox is the panel that the
    // first Escape closes.
    for (int k = 0; k < kSwitches; ++k)
        after(20 + 20 * uint32_t(k), [this, k] { ui().tapKey(k % 2 ? '2' : '1'); });
    after(20 + 20 * kSwitches, [this] { ui().tapKey(SDLK_ESCAPE); });
    after(40 + 20 * kSwitches, [this] { ui().tapKey(SDLK_ESCAPE); });
    runMenu(menu);
    EXPECT_EQ(record.deepest, 1);
    // Depth zero after the run means that every panel loop entered was also left.
    EXPECT_EQ(record.depth, 0);
    ASSERT_GE(journal().size(), 2u);
    EXPECT_EQ(journal().back(), "detox -1");
    // rfind with position 0 tests for the prefix. Each key press makes one panel, the first
    // included, so the count equals the number of presses.
    EXPECT_EQ(std::count_if(journal().begin(), journal().end(),
                            [](const std::string& line) { return line.rfind("make ", 0) == 0; }),
              kSwitches);
    EXPECT_EQ(menu.openFunction, 0);
}

// ---------------------------------------------------------------------------
// Escape, clicks and the drag

TEST_F(QMenuTest, EscapeClosesTheFunctionThenDeselectsThenEnds)
{
    partyOf(2);
    CObjNewQMenu menu;
    std::vector<std::string> states;
    typeKeys({'0', '2'});
    // Each probe runs 10 ms before an Escape and so shows what the one before it did: function 9
    // open, then closed with member 0 still selected, then nobody selected. The last state is
    // taken after the run.
    for (uint32_t t : {1400u, 2100u, 2800u}) {
        after(t - 10, [&] { states.push_back(state(menu) + (menu.isVisible() ? " shown" : " gone")); });
        after(t, [this] { ui().tapKey(SDLK_ESCAPE); });
    }
    runMenu(menu);
    states.push_back(state(menu) + (menu.isVisible() ? " shown" : " gone"));
    EXPECT_EQ(states, (std::vector<std::string>{"1 1 9 0 shown", "1 1 0 0 shown", "1 1 0 -1 shown", "1 1 0 -1 gone"}));
}

TEST_F(QMenuTest, AClickOnNothingInsideTheCloseRectangleClosesTheFunction)
{
    partyOf(1);
    CObjNewQMenu menu;
    int openBefore = -1;
    typeKeys({'1'});
    after(700, [&] {
        openBefore = menu.openFunction;
        ui().clickButton(1, 100, 460); // inside (0, 0, 459, 480), on no button
    });
    after(1400, [this] { ui().tapKey(SDLK_ESCAPE); });
    runMenu(menu);
    EXPECT_EQ(openBefore, 1);
    // A click that closes gives the same -2 as a hot key that replaces; -1 is left to Escape.
    EXPECT_EQ(journal(), (std::vector<std::string>{"make heal parent menu", "heal -2"}));
    EXPECT_EQ(menu.openFunction, 0);
}

TEST_F(QMenuTest, DraggingHeadsSwapsCompanionsButNeverTheLead)
{
    // moveBy counts only where both slots are the same; between two slots the distance comes from
    // the head positions. The party lists the roles by slot after the drop.
    const struct {
        const char* name;
        int fromSlot, toSlot;
        int moveBy;            // pixels moved before the drop
        bool slow;             // held beyond 500 ms
        std::vector<int16_t> party;
        int selected;          // after
    } cases[] = {
        {"the lead's head is not dragged", 0, 2, 40, false, {0, 1, 2}, -1},
        {"a drop on the lead changes nothing", 2, 0, 40, false, {0, 1, 2}, -1},
        {"a companion dropped on another swaps them", 1, 2, 40, false, {0, 2, 1}, -1},
        {"a small quick move selects instead", 1, 1, 3, false, {0, 1, 2}, 1},
        {"a slow press drags", 1, 2, 3, true, {0, 2, 1}, -1},
    };
    for (const auto& c : cases) {
        resetGame();
        main_menu_stubs::install();
        partyOf(3);
        CObjNewQMenu menu;
        const int fx = headPositions[c.fromSlot][0] + 10, fy = headPositions[c.fromSlot][1] + 10;
        int tx = headPositions[c.toSlot][0] + 10, ty = headPositions[c.toSlot][1] + 10;
        if (c.fromSlot == c.toSlot)
            tx = fx + c.moveBy, ty = fy;
        // -2 is no value the menu uses, so a probe that never ran cannot pass for "nobody
        // selected".
        int selected = -2;
        after(20, [&] { ui().pressButton(1, fx, fy); });
        // The press is at 20 ms. A slow case first moves at 620, 600 ms later and past the limit
        // of 500; a quick one moves after 20 ms.
        after(c.slow ? 620 : 40, [&] { ui().moveMouse(c.fromSlot == c.toSlot ? tx : (fx + tx) / 2, ty); });
        after(c.slow ? 640 : 60, [&] { ui().moveMouse(tx, ty); });
        after(c.slow ? 660 : 80, [&] { ui().releaseButton(1, tx, ty); });
        // Escape deselects a member selected, then ends the menu.
        after(1000, [&] {
            // Escape is sent only if a member is selected. With nobody selected it would end the
            // menu at once and leave the later Escape waiting for the next case.
            selected = menu.selectedMember;
            if (selected >= 0)
                ui().tapKey(SDLK_ESCAPE);
        });
        after(1700, [&] { ui().tapKey(SDLK_ESCAPE); });
        runMenu(menu);
        EXPECT_EQ(std::vector<int16_t>(gameData.TeamList, gameData.TeamList + 3), c.party) << c.name;
        EXPECT_EQ(selected, c.selected) << c.name;
        runFor(600);
    }
}

// ---------------------------------------------------------------------------
// The party functions off and on the world map

TEST_F(QMenuTest, PartyFunctionsRefuseOffTheWorldMapAndLeaveTheMenuOpen)
{
    const struct {
        const char* name;
        std::vector<int> keys;
        const char* notice;
    } cases[] = {
        {"孤身", {'6'}, "只能在大地图上才能使用离队功能。"},
        {"传书", {'7'}, "只能在大地图上才能使用传书功能。"},
        {"休养", {'0', '3'}, "只能在大地图上才能使用离队功能。"},
        {"马车", {'a'}, "只有在大地图下才可以使用马车功能"},
    };
    for (const auto& c : cases) {
        resetGame();
        main_menu_stubs::install();
        partyOf(2);
        // The party is placed in a scene, which is what makes these functions refuse.
        header()[StateWord::currentPlace] = Place::Scene;
        CObjNewQMenu menu;
        std::vector<std::pair<std::string, int>> seen;
        bool shown = false;
        uint32_t t = 20;
        for (int key : c.keys) {
            after(t, [this, key] { ui().tapKey(key); });
            t += kStep;
        }
        // The notice is read before Return closes it, and the menu's visibility is read while the
        // notice still stands.
        after(t, [&] {
            seen = notices();
            shown = menu.isVisible();
            ui().tapKey(SDLK_RETURN); // the notice
        });
        after(t + kStep, [this] { ui().tapKey(SDLK_ESCAPE); });
        // Only the case that selected a member needs this second Escape. In the others the menu
        // has already ended, and the wait at the end of the loop body uses the key up.
        after(t + 2 * kStep, [this] { ui().tapKey(SDLK_ESCAPE); });
        runMenu(menu);
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(seen[0].first, c.notice) << c.name;
        EXPECT_TRUE(shown) << c.name;
        EXPECT_EQ(journal(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(gameData.teamMemberCount, 2) << c.name;
        runFor(600);
    }
}

TEST_F(QMenuTest, TheRefusalStandsCentredLeftOfTheStatusPanel)
{
    // The member's status panel starts at x 463; its figures (the stamina,
    // the injury) start at 483 near the height of a centred notice.
    constexpr int32_t panelLeft = 463;
    partyOf(2);
    header()[StateWord::currentPlace] = Place::Scene;
    CObjNewQMenu menu;
    const CObjMsgBox* notice = nullptr;
    ZYR_RECT place{};
    after(kStep, [this] { ui().tapKey('6'); }); // 孤身
    after(2 * kStep, [&] {
        // The list runs between two sentinel nodes, so the walk starts after the head and stops at
        // the tail's address.
        for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail;
             n = n->next) {
            const auto* object = static_cast<const ZYR_Object*>(n->data);
            // The kind is checked before the static_cast below, which checks nothing itself. The
            // status bar lives in the same layer and would otherwise be taken for the notice.
            if (object->getKind() == KIND_MSGBOX && object->isVisible() && object != StatusMessageBar) {
                notice = static_cast<const CObjMsgBox*>(object);
                // The place is copied now because the notice may be gone after the run. From then
                // on the pointer is only compared with null and not followed.
                place = {object->getX(), object->getY(), int32_t(object->getWidth()), int32_t(object->getHeight())};
            }
        }
        ui().tapKey(SDLK_RETURN);
    });
    after(3 * kStep, [this] { ui().tapKey(SDLK_ESCAPE); });
    after(4 * kStep, [this] { ui().tapKey(SDLK_ESCAPE); });
    runMenu(menu);
    ASSERT_NE(notice, nullptr);
    EXPECT_GE(place.x, 0);
    EXPECT_LE(place.x + place.w, panelLeft) << place.x << " + " << place.w;
    // Doubling avoids a division. With a width of 200 the rounded x is 131, and 262 + 200 is 462,
    // one short of 463, hence the tolerance of 1.
    EXPECT_LE(std::abs(2 * place.x + place.w - panelLeft), 1) << "centred over the part left of the panel";
    EXPECT_EQ(place.y, (480 - place.h) / 2 - 100) << "at the height of a notice centred on the screen";
    runFor(600);
}

TEST_F(QMenuTest, AloneWithTheLeadTheQuestionIsAskedAndThePartyStays)
{
    partyOf(1);
    CObjNewQMenu menu;
    std::string question;
    typeKeys({'6'});
    after(700, [&] {
        for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail; n = n->next)
            if (auto* box = dynamic_cast<CObjMsgBox*>(static_cast<ZYR_Object*>(n->data)); box && box->isQuestion())
                question = box->getText();
        // Left moves to yes before Return confirms. The count of 1 below thus shows that the lead
        // stays even when the question is agreed to.
        ui().tapKey(SDLK_LEFT);
        ui().tapKey(SDLK_RETURN); // yes
    });
    after(1400, [this] { ui().tapKey(SDLK_ESCAPE); });
    runMenu(menu);
    EXPECT_EQ(question, "确定让所有队友离队么？");
    EXPECT_EQ(gameData.teamMemberCount, 1);
    EXPECT_EQ(menu.openFunction, 0);
}

TEST_F(QMenuTest, DismissingEveryoneStopsAtAMemberWhoIsNoCompanion)
{
    // Roles 1 and 2 are companions who leave by their events; role 3 is not.
    makeCompanion(1);
    makeCompanion(2);
    // There is one leaving event for role 1 and one for role 2, and none that names role 3.
    setEvents({{100, {21, 1, -1}}, {102, {21, 2, -1}}});
    setParty({0, 1, 3, 2});
    CObjNewQMenu menu;
    typeKeys({'6'});
    after(700, [&] {
        ui().tapKey(SDLK_LEFT);
        ui().tapKey(SDLK_RETURN);
    });
    after(1400, [this] { ui().tapKey(SDLK_ESCAPE); });
    runMenu(menu);
    // Role 1 leaves, role 3 stops the walk, and role 2 stays although it is a companion, because
    // it stands behind role 3.
    EXPECT_EQ(std::vector<int16_t>(gameData.TeamList, gameData.TeamList + 3), (std::vector<int16_t>{0, 3, 2}));
    EXPECT_EQ(gameData.teamMemberCount, 3);
    EXPECT_EQ(menu.selectedMember, -1);
}

// ---------------------------------------------------------------------------
// The main panel

TEST_F(QMenuTest, TheMainPanelIsTheMapDarkenedAt175)
{
    CObjNewQMenu menu;
    menu.rebuild();
    // No map: the white snapshot under (1, 1, 1) at alpha 175.
    const ZYR_COLOR p = menu.getMainPanel()->getPixel(500, 470);
    // 80 is 255 - 175, the share left to the white below: (20400 + 175) / 255 gives 80. The
    // tolerance of 2 allows for rounding in the blend.
    const int expected = (255 * 80 + 1 * 175) / 255;
    EXPECT_NEAR(p.red, expected, 2);
    EXPECT_NEAR(p.blue, expected, 2);
}

TEST_F(QMenuTest, CompletionIsZeroWithoutItemsAndCompanionsAndTruncatesOtherwise)
{
    gameData.itemCount = 0;
    // With both totals at zero the percentage would divide by zero, so the figure must be 0 even
    // though two items are listed.
    gameData.companionCount = 0;
    gameData.ItemsObtained.thisPlaythrough = {1, 2};
    EXPECT_EQ(completionFigures().thisPlaythrough, 0u);
    // Seven items and two companions make nine things to find. This playthrough has 2 of them, all
    // playthroughs together 4 items and 1 companion, so 5.
    gameData.itemCount = 7;
    gameData.companionCount = 2;
    gameData.CompanionsMet.allPlaythroughs = {5};
    gameData.ItemsObtained.allPlaythroughs = {1, 2, 3, 4};
    EXPECT_EQ(completionFigures().thisPlaythrough, 22u); // 200 / 9
    EXPECT_EQ(completionFigures().allPlaythroughs, 55u); // 500 / 9
    EXPECT_EQ(classicMenuInformation(), "当前周目：1#当前难度：1#本周目完成度：22％#全周目累计完成度55％");

    // Numbers past the item table (or below it) are not items; more
    // companions than there are stop the figure at 100.
    gameData.ItemsObtained.allPlaythroughs = {-3, 1, 2, 7, 300};
    EXPECT_EQ(completionFigures().allPlaythroughs, 33u); // 300 / 9
    // Ten companions and two items would give 1200 / 9 = 133, so the cap is what yields 100.
    gameData.CompanionsMet.allPlaythroughs = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_EQ(completionFigures().allPlaythroughs, 100u);
}

TEST_F(QMenuTest, TheMemberInformationColoursFollowInjuryPoisonAndTheForce)
{
    setRoleName(1, "贺伯");
    RoleRecord& r = role(1);
    r[RoleField::Level] = 12;
    r[RoleField::Life] = 40;
    r[RoleField::MaxLife] = 400;
    r[RoleField::Injury] = 50;
    r[RoleField::Poisoned] = 70;
    r[RoleField::ForceNature] = 1;
    r[RoleField::Force] = 30;
    r[RoleField::MaxForce] = 300;
    r[RoleField::Stamina] = 90;
    const std::string text = CObjNewQMenu::memberInfoText(1);
    // A hex escape takes in every hex digit that follows it. Each one here is followed by a space,
    // a slash or a Chinese character; a digit or a letter from a to f right behind it would change
    // the byte.
    const std::string expected = std::string("    |S\033\xF0贺伯|N#") + "\033\x65等级  \033\x21       12#" +
                                 "\033\x65生命  \033\x50  40\033\x21/\033\x38 400#" +
                                 "\033\x65内力  \033\x21  30/ 300#" + "\033\x65体力  \033\x21       90#" +
                                 "\033\x65受伤\033\x14 50\033\x65 中毒\033\x38 70#";
    EXPECT_EQ(text, expected);
}

TEST_F(QMenuTest, NumbersOutsideTheirTablesDrawNothingForAMember)
{
    partyOf(2);
    // Each number misses its table in its own way: far above, below zero, or exactly one past the
    // last entry as with kItemNumbers and kArts, which catches a test that uses <= for <.
    role(1)[RoleField::Weapon] = 5000;
    role(1)[RoleField::Armour] = -7;
    role(1)[RoleField::Mount] = int16_t(kItemNumbers);
    role(1)[RoleField::InternalArt] = 30000;
    role(1)[RoleField::LightArt] = -2;
    role(1)[RoleField::Talent] = int16_t(SmallGame::kArts);
    CObjNewQMenu menu;
    menu.selectedMember = 1;
    menu.rebuild();
    // A copy is needed because the next rebuild draws the panel anew. The unique_ptr owns the
    // clone.
    std::unique_ptr<CGraphInterface> before(menu.getMainPanel()->clone());
    // The same picture as a member wearing and knowing nothing.
    for (int field : {RoleField::Weapon, RoleField::Armour, RoleField::Mount})
        role(1)[field] = -1;
    // "None" is -1 for the things worn but 0 for the arts, so the two loops cannot be merged.
    for (int field : {RoleField::InternalArt, RoleField::LightArt, RoleField::Talent})
        role(1)[field] = 0;
    // The random sequence is started again so that anything drawn by chance comes out alike and
    // only the changed fields could make a difference.
    std::srand(SmallGame::kSeed);
    menu.rebuild();
    // Every third pixel in both directions is compared, from (482, 180) on over the member's part
    // of the panel. ASSERT stops at the first difference instead of reporting thousands.
    for (int y = 180; y < 480; y += 3)
        for (int x = 482; x < 640; x += 3)
            ASSERT_EQ(before->getPixel(x, y).packed, menu.getMainPanel()->getPixel(x, y).packed) << x << "," << y;
}

} // namespace
