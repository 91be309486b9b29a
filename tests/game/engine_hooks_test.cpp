// The services the program hands down to the lower layers at start-up.
#include "game/engine_hooks.h"
#include "platform/platform_seams.h"
#include "world/world_callouts.h"
#include "ui/ui_callouts.h"
#include "script/script_callouts.h"
#include "screens/game_left.h"
#include "screens/screens_callouts.h"
#include "screens/screens_seams.h"
#include "screens/menus/carriage.h"
#include "screens/menus/role_list.h"
#include "screens/settings_screen.h"
#include "world/maps/map_callouts.h"

#include "base/message_box.h"
#include "base/zyr_exception.h"
#include "battle/action_frames.h"
#include "battle/bindings/battle_bindings.h"
#include "battle/screens/battle_callouts.h"
#include "battle/bindings/battle_variables.h"
#include "battle/loop/enter_battle.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/graph_sdl.h"
#include "graphics/bounded_picture.h"
#include "graphics/image_cache.h"
#include "graphics/picture_id.h"
#include "graphics/surface_factory.h"
#include "platform/desktop.h"
#include "platform/quit_signal.h"
#include "platform/sdl_platform.h"
#include "screens/menus/panel_item.h"
#include "script/script_runner.h"
#include "script/velt_parser.h"
#include "support/log_guard.h"
#include "ui/loop/busy_guard.h"
#include "ui/loop/event_source.h"
#include "ui/objects/battle_view.h"
#include "world/media/cutscenes.h"
#include "world/events/event_callouts.h"
#include "world/records/game_data.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/bindings/system_functions.h"

#include "runners/velt_run/velt_run_core.h"
#include "script/velt_test_support.h"
#include "support/png_files.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/ui_harness.h"
#include "support/x_platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

class EngineHooksTest : public testing::Test {
protected:
    void SetUp() override
    {
        resetSettingsGlobals();
        installEngineHooks();
    }
    void TearDown() override
    {
        delete ScreenSurface;
        ScreenSurface = nullptr;
        closePlatform();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setSystemMessageHook(nullptr);
        setInputTextHook(nullptr);
        setPlatformInput(nullptr);
        resetSettingsGlobals();
    }
};

} // namespace

TEST_F(EngineHooksTest, PicturesAreLookedUpInTheGameDataAndTheActionFrames)
{
    EXPECT_EQ(pictureTables.worldMap, &gameData.WorldMapPictures);
    EXPECT_EQ(pictureTables.scene, &gameData.ScenePictures);
    EXPECT_EQ(pictureTables.battle, &gameData.BattlePictures);
    EXPECT_EQ(pictureTables.effects, &gameData.EffectPictures);
    EXPECT_EQ(pictureTables.actionFrames, ActionFrames);
}

// The console tools list the system functions before any script ran.
TEST_F(EngineHooksTest, TheScriptsFunctionTableIsTheGamesRowsFromTheStart)
{
    EXPECT_EQ(systemFunctionTable.data(), systemFunctionRows.data());
    EXPECT_EQ(systemFunctionTable.size(), systemFunctionRows.size());
}

TEST_F(EngineHooksTest, TheEndOfAPlaythroughPlaysTheEnding)
{
    EXPECT_EQ(worldCallouts.events.playEnding, &playEnding);
}

// Going back to the title (rows 15 and 62, the picture menu's 初始) and
// loading from an in-game menu leave the game in play for the program's top.
TEST_F(EngineHooksTest, TheTitleAndTheInGameLoadLeaveTheGameInPlay)
{
    EXPECT_EQ(worldCallouts.events.runTitleScreen, &returnToTitle);
    EXPECT_EQ(menuScreens.runTitleScreen, &returnToTitle);
    EXPECT_EQ(menuScreens.chooseAndLoadGame, &chooseAndLoadGameInPlay);
}

// Rows 68 and 70 reach the summoning and the role list; 'g' on the world
// map reaches the carriage.
TEST_F(EngineHooksTest, TheSummoningTheRoleListAndTheCarriageAreReached)
{
    EXPECT_NE(worldCallouts.events.summonCompanion, nullptr);
    EXPECT_EQ(worldCallouts.events.chooseRole, &chooseRole);
    EXPECT_EQ(worldCallouts.maps.openCarriage, &openCarriage);
    EXPECT_NE(screensCallouts.setFullScreen, nullptr);
}

// Instructions 6 and 86 run their battles; the scripts see the battle's
// variables, quiet outside a battle, from their first set-up on.
TEST_F(EngineHooksTest, EventsEnterBattlesAndTheBattlesVariablesAreBoundAtTheSetUp)
{
    EXPECT_EQ(worldCallouts.events.enterBattle, &enterBattle);

    TempDir scripts;
    scripts.write("alias.velt", "");
    const std::string savedRoot = scriptRoot;
    scriptRoot = scripts.path() + "/";
    resetScriptState();
    resetScriptBindings();
    const std::string output = captureOutput([] {
        CVELTParser parser;
        const std::string script =
            velt_run::toGbk(utf8(u8"显示并换行 $S战斗状态, \"/\", ?S大小(&S所有活着角色), \"/\", $S游戏模式\n"));
        runScriptText(parser, script.c_str(), nullptr, false);
    });
    EXPECT_EQ(battleVariablesField(), nullptr);
    resetScriptState();
    resetScriptBindings();
    scriptRoot = savedRoot;
    EXPECT_NE(output.find("0 / 0 / 0"), std::string::npos) << output;
}

// The battle's menus reach the status screen, the role list, the equipment
// view and the bag panel through their callouts.
TEST_F(EngineHooksTest, TheBattlesMenusReachTheScreensOfTheMenus)
{
    EXPECT_NE(battleCallouts.showStatusScreen, nullptr);
    EXPECT_NE(battleCallouts.showBattleRoleList, nullptr);
    EXPECT_NE(battleCallouts.showBattleEquipment, nullptr);
    EXPECT_NE(battleCallouts.chooseBagItem, nullptr);
}

TEST_F(EngineHooksTest, TheShopTheSaleAndTheForgingOpenTheBagPanel)
{
    EXPECT_EQ(worldCallouts.events.openShop, &openShop);
    EXPECT_EQ(worldCallouts.events.openSellPanel, &openSellPanel);
    EXPECT_EQ(worldCallouts.events.chooseItemFiltered, &chooseItemWithCaption);
}

// The battle's system functions answer from the first parser reset on: the
// battle hands in a code for every row of the table without one.
TEST_F(EngineHooksTest, TheBattleGivesTheScriptsItsFunctionsTablesAndView)
{
    EXPECT_FALSE(worldCallouts.battle.systemFunctions.empty());
    EXPECT_EQ(worldCallouts.battle.roleMembers, &battleRoleMemberTable);
    EXPECT_EQ(uiCallouts.battleView, &runningBattleView);

    TempDir scripts;
    scripts.write("alias.velt", "");
    const std::string savedRoot = scriptRoot;
    scriptRoot = scripts.path() + "/";
    resetScriptState();
    resetScriptBindings();
    // The script error's log line names the reason.
    const auto messageOf = [](const char8_t* text) {
        return captureOutput([text] {
            CVELTParser parser;
            const std::string script = velt_run::toGbk(utf8(text));
            try {
                runScriptText(parser, script.c_str(), nullptr, false);
            } catch (ZYR_Exception&) {
            }
        });
    };
    ExpectLogged notInBattle("不在战斗中，不能使用本函数。");
    const std::string outside = messageOf(u8"?S获得战场角色(1, 1)\n");
    for (const VELTFuncEntry& row : systemFunctionRows) {
        EXPECT_NE(systemFunctionOfIndex(row.index), nullptr) << row.index;
        EXPECT_NE(systemFunctionMap.at(std::string("S") + row.name).handler, nullptr) << row.index;
    }
    const std::string later = messageOf(u8"?S选择攻击目标(0, 0, 0, 0, 0, 0)\n");
    // 特技是否命中 answers outside a battle too: 0.
    const std::string hits = messageOf(u8"如果 ?S特技是否命中(0, 100) = 0 那么 ?S获得战场角色(2, 2)\n");
    resetScriptState();
    resetScriptBindings();
    scriptRoot = savedRoot;
    EXPECT_NE(outside.find(utf8(u8"不在战斗中，不能使用本函数。")), std::string::npos) << outside;
    EXPECT_NE(later.find(utf8(u8"不在战斗中，不能使用本函数。")), std::string::npos) << later;
    EXPECT_NE(hits.find(utf8(u8"不在战斗中，不能使用本函数。")), std::string::npos) << hits;
}

TEST_F(EngineHooksTest, FileErrorsReachTheDesktopMessageBox)
{
    std::string seenText;
    std::string seenTitle;
    setSystemMessageHook([&](const std::string& text, const std::string& title) {
        seenText = text;
        seenTitle = title;
    });
    showMessageBox("不能创建存档文件，该文件可能被占用。", "Error");
    EXPECT_EQ(seenText, utf8(u8"不能创建存档文件，该文件可能被占用。"));
    EXPECT_EQ(seenTitle, "Error");
}

TEST_F(EngineHooksTest, TheInputDialogLeavesFullScreen)
{
    FullScreen = 1;
    OpenGL = 0;
    setInputTextHook([](const std::string&, const std::string&) { return std::optional<std::string>("x"); });
    ASSERT_NE(inputTextDialog("名字", nullptr), nullptr);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(OpenGL, 1); // the window's setting again
}

TEST_F(EngineHooksTest, ClosingTheWindowEndsTheGame)
{
    ASSERT_NE(uiCallouts.quitRequest, nullptr);
    try {
        uiCallouts.quitRequest();
        FAIL();
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
}

TEST_F(EngineHooksTest, PlatformCloseEmptiesThePictureCaches)
{
    OpenGL = 0;
    Audio = 0;
    initPlatform();
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 32, 0, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    applyCacheLimits();
    ASSERT_TRUE(pictureIdCache.insert(7, picture));
    closePlatform();
    EXPECT_FALSE(pictureIdCache.holds(7));
    EXPECT_EQ(pictureIdCache.count(), 0u);
}

TEST_F(EngineHooksTest, MouseFollowsAResizedOpenGlWindow)
{
    ASSERT_NO_FATAL_FAILURE(startOpenGlPlatformOnX());
    if (IsSkipped())
        return;
    ManualInput input;
    setPlatformInput(&input);
    ScreenSurface = createScreenSurface(1280, 960, 0);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    int x = 0;
    int y = 0;
    input.mouseX = 1279;
    input.mouseY = 959;
    getMouseState(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    // Resized by the player: SDL's own window record keeps the old size.
    ScreenSurface->setWindowSize(1920, 1440, 0);
    input.mouseX = 1919;
    input.mouseY = 1439;
    getMouseState(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
}

namespace {

// A script loop that never waits, run with the hooks the game installs.  The
// test's own watchdog wraps the program's loop hook and ends a loop that
// outlives what the guard allows.
class LoopThatNeverWaits : public EngineHooksTest {
protected:
    static constexpr int kWatchdogPasses = 1000000;

    void SetUp() override
    {
        EngineHooksTest::SetUp();
        savedRoot_ = scriptRoot;
        scripts_.write("alias.velt", "");
        scriptRoot = scripts_.path() + "/";
        resetScriptState();
        ui_.emplace();
        busyGuard.reset();
        passes = 0;
        programHook = scriptCallouts.loopPass;
        ASSERT_NE(programHook, nullptr);
        scriptCallouts.loopPass = [] {
            if (++passes > kWatchdogPasses)
                throw std::runtime_error("watchdog: the loop was never interrupted");
            programHook();
        };
    }
    void TearDown() override
    {
        scriptCallouts.loopPass = programHook;
        busyGuard.reset();
        ui_.reset();
        resetScriptState();
        scriptRoot = savedRoot_;
        EngineHooksTest::TearDown();
    }

    // Runs a script text (UTF-8) and returns the error number that ended it (0: none).
    int run(const char8_t* text)
    {
        CVELTParser parser;
        const std::string script = velt_run::toGbk(utf8(text));
        try {
            runScriptText(parser, script.c_str(), nullptr, false);
        } catch (ZYR_Exception& e) {
            return e.errorNumber();
        }
        return 0;
    }

    static inline int passes = 0;
    static inline void (*programHook)() = nullptr;
    TempDir scripts_;
    std::string savedRoot_;
    std::optional<UiHarness> ui_;
};

TEST_F(LoopThatNeverWaits, AQuitRequestEndsTheGameAndLeavesTheOtherInputQueued)
{
    const struct {
        const char* what;
        void (*request)(UiHarness& ui);
    } requests[] = {
        {"the window's close button", [](UiHarness& ui) { ui.closeWindow(); }},
        {"SIGTERM", [](UiHarness&) { std::raise(SIGTERM); }},
    };
    struct sigaction current = {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    ASSERT_NE(current.sa_handler, SIG_DFL) << "SDL queues SIGTERM as a quit request";
    for (const auto& r : requests) {
        SCOPED_TRACE(r.what);
        passes = 0;
        busyGuard.reset();
        ui_->tapKey(SDLK_a);
        r.request(*ui_);
        EXPECT_EQ(run(u8"每当 1 的时候 { }\n"), ERR_GAME_QUIT);
        EXPECT_EQ(passes, int(kBusySteps));
        // The key's press and release wait for the next loop.
        SDL_Event left[4];
        ASSERT_EQ(SDL_PeepEvents(left, 4, SDL_GETEVENT, SDL_ALLEVENTS), 2);
        EXPECT_EQ(left[0].type, SDL_KEYDOWN);
        EXPECT_EQ(left[1].type, SDL_KEYUP);
    }
}

TEST_F(LoopThatNeverWaits, ALoopThatEndsIsNeverCutShort)
{
    static int asked;
    asked = 0;
    uiCallouts.quitRequest = [] { ++asked; }; // the player answers "no"
    ui_->closeWindow();
    EXPECT_EQ(run(u8"$n <-- 0\n对每一个 从 1 到 250000 之中的 $i $n + <-- 1\n"
                  u8"如果 $n != 250000 那么 $x <-- 1 / 0\n"),
              0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(passes, 250000);
}

} // namespace

// A player's picture that unpacks for most of a second answers the quit
// signal while it unpacks: the decoder's pause points look at the input.
TEST_F(EngineHooksTest, APicturesSlowUnpackAnswersTheQuitSignal)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    const std::string black = pngFile({512, 512});
    const uint64_t rows = pngRowBytes(512, 512, 3, 8, false);
    dir.write("replay/slow.png", withEmptyBlocksFirst(black, packedImageDataBound(rows) - imageDataSize(black), 1000));
    quitSignalReceived = 1;
    try {
        std::unique_ptr<CGraphInterface> picture(loadBoundedPng("replay/slow.png", kReplayPictureBounds));
        ADD_FAILURE() << "the picture was unpacked whole past the quit signal";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
    quitSignalReceived = 0;
}

