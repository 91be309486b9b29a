// The screen root's hook: the hot keys as one table, the pause sequence, the
// screenshot names, Alt+D on the title, the window's resize and quit
// messages, and full screen remaking the screen surface.
#include "game/hot_keys.h"

#include "support/widget_fixture.h"

#include "base/replay_flags.h"
#include "base/zyr_exception.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "game/game_settings.h"
#include "game/screen_root.h"
#include "screens/update_dialog.h"
#include "ui/widgets/message_services.h"
#include "world/records/game_data.h"
#include "world/maps/map_state.h"

#include <sys/stat.h>

#include <string>

namespace {

// Drives the screen root's hook with key and window messages and checks what the player would
// notice: whether the message was consumed, which global setting changed and which status text
// appeared. Keys go through press(), which enters by the root's send_message, so the hook runs as
// part of the root's own handling. The settings are process-wide globals, so a test sets the ones
// it depends on before its first press, and the fixture resets the pause, the carriage scrolling
// and the current place around each test. Keys that open a dialog hold press() until it closes, so
// those tests schedule the closing Escape beforehand with after().
class HotKeyTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        makeStatusBar();
        root()->set_message_hook(onScreenRootMessage);
        messagePause = false;
        carriageMouseScroll = false;
        // Alt+D throws on the title, so the table's Alt+D row can only get its 0 in another place.
        gameData.GameStateWords[StateWord::currentPlace] = Place::WorldMap;
    }
    void TearDown() override
    {
        // Undone in reverse: the hook goes first and the base fixture last, so no later test meets
        // this hook or these globals.
        root()->set_message_hook(nullptr);
        messagePause = false;
        carriageMouseScroll = false;
        gameData.GameStateWords[StateWord::currentPlace] = 0;
        WidgetTest::TearDown();
    }

    // The key pressed through the root, as the event loop offers it.
    int32_t press(int key, SDLMod mods = KMOD_NONE)
    {
        // The modifiers go both into the shared input state and into the message, so the two agree
        // whichever one a handler reads.
        ui().input().mods = mods;
        KeyMessageData data = {key, int32_t(mods)};
        // Cleared first, so a text found afterwards comes from this press and not from an earlier
        // one.
        clearStatusMessage();
        const int32_t consumed = root()->send_message(MSG_KEY, KEY_PRESS, &data);
        // Skipped when send_message throws; a test that expects an exception has to clear the
        // modifiers itself.
        ui().input().mods = KMOD_NONE;
        return consumed;
    }
    // A null text becomes an empty string, since std::string must not be built from a null
    // pointer.
    static std::string status() { return statusMessageText() ? statusMessageText() : ""; }
};

TEST_F(HotKeyTest, TheTableOfKeysTheirMessagesAndSettings)
{
    // The rows run in order on these start values and build on each other: comma takes BattleSpeed
    // from 4 to 3, and the period in the next row brings it back to 4. F6 likewise steps
    // ShowHitRate 0, 1, 2 and back to 0.
    BattleSpeed = 4;
    WalkSpeed = 4;
    ShowHitRate = 0;
    ObstacleTransparent = 0;
    ShowGridOnBField = 0;
    ShowFPS = 0;
    const struct {
        int key;
        SDLMod mods;
        int consumed;
        const char* message;
        const int* setting;
        int value;
    } rows[] = {
        {HotKey::Comma, KMOD_NONE, 1, "战斗速度：3", &BattleSpeed, 3},
        {HotKey::Period, KMOD_NONE, 1, "战斗速度：4", &BattleSpeed, 4},
        {HotKey::Semicolon, KMOD_NONE, 1, "行走速度：3", &WalkSpeed, 3},
        {HotKey::Apostrophe, KMOD_NONE, 1, "行走速度：4", &WalkSpeed, 4},
        {HotKey::Minus, KMOD_NONE, 1, "背景音乐音量大小：", nullptr, 0},
        {HotKey::KeypadPlus, KMOD_NONE, 1, "背景音乐音量大小：", nullptr, 0},
        {HotKey::LeftBracket, KMOD_NONE, 1, "音效音量大小：", nullptr, 0},
        {HotKey::RightBracket, KMOD_NONE, 1, "音效音量大小：", nullptr, 0},
        {HotKey::F2, KMOD_NONE, 1, "场景透视效果：打开", &ObstacleTransparent, 1},
        {HotKey::F2, KMOD_NONE, 1, "场景透视效果：关闭", &ObstacleTransparent, 0},
        {HotKey::F3, KMOD_NONE, 1, "显示战场上可移动处的格子：打开", &ShowGridOnBField, 1},
        {HotKey::F6, KMOD_NONE, 1, "战斗中显示命中率文字和数字", &ShowHitRate, 1},
        {HotKey::F6, KMOD_NONE, 1, "战斗中显示命中率数字", &ShowHitRate, 2},
        {HotKey::F6, KMOD_NONE, 1, "战斗中不显示命中率", &ShowHitRate, 0},
        {HotKey::S, KMOD_LALT, 1, "", &ShowFPS, 1},
        {HotKey::S, KMOD_RALT, 1, "", &ShowFPS, 0},
        {HotKey::S, KMOD_NONE, 0, "", &ShowFPS, 0},
        {HotKey::Return, KMOD_NONE, 0, "", nullptr, 0},
        {HotKey::KeypadEnter, KMOD_NONE, 0, "", nullptr, 0},
        {HotKey::D, KMOD_LALT, 0, "", nullptr, 0},
        {HotKey::D, KMOD_NONE, 0, "", nullptr, 0},
        {HotKey::V, KMOD_NONE, 0, "", nullptr, 0},
        {HotKey::F4, KMOD_NONE, 1, "", nullptr, 0},
        {'a', KMOD_NONE, 0, "", nullptr, 0},
        {SDLK_UP, KMOD_NONE, 0, "", nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(press(row.key, row.mods), row.consumed);
        // Matches only at position 0, so this is a prefix test: the volume rows leave out the
        // number that follows, and an empty message accepts any status.
        EXPECT_EQ(status().rfind(row.message, 0), 0u) << status();
        if (row.setting) {
            EXPECT_EQ(*row.setting, row.value);
        }
    }
}

TEST_F(HotKeyTest, AltVOpensTheUpdateDialogOnce)
{
    bool sawDialog = false;
    // Scheduled before the press, because the outer press returns only after the Escape sent from
    // here has closed the dialog.
    after(50, [&] {
        sawDialog = isUpdateDialogOpen();
        // A second Alt+V while it runs opens nothing and is still taken.
        EXPECT_EQ(press(HotKey::V, KMOD_LALT), 1);
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(press(HotKey::V, KMOD_LALT), 1);
    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(isUpdateDialogOpen());
}

TEST_F(HotKeyTest, CommaAtSpeedZeroKeepsZeroAndStillTells)
{
    BattleSpeed = 0;
    EXPECT_EQ(press(HotKey::Comma), 1);
    EXPECT_EQ(BattleSpeed, 0);
    EXPECT_EQ(status(), "战斗速度：0");
}

TEST_F(HotKeyTest, PPausesOnceAndAnyOtherKeyLetsMessagesGoOnAgain)
{
    EXPECT_EQ(press(HotKey::P), 1);
    EXPECT_TRUE(messagePause);
    EXPECT_EQ(status(), "暂停消息与对白，按任意其它键恢复。");
    EXPECT_EQ(press(HotKey::P), 0) << "a second P reaches the focused object";
    EXPECT_TRUE(messagePause);
    // The key that ends the pause returns 0, so it is not swallowed and still goes on to the
    // focused object.
    EXPECT_EQ(press('a'), 0);
    EXPECT_FALSE(messagePause);
    EXPECT_EQ(press(HotKey::P), 1);
    EXPECT_EQ(status(), "暂停消息与对白，按任意其它键恢复。");
}

TEST_F(HotKeyTest, F5TogglesTheCarriageScrollingForThisRun)
{
    EXPECT_EQ(press(HotKey::F5), 1);
    EXPECT_TRUE(carriageMouseScroll);
    EXPECT_EQ(status(), "马车界面鼠标滚屏：打开");
    press(HotKey::F5);
    EXPECT_EQ(status(), "马车界面鼠标滚屏：关闭");
}

TEST_F(HotKeyTest, TabTogglesTheLifeBarsWithTheirMessage)
{
    ShowLifeBar = 1;
    EXPECT_EQ(press(HotKey::Tab), 1);
    EXPECT_EQ(ShowLifeBar, 0);
    EXPECT_EQ(status(), "战斗时显示人物血条：关闭");
}

TEST_F(HotKeyTest, ScreenshotsTakeTheFirstFreeNameAskingTheDiskEachTime)
{
    // Names 0000 and 0001 are taken, so the first shot gets 0002; that file then exists, and the
    // second shot moves on to 0003.
    mkdir("screenshot", 0755);
    folder().write("screenshot/mirel_0000.png", "x");
    folder().write("screenshot/mirel_0001.png", "x");
    EXPECT_EQ(press(HotKey::PrintScreen), 1);
    EXPECT_EQ(status(), "成功保存截图到screenshot/mirel_0002.png");
    EXPECT_TRUE(folder().exists("screenshot/mirel_0002.png"));
    EXPECT_EQ(folder().read("screenshot/mirel_0000.png"), "x");
    press(HotKey::PrintScreen);
    EXPECT_EQ(status(), "成功保存截图到screenshot/mirel_0003.png");
}

TEST_F(HotKeyTest, TheScreenshotFolderIsMadeWhenMissing)
{
    EXPECT_EQ(takeScreenshot(), "screenshot/mirel_0000.png");
    struct stat info;
    ASSERT_EQ(stat("screenshot", &info), 0);
    // The mask drops the file type bits. A usual umask of 022 takes nothing from 0711, but a
    // stricter one such as 077 would give 0700 and fail here.
    EXPECT_EQ(info.st_mode & 0777, 0711u);
}

TEST_F(HotKeyTest, AltDOnTheTitleEndsTheGameThroughTheQuitException)
{
    gameData.GameStateWords[StateWord::currentPlace] = Place::Title;
    try {
        press(HotKey::D, KMOD_LALT);
        FAIL() << "the game did not end";
    } catch (const ZYR_Exception& e) {
        // The number is checked because other errors use the same exception type.
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
    // The throw left press() before its own reset.
    ui().input().mods = KMOD_NONE;
}

TEST_F(HotKeyTest, AltF4AsksTheQuitQuestionOnce)
{
    // The question's box answers "no" by Escape.
    after(50, [&] { ui().tapKey(SDLK_ESCAPE); });
    EXPECT_EQ(press(HotKey::F4, KMOD_LALT), 1);
    EXPECT_FALSE(isQuitQuestionOpen());
}

TEST_F(HotKeyTest, ResizesKeepFourToThreeAndAMinimisedWindowIsIgnored)
{
    // With the ratio kept, the result is the largest 4:3 area inside the request: 1000 x 600 gives
    // 600 * 4 / 3 = 800 wide, and 800 x 800 gives 800 * 3 / 4 = 600 high. Rows with a width of 0
    // or 1 must leave 1000 x 600 untouched.
    const struct {
        int keep, w, h;
        int wantW, wantH;
    } rows[] = {
        {1, 1000, 600, 800, 600}, {1, 800, 800, 800, 600}, {1, 640, 480, 640, 480},
        {0, 1000, 600, 1000, 600}, {1, 0, 0, 1000, 600},    {0, 0, 300, 1000, 600},
        {1, 1, 1, 1000, 600},
    };
    WindowWidth = 1000;
    WindowHeight = 600;
    for (const auto& row : rows) {
        KeepScreenRatio = row.keep;
        ZYR_RECT size = {0, 0, row.w, row.h};
        EXPECT_EQ(root()->send_message(MSG_WINDOW, WINDOW_RESIZE, &size), 0);
        EXPECT_EQ(WindowWidth, row.wantW) << row.w << " x " << row.h;
        EXPECT_EQ(WindowHeight, row.wantH) << row.w << " x " << row.h;
        // An accepted size has overwritten the globals, so they are put back for the next row to
        // start from 1000 x 600.
        if (row.w > 1) {
            WindowWidth = 1000;
            WindowHeight = 600;
        }
    }
    KeepScreenRatio = 1;
}

TEST_F(HotKeyTest, FullScreenRemakesTheScreenSurfaceForTheRoot)
{
    // Back from full screen the player's setting decides; the tests' say no OpenGL.
    UserConfig = new CXMLConfig("config.xml", false);
    UserConfig->setInt("OpenGL", 0, "");
    // A destructor does the release because a failing ASSERT returns from the test at once and
    // would skip cleanup at the end.
    struct Release {
        ~Release()
        {
            delete UserConfig;
            UserConfig = nullptr;
        }
    } release;
    FullScreen = 0;
    setFullScreen(1);
    ASSERT_NE(ScreenSurface, nullptr);
    // The root must follow each switch to the current surface, in both directions, or it would go
    // on holding the one from before.
    EXPECT_EQ(root()->getSurface(), ScreenSurface);
    EXPECT_EQ(ScreenSurface->fullScreen, 1);
    EXPECT_EQ(ScreenSurface->width, 640);
    setFullScreen(0);
    EXPECT_EQ(root()->getSurface(), ScreenSurface);
    EXPECT_EQ(ScreenSurface->fullScreen, 0);
    EXPECT_EQ(FullScreen, 0);
}

} // namespace
