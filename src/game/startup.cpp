#include "game/startup.h"

#include "base/log.h"
#include "base/product.h"
#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "battle/action_frames.h"
#include "battle/replays/replay_autosave.h"
#include "files/atomic_file_writer.h"
#include "files/pak_archive.h"
#include "files/xml_config.h"
#include "devtools/developer_tools.h"
#include "game/engine_hooks.h"
#include "game/screen_root.h"
#include "graphics/fonts.h"
#include "graphics/graph_interface.h"
#include "patch/patch_config.h"
#include "platform/desktop.h"
#include "platform/quit_signal.h"
#include "platform/sdl_platform.h"
#include "files/settings.h"
#include "files/file_services.h"
#include "graphics/surface_factory.h"
#include "screens/game_left.h"
#include "screens/start_menu.h"
#include "script/script_bridge.h"
#include "script/script_files.h"
#include "script/script_runner.h"
#include "ui/loop/event_source.h"
#include "ui/loop/frame_render.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/message_services.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/resource_loader.h"
#include "world/maps/mode_switching.h"
#include "world/saves/save_game.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

constexpr const char* kPackList = "pak/pak.txt";

constexpr const char* kFirstRunNotice =
    "感谢您玩玉简绛霓录。\n检测到您第一次在本机玩，如果在您关闭本消息之后显示一个白色窗口而不能进入游戏，请按下alt-D然后重启游戏即可。\n"
    "Welcome to MIREL.\nWe detect that it is the first time you play MIREL on this device. If it shows a white "
    "window instead of starting the game after you click OK, pressing alt-D and restarting the game can solve this "
    "issue.";

// Local time noted at start-up, for the start line of the log.
struct tm startTime;

constexpr const char* kSkipButtonNormal = "mirel/pic/各种流程菜单/按键贴图/对话按键-跳过对话a.png";
constexpr const char* kSkipButtonLit = "mirel/pic/各种流程菜单/按键贴图/对话按键-跳过对话b.png";

void onQuitSignal(int)
{
    quitSignalReceived = 1;
}

// Shows the failure that ends the game; the exit status is 1 however the box
// closes (SIGTERM or SIGINT closes it too, its text then on the console).
int reportFailure(ZYR_Exception& failure)
{
    try {
        showSystemMessage(failure.fullMessage(), "Error");
    } catch (ZYR_Exception&) {
    }
    return 1;
}

// The Chinese font config.xml names is tried before the game takes it
// (graphics/fonts.h).  One that is refused is logged and the game's own
// font stands in for this run; config.xml keeps the name.
void takeSettingsFont()
{
    if (std::strcmp(fontPath, kGameFontPath) == 0)
        return;
    const FontTrial trial = tryFont(fontPath);
    if (trial.taken())
        return;
    logWarning("Font %s is refused: %s; the game's font %s stands in.\n", fontPath, trial.reason.c_str(),
               kGameFontPath);
    std::snprintf(fontPath, sizeof fontPath, "%s", kGameFontPath);
    FontName = kFontNameDefault;
    const int builtIn = fontOffsetFor(FontName);
    glyphOffset = builtIn != -1 ? builtIn : FontOffset;
}

template <class Object>
void deleteGlobal(Object*& object)
{
    Object* old = object;
    object = nullptr;
    delete old;
}

} // namespace

void findDataFolder()
{
    if (access(kPackList, F_OK) == 0)
        return;
    if (access("../pak/pak.txt", F_OK) == 0) {
        if (chdir("..") != 0)
            logError("Cannot change to the folder ..\n");
    } else if (access("../../pak/pak.txt", F_OK) == 0) {
        if (chdir("../..") != 0)
            logError("Cannot change to the folder ../..\n");
    }
}

void initGame()
{
    // The lower layers' hooks first: a program that starts the game without
    // gameMain (the test runners) gets them as well.
    installEngineHooks();

    // 1, 2: random seed and the start time of the log.
    time_t now = time(nullptr);
    srand(unsigned(now));
    localtime_r(&now, &startTime);

    // 3: the pack set listed in "pak/pak.txt".
    // Made before it is opened, so that packs opened before a failing one
    // stay with it until shutdown closes them.
    delete PackSet;
    PackSet = new CPakArchive();
    PackSet->open(kPackList);

    // 4: settings stores, settings, installed patches, updater.
    loadSettings();
    loadInstalledPatches();
    startUpdater();

    // 5: first-run notice.
    if (FirstTimeRun && OpenGL) {
        showSystemMessage(kFirstRunNotice, "欢迎 welcome");
        FirstTimeRun = 0;
        if (UserConfig) {
            UserConfig->setInt("FirstTimeRun", 0, "是否第一次运行本游戏");
            UserConfig->trySave(); // a folder that cannot be written does not stop the game
        }
    }

    // 6: log file.
    openLogFile();

    // 7: anti-aliasing off.
    AntiAlias = 0;

    // 8: platform, then the font of the settings tried.
    initPlatform();
    takeSettingsFont();

    // 9: key repeat.
    enableKeyRepeat(200, 50);

    // 10: start lines of the log.
    writeLog("Game started at %s\n", asctime(&startTime));
    writeLog("Platform init complete.\n");

    // What saves and replay saves interrupted in an earlier run left behind.
    removeStaleSaveTemporaries();
    removeStaleTemporaries(kReplayFolder, "replay save");

    // 11: the script archive.
    openScriptArchive();

    // 12: object registry and draw layers.
    init_object_manager();

    // 13: resource files.
    loadResourceFiles();
    writeLog("All resource files loaded\n");

    // 14: every draw layer shown.
    for (uint8_t& shown : layerShown)
        shown = 1;

    // 15, 16: window size and the screen surface.
    if (!OpenGL) {
        WindowWidth = kLogicalScreenWidth;
        WindowHeight = kLogicalScreenHeight;
    }
    ScreenSurface = createScreenSurface(WindowWidth, WindowHeight, uint8_t(FullScreen));

    // 17: the screen root.
    ScreenRoot = new ZYR_Object(KIND_SCREEN_ROOT, nullptr);
    ScreenRoot->set_message_hook(onScreenRootMessage);

    // 18: window caption.
    char windowCaption[100];
    std::snprintf(windowCaption, sizeof windowCaption, "%s %s", productName, GameVersion.c_str());
    ScreenSurface->setCaption(windowCaption);

    // 19: the skip-dialogue button.
    SkipDialogueButton = new CObjButton(ScreenRoot, nullptr);
    SkipDialogueButton->setPictureFiles(kSkipButtonNormal, kSkipButtonLit, kSkipButtonLit);
    SkipDialogueButton->set_position(2, 445);
    SkipDialogueButton->set_visible(false);
    SkipDialogueButton->set_enabled(false);

    // 20: the frame timer.
    FrameTimer = new CObjTimer(frameTimerInterval(RefreshRate), renderFrameTick);

    // 21: the status message bar.
    StatusMessageBar = new CObjMsgBox(nullptr);
    // Its yellow line stands in the screen's top-left corner over whatever
    // is drawn there, a map's grass and sand too: a dark board under it.
    StatusMessageBar->fill = ZYR_COLOR(1, 1, 1, 192);

    // Closing the window asks the quit question from here on.
    installQuitQuestion();
}

void installQuitSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void shutdownGame(int status)
{
    // 1: the event loop and the router stop on this.
    gameQuitting = true;

    // 2: script parser cache.
    clearParserCache();

    // 3: script archive, frame timer, maps, skip-dialogue button, status bar,
    // screen root, screen surface.
    closeScriptArchive();
    deleteGlobal(FrameTimer);
    deleteCurrentMaps();
    deleteGlobal(SkipDialogueButton);
    deleteGlobal(StatusMessageBar);
    delete ScreenRoot; // clears ScreenRoot
    ScreenRoot = nullptr;
    delete ScreenSurface;
    ScreenSurface = nullptr;

    // 4: game data, and the action frames a scene event loaded.
    releaseGameData();
    freeAllActionFrames();

    // 5: the pack set.
    if (PackSet) {
        PackSet->close();
        delete PackSet;
        PackSet = nullptr;
    }

    // 6, 7: the platform.
    writeLog("All file resources released.\n");
    closePlatform();
    writeLog("Platform closed.\n");

    // 8: settings saved, stores deleted.
    releaseConfigs();

    // 9, 10: the log, then the process ends.
    closeLogFile();
    fflush(nullptr);
    exit(status);
}

void playGame(void (*start)())
{
    std::function<void()> next = start;
    for (;;) {
        try {
            next();
            std::unique_ptr<CZYREvent> outermost(createEventSource());
            outermost->run();
            return;
        } catch (const GameLeft& left) {
            if (left.next == GameLeft::Next::LoadedGame) {
                writeLog("The game in play is left for game progress %d.\n", int(left.slot));
                next = [slot = left.slot] { resumeSavedEvent(slot); };
            } else {
                // As at the program's start, no map waits under the title:
                // the game left's walks and timers end with it.
                writeLog("The game in play is left for the title.\n");
                next = [] {
                    deleteCurrentMaps();
                    runTitleScreen();
                };
            }
        }
    }
}

int gameMain(int argc, char** argv)
{
    // Under a file size limit ("ulimit -f") a write that passes it must fail
    // with EFBIG and take the normal error path (logged, the old file kept),
    // not end the game by the signal.
    signal(SIGXFSZ, SIG_IGN);
    programArgc = argc;
    programArgv = argv;
    scriptRoot = "mirel/velt/";
    installEngineHooks();
    // The developer tools run in the working folder: a folder being built
    // may have no pack list yet.
    if (argc > 1 && strcmp(argv[1], "--tools") == 0) {
        installToolHooks();
        exit(runDeveloperTools());
    }
    findDataFolder();
    // Before SDL starts, which then leaves these signals to the program.
    installQuitSignalHandlers();

    int status = 0;
    try {
        initGame();
        writeLog("game init complete\n");
        // New-game data (slot 0).
        loadGame(0, 1, 1);
        // Grammar check of every script.
        checkAllScriptSyntax();
        // The script function run when the game has started.
        callScriptInt("游戏开始后的处理", 0);
        // Title sequence, then the outermost event loop.
        playGame(runTitleScreen);
    } catch (ZYR_Exception& e) {
        if (e.errorNumber() != ERR_GAME_QUIT)
            status = reportFailure(e);
    } catch (std::exception& e) {
        ZYR_Exception wrapped(ERR_INTERNAL, "%s", e.what());
        status = reportFailure(wrapped);
    } catch (...) {
        ZYR_Exception wrapped(ERR_INTERNAL, "Unknown failure.");
        status = reportFailure(wrapped);
    }
    shutdownGame(status);
}
