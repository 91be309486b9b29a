// The tile map base: construction, geometry, the cell outline and the mouse
// cursor, the key poll with its priorities, and the on-screen pad.
#include "world/map_fixture.h"

#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"

#include <memory>

namespace {

using MapBaseTest = MapTest;

// Key symbols held down through ui().input(). The key poll turns them into the step directions 0
// up, 1 right, 2 left and 3 down, which do not follow the order of the symbols.
constexpr int kUp = 273;
constexpr int kDown = 274;
constexpr int kRight = 275;
constexpr int kLeft = 276;

std::array<int, 3> rgb(const ZYR_COLOR& colour)
{
    return {colour.red, colour.green, colour.blue};
}

std::array<int, 3> pixelOf(CGraphInterface* surface, int x, int y)
{
    return rgb(surface->getPixel(x, y));
}

TEST_F(MapBaseTest, AMapIsASizeInLayerTwoWithItsTimersAndAHiddenPad)
{
    // Set before the map is made because the constructor takes the press-watch interval from it.
    // The key poll starts at 100 instead, also when this is 40 in a later test.
    walkStepInterval = 31;
    GridMap map(480, 480, 9);
    EXPECT_EQ(map.getKind(), uint32_t(KIND_MAP));
    EXPECT_EQ(map.getLayer(), LAYER_SCREENS);
    // The diamond grid spans 480 + 480 half-cells each way: 960 * 18 = 17280 wide and 960 * 9 =
    // 8640 high. The vertical offset of 9 is not part of the size.
    EXPECT_EQ(map.getWidth(), 17280u);
    EXPECT_EQ(map.getHeight(), 8640u);
    EXPECT_EQ(map.getSurface(), nullptr);
    EXPECT_EQ(map.cursorX, -1);
    EXPECT_EQ(map.cursorY, -1);
    EXPECT_EQ(map.justEntered, 1);
    EXPECT_EQ(map.cursorShown, 0);
    EXPECT_EQ(map.walkTimer, nullptr);
    EXPECT_EQ(map.pressWatchTimer->getInterval(), 31u);
    EXPECT_EQ(map.keyPollTimer->getInterval(), 100u);
    EXPECT_EQ(map.pressWatchTimer->getTarget(), &map);

    const char* captions[] = {"上", "右", "左", "下", "回车", "关闭"};
    const ZYR_RECT places[] = {{290, 195, 50, 28}, {350, 225, 50, 28}, {235, 225, 50, 28},
                               {290, 255, 50, 28}, {290, 225, 50, 28}, {410, 285, 50, 28}};
    // pad indexes captions and places, so kPadButtonCount has to match their six entries. The
    // first four, up, right, left and down, stand in the order of the step directions 0 to 3.
    for (int pad = 0; pad < kPadButtonCount; ++pad) {
        const CObjButton& button = map.padButtons[pad];
        EXPECT_EQ(button.getCaption(), captions[pad]);
        EXPECT_EQ(button.get_rect(), places[pad]) << pad;
        EXPECT_EQ(button.getParent(), &map);
        EXPECT_FALSE(button.isVisible() || button.isEnabled());
        EXPECT_EQ(button.getTextColor(CObjButton::STATE_HOVER), colorWhite);
        EXPECT_EQ(button.getFillColor(CObjButton::STATE_NORMAL), ZYR_COLOR(0, 0, 0, 0));
        EXPECT_EQ(button.getFillColor(CObjButton::STATE_PRESSED), colorShade);
    }
}

TEST_F(MapBaseTest, CellsArePlacedOnTheScreenAndOnTheWholeMapPicture)
{
    GridMap map(64, 64, 9);
    // The x is 18 * (64 + x - y), where the 64 rows keep the leftmost cell at a positive x, and
    // the y is 9 * (x + y) plus the offset. Cell (3, 5) gives 1116 and 81.
    EXPECT_EQ(map.tileToMapPixel(0, 0).x, 18 * 64);
    EXPECT_EQ(map.tileToMapPixel(3, 5).x, 18 * (64 + 3 - 5));
    EXPECT_EQ(map.tileToMapPixel(3, 5).y, 9 * 8 + 9);
    EXPECT_EQ(map.tileToScreen(10, 10, 10, 10).x, 320);
    EXPECT_EQ(map.tileToScreen(10, 10, 10, 10).y, 249);
    EXPECT_EQ(map.tileToScreen(11, 10, 10, 10).x, 338);
    // No offset is taken back: the point 9 below the centre cell's point is the next cell down.
    map.viewX = 10;
    map.viewY = 10;
    EXPECT_EQ(map.screenToTile(320, 240).x, 10);
    EXPECT_EQ(map.screenToTile(320, 240).y, 10);
    // The last two arguments take the place of the map's own view cell: the same point reads as
    // (0, 63) although viewX and viewY are 10.
    EXPECT_EQ(map.screenToTileAround(320, 240, 0, 63).x, 0);
    EXPECT_EQ(map.screenToTileAround(320, 240, 0, 63).y, 63);
    EXPECT_EQ(map.screenToTile(-5000, -5000).x, 0);
    EXPECT_EQ(map.screenToTile(5000, 5000).y, 63);
}

TEST_F(MapBaseTest, TheMouseCursorFollowsThePointerAndClampsToTheEdge)
{
    GridMap map(8, 8);
    map.viewX = 4;
    map.viewY = 4;
    struct Case {
        int x, y;
        MapCell cell;
    };
    // With the view on (4, 4), the point (338, 249) is 18 right of and 9 below the centre: (1 + 1)
    // / 2 = 1 column on and (1 - 1) / 2 = 0 rows, so (5, 4). The screen corners fall outside an 8
    // x 8 map and are clamped.
    for (const Case& c : {Case{320, 240, {4, 4}}, Case{338, 249, {5, 4}}, Case{0, 0, {0, 0}}, Case{639, 479, {7, 7}}}) {
        MouseMessageData pointer = {c.x, c.y};
        EXPECT_EQ(map.send_message(MSG_MOUSE, MOUSE_MOVE, &pointer), 0);
        EXPECT_EQ((MapCell{map.cursorX, map.cursorY}), c.cell) << c.x << ", " << c.y;
    }
    // Only a change of cell asks for a frame.
    redrawNeeded = false;
    // This point is in (7, 7) like the last case of the loop, so it has to come before the move to
    // another cell.
    MouseMessageData same = {638, 478};
    map.send_message(MSG_MOUSE, MOUSE_MOVE, &same);
    EXPECT_FALSE(redrawNeeded);
    MouseMessageData other = {320, 240};
    map.send_message(MSG_MOUSE, MOUSE_MOVE, &other);
    EXPECT_TRUE(redrawNeeded);
}

TEST_F(MapBaseTest, TheOutlineHasTwoRingsInTheColourAndOneInItsInverse)
{
    GridMap map(8, 8, 9);
    map.viewX = 3;
    map.viewY = 3;
    const ZYR_COLOR red(200, 0, 0, 255);
    // The checks read down column 320 from the top corner: two rows of the colour, then the
    // inverse, 255 - 200 = 55 for red and 255 for the others, then the untouched inside.
    map.drawTileOutline(3, 3, red, ScreenSurface);
    // The cell's point is (320, 249): the top corner 18 above it.
    EXPECT_EQ(pixel(320, 231), (std::array<int, 3>{200, 0, 0}));
    EXPECT_EQ(pixel(320, 232), (std::array<int, 3>{200, 0, 0}));
    EXPECT_EQ(pixel(320, 233), (std::array<int, 3>{55, 255, 255}));
    EXPECT_EQ(pixel(320, 234), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(302, 240), (std::array<int, 3>{200, 0, 0}));

    // White's inverse would be black, the transparent colour: it is (1, 1, 1).
    map.drawTileOutline(4, 3, colorWhite, ScreenSurface);
    EXPECT_EQ(pixel(338, 242), (std::array<int, 3>{1, 1, 1}));

    // A cell outside the map draws nothing.
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    // Were it drawn, cell (8, 3) would have its point at (320 + 90, 249 + 45) = (410, 294), inside
    // the area scanned below.
    map.drawTileOutline(8, 3, red, ScreenSurface);
    map.drawTileOutline(-1, 3, red, ScreenSurface);
    for (int x = 300; x < 420; ++x)
        for (int y = 200; y < 300; ++y)
            ASSERT_EQ(pixel(x, y), (std::array<int, 3>{0, 0, 0})) << x << ", " << y;
}

TEST_F(MapBaseTest, AnOutlineOnAnotherSurfaceIsPlacedOnTheWholeMapPicture)
{
    GridMap map(8, 8);
    std::unique_ptr<CGraphInterface> picture(createSurface(100, 100, 0));
    picture->fillRect(0, 0, 100, 100, 0, 0, 0, 255);
    const ZYR_COLOR green(0, 200, 0, 255);
    // A surface other than ScreenSurface uses map positions, so the view cell plays no part: 18 *
    // (8 + 0 - 7) = 18 and 9 * 7 = 63, with the top corner 18 higher at row 45.
    map.drawTileOutline(0, 7, green, picture.get()); // point (18, 63)
    EXPECT_EQ(pixelOf(picture.get(), 18, 45), (std::array<int, 3>{0, 200, 0}));
    // Cell (0, 0) lies at (144, 0), off this picture: nothing drawn, nothing broken.
    picture->fillRect(0, 0, 100, 100, 0, 0, 0, 255);
    map.drawTileOutline(0, 0, green, picture.get());
    int lit = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            lit += pixelOf(picture.get(), x, y) != std::array<int, 3>{0, 0, 0};
    EXPECT_EQ(lit, 0);
}

TEST_F(MapBaseTest, TheCursorIsDrawnInPaletteFortyEightOnWalkableCellsElseSix)
{
    GridMap map({"..", ".#"});
    map.drawCursor(); // nothing before the pointer moves, and no question about (-1, -1)
    EXPECT_EQ(map.canWalkCalls, 0);
    map.cursorShown = 1;
    map.drawCursor();
    EXPECT_EQ(map.canWalkCalls, 0);

    map.cursorX = 0;
    map.cursorY = 0;
    map.drawCursor();
    // This map has no offset, so the view cell's point is (320, 240) and its top corner is row
    // 222. Below, the view moves onto (1, 1) to bring that cell to the same pixel.
    EXPECT_EQ(pixel(320, 222), rgb(paletteColor(48, 255)));
    map.cursorX = 1;
    map.cursorY = 1;
    map.viewX = 1;
    map.viewY = 1;
    map.drawCursor();
    EXPECT_EQ(pixel(320, 222), rgb(paletteColor(6, 255)));
    // Guards the checks above: if the two palette colours were equal, they could not tell a
    // walkable cell from a blocked one.
    ASSERT_NE(rgb(paletteColor(48, 255)), rgb(paletteColor(6, 255)));

    map.cursorShown = 0;
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    map.drawCursor();
    EXPECT_EQ(pixel(320, 222), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(MapBaseTest, HeldArrowKeysStepInTheirPriorityOrder)
{
    GridMap map(8, 8);
    ASSERT_EQ(map.set_focus(false), 0);
    struct Case {
        std::vector<int> keys;
        int32_t direction; // -1: no step
    };
    // Together the pairs fix the order up, down, left, right: of two held keys only the earlier
    // one in that order steps.
    const std::vector<Case> cases = {
        {{kUp, kDown}, 0},   {{kLeft, kRight}, 2}, {{kUp, kLeft}, 0}, {{kDown, kRight}, 3},
        {{kDown, kLeft}, 3}, {{kRight}, 1},        {{}, -1},
    };
    for (const Case& c : cases) {
        // The input state outlives a case, so a key left down from the one before could outrank
        // the new ones.
        for (int key : {kUp, kDown, kRight, kLeft})
            ui().input().release(key);
        for (int key : c.keys)
            ui().input().press(key);
        map.steps.clear();
        EXPECT_EQ(tickFrom(map, map.keyPollTimer), 1);
        EXPECT_EQ(map.steps, c.direction < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.direction})
            << ::testing::PrintToString(c.keys);
    }
}

TEST_F(MapBaseTest, NoStepWithoutTheFocusOrWhileAWalkRuns)
{
    GridMap map(8, 8);
    ui().input().press(kUp);
    EXPECT_EQ(tickFrom(map, map.keyPollTimer), 1);
    EXPECT_TRUE(map.steps.empty());
    ASSERT_EQ(map.set_focus(false), 0);
    // The walk is started but never ticked, which keeps the map busy until stopWalk. The up key
    // stays held all along, so the poll after the walk steps without a new press.
    ASSERT_TRUE(map.startPathWalk(0, 0, 0, 3, 0, true, true));
    EXPECT_EQ(tickFrom(map, map.keyPollTimer), 1);
    EXPECT_TRUE(map.steps.empty());
    map.stopWalk();
    EXPECT_EQ(tickFrom(map, map.keyPollTimer), 1);
    EXPECT_EQ(map.steps, (std::vector<int32_t>{0}));
}

TEST_F(MapBaseTest, PadPressesWaitForAnIdleTickAndAllClearThere)
{
    GridMap map(8, 8);
    padShown = 1;
    ASSERT_EQ(map.set_focus(false), 0);
    ASSERT_TRUE(map.startPathWalk(0, 0, 0, 3, 0, true, true));
    // A click only records itself in padPressed; the step comes from the key poll. A poll during
    // the walk leaves the records alone, and the first idle one takes one direction and clears
    // them all, so the press on right is dropped and not stepped later.
    map.padButtons[PAD_RIGHT].click();
    map.padButtons[PAD_DOWN].click();
    tickFrom(map, map.keyPollTimer);
    EXPECT_TRUE(map.steps.empty());
    EXPECT_EQ(map.padPressed[PAD_DOWN], 1);
    map.stopWalk();
    tickFrom(map, map.keyPollTimer);
    EXPECT_EQ(map.steps, (std::vector<int32_t>{3})); // down before right
    for (uint8_t pressed : map.padPressed)
        EXPECT_EQ(pressed, 0);
    tickFrom(map, map.keyPollTimer);
    EXPECT_EQ(map.steps.size(), 1u);
}

TEST_F(MapBaseTest, AStepThatDeletesTheMapEndsTheTick)
{
    auto* map = new GridMap(8, 8);
    ASSERT_EQ(map->set_focus(false), 0);
    map->set_name("scenemap");
    map->onStep = [map](int32_t) { delete map; };
    ui().input().press(kLeft);
    // Taken before the tick, because map points at a freed object afterwards and only the id can
    // still be asked about.
    const uint32_t id = map->getId();
    CObjTimer* poll = map->keyPollTimer;
    EXPECT_EQ(map->send_message(MSG_TIMER, TIMER_TICK, poll), 1);
    EXPECT_FALSE(is_object_alive(id));
}

TEST_F(MapBaseTest, TheKeyPollFollowsTheWalkingSpeedOnlyOnTheWorldAndSceneMaps)
{
    for (const char* name : {"bigmap", "scenemap", "battle"}) {
        SCOPED_TRACE(name);
        walkStepInterval = 40;
        GridMap map(8, 8);
        map.set_name(name);
        tickFrom(map, map.keyPollTimer); // no focus: no poll, no change
        EXPECT_EQ(map.keyPollTimer->getInterval(), 100u);
        ASSERT_EQ(map.set_focus(false), 0);
        // The poll itself brings its interval up to date, so a changed walking speed shows after
        // the next tick that finds the focus: 100 becomes 40, then 9.
        tickFrom(map, map.keyPollTimer);
        const bool follows = std::string(name) != "battle";
        EXPECT_EQ(map.keyPollTimer->getInterval(), follows ? 40u : 100u);
        walkStepInterval = 9;
        tickFrom(map, map.keyPollTimer);
        EXPECT_EQ(map.keyPollTimer->getInterval(), follows ? 9u : 100u);
    }
}

TEST_F(MapBaseTest, HoldingTheButtonOverTheMapShowsThePadAfterMoreThan1499Ms)
{
    auto map = std::make_unique<GridMap>(8, 8);
    MouseMessageData at = {100, 100};
    // The press stores the clock in mouseDownTime and the release puts back 0, which stands for no
    // press. The watch timer compares the two: 1499 ms is too short, 1500 ms is enough.
    EXPECT_EQ(map->send_message(MSG_MOUSE, MOUSE_LDOWN, &at), 0);
    EXPECT_EQ(mouseDownTime, int32_t(ui().clock().ticks()));
    ui().advance(1499);
    EXPECT_EQ(tickFrom(*map, map->pressWatchTimer), 1);
    EXPECT_EQ(padShown, 0);
    EXPECT_FALSE(map->padButtons[PAD_UP].isVisible());
    ui().advance(1);
    tickFrom(*map, map->pressWatchTimer);
    EXPECT_EQ(padShown, 1);
    for (const CObjButton& button : map->padButtons)
        EXPECT_TRUE(button.isVisible() && button.isEnabled());
    map->send_message(MSG_MOUSE, MOUSE_LUP, &at);
    EXPECT_EQ(mouseDownTime, 0);

    // The next map shows it from the start; the battle field never does.
    map = std::make_unique<GridMap>(8, 8);
    // padShown is a global that outlives the map, so the constructor of the next one shows the
    // buttons with no press.
    EXPECT_TRUE(map->padButtons[PAD_CLOSE].isVisible());
    padShown = 0;
    map = std::make_unique<GridMap>(8, 8);
    map->padSuppressed = 1;
    map->send_message(MSG_MOUSE, MOUSE_LDOWN, &at);
    ui().advance(5000);
    tickFrom(*map, map->pressWatchTimer);
    EXPECT_EQ(padShown, 0);
    EXPECT_FALSE(map->padButtons[PAD_UP].isVisible());
}

TEST_F(MapBaseTest, ThePadsReturnActsAsTheReturnKeyAndItsCloseHidesItForLaterMaps)
{
    padShown = 1;
    auto map = std::make_unique<GridMap>(8, 8);
    map->padButtons[PAD_RETURN].click();
    EXPECT_EQ(map->keys, (std::vector<int32_t>{13}));
    map->padButtons[PAD_CLOSE].click();
    EXPECT_EQ(padShown, 0);
    for (const CObjButton& button : map->padButtons)
        EXPECT_FALSE(button.isVisible() || button.isEnabled());
    map = std::make_unique<GridMap>(8, 8);
    EXPECT_FALSE(map->padButtons[PAD_UP].isVisible());
}

TEST_F(MapBaseTest, ADisabledMapTakesNoMessages)
{
    GridMap map(8, 8);
    ASSERT_TRUE(map.startPathWalk(0, 0, 0, 3, 0, true, true));
    map.set_enabled(false);
    // Timer ticks and notices reach a disabled object; input is refused before it.
    KeyMessageData escape = {27, 0};
    EXPECT_EQ(map.handle_message(MSG_KEY, KEY_PRESS, &escape), 0);
    EXPECT_EQ(map.walkState, WALK_STOPPABLE);
    MouseMessageData at = {1, 1};
    map.handle_message(MSG_MOUSE, MOUSE_LDOWN, &at);
    EXPECT_EQ(mouseDownTime, 0);
    // A disabled map refuses the focus and returns 1. So it is enabled, given the focus and
    // disabled again; with a key held and no walk running, the missing step below then comes from
    // the disabling.
    ASSERT_EQ(map.set_focus(false), 1);
    map.set_enabled(true);
    ASSERT_EQ(map.set_focus(false), 0);
    map.set_enabled(false);
    ui().input().press(kUp);
    map.stopWalk();
    EXPECT_EQ(tickFrom(map, map.keyPollTimer), 0);
    EXPECT_TRUE(map.steps.empty());
}

} // namespace
