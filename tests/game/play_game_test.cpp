// The program's top: the game in play left for the title (from the map's
// menu, from inside an event) ends everything that ran, the title sequence
// runs from the top with no map under it, and a game loaded from a menu goes
// on with its saved event from the top.
#include "game/startup.h"

#include "world/world_map_fixture.h"

#include "support/game_process.h"

#include "base/zyr_exception.h"
#include "screens/game_left.h"
#include "screens/start_menu.h"
#include "ui/objects/zyr_object.h"
#include "world/maps/map_callouts.h"
#include "world/world_callouts.h"

#include <set>

namespace {

class PlayGameTest : public WorldMapTest {
protected:
    void SetUp() override
    {
        WorldMapTest::SetUp();
        writeTitlePictures(folder().path());
        writeSolidPicture(folder().file("mirel/pic/各种流程菜单/过场配图/战败00a.png"), 640, 480, 90, 0, 0);
        folder().write("mirel/ani_script/opening_ani.txt", "[0:00.00] end\n");
        worldCallouts.events.runTitleScreen = returnToTitle;
        worldCallouts.maps.openMainMenu = [] { returnToTitle(); }; // the picture menu's 初始
        ui().clock().armWatchdog(600000);
    }
    void TearDown() override
    {
        worldCallouts.maps = MapCallouts{};
        WorldMapTest::TearDown();
    }

    // Plays from `start` until the title menu's quit button ends the game,
    // which passes through playGame as the game's quit.
    void playUntilTheTitleQuits(void (*start)())
    {
        noteObjects();
        bool quit = false;
        try {
            playGame(start);
        } catch (const ZYR_Exception& e) {
            quit = e.errorNumber() == ERR_GAME_QUIT;
        }
        EXPECT_TRUE(quit);
        EXPECT_EQ(StartMenu, nullptr);
        EXPECT_EQ(liveObjectsMadeSince(), std::vector<uint32_t>{});
    }
    // At `ms` into the run: what stands once the title is up, then its quit.
    void atTheTitle(uint32_t ms)
    {
        at(ms, [this] {
            ASSERT_NE(StartMenu, nullptr);
            titleShown = StartMenu->isVisible();
            noMap = currentWorldMap == nullptr && currentSceneMap == nullptr;
            eventsRunning = eventNestingDepth();
            // Besides what stood before the game: the title menu and its buttons.
            for (uint32_t id : liveObjectsMadeSince()) {
                const ZYR_Object* object = get_object_by_id(id);
                if (object != StartMenu && object->getParent() != StartMenu)
                    leftOver.push_back(object->getKind());
            }
            StartMenu->selected = 4; // 离开
            ui().tapKey(SDLK_RETURN);
        });
    }
    // The objects that stand before the game is played (the test's own
    // scheduler among them).
    void noteObjects()
    {
        before.clear();
        for (const auto& [id, object] : ObjectRegistry)
            before.insert(id);
    }
    std::vector<uint32_t> liveObjectsMadeSince() const
    {
        std::vector<uint32_t> made;
        for (const auto& [id, object] : ObjectRegistry)
            if (!before.count(id))
                made.push_back(id);
        return made;
    }

    std::set<uint32_t> before;
    bool titleShown = false;
    bool noMap = false;
    int eventsRunning = -1;
    std::vector<uint32_t> leftOver;
};

TEST_F(PlayGameTest, TheTitleAskedForOnTheMapRunsFromTheTopWithNoMapUnderIt)
{
    after(100, [this] { ui().tapKey(SDLK_ESCAPE); });
    atTheTitle(400);
    playUntilTheTitleQuits([] { enterBigMap(); });
    EXPECT_TRUE(titleShown);
    EXPECT_TRUE(noMap);
    EXPECT_EQ(leftOver, std::vector<uint32_t>{});
}

TEST_F(PlayGameTest, AnEventThatLeavesTheGameGoesNoFurther)
{
    // Variable 10 set, the lost game (its picture waits for a key), then
    // variable 11 set.
    setEvents({{1, ext(0, 10, 1) + Words{15} + ext(0, 11, 1) + Words{-1}}});
    after(100, [this] { ui().tapKey(SDLK_RETURN); }); // past the lost game's picture
    atTheTitle(400);
    playUntilTheTitleQuits([] { runEvent(1, 0); });
    EXPECT_EQ(eventVariables[10], 1);
    EXPECT_EQ(eventVariables[11], 0);
    EXPECT_TRUE(titleShown);
    EXPECT_EQ(eventsRunning, 0);
    EXPECT_EQ(leftOver, std::vector<uint32_t>{});
}

TEST_F(PlayGameTest, AGameLoadedFromInsideAnEventGoesOnWithItsSavedEventFromTheTop)
{
    // Event 1 sets variable 10, then its save point's panel stands for a
    // menu's load: the slot loaded names event 2 at offset 8 (its second
    // instruction) as its saved event.  Event 1 goes no further.
    setEvents({{1, ext(0, 10, 1) + Words{71} + ext(0, 13, 1) + Words{-1}},
               {2, ext(0, 11, 1) + ext(0, 12, 1) + Words{-1}}});
    worldCallouts.events.chooseAndSaveGame = [] {
        gameData.GameStateWords[StateWord::resumeEvent] = 2;
        gameData.GameStateWords[StateWord::resumeOffset] = 8;
        throw GameLeft{GameLeft::Next::LoadedGame, 3};
    };
    static int depthUnderTheSavedEvent;
    depthUnderTheSavedEvent = -1;
    worldCallouts.showTitleMenu = [](bool visible) {
        if (!visible) // just before it runs
            depthUnderTheSavedEvent = eventNestingDepth();
    };
    after(100, [] { throwGameQuit(); });
    noteObjects();
    bool quit = false;
    try {
        playGame([] { runEvent(1, 0); });
    } catch (const ZYR_Exception& e) {
        quit = e.errorNumber() == ERR_GAME_QUIT;
    }
    worldCallouts.showTitleMenu = nullptr;
    worldCallouts.events.chooseAndSaveGame = nullptr;
    EXPECT_TRUE(quit);
    EXPECT_EQ(depthUnderTheSavedEvent, 0);
    EXPECT_EQ(eventVariables[10], 1);
    EXPECT_EQ(eventVariables[13], 0);
    EXPECT_EQ(eventVariables[11], 0);
    EXPECT_EQ(eventVariables[12], 1);
    EXPECT_EQ(gameData.GameStateWords[StateWord::resumeEvent], 0);
    EXPECT_EQ(liveObjectsMadeSince(), std::vector<uint32_t>{});
}

} // namespace
