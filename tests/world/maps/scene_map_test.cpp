// The scene map: construction, walkability, arrivals and exits, the jump
// point, keys and clicks, and its drawing (the view window, the animation,
// tile changes, repaint rectangles, exit markers).
#include "world/event_fixture.h"

#include "support/idx_grp_fill.h"
#include "support/log_guard.h"
#include "support/picture_bytes.h"
#include "world/world_callouts.h"

#include "base/game_palette.h"
#include "base/zyr_exception.h"
#include "files/settings.h"
#include "graphics/picture_id.h"
#include "ui/loop/obj_timer.h"
#include "world/maps/map_callouts.h"
#include "world/maps/lead_role.h"
#include "world/maps/map_state.h"
#include "world/maps/scene_map.h"

#include <cstring>

namespace {

constexpr int kScene = 5;
constexpr int kLinked = 6;

// Palette indexes of the test pictures and their colours (6-bit components).
constexpr uint8_t kGroundColour = 20;
constexpr uint8_t kBuildingColour = 21;
constexpr uint8_t kEventColour = 22;
constexpr uint8_t kOtherColour = 23;

// Scene pictures of the fixture.
constexpr int kGroundPic = 1;    // 36 x 18, ground colour
constexpr int kTallPic = 2;      // 36 x 60, building colour
constexpr int kEventPic = 3;     // 20 x 10, event colour
constexpr int kOtherPic = 4;     // 36 x 18, other colour
constexpr int kPictureCount = 12;

// Event scripts: 10 sets variable 10 to 1, 11 sets variable 11 to 1, 12 is
// an exit door to scene 7 (30, 31), 13 is a door whose marker words differ.
const std::map<int, Words> kScripts = {
    {10, ext(0, 10, 1) + Words{-1}},
    {11, ext(0, 11, 1) + Words{-1}},
    {12, ext(43, 0, 999, 7, 30, 31, 0) + Words{-1}},
    {13, ext(43, 0, 998, 7, 30, 31, 0) + Words{-1}},
    {14, Words{0, 0, 50, 43, 0, 999, 7, 30, 31, 0, 0, -1}},
    {15, Words{50, 43, 0}},
};

// Builds a small world for each test: scene 5 with the lead and the view on (10, 10), a linked
// scene 6, pictures of one colour each that pixel checks can tell apart, and the event scripts.
// Links, event cells and entrance cells start at -1, so a test fills in just what it is about.
class SceneMapTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        // Ground is green, building red, event blue and the other picture grey, so a pixel tells
        // which picture was painted last. Index 6 is set as well because the exit markers are
        // drawn in it.
        for (int i = 0; i < 3; ++i) {
            GamePalette[kGroundColour][i] = i == 1 ? 40 : 0;
            GamePalette[kBuildingColour][i] = i == 0 ? 40 : 0;
            GamePalette[kEventColour][i] = i == 2 ? 40 : 0;
            GamePalette[kOtherColour][i] = 40;
            GamePalette[6][i] = i == 0 ? 63 : 20;
        }
        std::vector<std::string> pictures(kPictureCount);
        pictures[kGroundPic] = datafolder::makePicture(36, 18, kGroundColour);
        pictures[kTallPic] = datafolder::makePicture(36, 60, kBuildingColour);
        pictures[kEventPic] = datafolder::makePicture(20, 10, kEventColour);
        pictures[kOtherPic] = datafolder::makePicture(36, 18, kOtherColour);
        for (int n = 5; n < kPictureCount; ++n)
            pictures[size_t(n)] = datafolder::makePicture(10, 10, kEventColour);
        fillIdxGrp(gameData.ScenePictures, pictures);
        pictureTables = PictureTables{nullptr, &gameData.ScenePictures, nullptr, nullptr, nullptr};
        setEvents(kScripts);

        for (int s : {kScene, kLinked}) {
            // Layer 3 holds event indexes, and 0 is a valid one, so an empty cell has to be -1.
            for (auto& row : gameData.SceneLayerTable[s][3])
                std::fill(std::begin(row), std::end(row), int16_t(-1));
            SceneRecord& r = gameData.SceneTable[s];
            for (int f = SceneField::LinkedScene; f < SceneRecord::kFieldCount; ++f)
                r[f] = -1;
        }
        for (auto& row : gameData.EntranceLayer)
            std::fill(std::begin(row), std::end(row), int16_t(-1));
        header()[StateWord::currentPlace] = Place::Scene;
        header()[StateWord::currentScene] = kScene;
        placeLead(10, 10);
    }
    void TearDown() override
    {
        // A callout may already have deleted the map and set the pointer to null, and delete does
        // nothing on null. The map goes first, while the tables and the base fixture's data it
        // works with are still there.
        delete currentSceneMap;
        currentSceneMap = nullptr;
        pictureTables = PictureTables{};
        EventTest::TearDown();
    }

    // Moves the lead's cell and the view cell together, so the lead stands at the screen centre.
    static void placeLead(int x, int y)
    {
        header()[StateWord::sceneX] = header()[StateWord::sceneViewX] = int16_t(x);
        header()[StateWord::sceneY] = header()[StateWord::sceneViewY] = int16_t(y);
    }
    // Takes x before y, while the table is stored row first as [y][x].
    static int16_t& layer(int l, int x, int y) { return gameData.SceneLayerTable[kScene][l][y][x]; }
    static SceneRecord& scene(int s = kScene) { return gameData.SceneTable[s]; }
    static SceneEvent& event(int e) { return gameData.SceneEventTable[kScene][e]; }
    // Event e on (x, y) with action, item and arrival scripts.
    static void putEvent(int e, int x, int y, int action, int item, int arrival, int blocks = 0)
    {
        // The place is kept twice: layer 3 leads from a cell to its event, for arrivals, blocking
        // and actions, and the event's own X and Y lead back to the cell, for the animation. A
        // test that wants them to disagree changes one afterwards.
        layer(3, x, y) = int16_t(e);
        SceneEvent& ev = event(e);
        ev[SceneEventField::Blocks] = int16_t(blocks);
        ev[SceneEventField::ActionScript] = int16_t(action);
        ev[SceneEventField::ItemScript] = int16_t(item);
        ev[SceneEventField::StepScript] = int16_t(arrival);
        ev[SceneEventField::X] = int16_t(x);
        ev[SceneEventField::Y] = int16_t(y);
    }
    static void fillGround(int picture)
    {
        // Cells hold twice the picture number, so picture 1 is stored as 2.
        for (auto& row : gameData.SceneLayerTable[kScene][0])
            std::fill(std::begin(row), std::end(row), int16_t(2 * picture));
    }

    // The map as the mode switching makes it (not yet activated).
    CObjSceneMap& make()
    {
        // The global owns the map and TearDown frees it. Call this once in a test, since a second
        // call would lose the first map.
        currentSceneMap = new CObjSceneMap(kScene);
        return *currentSceneMap;
    }
    CObjSceneMap& makeActive()
    {
        CObjSceneMap& map = make();
        map.activate();
        return map;
    }
    static std::string logged(const std::function<void()>& action)
    {
        LoggedSince since;
        action();
        return since.consoleText();
    }
    static int32_t key(CObjSceneMap& map, int32_t symbol)
    {
        KeyMessageData data = {symbol, 0};
        return map.send_message(MSG_KEY, KEY_PRESS, &data);
    }
    // A click inside the cell's diamond.
    static void click(CObjSceneMap& map, int x, int y)
    {
        // tileToScreen gives the bottom corner of a diamond 18 high, so 9 higher is its middle.
        // For the view cell, (320, 249) becomes (320, 240), which maps back to that cell.
        const GridPoint p = map.tileToScreen(x, y, header()[StateWord::sceneViewX], header()[StateWord::sceneViewY]);
        MouseMessageData data = {p.x, p.y - 9};
        map.send_message(MSG_MOUSE, MOUSE_LCLICK, &data);
    }
    static std::array<int, 3> colour(uint8_t index)
    {
        // Palette components are 6-bit and surface pixels 8-bit, so a 40 in the palette is a 160
        // on the surface.
        return {GamePalette[index][0] * 4, GamePalette[index][1] * 4, GamePalette[index][2] * 4};
    }
    static std::array<int, 3> at(CGraphInterface* surface, int x, int y)
    {
        const ZYR_COLOR c = surface->getPixel(x, y);
        return {c.red, c.green, c.blue};
    }
    static int16_t& var(int i) { return eventVariables[i]; }
};

// ---------------------------------------------------------------------------
// Construction and cells

TEST_F(SceneMapTest, IsMadeForItsSceneWithTheLeadOnItsCell)
{
    // The new map turns its lead by worldFacing; activation then turns it by sceneFacing, as a
    // later test shows.
    header()[StateWord::worldFacing] = 2;
    CObjSceneMap& map = make();
    EXPECT_STREQ(map.getName(), "scenemap");
    EXPECT_EQ(map.getLayer(), 2);
    EXPECT_EQ(map.mapNumber, kScene);
    EXPECT_EQ(map.yOffset, 9);
    ASSERT_NE(map.getSurface(), nullptr);
    // The whole scene is one picture: 18 * (64 + 64) = 2304 wide and 9 * (64 + 64) = 1152 high.
    EXPECT_EQ(map.getSurface()->width, 2304);
    EXPECT_EQ(map.getSurface()->height, 1152);
    EXPECT_EQ(map.leadShown, 1);
    EXPECT_EQ(map.justEntered, 1);
    EXPECT_EQ(map.lead->facing, 2);
    EXPECT_EQ(map.lead->x, 10);
    EXPECT_EQ(map.lead->y, 10);
    ASSERT_NE(map.animationTimer, nullptr);
    EXPECT_EQ(map.animationTimer->getInterval(), 333u);

    // One past each end of the range: a scene number has to lie in 0 to kSceneCapacity - 1, or the
    // constructor throws.
    EXPECT_THROW(CObjSceneMap{int16_t(kSceneCapacity)}, ZYR_Exception);
    EXPECT_THROW(CObjSceneMap{int16_t(-1)}, ZYR_Exception);
}

TEST_F(SceneMapTest, ALeadCellFromASaveOutsideTheSceneIsKeptInside)
{
    placeLead(70, -3);
    ExpectLogged keptInside("Lead cell (70, -3) is outside scene 5; placed at (0, 0).");
    CObjSceneMap* map = nullptr;
    const std::string log = logged([&] { map = &make(); });
    EXPECT_NE(log.find("outside scene 5"), std::string::npos) << log;
    EXPECT_EQ(header()[StateWord::sceneX], 63);
    EXPECT_EQ(header()[StateWord::sceneY], 0);
    EXPECT_EQ(map->lead->x, 63);
}

TEST_F(SceneMapTest, WalkabilityAtEveryCodeBoundary)
{
    CObjSceneMap& map = make();
    struct Case {
        int ground, building;
        bool walkable;
    };
    // The blocking ground codes run from 179 to 181, 253 to 269, 508 to 511 and 662 to 665, and
    // 674 stands alone. Each run is tried at both edges and at the codes just outside.
    const Case cases[] = {
        {178, 0, true},  {179, 0, false}, {181, 0, false}, {182, 0, true},  {252, 0, true},  {253, 0, false},
        {269, 0, false}, {270, 0, true},  {507, 0, true},  {508, 0, false}, {511, 0, false}, {512, 0, true},
        {661, 0, true},  {662, 0, false}, {665, 0, false}, {666, 0, true},  {673, 0, true},  {674, 0, false},
        {675, 0, true},  {0, 2, false},   {0, 1, true}, // a building value of 1 is picture 0
    };
    for (const Case& c : cases) {
        // Codes are stored doubled and halved on reading, with the remainder dropped. The odd 2 *
        // 179 + 1 = 359 still has to count as 179, and a building value of 1 as 0.
        layer(0, 20, 20) = int16_t(2 * c.ground + 1);
        layer(1, 20, 20) = int16_t(c.building);
        EXPECT_EQ(map.canWalk(20, 20), c.walkable) << c.ground << " " << c.building;
    }
    layer(0, 20, 20) = 0;
    layer(1, 20, 20) = 0;
    putEvent(3, 20, 20, 0, 0, 0, 1);
    EXPECT_FALSE(map.canWalk(20, 20));
    event(3)[SceneEventField::Blocks] = 0;
    EXPECT_TRUE(map.canWalk(20, 20));
    layer(3, 20, 20) = 250; // no event of this scene: nothing blocks
    EXPECT_TRUE(map.canWalk(20, 20));
    for (auto [x, y] : {std::pair{-1, 0}, {64, 0}, {0, -1}, {0, 64}})
        EXPECT_FALSE(map.canWalk(x, y));
}

// ---------------------------------------------------------------------------
// Arrivals, exits and the jump point

TEST_F(SceneMapTest, ActivationRunsTheArrivalEventUnderTheLead)
{
    putEvent(4, 10, 10, 0, 0, 10);
    header()[StateWord::sceneFacing] = 3;
    CObjSceneMap& map = make();
    const std::string log = logged([&] { map.activate(); });
    EXPECT_NE(log.find("Event 10 found in coordinate (10, 10).\n"), std::string::npos) << log;
    EXPECT_EQ(var(10), 1);
    // The index is set while the event's script runs and is back at -1 afterwards.
    EXPECT_EQ(currentSceneEvent, -1);
    EXPECT_TRUE(map.isVisible());
    EXPECT_TRUE(map.isEnabled());
    EXPECT_TRUE(map.isFocused());
    EXPECT_EQ(map.cursorShown, 1);
    EXPECT_EQ(map.lead->facing, 3);
    EXPECT_EQ(map.viewX, 10);
}

TEST_F(SceneMapTest, AnExitMarkerUnderTheLeadAtActivationIsNotRun)
{
    // Static, so that the lambda can count without a capture; set to 0 by hand because a static
    // keeps its value if the test runs again.
    static int requests = 0;
    requests = 0;
    worldCallouts.events.enterScene = [](int) { ++requests; };
    putEvent(4, 10, 10, 0, 0, 12);
    scene()[SceneField::Exit1X] = 10; // an exit under the lead does not leave either
    scene()[SceneField::Exit1Y] = 10;
    CObjSceneMap& map = make();
    const std::string log = logged([&] { map.activate(); });
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(log.find("Leave scene"), std::string::npos) << log;
    EXPECT_EQ(currentSceneMap, &map);
}

TEST_F(SceneMapTest, AnExitLeadsToTheFirstEntranceCellColumnByColumn)
{
    scene()[SceneField::Exit2X] = 11;
    scene()[SceneField::Exit2Y] = 10;
    gameData.EntranceLayer[100][7] = kScene; // row 100, column 7: the first column wins
    // Row 2 comes before row 100, but column 9 comes after column 7. A search row by row would
    // stop here and give (9, 2).
    gameData.EntranceLayer[2][9] = kScene;
    gameData.EntranceLayer[0][7 + 1] = kScene + 1;
    CObjSceneMap& map = makeActive();
    // Direction 1 takes the lead from (10, 10) to (11, 10), the second exit. The scene cell stays
    // at the exit after leaving; only the world cell is looked up.
    const std::string log = logged([&] { map.step(1); });
    EXPECT_NE(log.find("Leave scene 5 and enter bigmap.\n"), std::string::npos) << log;
    EXPECT_EQ(header()[StateWord::worldX], 7);
    EXPECT_EQ(header()[StateWord::worldY], 100);
    EXPECT_EQ(header()[StateWord::sceneX], 11);
}

TEST_F(SceneMapTest, ASceneWithoutEntranceCellKeepsTheOldWorldCell)
{
    scene()[SceneField::Exit3X] = 10;
    scene()[SceneField::Exit3Y] = 9;
    header()[StateWord::worldX] = 123;
    header()[StateWord::worldY] = 45;
    CObjSceneMap& map = makeActive();
    // The result tells whether the cell is a way out, not whether an entrance was found: (10, 9)
    // returns true although the entrance layer holds nothing but -1.
    EXPECT_FALSE(map.leaveThroughExit(10, 8));
    EXPECT_TRUE(map.leaveThroughExit(10, 9));
    EXPECT_EQ(header()[StateWord::worldX], 123);
    EXPECT_EQ(header()[StateWord::worldY], 45);
}

TEST_F(SceneMapTest, TheJumpPointLeadsToTheLinkedScene)
{
    scene()[SceneField::LinkedScene] = kLinked;
    scene()[SceneField::Jump1X] = 12;
    scene()[SceneField::Jump1Y] = 13;
    scene(kLinked)[SceneField::StartX] = 20;
    scene(kLinked)[SceneField::StartY] = 21;
    scene(kLinked)[SceneField::Jump2X] = 30;
    scene(kLinked)[SceneField::Jump2Y] = 31;
    CObjSceneMap& map = makeActive();
    struct Case {
        int16_t entrance1X;
        int x, y;
    };
    // A scene on the world map lands on the start cell, an inner one on jump point 2.
    for (const Case& c : {Case{5, 20, 21}, Case{0, 30, 31}}) {
        // The jump of the round before has set the current scene to the linked one, so each round
        // starts again from scene 5.
        header()[StateWord::currentScene] = kScene;
        // The choice rests on Entrance1X of the scene being left, not on that of the linked scene.
        scene()[SceneField::Entrance1X] = c.entrance1X;
        EXPECT_TRUE(map.leaveThroughExit(12, 13));
        EXPECT_EQ(header()[StateWord::currentScene], kLinked);
        EXPECT_EQ(header()[StateWord::sceneX], c.x);
        EXPECT_EQ(header()[StateWord::sceneViewX], c.x);
        EXPECT_EQ(header()[StateWord::sceneY], c.y);
        EXPECT_EQ(header()[StateWord::sceneViewY], c.y);
    }
    header()[StateWord::currentScene] = kScene;
    scene()[SceneField::LinkedScene] = 250; // outside the scene table: refused
    ExpectLogged refused("Scene 5: linked scene 250 is outside the scene table.");
    std::string log = logged([&] { EXPECT_FALSE(map.leaveThroughExit(12, 13)); });
    EXPECT_NE(log.find("linked scene 250"), std::string::npos) << log;
    EXPECT_EQ(header()[StateWord::currentScene], kScene);
    // With -1 there is no link at all, so the same cell is no longer a jump point and nothing is
    // left.
    scene()[SceneField::LinkedScene] = -1;
    EXPECT_FALSE(map.leaveThroughExit(12, 13));
}

// A linked scene without a landing cell would drop the lead outside its
// walkable ground: the jump is refused and the lead stays on the jump point.
TEST_F(SceneMapTest, AJumpToASceneWithoutALandingCellIsRefused)
{
    scene()[SceneField::LinkedScene] = kLinked;
    scene()[SceneField::Jump1X] = 12;
    scene()[SceneField::Jump1Y] = 13;
    struct Case {
        const char* what;
        int16_t entrance1X; // not 0: the scene lies on the world map and lands on the start cell
        int16_t x, y;
        const char* logged;
    };
    const Case cases[] = {
        {"no start cell", 5, -1, -1, "Scene 5: linked scene 6 has no landing cell (-1, -1); the lead stays.\n"},
        {"a start x beyond the scene", 5, 64, 20, "Scene 5: linked scene 6 has no landing cell (64, 20); the lead stays.\n"},
        {"no second jump point", 0, -1, -1, "Scene 5: linked scene 6 has no landing cell (-1, -1); the lead stays.\n"},
        {"a jump y beyond the scene", 0, 30, 64, "Scene 5: linked scene 6 has no landing cell (30, 64); the lead stays.\n"},
    };
    CObjSceneMap& map = makeActive();
    placeLead(12, 13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene()[SceneField::Entrance1X] = c.entrance1X;
        // The start cell and the second jump point get the same values, so the row's x and y are
        // the ones examined whichever of the two Entrance1X selects.
        scene(kLinked)[SceneField::StartX] = scene(kLinked)[SceneField::Jump2X] = c.x;
        scene(kLinked)[SceneField::StartY] = scene(kLinked)[SceneField::Jump2Y] = c.y;
        // The whole state is copied, so a refusal that came only after the scene number or one
        // coordinate had been written would show.
        const std::vector<int16_t> before(header(), header() + kStateWords);
        ExpectLogged refused(c.logged);
        const std::string log = logged([&] { EXPECT_FALSE(map.leaveThroughExit(12, 13)); });
        EXPECT_EQ(log, c.logged);
        EXPECT_EQ(std::vector<int16_t>(header(), header() + kStateWords), before);
        EXPECT_EQ(currentSceneMap, &map);
    }
}

TEST_F(SceneMapTest, AnArrivalEventStopsAWalkOnItsCell)
{
    putEvent(7, 10, 12, 0, 0, 10);
    CObjSceneMap& map = makeActive();
    ASSERT_TRUE(map.startPathWalk(10, 10, 10, 15, 0, true, true));
    const std::string log = logged([&] {
        // Drives the walk by hand, one interval and one tick per round. The limit of 10 exceeds
        // the five steps of the full path and keeps a walk that never stops from hanging the test.
        // The state is checked first because an idle map may have no walkTimer.
        for (int i = 0; i < 10 && map.walkState != WALK_IDLE; ++i) {
            ui().advance(map.walkTimer->getInterval());
            map.walkTimer->tick(0);
        }
    });
    EXPECT_EQ(map.walkState, WALK_IDLE);
    // The walk ends after two of its five steps, on the cell of event 7.
    EXPECT_EQ(header()[StateWord::sceneX], 10);
    EXPECT_EQ(header()[StateWord::sceneY], 12);
    EXPECT_EQ(var(10), 1);
    EXPECT_EQ(map.justEntered, 0);
    EXPECT_NE(log.find("Event 10 found in coordinate (10, 12).\n"), std::string::npos) << log;
}

TEST_F(SceneMapTest, AnArrivalEventThatSwitchesPlacesLeavesTheMapAlone)
{
    // Frees the map while its own step is still running. When the event returns, the map must not
    // touch its members again, neither for the exit on the same cell nor for anything else.
    worldCallouts.events.enterScene = [](int) {
        delete currentSceneMap;
        currentSceneMap = nullptr;
    };
    putEvent(8, 10, 11, 0, 0, 12);
    scene()[SceneField::Exit1X] = 10; // would also leave, were the map still there
    scene()[SceneField::Exit1Y] = 11;
    CObjSceneMap& map = makeActive();
    std::string log = logged([&] { map.step(3); });
    // From here on only globals are read, since the reference map is left without an object.
    EXPECT_EQ(currentSceneMap, nullptr);
    EXPECT_EQ(header()[StateWord::currentScene], 7);
    EXPECT_EQ(log.find("Leave scene"), std::string::npos) << log;
}

TEST_F(SceneMapTest, AnEventIndexOutsideTheSceneIsNoEvent)
{
    CObjSceneMap& map = makeActive();
    // Valid indexes are 0 to 199, so 200 is the first one past them. The step itself still
    // succeeds: the lead ends on (10, 11), and the index is logged and not used.
    layer(3, 10, 11) = 200;
    ExpectLogged noEvent("Scene 5: event index 200 at (10, 11) is outside 0..199.");
    const std::string log = logged([&] { map.step(3); });
    EXPECT_EQ(header()[StateWord::sceneY], 11);
    EXPECT_NE(log.find("Scene 5: event index 200 at (10, 11)"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------
// Steps, keys and clicks

TEST_F(SceneMapTest, StepsMoveOrTurnAndAHiddenLeadDoesNotStep)
{
    layer(1, 11, 10) = 2 * kTallPic;
    CObjSceneMap& map = makeActive();
    map.step(1); // blocked: only turns
    EXPECT_EQ(header()[StateWord::sceneX], 10);
    EXPECT_EQ(map.lead->facing, 1);
    map.step(0);
    EXPECT_EQ(header()[StateWord::sceneY], 9);
    EXPECT_EQ(header()[StateWord::sceneViewY], 9);
    EXPECT_EQ(header()[StateWord::sceneFacing], 0);
    EXPECT_EQ(map.viewY, 9);

    map.leadShown = 0;
    map.step(3);
    EXPECT_EQ(header()[StateWord::sceneY], 9);
    click(map, 10, 14); // clicks still walk
    EXPECT_EQ(map.walkState, WALK_STOPPABLE);
    // From (10, 9) to (10, 14) is five steps; the length of 6 counts the starting cell too.
    EXPECT_EQ(map.pathLength, 6);
}

TEST_F(SceneMapTest, ReturnActsOnTheEventInFrontAndNotBeyondTheEdge)
{
    putEvent(9, 11, 10, 11, 0, 0, 1);
    CObjSceneMap& map = makeActive();
    // Facing 1 puts (11, 10) in front. The log line of an action names script and event index,
    // 11(idx:9), while those of arrivals and items name the script alone.
    map.lead->facing = 1;
    std::string log = logged([&] { key(map, 13); });
    EXPECT_NE(log.find("Event 11(idx:9) found in coordinate (11, 10).\n"), std::string::npos) << log;
    EXPECT_EQ(var(11), 1);

    // At the scene's edge facing outwards there is nothing in front.
    var(11) = 0;
    layer(3, 63, 10) = 9;
    map.moveFigureTo(0, 5, 0);
    map.lead->facing = 2;
    // The cell in front would be at x = -1. All three keys are tried there, and none may find an
    // event or change variable 11.
    log = logged([&] {
        key(map, 13);
        key(map, 32);
        key(map, 271);
    });
    EXPECT_EQ(log.find("found in coordinate"), std::string::npos) << log;
    EXPECT_EQ(var(11), 0);
}

TEST_F(SceneMapTest, TheClickTable)
{
    putEvent(9, 11, 10, 11, 0, 0, 1);  // blocked neighbour with an action
    putEvent(10, 10, 9, 10, 0, 0, 0);  // the cell in front (up) of the lead
    putEvent(11, 15, 10, 11, 0, 0, 1); // blocked, farther away
    CObjSceneMap& map = makeActive();
    map.lead->facing = 0;

    // The lead's own cell: acts on the cell in front.
    click(map, 10, 10);
    EXPECT_EQ(var(10), 1);
    EXPECT_EQ(var(11), 0);

    // A blocked cell farther away: only turns.
    click(map, 15, 10);
    // Event 11 has an action script as well, so variable 11 staying 0 shows that the distance kept
    // it from running.
    EXPECT_EQ(map.lead->facing, 1);
    EXPECT_EQ(var(11), 0);
    EXPECT_EQ(map.walkState, WALK_IDLE);

    // A blocked neighbour: turns and acts on it.
    map.lead->facing = 3;
    // The lead was turned away just before, so the facing of 1 is the work of this click. The
    // event runs here because its cell is next to the lead's.
    click(map, 11, 10);
    EXPECT_EQ(map.lead->facing, 1);
    EXPECT_EQ(var(11), 1);
    EXPECT_EQ(header()[StateWord::sceneFacing], 0); // not written by a click

    // A walkable cell: a stoppable path walk there.
    click(map, 8, 12);
    EXPECT_EQ(map.walkState, WALK_STOPPABLE);
    ASSERT_GT(map.pathLength, 0);
    EXPECT_EQ(map.pathX.back(), 8);
    EXPECT_EQ(map.pathY.back(), 12);
}

TEST_F(SceneMapTest, EscapeUsesTheChosenItemOnTheEventInFront)
{
    putEvent(9, 10, 9, 0, 0, 0, 1); // no item script
    CObjSceneMap& map = makeActive();
    map.lead->facing = 0;
    itemToUse = 3;
    std::string log = logged([&] { key(map, 27); });
    // The whole log is compared: an item script of 0 means that the use is logged and nothing
    // runs. With script 11 the event line follows straight after it.
    EXPECT_EQ(log, "Used item 3\n");
    EXPECT_EQ(itemToUse, 3); // stays chosen

    event(9)[SceneEventField::ItemScript] = 11;
    log = logged([&] { key(map, 27); });
    EXPECT_NE(log.find("Used item 3\nEvent 11 found in coordinate (10, 9).\n"), std::string::npos) << log;
    EXPECT_EQ(var(11), 1);

    // Both -1 and 0 stand for no item, and then not even the use is logged.
    for (int16_t none : {int16_t(-1), int16_t(0)}) {
        itemToUse = none;
        EXPECT_EQ(logged([&] { key(map, 27); }), "");
    }
}

TEST_F(SceneMapTest, EscapeOpensTheMainMenuFirstAndUsesTheItemChosenThere)
{
    putEvent(9, 10, 9, 0, 0, 0, 1);
    event(9)[SceneEventField::ItemScript] = 11;
    CObjSceneMap& map = makeActive();
    map.lead->facing = 0;
    // Statics can be reached by lambdas without a capture. The counters are set to 0 below, since
    // they keep their values between runs.
    static int16_t chosenInMenu;
    static int menus, heals;
    menus = heals = 0;
    worldCallouts.maps.openMainMenu = [] {
        ++menus;
        itemToUse = chosenInMenu;
    };
    worldCallouts.maps.openHealPanel = [] { ++heals; };
    // Its destructor puts the callouts back however the test is left, also by a failed ASSERT or
    // an exception, so the menu does not carry over into other tests.
    struct PutBack {
        ~PutBack() { worldCallouts.maps = MapCallouts{}; }
    } putBack;

    chosenInMenu = 3;
    // The menu callout writes itemToUse while key is still running. The item line can appear only
    // if the map reads the item after the menu has closed.
    std::string log = logged([&] { key(map, 27); });
    EXPECT_EQ(menus, 1);
    EXPECT_NE(log.find("Used item 3\nEvent 11 found in coordinate (10, 9).\n"), std::string::npos) << log;

    // Nothing chosen in the menu: no item step.
    chosenInMenu = -1;
    EXPECT_EQ(logged([&] { key(map, 27); }), "");
    EXPECT_EQ(menus, 2);

    key(map, 282);
    EXPECT_EQ(heals, 1);
}

TEST_F(SceneMapTest, AMenuThatLeavesTheSceneIsNotFollowedByTheItemStep)
{
    putEvent(9, 10, 9, 0, 0, 0, 1);
    event(9)[SceneEventField::ItemScript] = 11;
    CObjSceneMap& map = makeActive();
    map.lead->facing = 0;
    worldCallouts.maps.openMainMenu = [] {
        // An item is chosen as well, so the empty log comes from the changed place: after the menu
        // returns, the map has to look at currentPlace again before it goes on to the item.
        itemToUse = 3;
        gameData.GameStateWords[StateWord::currentPlace] = Place::WorldMap;
    };
    struct PutBack {
        ~PutBack() { worldCallouts.maps = MapCallouts{}; }
    } putBack;
    EXPECT_EQ(logged([&] { key(map, 27); }), "");
    EXPECT_EQ(var(11), 0);
}

TEST_F(SceneMapTest, MShowsTheSceneNameAndItsMusic)
{
    CObjSceneMap& map = makeActive();
    // Ten bytes with no closing zero: the text has to be cut at the field's length, or the words
    // that follow in the record would run into the name.
    std::memcpy(scene().text(SceneField::Name), "0123456789", 10); // a full field, unterminated
    scene()[SceneField::EntryMusic] = 4;
    scene()[SceneField::ExitMusic] = 2;
    key(map, 109);
    EXPECT_STREQ(statusMessageText(), "场景名：0123456789  音乐：music/4.mp3  退出音乐：music/2.mp3");
    // A value of -1 leaves out the exit music part and keeps the rest of the line.
    scene()[SceneField::ExitMusic] = -1;
    key(map, 109);
    EXPECT_STREQ(statusMessageText(), "场景名：0123456789  音乐：music/4.mp3");
}

TEST_F(SceneMapTest, OutsideASceneTheMapIgnoresMessages)
{
    putEvent(10, 10, 9, 10, 0, 0, 1);
    CObjSceneMap& map = makeActive();
    // The map object still exists but no longer counts as the current place. The event on (10, 9)
    // stays untouched, and the timer message returns 0 where a scene in play returns 1.
    header()[StateWord::currentPlace] = Place::WorldMap;
    key(map, 13);
    EXPECT_EQ(var(10), 0);
    EXPECT_EQ(map.send_message(MSG_TIMER, TIMER_TICK, map.animationTimer), 0);
}

TEST_F(SceneMapTest, TheRaisedCellStandingOverAClickedPointIsTaken)
{
    CObjSceneMap& map = makeActive();
    const GridPoint flat = map.tileToScreen(12, 12, 10, 10);
    EXPECT_EQ(map.screenToTileAround(flat.x, flat.y - 9, 10, 10).x, 12);
    // The point of (12, 12) is (320, 249 + 36) = (320, 285). Cell (14, 14) would lie at 249 + 72 =
    // 321, and its 36 in layer 4 lifts it to 285 as well. Both now cover the clicked point, and
    // the raised one wins.
    layer(4, 14, 14) = 36; // two rows higher: it now stands over (12, 12)
    const GridPoint raised = map.tileToScreen(14, 14, 10, 10);
    EXPECT_EQ(raised.y, flat.y);
    const GridPoint cell = map.screenToTileAround(flat.x, flat.y - 9, 10, 10);
    EXPECT_EQ(cell.x, 14);
    EXPECT_EQ(cell.y, 14);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(SceneMapTest, TheViewCellLandsAt320And249)
{
    layer(0, 10, 10) = 2 * kGroundPic;
    CObjSceneMap& map = makeActive();
    // The lead stands on the view cell, where its picture could cover the pixels read below.
    map.leadShown = 0;
    ScreenSurface->fillRect(0, 0, 640, 480, 9, 9, 9, 255);
    map.drawView(ScreenSurface);
    // The picture's bottom centre is the cell's point.
    EXPECT_EQ(pixel(320, 248), colour(kGroundColour));
    // A 36 x 18 picture with its bottom centre at (320, 249) fills columns 302 to 337 and rows 231
    // to 248. This is its first pixel, and rows 230 and 249 lie just outside.
    EXPECT_EQ(pixel(302, 231), colour(kGroundColour));
    EXPECT_NE(pixel(320, 249), colour(kGroundColour));
    EXPECT_NE(pixel(320, 230), colour(kGroundColour));
    EXPECT_EQ(map.tileToScreen(10, 10, 10, 10).x, 320);
    EXPECT_EQ(map.tileToScreen(10, 10, 10, 10).y, 249);
}

TEST_F(SceneMapTest, TheAnimationShowsItsPicturesInTurn)
{
    putEvent(20, 10, 10, 0, 0, 0);
    // These words hold twice the picture number: 11, 14 and 10 mean pictures 5, 7 and 5. The run
    // is 5 to 7, one picture for each tick, and after 7 it goes back to 5.
    event(20)[SceneEventField::Picture] = 11;
    event(20)[SceneEventField::LastPicture] = 14;
    event(20)[SceneEventField::FirstPicture] = 10;
    putEvent(21, 12, 12, 0, 0, 0); // animates neither by word 8 nor by its values
    event(21)[SceneEventField::Picture] = 8;
    event(21)[SceneEventField::LastPicture] = 10;
    event(21)[SceneEventField::FirstPicture] = 10;
    CObjSceneMap& map = makeActive();
    EXPECT_EQ(map.eventPictures[10][10], 5);
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(map.send_message(MSG_TIMER, TIMER_TICK, map.animationTimer), 1);
        shown.push_back(event(20)[SceneEventField::Picture] / 2);
        EXPECT_EQ(map.eventPictures[10][10], shown.back());
    }
    EXPECT_EQ(shown, (std::vector<int>{6, 7, 5, 6, 7}));
    EXPECT_EQ(event(21)[SceneEventField::Picture], 8);
}

TEST_F(SceneMapTest, AnEventOffScreenAdvancesWithoutRepainting)
{
    // Seen from (10, 10), this cell lies 9 * 100 = 900 pixels below the centre, far off the
    // screen. Its word goes from 10 to 12, while eventPictures keeps 5, the picture last painted.
    putEvent(20, 60, 60, 0, 0, 0);
    event(20)[SceneEventField::Picture] = 10;
    event(20)[SceneEventField::LastPicture] = 14;
    event(20)[SceneEventField::FirstPicture] = 10;
    putEvent(21, 1, 1, 0, 0, 0);
    event(21)[SceneEventField::Picture] = 10;
    event(21)[SceneEventField::LastPicture] = 14;
    event(21)[SceneEventField::Animated] = 1;
    event(21)[SceneEventField::X] = 99; // a column outside the scene: advances only
    CObjSceneMap& map = makeActive();
    map.send_message(MSG_TIMER, TIMER_TICK, map.animationTimer);
    EXPECT_EQ(event(20)[SceneEventField::Picture], 12);
    EXPECT_EQ(map.eventPictures[60][60], 5); // not repainted
    EXPECT_EQ(event(21)[SceneEventField::Picture], 12);
}

TEST_F(SceneMapTest, TheIdleTickStandsTheLeadStill)
{
    CObjSceneMap& map = makeActive();
    map.step(0);
    EXPECT_GT(map.lead->walkFrame, 0);
    // The walking frame outlasts 500 ms without a step but not 1100 ms. The tick that resets it
    // also sets the activity time to now, so the wait begins anew.
    ui().advance(500);
    map.send_message(MSG_TIMER, TIMER_TICK, map.animationTimer);
    EXPECT_GT(map.lead->walkFrame, 0);
    ui().advance(600);
    map.send_message(MSG_TIMER, TIMER_TICK, map.animationTimer);
    EXPECT_EQ(map.lead->walkFrame, 0);
    EXPECT_EQ(uint32_t(map.lastActivity), getTicks());
}

TEST_F(SceneMapTest, ChangingABuildingTileRepaintsBothPicturesAreas)
{
    fillGround(kGroundPic);
    layer(1, 20, 20) = 2 * kTallPic;
    CObjSceneMap& map = makeActive();
    CGraphInterface* surface = map.getSurface();
    const GridPoint base = map.tileToMapPixel(20, 20);
    // The pixel 50 above the cell's point is within the building, which is 60 high, but above the
    // cell's own ground, which is 18 high. After the removal it must show the ground of cells
    // farther back, so the area of the old picture has to be repainted too.
    EXPECT_EQ(at(surface, base.x, base.y - 50), colour(kBuildingColour));

    map.setTile(1, 20, 20, 0);
    EXPECT_EQ(layer(1, 20, 20), 0);
    EXPECT_EQ(at(surface, base.x, base.y - 50), colour(kGroundColour));
    EXPECT_EQ(at(surface, base.x, base.y - 5), colour(kGroundColour));

    // setTile takes the picture number and stores it doubled, 4 as 8. The new ground fills the 18
    // rows above the point, but cell (21, 20) lies 9 lower and its picture covers from 9 above the
    // point downwards, so the new colour shows at 14 and not at 5.
    map.setTile(0, 20, 20, kOtherPic);
    EXPECT_EQ(layer(0, 20, 20), 2 * kOtherPic);
    EXPECT_EQ(at(surface, base.x, base.y - 14), colour(kOtherColour));
    // The cell in front of it is drawn after it and still covers its lower part.
    EXPECT_EQ(at(surface, base.x, base.y - 5), colour(kGroundColour));

    map.setTile(2, 20, 20, kTallPic); // only ground and buildings change
    EXPECT_EQ(layer(2, 20, 20), 0);
}

TEST_F(SceneMapTest, ARectangleOutsideTheSurfaceRepaintsNothing)
{
    fillGround(kGroundPic);
    putEvent(30, 40, 40, 0, 0, 0);
    CObjSceneMap& map = makeActive();
    CGraphInterface* surface = map.getSurface();
    // Written after activation, when the scene picture is already painted, so the event picture
    // appears only through redrawArea.
    event(30)[SceneEventField::Picture] = 2 * kEventPic;
    surface->fillRect(0, 1000, 2304, 152, 0, 0, 0, 255);
    // The bottom edge is 1000 + 152 = 1152, the full height of the surface; the rectangle used
    // further down ends at 1100.
    const ZYR_RECT outside{0, 1000, 100, 152};
    map.redrawArea(40, 40, &outside);
    EXPECT_EQ(at(surface, 50, 1050), (std::array<int, 3>{0, 0, 0}));
    // The event picture itself is still drawn.
    const GridPoint p = map.tileToMapPixel(40, 40);
    EXPECT_EQ(at(surface, p.x, p.y - 5), colour(kEventColour));
    EXPECT_EQ(map.eventPictures[40][40], kEventPic);

    const ZYR_RECT inside{0, 1000, 100, 100};
    map.redrawArea(40, 40, &inside);
    EXPECT_EQ(map.eventPictures[40][40], kEventPic);
}

TEST_F(SceneMapTest, ExitMarkersAreTheWaysOut)
{
    scene()[SceneField::Exit1X] = 3;
    scene()[SceneField::Exit1Y] = 4;
    scene()[SceneField::Exit2X] = -1; // never marked
    scene()[SceneField::Exit2Y] = 2;
    scene()[SceneField::Jump1X] = 7;
    scene()[SceneField::Jump1Y] = 8;
    // The five events try the forms of an arrival script. Script 12 counts as a way out, and so
    // does 14, where zeros come before the door. Script 13 has 998 in place of 999, 15 ends before
    // that word, and 400 does not exist, so these give no marker.
    putEvent(1, 20, 2, 0, 0, 12); // an exit door
    putEvent(2, 21, 2, 0, 0, 13); // other marker words
    putEvent(3, 22, 2, 0, 0, 14); // leading zeros, then a door
    putEvent(4, 23, 2, 0, 0, 15); // too short
    putEvent(5, 24, 2, 0, 0, 400); // no such script
    CObjSceneMap& map = makeActive();
    using Cells = std::vector<std::pair<int, int>>;
    // Pairs the two parallel vectors in their stored order, which the checks rely on: the jump
    // point first, then the event doors, then the exits.
    auto markers = [&map] {
        Cells cells;
        for (size_t i = 0; i < map.exitMarkersX.size(); ++i)
            cells.emplace_back(map.exitMarkersX[i], map.exitMarkersY[i]);
        return cells;
    };
    EXPECT_EQ(markers(), (Cells{{20, 2}, {22, 2}, {3, 4}})); // no linked scene: no jump point
    scene()[SceneField::LinkedScene] = kLinked;
    // The markers are a stored list, so the new link shows up only after a rebuild.
    map.rebuildExitMarkers();
    EXPECT_EQ(markers(), (Cells{{7, 8}, {20, 2}, {22, 2}, {3, 4}}));

    placeLead(5, 5);
    map.leadShown = 0;
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    map.drawExitMarkers(nullptr);
    // Seen from (5, 5), cell (3, 4) has its point at (320 - 18, 249 - 27) = (302, 222). The top
    // corner of its outline is 18 higher, at row 204.
    const GridPoint p = map.tileToScreen(3, 4, 5, 5);
    EXPECT_EQ(pixel(p.x, p.y - 18), colour(6));
}

TEST_F(SceneMapTest, CellsInFrontOfTheLeadArePaintedOverIt)
{
    sceneFigureBase = 5; // the lead standing and facing up is picture 5
    // This building has its point at (320, 267) and is 60 high, so it fills rows 207 to 266. The
    // lead fills rows 239 to 248. Row 245 belongs to both and shows which was painted last.
    layer(1, 11, 11) = 2 * kTallPic;
    CObjSceneMap& map = makeActive();
    map.lead->facing = 0;
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    map.drawView(ScreenSurface);
    // The lead's 10 x 10 picture stands at (320, 249); the building one cell
    // in front reaches over it.
    EXPECT_EQ(pixel(320, 245), colour(kBuildingColour));
    // Written straight into the layer without setTile: drawView looks up the cells in front of the
    // lead anew, so the lead is uncovered at once.
    layer(1, 11, 11) = 0;
    map.drawView(ScreenSurface);
    EXPECT_EQ(pixel(320, 245), colour(kEventColour));
}

// ---------------------------------------------------------------------------
// Event instructions on the shown scene map

TEST_F(SceneMapTest, PlaceLeadAndPathWalkMoveTheLeadOnTheMap)
{
    CObjSceneMap& map = makeActive();
    call({19, 12, 10});
    EXPECT_EQ(header()[StateWord::sceneX], 12);
    EXPECT_EQ(map.lead->x, 12);

    const uint32_t before = ui().clock().ticks();
    // The call returns only when the walk is over, which is why the state is idle and the lead on
    // row 14 right after it. Four steps take at least 4 * 40 = 160 ms of the test clock.
    call({30, 12, 10, 12, 14});
    EXPECT_EQ(map.walkState, WALK_IDLE);
    EXPECT_EQ(header()[StateWord::sceneY], 14);
    EXPECT_GE(ui().clock().ticks() - before, 4u * 40u); // waited for the walk

    ExpectLogged noPath("No path from (12, 14) to (12, 70).");
    // Row 70 is beyond the scene's 64 rows. With no path the call logs that and returns, and does
    // not wait for a walk that never starts.
    const std::string log = logged([] { call({30, 12, 14, 12, 70}); });
    EXPECT_NE(log.find("No path from (12, 14) to (12, 70)."), std::string::npos) << log;

    call({25, 12, 14, 14, 16});
    EXPECT_EQ(map.viewX, 14);
    EXPECT_EQ(map.viewY, 16);
}

TEST_F(SceneMapTest, AWalkThroughADoorThatSwitchesPlacesEndsCleanly)
{
    worldCallouts.events.enterScene = [](int) {
        delete currentSceneMap;
        currentSceneMap = nullptr;
    };
    putEvent(8, 10, 12, 0, 0, 12);
    makeActive();
    // The call waits for the walk while the door on (10, 12), two steps into five, deletes the
    // map. The wait has to end without using the map again.
    call({30, 10, 10, 10, 15});
    EXPECT_EQ(currentSceneMap, nullptr);
    EXPECT_EQ(header()[StateWord::currentScene], 7);
}

// The game in play left (for the title, for a loaded game) from the menu that
// Escape opens while an event walks the lead: the event goes no further, none
// counts as running, and the map keeps no loop of the walk.
TEST_F(SceneMapTest, AnEventLeftFromTheMenuDuringItsWalkGoesNoFurther)
{
    struct GameLeftHere {};
    // Script 20 walks 20 cells and then sets variable 10. At the 40 ms a step expected above, the
    // walk lasts some 800 ms, so the key tapped at 100 falls well inside it, and a variable still
    // 0 shows that the script did not go on.
    setEvents({{20, Words{30, 10, 10, 10, 30} + ext(0, 10, 1) + Words{-1}}});
    putEvent(9, 11, 10, 20, 0, 0, 1);
    worldCallouts.maps.openMainMenu = [] { throw GameLeftHere{}; };
    struct PutBack {
        ~PutBack() { worldCallouts.maps = MapCallouts{}; }
    } putBack;
    CObjSceneMap& map = makeActive();
    map.lead->facing = 1;
    int runningInTheWalk = -1;
    // Queued before the key press, because that call stays inside the event. The value taken
    // during the walk is the event's index, 9, and not its script number, 20.
    after(100, [&] {
        runningInTheWalk = currentSceneEvent;
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_THROW(key(map, 13), GameLeftHere);
    EXPECT_EQ(runningInTheWalk, 9);
    EXPECT_EQ(var(10), 0);
    EXPECT_EQ(eventNestingDepth(), 0);
    EXPECT_EQ(currentSceneEvent, -1);
    // The wait for the walk runs in a nested loop kept by the map. The exception leaves it midway,
    // so the pointer has to be cleared on that way out too, or it would point at a loop that is
    // gone.
    EXPECT_EQ(map.getNestedLoop(), nullptr);
}

TEST_F(SceneMapTest, SetEventAndSetTileRepaintTheShownScene)
{
    fillGround(kGroundPic);
    putEvent(6, 20, 20, 0, 0, 0, 1);
    event(6)[SceneEventField::Picture] = 2 * kEventPic;
    CObjSceneMap& map = makeActive();
    CGraphInterface* surface = map.getSurface();
    EXPECT_EQ(map.eventPictures[20][20], kEventPic);

    // The event moves two cells on: its picture leaves the old cell.
    call({3, -2, 6, -2, -2, -2, -2, -2, -2, -2, -2, -2, 22, 20});
    // In the call above, -2 stands for the shown scene and for each word that keeps its value; 22
    // and 20 are the new x and y. eventPictures is indexed [y][x], so the new cell is [20][22].
    EXPECT_EQ(map.eventPictures[20][20], -1);
    EXPECT_EQ(map.eventPictures[20][22], kEventPic);
    const GridPoint moved = map.tileToMapPixel(22, 20);
    // This is the top row of the event picture, which is 10 high. The ground of the next cell,
    // (23, 20), begins one row lower, 9 above this point.
    EXPECT_EQ(at(surface, moved.x, moved.y - 10), colour(kEventColour));
    const GridPoint old = map.tileToMapPixel(20, 20);
    EXPECT_EQ(at(surface, old.x, old.y - 14), colour(kGroundColour));

    // The instruction carries the doubled code, 4 for picture 2, while setTile takes the picture
    // number itself.
    call({17, -2, 1, 30, 30, 2 * kTallPic});
    const GridPoint tile = map.tileToMapPixel(30, 30);
    EXPECT_EQ(at(surface, tile.x, tile.y - 50), colour(kBuildingColour));
    call({17, -2, 1, 30, 30, 0});
    EXPECT_EQ(at(surface, tile.x, tile.y - 50), colour(kGroundColour));
}

TEST_F(SceneMapTest, TheEventAnimationHidesTheLeadAndDisablesTheMapWhileItPlays)
{
    CObjSceneMap& map = makeActive();
    // Statics bring the map into a lambda without a capture. It has to look while the call is
    // still playing, since shown and enabled are both restored by the time the call returns.
    static CObjSceneMap* shown = nullptr;
    static int seenShown = -1, seenEnabled = -1;
    shown = &map;
    after(1, [] {
        seenShown = shown->leadShown;
        seenEnabled = shown->isEnabled();
    });
    call({27, -1, 10, 14});
    EXPECT_EQ(seenShown, 0);
    EXPECT_EQ(seenEnabled, 0);
    EXPECT_EQ(map.leadShown, 1);
    EXPECT_TRUE(map.isEnabled());
    // A disabled map refuses the focus, so it has to be enabled again before the focus is given
    // back.
    EXPECT_TRUE(map.isFocused());

    // Without frames nothing plays and the lead stays shown.
    call({27, -1, 10, 10});
    // First and last picture are both 10 in this call, so there is no frame to play.
    EXPECT_EQ(map.leadShown, 1);
}

} // namespace
