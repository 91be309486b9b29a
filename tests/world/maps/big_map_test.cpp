// The world map: walkable cells and the boat, entering scenes from the front
// and from underfoot, the automatic save, bumping into a building, the idle
// frame, clicks, and the drawing's passes (background, ground diamond,
// buildings once at their anchors, entrance outlines with one label per
// scene, the lead at the centre).
#include "world/world_map_fixture.h"

#include "support/log_guard.h"
#include "world/world_callouts.h"

#include "files/pak_archive.h"
#include "world/saves/save_game.h"

#include "graphics/graph_sdl.h"
#include "platform/sdl_platform.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/loop/tile_geometry.h"
#include "world/events/event_state.h"
#include "world/maps/lead_role.h"
#include "world/maps/map_callouts.h"
#include "world/standing_figure.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using BigMapTest = WorldMapTest;

bool fileThere(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST_F(BigMapTest, TheWorldMapIsANamedMapOfLayerTwoWithTheLeadOnItsCell)
{
    enterWorld();
    CObjBigMap* map = currentWorldMap;
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->getName(), "bigmap");
    EXPECT_EQ(map->getLayer(), LAYER_SCREENS);
    EXPECT_EQ(map->mapWidth, 480);
    EXPECT_EQ(map->yOffset, 0);
    EXPECT_EQ(map->cursorShown, 1);
    EXPECT_EQ(map->idleTimer->getInterval(), 250u);
    EXPECT_TRUE(map->isFocused() && map->isVisible() && map->isEnabled());
    EXPECT_EQ(map->lead->x, 100);
    EXPECT_EQ(map->lead->y, 100);
    EXPECT_EQ(map->lead->facing, 1);
    EXPECT_EQ(map->lead->centred, 1);
    EXPECT_EQ(map->viewX, 100);
    EXPECT_EQ(word(StateWord::currentPlace), Place::WorldMap);
}

TEST_F(BigMapTest, WalkableCellsAtEveryGroundCodeBoundary)
{
    const struct {
        int code;
        bool walkable;
    } grounds[] = {{0, true},    {178, true},  {179, true},  {253, true},  {305, true},  {306, false},
                   {320, false}, {335, false}, {336, true},  {418, true},  {419, false}, {420, true},
                   {508, true},  {511, true},  {512, true},  {-4, true}};
    enterWorld();
    CObjBigMap* map = currentWorldMap;
    for (const auto& g : grounds) {
        setLayer(WorldLayer::Ground, 50, 50, 2 * g.code);
        EXPECT_EQ(map->canWalk(50, 50), g.walkable) << g.code;
    }
    setLayer(WorldLayer::Ground, 50, 50, 2);
    setLayer(WorldLayer::BuildingX, 50, 50, 1);
    EXPECT_FALSE(map->canWalk(50, 50)) << "a building covers the cell";
    setLayer(WorldLayer::BuildingX, 50, 50, -1);
    EXPECT_TRUE(map->canWalk(50, 50)) << "an anchor column below 1 is no building";
    for (const auto& [x, y] : {std::pair{-1, 5}, {5, -1}, {480, 5}, {5, 480}})
        EXPECT_FALSE(map->canWalk(x, y)) << x << ", " << y;
    EXPECT_TRUE(map->canWalk(479, 479));
}

TEST_F(BigMapTest, TheBoatShowsOnWaterCodesInsideTheBorder)
{
    const struct {
        int code;
        bool boat;
    } grounds[] = {{178, false}, {179, true},  {181, true},  {182, false}, {252, false}, {253, true},
                   {305, true},  {335, true},  {336, false}, {507, false}, {508, true},  {511, true},
                   {512, false}};
    for (const auto& g : grounds) {
        setLayer(WorldLayer::Ground, 40, 41, 2 * g.code);
        EXPECT_EQ(CObjBigMap::isBoatCell(40, 41), g.boat) << g.code;
    }
    for (int at : {0, 1, 478, 479}) {
        setLayer(WorldLayer::Ground, at, 7, 2 * 260);
        setLayer(WorldLayer::Ground, 7, at, 2 * 260);
        const bool inside = at == 1 || at == 478;
        EXPECT_EQ(CObjBigMap::isBoatCell(at, 7), inside) << at;
        EXPECT_EQ(CObjBigMap::isBoatCell(7, at), inside) << at;
    }
    EXPECT_FALSE(CObjBigMap::isBoatCell(-1, 7));
    EXPECT_FALSE(CObjBigMap::isBoatCell(7, 480));
}

TEST_F(BigMapTest, WalkingOnWaterRidesTheBoat)
{
    setLayer(WorldLayer::Ground, 101, 100, 2 * 260);
    enterWorld();
    currentWorldMap->step(1);
    EXPECT_EQ(word(StateWord::worldX), 101);
    EXPECT_EQ(currentWorldMap->lead->onBoat, 1);
    EXPECT_EQ(word(StateWord::leadFigureFlag), 1);
    currentWorldMap->step(2);
    EXPECT_EQ(currentWorldMap->lead->onBoat, 0);
}

TEST_F(BigMapTest, AnEntranceInFrontIsEnteredAfterTheAutomaticSave)
{
    makeScene(5, "青禾村", 102, 100, 10, 20);
    enterWorld();
    CObjBigMap* map = currentWorldMap;
    map->step(1); // to (101, 100): the justEntered mark holds while an entrance is ahead
    EXPECT_EQ(currentWorldMap, map);
    EXPECT_EQ(word(StateWord::worldX), 101);
    EXPECT_EQ(map->justEntered, 1) << "the first cell had nothing; the second has the entrance ahead";

    // From a cell with nothing around, the mark is cleared; coming back enters.
    map->justEntered = 0;
    LoggedSince logged;
    map->onArrive(101, 100);
    const std::string log = logged.consoleText();
    EXPECT_EQ(currentWorldMap, nullptr);
    ASSERT_NE(currentSceneMap, nullptr);
    EXPECT_EQ(word(StateWord::currentPlace), Place::Scene);
    EXPECT_EQ(word(StateWord::currentScene), 5);
    EXPECT_EQ(word(StateWord::sceneX), 10);
    EXPECT_EQ(word(StateWord::sceneY), 20);
    EXPECT_TRUE(fileThere(folder().file("save/mirel_save11.zx")));
    EXPECT_NE(log.find("Enter scene 5.\n"), std::string::npos) << log;
}

// A save folder handed from elsewhere may carry links in the place of the
// automatic save's files (tar and zip keep them).  Entering a scene saves
// through none of them: each link is replaced by the file the save writes, and
// what it led to (the player's slot 1, the game's fonts, its pack) keeps its
// bytes.
TEST_F(BigMapTest, TheAutomaticSaveReplacesTheLinksInItsPlaceAndLeavesWhatTheyLeadTo)
{
    ASSERT_EQ(writeSaveSlot(1), 0);
    folder().write("pak/sounds/ring.wav", std::string(4096, 'w'));
    folder().write("pak/list.txt", "pak/sounds\n");
    ASSERT_TRUE(CPakArchive::buildPakFile("pak/list.txt", "pak/demo.pak"));
    std::map<std::string, std::string> kept;
    for (const char* path : {"save/mirel_save1.zx", "resource/MSYH.TTF", "resource/consola.ttf", "pak/demo.pak"})
        kept[path] = folder().read(path);

    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, where it leads
    } cases[] = {
        {"another slot", {{"save/save11.png", "mirel_save1.zx"}, {"save/mirel_save11.zx", "mirel_save1.zx"}}},
        {"the game's fonts",
         {{"save/mirel_save11.zx", "../resource/MSYH.TTF"}, {"save/save11.png", "../resource/consola.ttf"}}},
        {"the game's pack", {{"save/save11.png", "../pak/demo.pak"}, {"save/profile", "../pak/demo.pak"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"save/mirel_save11.zx", "save/save11.png", "save/profile"})
            std::remove(folder().file(name).c_str());
        std::vector<std::unique_ptr<ExpectLogged>> replaced;
        for (const auto& [name, target] : c.links) {
            ASSERT_EQ(symlink(target.c_str(), folder().file(name).c_str()), 0);
            replaced.push_back(std::make_unique<ExpectLogged>(name + " is a link to "));
        }
        gameData.GameStateWords[StateWord::currentPlace] = Place::WorldMap;
        gameData.GameStateWords[StateWord::worldX] = 100;
        gameData.GameStateWords[StateWord::worldFacing] = 1;
        makeScene(5, "青禾村", 101, 100, 10, 20);
        enterWorld();
        currentWorldMap->justEntered = 0;
        EXPECT_TRUE(currentWorldMap->onArrive(100, 100));
        ASSERT_NE(currentSceneMap, nullptr);
        deleteCurrentMaps();

        for (const auto& [name, target] : c.links) {
            struct stat info;
            ASSERT_EQ(lstat(folder().file(name).c_str(), &info), 0) << name;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << name << " is the file the save wrote";
        }
        EXPECT_EQ(folder().read("save/save11.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        for (const auto& [path, bytes] : kept)
            EXPECT_TRUE(folder().read(path) == bytes) << path << " is left as it was";
    }
}

TEST_F(BigMapTest, FrontAndUnderfootEntrancesAndTheEntryCondition)
{
    const struct {
        const char* what;
        int ex, ey;
        int condition;
        uint8_t justEntered;
        bool answer, entered;
    } cases[] = {
        {"front", 101, 100, 0, 0, true, true},
        {"underfoot", 100, 100, 0, 0, true, true},
        {"behind", 99, 100, 0, 0, false, false},
        {"front, closed", 101, 100, 1, 0, false, false},
        {"underfoot, closed", 100, 100, 1, 0, false, false},
        {"front, just entered", 101, 100, 0, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(&gameData.EntranceLayer[0][0], &gameData.EntranceLayer[0][0] + 480 * 480, int16_t(-1));
        std::remove(folder().file("save/mirel_save11.zx").c_str());
        gameData.GameStateWords[StateWord::currentPlace] = Place::WorldMap;
        gameData.GameStateWords[StateWord::worldX] = 100;
        gameData.GameStateWords[StateWord::worldFacing] = 1;
        makeScene(7, "澜州城", c.ex, c.ey, 3, 4, c.condition);
        enterWorld();
        CObjBigMap* map = currentWorldMap;
        map->justEntered = c.justEntered;
        EXPECT_EQ(map->onArrive(100, 100), c.answer);
        EXPECT_EQ(currentSceneMap != nullptr, c.entered);
        EXPECT_EQ(fileThere(folder().file("save/mirel_save11.zx")), c.entered);
        deleteCurrentMaps();
    }
}

TEST_F(BigMapTest, WalkingIntoABuildingEntersItsSceneWithoutMovingTheLead)
{
    makeBuilding({{102, 99}, {101, 100}, {102, 100}}, 30);
    makeScene(9, "澜州城", 101, 100, 6, 7);
    enterWorld();
    currentWorldMap->justEntered = 0;
    currentWorldMap->step(1);
    ASSERT_NE(currentSceneMap, nullptr);
    EXPECT_EQ(word(StateWord::currentScene), 9);
    // The lead stood still: the scene's own entrance cell is its world cell now.
    EXPECT_EQ(word(StateWord::worldX), 101);
    EXPECT_EQ(word(StateWord::sceneFacing), 1);
    EXPECT_EQ(word(StateWord::worldFacing), 2);
}

TEST_F(BigMapTest, RightAfterEnteringTheMapTheEntranceAheadIsNotEnteredUntilTheLeadLeavesIt)
{
    makeBuilding({{101, 100}}, 30);
    makeScene(9, "澜州城", 101, 100, 6, 7);
    enterWorld();
    CObjBigMap* map = currentWorldMap;
    map->step(1);
    EXPECT_EQ(currentWorldMap, map) << "just entered: the bump does nothing";
    map->step(3); // (100, 101): nothing ahead or underfoot
    EXPECT_EQ(map->justEntered, 0);
    map->step(0); // back to (100, 100) facing up: nothing ahead
    map->step(1);
    EXPECT_EQ(currentWorldMap, nullptr);
    EXPECT_NE(currentSceneMap, nullptr);
}

TEST_F(BigMapTest, TheMapIgnoresInputAwayFromTheWorldMap)
{
    enterWorld();
    CObjBigMap* map = currentWorldMap;
    KeyMessageData escape = {27, 0};
    EXPECT_EQ(map->send_message(MSG_KEY, KEY_PRESS, &escape), 1);
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    EXPECT_EQ(map->send_message(MSG_KEY, KEY_PRESS, &escape), 0);
    EXPECT_EQ(map->send_message(MSG_TIMER, TIMER_TICK, map->idleTimer), 0);
}

TEST_F(BigMapTest, ClicksWalkToTheCellAndTheLeadsOwnCellStartsNothing)
{
    enterWorld();
    CObjBigMap* map = currentWorldMap;
    MouseMessageData own = {320, 240};
    EXPECT_EQ(map->send_message(MSG_MOUSE, MOUSE_LCLICK, &own), 0);
    EXPECT_EQ(map->walkState, WALK_IDLE);
    const GridPoint point = tile_to_screen(103, 100, 100, 100);
    MouseMessageData there = {point.x, point.y - 9};
    EXPECT_EQ(map->send_message(MSG_MOUSE, MOUSE_LCLICK, &there), 1);
    EXPECT_EQ(map->walkState, WALK_STOPPABLE);
    EXPECT_EQ(map->pathLength, 4);
}

TEST_F(BigMapTest, TheIdleTimerMovesTheLeadAFrameAfterASecondOfQuiet)
{
    enterWorld();
    CObjBigMap* map = currentWorldMap;
    map->lastActivity = int32_t(getTicks());
    ui().advance(1000);
    EXPECT_EQ(map->send_message(MSG_TIMER, TIMER_TICK, map->idleTimer), 1);
    EXPECT_EQ(map->lead->walkFrame, 0);
    ui().advance(1);
    map->send_message(MSG_TIMER, TIMER_TICK, map->idleTimer);
    EXPECT_EQ(map->lead->walkFrame, 1);
    EXPECT_EQ(map->lastActivity, int32_t(getTicks()));
}

// ---------------------------------------------------------------------------
// Drawing

// A 640 x 480 surface that records the world-map pictures and the Chinese
// glyphs drawn on it.
class RecordingSurface : public CGraphSDL {
public:
    RecordingSurface() : CGraphSDL(640, 480) {}
    struct Drawn {
        int x, y, number;
    };
    void drawBigMapPic(int x, int y, int number, uint8_t alpha, uint8_t mode) override
    {
        pictures.push_back({x, y, number});
        CGraphSDL::drawBigMapPic(x, y, number, alpha, mode);
    }
    void drawGlyphCN(int x, int y, const char* text, const ZYR_RECT* clip, const ZYR_COLOR* colour) override
    {
        glyphs.push_back({x, y, 0});
        CGraphSDL::drawGlyphCN(x, y, text, clip, colour);
    }
    int count(int number) const
    {
        int n = 0;
        for (const Drawn& d : pictures)
            n += d.number == number;
        return n;
    }
    std::vector<Drawn> pictures;
    std::vector<Drawn> glyphs;
};

// The glyphs of a frame of the world map's view drawn on the screen (the
// surface standing in for it).
std::vector<RecordingSurface::Drawn> glyphsOnTheScreen(RecordingSurface& surface)
{
    surface.glyphs.clear();
    CGraphInterface* const screen = ScreenSurface;
    ScreenSurface = &surface;
    currentWorldMap->drawView(&surface);
    ScreenSurface = screen;
    return surface.glyphs;
}

TEST_F(BigMapTest, TheGroundCoversTheDiamondAroundTheLead)
{
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 480; ++x)
            setLayer(WorldLayer::Ground, x, y, 2);
    setLayer(WorldLayer::Surface, 100, 100, 20);
    enterWorld();
    RecordingSurface surface;
    currentWorldMap->drawView(&surface);
    // Cells of the radius-29 diamond whose point lies in the widened screen.
    int expected = 0;
    for (int y = 70; y <= 130; ++y)
        for (int x = 70; x <= 130; ++x) {
            const GridPoint p = tile_to_screen(x, y, 100, 100);
            expected += std::abs(x - 100) + std::abs(y - 100) <= 29 && p.x >= -40 && p.x <= 680 && p.y >= -20 &&
                        p.y <= 500;
        }
    EXPECT_EQ(surface.count(1), expected);
    EXPECT_EQ(surface.count(10), 1);
}

TEST_F(BigMapTest, BeyondTheMapsEdgeTheBackgroundShows)
{
    gameData.GameStateWords[StateWord::worldX] = 0;
    gameData.GameStateWords[StateWord::worldY] = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            setLayer(WorldLayer::Ground, x, y, 2);
    enterWorld();
    RecordingSurface surface;
    currentWorldMap->drawView(&surface);
    for (const auto& d : surface.pictures)
        EXPECT_TRUE(d.number == 1 || d.number >= 2501) << d.number;
    const ZYR_COLOR background = paletteColor(240, 255);
    const ZYR_COLOR corner = surface.getPixel(5, 5);
    EXPECT_EQ(corner.red, background.red);
    EXPECT_EQ(corner.green, background.green);
    EXPECT_EQ(corner.blue, background.blue);
}

TEST_F(BigMapTest, ABuildingIsDrawnOnceAtItsAnchorEvenBelowTheScreen)
{
    // A town of four cells whose anchor (the frontmost cell) is 20 rows of
    // cells below the lead, under the bottom of the screen.
    makeBuilding({{115, 115}, {114, 115}, {115, 114}, {114, 114}}, 30);
    // A one-cell house beside the lead.
    makeBuilding({{102, 100}}, 31);
    // An anchor outside the map is no building.
    setLayer(WorldLayer::Building, 98, 100, 2 * 32);
    setLayer(WorldLayer::BuildingX, 98, 100, 600);
    setLayer(WorldLayer::BuildingY, 98, 100, 100);
    enterWorld();
    RecordingSurface surface;
    currentWorldMap->drawView(&surface);
    EXPECT_EQ(surface.count(30), 1);
    EXPECT_EQ(surface.count(31), 1);
    EXPECT_EQ(surface.count(32), 0);
    const GridPoint anchor = tile_to_screen(115, 115, 100, 100);
    for (const auto& d : surface.pictures) {
        if (d.number == 30) {
            EXPECT_TRUE(d.x == anchor.x && d.y == anchor.y) << d.x << ", " << d.y;
        }
    }
    EXPECT_GT(anchor.y, 480);
}

TEST_F(BigMapTest, TwoEntrancesOfOneSceneGetTwoOutlinesAndOneLabel)
{
    makeScene(4, "甲乙丙", 103, 99, 1, 1);
    gameData.EntranceLayer[100][103] = 4;
    enterWorld();
    // Outlines land at their screen places only when the view is drawn on the screen.
    RecordingSurface surface;
    CGraphInterface* const screen = ScreenSurface;
    ScreenSurface = &surface;
    currentWorldMap->drawView(&surface);
    ScreenSurface = screen;
    EXPECT_EQ(surface.glyphs.size(), 6u) << "the three characters of the name and their shadows, once";
    // The label stands at the entrance the sweep meets first (the upper one),
    // above its outline (whose top corner is 18 pixels above the cell's
    // point): no side of an outline runs through it.
    const GridPoint upper = tile_to_screen(103, 99, 100, 100);
    ASSERT_FALSE(surface.glyphs.empty());
    EXPECT_LE(std::abs(surface.glyphs[0].x - upper.x), 2);
    for (const RecordingSurface::Drawn& glyph : surface.glyphs)
        EXPECT_LE(glyph.y + 25, upper.y - 18) << glyph.y;
    // Both cells are outlined in palette colour 6 (the outline's top corner).
    const ZYR_COLOR outline = paletteColor(6, 255);
    for (const GridPoint& cell : {upper, tile_to_screen(103, 100, 100, 100)}) {
        const ZYR_COLOR top = surface.getPixel(cell.x, cell.y - 18);
        EXPECT_EQ(top.red, outline.red) << cell.x << ", " << cell.y;
        EXPECT_EQ(top.green, outline.green);
    }
}

TEST_F(BigMapTest, ANameUnderAShownMessageBoxIsLeftOutWhileTheBoxStands)
{
    makeScene(4, "甲乙", 103, 99, 1, 1);
    makeScene(5, "丙丁", 97, 99, 1, 1);
    enterWorld();
    const GridPoint covered = tile_to_screen(103, 99, 100, 100);
    const GridPoint bare = tile_to_screen(97, 99, 100, 100);
    ASSERT_GT(std::abs(covered.x - bare.x), 60);
    RecordingSurface surface;
    auto drawn = [&] { return glyphsOnTheScreen(surface); };
    ASSERT_EQ(drawn().size(), 8u) << "two names of two characters, each with its shadow";

    // A notice whose lower frame runs across the first name's second
    // character: that name is left out whole, the other stays.
    CObjMsgBox notice(nullptr);
    const ZYR_RECT place{covered.x - 80, covered.y - 70, 160, 30};
    notice.showText("没有可以召唤的队友。", &colorWhite, &place);
    ASSERT_TRUE(notice.isVisible());
    const std::vector<RecordingSurface::Drawn> under = drawn();
    EXPECT_EQ(under.size(), 4u);
    for (const RecordingSurface::Drawn& glyph : under)
        EXPECT_LE(std::abs(glyph.x - bare.x), 4) << glyph.x << ", " << glyph.y;

    // Drawn elsewhere than on the screen (a copy of the map), every name.
    RecordingSurface copy;
    currentWorldMap->drawView(&copy);
    EXPECT_EQ(copy.glyphs.size(), 8u);

    // The box gone, the name is back.
    notice.close();
    EXPECT_EQ(drawn().size(), 8u);
}

// A picture of the map laid under a screen that covers it all (the picture
// menu's veil, the equipment board) shows no name: the screen's buttons,
// rows and notices would cut it or let it read through.
TEST_F(BigMapTest, APictureOfTheMapForAScreenOverItLeavesOutTheNames)
{
    makeScene(4, "甲乙", 103, 99, 1, 1);
    enterWorld();
    for (const bool names : {true, false}) {
        SCOPED_TRACE(names ? "with the names" : "for a screen over the map");
        RecordingSurface copy;
        currentWorldMap->drawView(&copy, names);
        EXPECT_EQ(copy.glyphs.size(), names ? 4u : 0u);
    }
}

// A talk over the map (a companion's farewell) leaves out a name its frame
// at the screen's top covers in part or whole, and the name is back once the
// talk is over.
TEST_F(BigMapTest, ANameUnderATalksFrameIsLeftOutWhileTheTalkStands)
{
    makeScene(4, "甲乙", 95, 95, 1, 1);   // its name in the top third of the screen
    makeScene(5, "丙丁", 104, 104, 1, 1); // its name in the lower half
    enterWorld();
    RecordingSurface surface;
    auto drawn = [&] { return glyphsOnTheScreen(surface).size(); };
    ASSERT_EQ(drawn(), 8u);
    size_t duringTheTalk = 0;
    after(20, [&] {
        duringTheTalk = drawn();
        ui().tapKey(SDLK_RETURN);
    });
    CObjMsgBox talk(nullptr);
    talk.runDialogue("我先回小屋去。", -1, 0, 0);
    EXPECT_EQ(duringTheTalk, 4u) << "the name under the frame is left out, the other stays";
    EXPECT_EQ(drawn(), 8u);
}

// A chooser over the map (a menu, as the 回家调养 member list) leaves out a
// name it covers as a message box does: its frame never runs through the
// name, and the name is back once it is gone.
TEST_F(BigMapTest, ANameUnderAShownMenuIsLeftOutWhileTheMenuStands)
{
    makeScene(4, "甲乙", 103, 99, 1, 1);
    makeScene(5, "丙丁", 97, 99, 1, 1);
    enterWorld();
    const GridPoint covered = tile_to_screen(103, 99, 100, 100);
    RecordingSurface surface;
    auto drawn = [&] { return glyphsOnTheScreen(surface).size(); };
    ASSERT_EQ(drawn(), 8u);
    {
        CObjMenu menu(0);
        menu.addItem("阮青萝", "", nullptr, 1);
        menu.set_size(100, 0);
        menu.set_position(covered.x - 50, covered.y - 40);
        menu.show(true, false, false);
        ASSERT_TRUE(menu.isVisible());
        EXPECT_EQ(drawn(), 4u) << "the covered name is left out, the other stays";
        menu.close();
        EXPECT_EQ(drawn(), 8u) << "a closed menu covers nothing";
    }
    EXPECT_EQ(drawn(), 8u);
    {
        // A panel that draws its own menu, out of the layers (the member
        // order's list): the menu covers as well.
        ZYR_Object panel(KIND_DIALOG, nullptr);
        panel.put_obj_to_layer(LAYER_PANELS);
        panel.set_visible(true);
        CObjMenu menu(0);
        menu.set_parent(&panel);
        menu.remove_from_layer();
        menu.addItem("阮青萝", "", nullptr, 1);
        menu.set_size(100, 0);
        menu.set_position(covered.x - 50, covered.y - 40);
        menu.show(true, false, false);
        EXPECT_EQ(drawn(), 4u) << "the name under the panel's own menu is left out";
        panel.set_visible(false);
        EXPECT_EQ(drawn(), 8u) << "a hidden panel's menu covers nothing";
    }
}

// A name at the screen's edge stands whole on the screen: that of an
// entrance at the right edge stands left of the edge, that of one just above
// the top edge comes down onto the screen.
TEST_F(BigMapTest, ANameAtTheScreensEdgeStandsWholeOnTheScreen)
{
    struct Case {
        const char* name;
        int scene, x, y;
    };
    const Case cases[] = {
        {"at the right edge", 4, 109, 92},
        {"just above the top edge", 5, 86, 86},
        {"at the right edge near the top", 6, 96, 79},
    };
    const char* const names[] = {"云栖山", "澜州城", "青禾村"};
    for (size_t i = 0; i < std::size(cases); ++i)
        makeScene(cases[i].scene, names[i], cases[i].x, cases[i].y, 1, 1);
    enterWorld();
    const GridPoint right = tile_to_screen(109, 92, 100, 100), top = tile_to_screen(86, 86, 100, 100);
    ASSERT_GT(right.x + 25, 640) << "the name would run past the right edge where its cell is";
    ASSERT_LT(top.y + 3, 0) << "the name would start above the top edge below its cell";
    RecordingSurface surface;
    const std::vector<RecordingSurface::Drawn> glyphs = glyphsOnTheScreen(surface);
    EXPECT_EQ(glyphs.size(), 18u) << "three names of three characters, each with its shadow";
    for (const RecordingSurface::Drawn& glyph : glyphs) {
        SCOPED_TRACE(std::to_string(glyph.x) + ", " + std::to_string(glyph.y));
        EXPECT_GE(glyph.x, 0);
        EXPECT_LE(glyph.x + 25, 640);
        EXPECT_GE(glyph.y, 0);
        EXPECT_LE(glyph.y + 25, 480);
    }
}

// A box that draws nothing where a name stands does not take the name away:
// the plate of the scene just left (shown only while its scene has the
// focus, which is gone) nor a box without picture, background or text.
TEST_F(BigMapTest, ABoxThatDrawsNothingLeavesTheNamesInPlace)
{
    makeScene(5, "青禾村", 100, 99, 10, 20);
    makeScene(6, "丙丁", 97, 99, 1, 1);
    RecordingSurface surface;
    auto drawn = [&] { return glyphsOnTheScreen(surface).size(); };
    enterScene(5);
    runFor(400); // the plate has grown
    enterWorld();
    const auto shown = notices();
    const bool plateLeft =
        std::any_of(shown.begin(), shown.end(), [](const auto& notice) { return notice.first == "青禾村"; });
    ASSERT_TRUE(plateLeft) << "the village's plate outlives the village while its time lasts";
    EXPECT_EQ(drawn(), 10u) << "both names, each with its shadow";

    CObjMsgBox empty(nullptr);
    empty.background = false;
    const GridPoint cell = tile_to_screen(100, 99, 100, 100);
    const ZYR_RECT place{cell.x - 40, cell.y - 120, 100, 120};
    empty.showText("", &colorWhite, &place);
    ASSERT_TRUE(empty.isVisible());
    EXPECT_EQ(drawn(), 10u);
    // The same box with a text does cover the name.
    empty.showText("有字", &colorWhite, &place);
    EXPECT_EQ(drawn(), 4u);
}

// A name never stands on the lead: where its place above its cell would
// cross his figure it rises above his head; a name clear of him stays.
TEST_F(BigMapTest, ANameStandsClearOfTheLeadsFigure)
{
    makeScene(5, "青禾村", 100, 100, 10, 20); // the lead stands on it
    makeScene(6, "丙丁", 94, 99, 1, 1);
    enterWorld();
    ZYR_RECT figure{};
    std::vector<RecordingSurface::Drawn> glyphs;
    {
        const StandingFigure lead(currentWorldMap->lead->pictureNumber());
        RecordingSurface surface;
        glyphs = glyphsOnTheScreen(surface);
        figure = currentWorldMap->lead->figureRect();
    }

    ASSERT_EQ(figure.h, StandingFigure::kHeight);
    ASSERT_EQ(glyphs.size(), 10u);
    const GridPoint own = tile_to_screen(100, 100, 100, 100), other = tile_to_screen(94, 99, 100, 100);
    for (const RecordingSurface::Drawn& glyph : glyphs) {
        SCOPED_TRACE(std::to_string(glyph.x) + ", " + std::to_string(glyph.y));
        // A glyph's cell: 25 x 25 from where it is drawn.
        const bool clear = glyph.x + 25 <= figure.x || glyph.x >= figure.x + figure.w || glyph.y + 25 <= figure.y ||
                           glyph.y >= figure.y + figure.h;
        EXPECT_TRUE(clear) << "on the figure " << figure.x << ", " << figure.y;
        if (std::abs(glyph.x - own.x) <= 4) {
            EXPECT_GE(glyph.y, figure.y - 100) << "just above his head";
        } else {
            EXPECT_LE(std::abs(glyph.x - other.x), 4);
            EXPECT_LE(glyph.y + 25, other.y - 18) << "the other name stays above its own cell";
        }
    }
}

// Names of five characters at entrances close together, one under the
// other: each stands where it meets neither another name nor another
// entrance's outline, above or below its cell, else beside the others.
TEST_F(BigMapTest, NamesOfEntrancesCloseTogetherStandClearOfEachOtherAndOfTheOutlines)
{
    const std::pair<int, int> cells[] = {{104, 96}, {106, 98}, {108, 100}};
    makeScene(4, "甲乙丙丁戊", 104, 96, 1, 1);
    makeScene(5, "己庚辛壬癸", 106, 98, 1, 1);
    makeScene(6, "子丑寅卯辰", 108, 100, 1, 1);
    enterWorld();
    std::vector<GridPoint> points;
    for (const auto& [x, y] : cells)
        points.push_back(tile_to_screen(x, y, 100, 100));
    for (const GridPoint& point : points)
        ASSERT_EQ(point.x, points[0].x);
    RecordingSurface surface;
    const std::vector<RecordingSurface::Drawn> glyphs = glyphsOnTheScreen(surface);
    ASSERT_EQ(glyphs.size(), 30u) << "three names of five characters, each with its shadow";
    const auto apart = [](int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
        return ax + aw <= bx || bx + bw <= ax || ay + ah <= by || by + bh <= ay;
    };
    // The faces (every second glyph, after its shadow), five to a name.
    for (size_t a = 1; a < 30; a += 2) {
        SCOPED_TRACE(std::to_string(glyphs[a].x) + ", " + std::to_string(glyphs[a].y));
        for (size_t b = a + 2; b < 30; b += 2) {
            if (a / 10 != b / 10) {
                EXPECT_TRUE(apart(glyphs[a].x, glyphs[a].y, 25, 25, glyphs[b].x, glyphs[b].y, 25, 25));
            }
        }
        for (const GridPoint& cell : points)
            EXPECT_TRUE(apart(glyphs[a].x, glyphs[a].y, 25, 25, cell.x - 18, cell.y - 18, 36, 18));
        EXPECT_GE(glyphs[a].x, points[0].x - 2);
    }
}

TEST_F(BigMapTest, TheLeadIsDrawnAtTheCentre)
{
    enterWorld();
    RecordingSurface surface;
    surface.pictures.clear();
    // The lead is not a world-map picture: its point is kept as it is drawn.
    currentWorldMap->drawView(&surface);
    EXPECT_EQ(currentWorldMap->lead->getX(), 320);
    EXPECT_EQ(currentWorldMap->lead->getY(), 240);
}

} // namespace

namespace {

// What the map's callouts were asked, in order.
std::vector<std::string> calls;

struct RecordedCallouts {
    RecordedCallouts()
    {
        calls.clear();
        worldCallouts.maps.openMainMenu = [] {
            calls.push_back("menu item " + std::to_string(itemToUse));
            itemToUse = 5; // a use in the menu finds no event on the world map
        };
        worldCallouts.maps.openHealPanel = [] { calls.push_back("heal"); };
        worldCallouts.maps.openCarriage = [] {
            calls.push_back("carriage");
            return int32_t(1);
        };
    }
    ~RecordedCallouts() { worldCallouts.maps = MapCallouts{}; }
};

} // namespace

TEST_F(BigMapTest, EscapeF1AndGOpenTheMenuTheHealingAndTheCarriage)
{
    enterWorld();
    CObjBigMap* map = currentWorldMap;
    const struct {
        int key;
        std::vector<std::string> calls;
    } cases[] = {{27, {"menu item 2"}}, {282, {"heal"}}, {103, {"carriage"}}};
    for (const auto& c : cases) {
        RecordedCallouts recorded;
        itemToUse = 2;
        KeyMessageData key = {c.key, 0};
        EXPECT_EQ(map->send_message(MSG_KEY, KEY_PRESS, &key), 1) << c.key;
        EXPECT_EQ(calls, c.calls) << c.key;
        if (c.key == 27) {
            EXPECT_EQ(itemToUse, -1);
        }
    }
    // Without the screens the keys are still taken.
    KeyMessageData escape = {27, 0};
    EXPECT_EQ(map->send_message(MSG_KEY, KEY_PRESS, &escape), 1);
}
