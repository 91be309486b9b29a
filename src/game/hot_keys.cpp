/*
 * Turns a key press into a changed setting or an action, and tells the caller whether the key was
 * consumed. handleHotKey first settles the message pause, then picks the action by key and Alt.
 * Speeds and volumes go through their setters, full screen and life bars through the game
 * settings, and the other toggles flip their globals here; of those, the frame counter and the hit
 * rate are also written to UserConfig when it exists.
 */
#include "game/hot_keys.h"

#include "base/log.h"
#include "base/replay_flags.h"
#include "base/zyr_exception.h"
#include "battle/field/obj_battle.h"
#include "battle/screens/battle_input_hooks.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "game/game_settings.h"
#include "graphics/graph_interface.h"
#include "platform/audio.h"
#include "screens/update_dialog.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/objects/ui_messages.h"
#include "ui/objects/zyr_object.h"
#include "world/records/game_data.h"
#include "world/maps/mode_switching.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int32_t kMessageMs = 2000;
constexpr int kScreenshotNames = 10000;
constexpr const char* kScreenshotFolder = "screenshot";

constexpr const char* kOpenGLComment =
    "0-使用OpenGL, 1-不使用OpenGL。启动时出现白屏，请将此项设为0并重启游戏。";
constexpr const char* kHitRateComment = "战斗中是否显示命中率";

void showStatus(const char* text)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is shown as it
    // stands.
    showStatusMessage(kMessageMs, "%s", text);
}

void showOnOff(const char* on, const char* off, bool value)
{
    showStatus(value ? on : off);
}

// The path exists on disk: asked of the file system each time (a cached
// answer would let a second shot overwrite the first).
bool pathExists(const char* path)
{
    // Only ENOENT counts as absent. Any other failure, such as a folder that may not be searched,
    // counts as present, so a name in doubt is skipped rather than written over.
    struct stat info;
    return stat(path, &info) == 0 || errno != ENOENT;
}

// Alt+D on the title: the next start uses the software surface.  The game
// ends through the game-quit exception, so the shutdown runs.
[[noreturn]] void turnOpenGLOffAndQuit()
{
    if (UserConfig) {
        UserConfig->setInt("OpenGL", 0, kOpenGLComment);
        UserConfig->trySave();
    }
    throwGameQuit();
}

void toggleShowFPS()
{
    ShowFPS = ShowFPS ? 0 : 1;
    if (UserConfig) {
        UserConfig->setInt("ShowFPS", ShowFPS, "");
        UserConfig->trySave();
    }
}

void cycleShowHitRate()
{
    // Steps 0, 1, 2 and back to 0. A value outside that range, say 7 or -1 from an edited setting,
    // also becomes 0, which keeps the index into the three texts valid.
    ShowHitRate = ShowHitRate >= 2 || ShowHitRate < 0 ? 0 : ShowHitRate + 1;
    if (UserConfig)
        UserConfig->setInt("ShowHitRate", ShowHitRate, kHitRateComment);
    static const char* const kTexts[] = {"战斗中不显示命中率", "战斗中显示命中率文字和数字", "战斗中显示命中率数字"};
    showStatus(kTexts[ShowHitRate]);
}

} // namespace

std::string takeScreenshot()
{
    if (!pathExists(kScreenshotFolder))
        mkdir(kScreenshotFolder, S_IRWXU | S_IXGRP | S_IXOTH);
    char name[64];
    // Takes the lowest free number, so gaps are filled: with 0000 and 0002 on disk the next
    // picture is 0001. The last number tried is 9999, which still fits the four digits.
    for (int n = 0; n < kScreenshotNames; ++n) {
        std::snprintf(name, sizeof name, "%s/mirel_%04d.png", kScreenshotFolder, n);
        if (pathExists(name))
            continue;
        // A picture that cannot be written is logged by the surface and not
        // reported as saved.
        if (!ScreenSurface || ScreenSurface->savePNG(name) < 0)
            return std::string();
        showStatusMessage(kMessageMs, "成功保存截图到%s", name);
        return name;
    }
    showStatus("screenshot目录下图片太多，截图失败。");
    return std::string();
}

int32_t handleHotKey(int32_t key, bool alt)
{
    // This runs before the key is looked up, so even a key that is not a hot key ends the pause.
    if (key != HotKey::P) {
        // Any other key lets paused messages time out again, except during a
        // replay's playback, whose controls own the pause.
        const bool inBattle = gameData.GameStateWords[StateWord::currentPlace] == Place::Battle;
        if (!(inBattle && currentBattle && currentBattle->playback))
            messagePause = false;
    }
    switch (key) {
    case HotKey::P:
        // A second P does not end the pause; it is reported as not consumed.
        if (messagePause)
            return 0;
        messagePause = true;
        showStatus("暂停消息与对白，按任意其它键恢复。");
        return 1;
    case HotKey::Tab:
        setShowLifeBar(-1);
        return 1;
    case HotKey::Return:
    case HotKey::KeypadEnter:
        if (!alt)
            return 0;
        setFullScreen(-1);
        return 1;
    case HotKey::Comma:
    case HotKey::Period:
        // The message reads the global after the setter has run, so it shows the value the setter
        // left, not the one asked for. The walking speed and the volumes below work the same way.
        setBattleSpeed(BattleSpeed + (key == HotKey::Comma ? -1 : 1));
        showStatusMessage(kMessageMs, "战斗速度：%d", BattleSpeed);
        return 1;
    case HotKey::Semicolon:
    case HotKey::Apostrophe:
        setWalkSpeed(WalkSpeed + (key == HotKey::Semicolon ? -1 : 1));
        showStatusMessage(kMessageMs, "行走速度：%d", WalkSpeed);
        return 1;
    case HotKey::Minus:
    case HotKey::KeypadMinus:
    case HotKey::Equals:
    case HotKey::KeypadPlus:
        setMusicVolume(MusicVolume + (key == HotKey::Minus || key == HotKey::KeypadMinus ? -1 : 1));
        showStatusMessage(kMessageMs, "背景音乐音量大小：%d", MusicVolume);
        return 1;
    case HotKey::LeftBracket:
    case HotKey::RightBracket:
        setSoundVolume(SoundVolume + (key == HotKey::LeftBracket ? -1 : 1));
        showStatusMessage(kMessageMs, "音效音量大小：%d", SoundVolume);
        return 1;
    case HotKey::D:
        // The call leaves by an exception, so the return below is reached only when Alt is up or
        // the game is not at the title.
        if (alt && gameData.GameStateWords[StateWord::currentPlace] == Place::Title)
            turnOpenGLOffAndQuit();
        return 0;
    case HotKey::S:
        if (!alt)
            return 0;
        toggleShowFPS();
        return 1;
    case HotKey::V:
        if (!alt)
            return 0;
        openUpdateDialog(); // nothing while one is open
        return 1;
    case HotKey::F2:
        // F2, F3 and F5 change only the variable here; nothing is written to UserConfig.
        ObstacleTransparent = ObstacleTransparent ? 0 : 1;
        showOnOff("场景透视效果：打开", "场景透视效果：关闭", ObstacleTransparent != 0);
        return 1;
    case HotKey::F3:
        ShowGridOnBField = ShowGridOnBField ? 0 : 1;
        showOnOff("显示战场上可移动处的格子：打开", "显示战场上可移动处的格子：关闭", ShowGridOnBField != 0);
        return 1;
    case HotKey::F4:
        // With Alt the root gets the window's quit message, which onScreenRootMessage answers with
        // confirmQuit. The key is consumed even when there is no root or no battle to act on.
        if (alt) {
            if (ScreenRoot)
                ScreenRoot->send_message(MSG_WINDOW, WINDOW_QUIT, nullptr);
        } else if (currentBattle) {
            giveUpBattle(*currentBattle);
        }
        return 1;
    case HotKey::F5:
        carriageMouseScroll = !carriageMouseScroll;
        showOnOff("马车界面鼠标滚屏：打开", "马车界面鼠标滚屏：关闭", carriageMouseScroll);
        return 1;
    case HotKey::F6:
        cycleShowHitRate();
        return 1;
    case HotKey::PrintScreen:
        // The returned name is not needed here, and the key counts as consumed even if no picture
        // was saved.
        takeScreenshot();
        return 1;
    default:
        return 0;
    }
}
