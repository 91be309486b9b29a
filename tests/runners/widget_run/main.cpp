// widget_run DATA_FOLDER KIND [ARG...] [--keys K,...] [--shot PREFIX]
//
// Starts the game's real start-up on the data folder, then opens one widget
// or service and prints "result: N" with what it returned:
//
//   message [TEXT]                    the confirmation box
//   question [TEXT [KIND [DEFAULT]]]  the two-button question (0 first, 1 second)
//   timed [TEXT [MS [STYLE]]]         a timed message that waits for a key
//   notice [TEXT [MS [STYLE]]]        a notice (a floating one while skipping)
//   floating [TEXT [MS [STYLE]]]      a floating notice; waits until it is gone
//   status [TEXT [MS]]                the status line; waits until it is gone
//   dialogue TALK SPEAKER POS         the talk text with the speaker's portrait
//   animation [fade|text|transform]   a frame animation; the result is its frame count
//   startup                           prints what start-up made for the widgets
//
// Texts on the command line are UTF-8.  With --keys the keys are fed one per
// 100 ms: a key symbol number, a single character, return, escape, space,
// enter, left, right, up, down, "click@X:Y", "move@X:Y", or "-" for nothing.
// With --shot a frame is drawn and written to PREFIX-n.png before each key
// and once more when the widget has returned.  Without keys, in a window, the
// player drives it.
//
// Until the game loads its new-game data at start-up, the runner reads the
// role table of "resource/mirel_save0.zx" itself, so that speakers have names
// and portraits.
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "graphics/graph_interface.h"
#include "base/log.h"
#include "platform/sdl_platform.h"
#include "game/startup.h"
#include "platform/desktop.h"
#include "script/script_runner.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "ui/event_source.h"
#include "ui/frame_render.h"
#include "ui/message_services.h"
#include "ui/obj_animation.h"
#include "ui/obj_button.h"
#include "ui/obj_msgbox.h"
#include "ui/obj_timer.h"
#include "world/dialogue.h"
#include "world/game_data.h"
#include "files/record_files.h"
#include "world/record_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> feed;
size_t fed = 0;
std::string shotPrefix;
int shotCount = 0;

std::string toGbk(const std::string& utf8)
{
    std::vector<char> out(utf8.size() + 1);
    utf8ToGbk(utf8.c_str(), out.data(), out.size());
    return out.data();
}

void shoot()
{
    if (shotPrefix.empty() || !ScreenSurface)
        return;
    forceRedraw();
    const std::string path = shotPrefix + "-" + std::to_string(shotCount++) + ".png";
    ScreenSurface->savePNG(path.c_str());
}

void pushMouse(Uint8 type, int x, int y)
{
    SDL_Event event = {};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.type = type;
        event.motion.x = Uint16(x);
        event.motion.y = Uint16(y);
    } else {
        event.button.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = Uint16(x);
        event.button.y = Uint16(y);
    }
    SDL_PushEvent(&event);
}

void pushKey(int key)
{
    CEventSDL().pushKey(key);
}

// Feeds one key; false for a word the runner does not know.
bool feedKey(const std::string& word)
{
    static const std::pair<const char*, int> names[] = {
        {"return", SDLK_RETURN}, {"escape", SDLK_ESCAPE}, {"space", SDLK_SPACE}, {"enter", SDLK_KP_ENTER},
        {"left", SDLK_LEFT},     {"right", SDLK_RIGHT},   {"up", SDLK_UP},       {"down", SDLK_DOWN},
    };
    if (word == "-")
        return true;
    for (const auto& [name, key] : names)
        if (word == name) {
            pushKey(key);
            return true;
        }
    int x = 0, y = 0;
    if (std::sscanf(word.c_str(), "click@%d:%d", &x, &y) == 2) {
        pushMouse(SDL_MOUSEBUTTONDOWN, x, y);
        pushMouse(SDL_MOUSEBUTTONUP, x, y);
        return true;
    }
    if (std::sscanf(word.c_str(), "move@%d:%d", &x, &y) == 2) {
        pushMouse(SDL_MOUSEMOTION, x, y);
        return true;
    }
    if (word.size() == 1) {
        pushKey(static_cast<unsigned char>(word[0]));
        return true;
    }
    char* end = nullptr;
    const long symbol = std::strtol(word.c_str(), &end, 10);
    if (!word.empty() && *end == '\0') {
        pushKey(int(symbol));
        return true;
    }
    return false;
}

int32_t feedTick(CObjTimer*, uint32_t)
{
    if (fed >= feed.size())
        return 0;
    shoot();
    if (!feedKey(feed[fed]))
        std::fprintf(stderr, "widget_run: unknown key \"%s\"\n", feed[fed].c_str());
    ++fed;
    return 0;
}

// The role table of the new-game data (names in GBK).
void loadNewGameRoles()
{
    CFileCompress archive;
    if (archive.loadArchive("resource/mirel_save0.zx") < 0)
        return;
    IdxGrpPair records;
    readIdxGrpFromArchive("save/Ranger.grp", "resource/Ranger.idx", records, archive);
    if (records.count > 1 && records.size(1) >= RoleRecord::kByteSize) {
        const uint32_t roles = records.size(1) / RoleRecord::kByteSize;
        gameData.allocateRecordTables(roles, 0, 0, 0, 0);
        std::vector<uint8_t> bytes(records.entry(1), records.entry(1) + records.size(1));
        unscrambleBuffer(bytes.data(), bytes.size());
        std::memcpy(gameData.RoleTable, bytes.data(), size_t(roles) * RoleRecord::kByteSize);
        if (records.size(0) >= 2 * kStateWords) {
            std::vector<uint8_t> header(records.entry(0), records.entry(0) + records.size(0));
            unscrambleBuffer(header.data(), header.size());
            std::memcpy(gameData.GameStateWords, header.data(), sizeof gameData.GameStateWords);
        }
        recordTextsToGbk();
    }
    freeIdxGrp(records);
}

// A text argument (UTF-8 on the command line) in GBK, or the fallback (a GBK literal).
std::string textArgument(const std::vector<std::string>& args, size_t i, const char* fallback)
{
    return i < args.size() ? toGbk(args[i]) : std::string(fallback);
}

int intArgument(const std::vector<std::string>& args, size_t i, int fallback)
{
    return i < args.size() ? std::atoi(args[i].c_str()) : fallback;
}

// Runs the loop until the time has passed (for the widgets that do not wait).
int32_t waitFor(int ms)
{
    return waitForKey(false, ms);
}

int32_t runWidget(const std::string& kind, const std::vector<std::string>& args)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    const std::string text = textArgument(args, 0, "青禾渡的船家都起得很早。");
    if (kind == "message") {
        showMessageBox(text.c_str(), &white, nullptr);
        return 0;
    }
    if (kind == "question")
        return askYesNo(textArgument(args, 0, "确定要离开游戏么？").c_str(), intArgument(args, 1, 8),
                        intArgument(args, 2, 1));
    if (kind == "timed" || kind == "notice") {
        const int ms = intArgument(args, 1, 3000), style = intArgument(args, 2, 0);
        if (kind == "timed")
            showTimedMessage(text.c_str(), &white, ms, style);
        else
            showNoticeMessage(text.c_str(), &white, ms, style);
        return 0;
    }
    if (kind == "floating") {
        const int ms = intArgument(args, 1, 2000);
        showFloatingMessage(text.c_str(), &white, ms, nullptr, intArgument(args, 2, 0));
        return waitFor(ms + 700);
    }
    if (kind == "status") {
        const int ms = intArgument(args, 1, 2000);
        const int32_t length = showStatusMessage(ms, "%s", text.c_str());
        waitFor(ms + 200);
        return length;
    }
    if (kind == "dialogue") {
        CObjMsgBox box(nullptr);
        runTalk(box, intArgument(args, 0, 1), intArgument(args, 1, 1), intArgument(args, 2, 0), 0);
        return 0;
    }
    if (kind == "animation") {
        const std::string which = args.empty() ? "fade" : args[0];
        if (which == "fade") {
            CObjAnimation fade(2522, 320, 300, 1000, false); // the lead standing, facing the viewer
            fade.playAndWait(320, 300, 100);
            return fade.getFrameCount();
        }
        if (which == "text") {
            CObjAnimation pop(textArgument(args, 1, "功力+5").c_str(), ZYR_RECT{260, 200, 200, 40}, 1500);
            pop.startAndWait();
            return pop.getFrameCount();
        }
        CObjAnimation turn;
        turn.setTransformFile(kChoiceBoxPicture, CObjAnimation::TRANSFORM_MOVE, 20, 40, 60, 300, 300);
        turn.setTransform(nullptr, CObjAnimation::TRANSFORM_FADE, 20, 0, 100);
        turn.setTransform(nullptr, CObjAnimation::TRANSFORM_ROTATE, 20, 0, 360);
        turn.startAndWait();
        return turn.getFrameCount();
    }
    if (kind == "startup") {
        const CObjButton* skip = SkipDialogueButton;
        std::printf("skip button: %d %d %ux%u %s %s %s\n", skip->getX(), skip->getY(), skip->getWidth(),
                    skip->getHeight(), skip->isVisible() ? "shown" : "hidden",
                    skip->isEnabled() ? "enabled" : "disabled",
                    skip->getParent() == ScreenRoot ? "child of the root" : "elsewhere");
        std::printf("frame timer: %u ms\n", FrameTimer->getInterval());
        std::printf("status bar: layer %d\n", StatusMessageBar->getLayer());
        std::printf("closing the window: %s\n", quitRequestHandler == confirmQuit ? "asks" : "quits");
        return 0;
    }
    std::fprintf(stderr, "widget_run: unknown widget \"%s\"\n", kind.c_str());
    return -2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: widget_run DATA_FOLDER KIND [ARG...] [--keys K,...] [--shot PREFIX]\n");
        return 2;
    }
    std::vector<std::string> args;
    for (int i = 3; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--keys" && i + 1 < argc) {
            const std::string list = argv[++i];
            size_t start = 0;
            for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
                feed.push_back(list.substr(start, comma - start));
            feed.push_back(list.substr(start));
        } else if (word == "--shot" && i + 1 < argc) {
            shotPrefix = argv[++i];
            if (shotPrefix.front() != '/') {
                char cwd[4096];
                if (getcwd(cwd, sizeof cwd))
                    shotPrefix = std::string(cwd) + "/" + shotPrefix;
            }
        } else {
            args.push_back(word);
        }
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "widget_run: cannot enter %s\n", argv[1]);
        return 2;
    }
    programArgc = argc;
    programArgv = argv;
    scriptRoot = "mirel/velt/";
    installQuitSignalHandlers();
    int32_t result = 0;
    try {
        initGame();
        loadNewGameRoles();
        CObjTimer* feeder = feed.empty() ? nullptr : new CObjTimer(100, feedTick);
        result = runWidget(argv[2], args);
        delete feeder;
        shoot();
        std::printf("result: %d\n", result);
    } catch (ZYR_Exception& e) {
        std::printf("exception: %d %s\n", e.errorNumber(), e.message());
    }
    std::fflush(stdout);
    shutdownGame(0);
}
