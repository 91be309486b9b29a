// map_run DATA_FOLDER [--slot N] [--keys STEP...] [--shots DIR] [--xwd]
// map_run DATA_FOLDER [--slot N] --event N [--keys KEY...] [--shots DIR]
//
// Starts the game's real start-up on the data folder, loads save slot N (0,
// the new game, by default) and enters the saved place as a load does, then
// plays the steps through the real input path: the key state the maps poll,
// SDL key events for the focused object, and a clock that moves only with the
// event loop's passes (8 ms each), so a run is the same every time.  Steps:
//
//   hold:KEY:MS         holds an arrow or other key for MS milliseconds
//   hold:KEY:COND       holds it until COND: place=N, x=N or y=N (the lead's
//                       cell on the world map in place 0, in the scene in
//                       place 1), at most 20 s
//   tap:KEY             presses and releases a key
//   wait:MS             lets the game run
//   print:LABEL         prints "LABEL: place P scene S world X Y scene-cell X Y
//                       facing W S map M slot11 0|1 record X Y X Y", the last
//                       four the scene record's world entrance and start cell
//   shot:NAME           draws a frame and writes DIR/NAME.png (with --xwd the
//                       X display's root window is captured with xwd and
//                       turned into PNG with ffmpeg: the real window of either
//                       back end)
//
// KEY is up, down, left, right, return, escape, space, or a key symbol number.
// Steps may also be given comma-separated in one argument.  At the end the
// runner prints "done" and shuts the game down; a step the game never lets
// finish prints "stuck" and the exit status is 1.
//
// With --event N the runner runs event N (offset 0) in the place entered, with
// the game's log on the console.  The keys after --keys are then single keys
// (KEY as above, or one character), given one per wait: whenever the event
// has waited 3 s of game time, the next key is pressed and released (with
// --shots, DIR/waitNN.png is written first).  When the event ends the runner
// prints "state:" with the save header's words 1-10, "bag:" with the item and
// count of every filled bag slot and "team:" with the team list; a wait with
// no key left prints "stuck" and the exit status is 1.
#include "base/child_process.h"
#include "base/zyr_exception.h"
#include "files/file_services.h"
#include "game/startup.h"
#include "graphics/graph_interface.h"
#include "platform/desktop.h"
#include "platform/sdl_platform.h"
#include "script/script_runner.h"
#include "ui/event_source.h"
#include "ui/frame_render.h"
#include "ui/obj_timer.h"
#include "base/log.h"
#include "world/event_interpreter.h"
#include "world/game_data.h"
#include "world/save_game.h"
#include "world/world_state.h"

#include <SDL/SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kConditionLimitMs = 20000;

struct Step {
    std::string kind;
    int key = 0;
    std::string argument;
};

std::vector<Step> steps;
size_t current = 0;
uint32_t stepStart = 0;
bool stepStarted = false;
bool stuck = false;
std::string shotDir;
bool useXwd = false;
ManualClock fakeClock(1000);
ManualInput fakeInput;

// The --event mode: the event, its keys, and where the run stands.
constexpr uint32_t kEventWaitMs = 3000;
int eventToRun = -1;
std::vector<int> eventKeys;
size_t nextEventKey = 0;
bool eventRunning = false;
uint32_t lastEventKeyAt = 0;
int waitsSeen = 0;

int keyOf(const std::string& name)
{
    static const struct {
        const char* name;
        int key;
    } names[] = {{"up", SDLK_UP},         {"down", SDLK_DOWN},         {"left", SDLK_LEFT},
                 {"right", SDLK_RIGHT},   {"return", SDLK_RETURN},     {"escape", SDLK_ESCAPE},
                 {"space", SDLK_SPACE}};
    for (const auto& n : names)
        if (name == n.name)
            return n.key;
    if (name.size() == 1 && !std::isdigit(static_cast<unsigned char>(name[0])))
        return static_cast<unsigned char>(name[0]);
    return std::atoi(name.c_str());
}

void addSteps(const std::string& list)
{
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string token = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (token.empty())
            continue;
        Step step;
        const size_t colon = token.find(':');
        step.kind = token.substr(0, colon);
        std::string rest = colon == std::string::npos ? "" : token.substr(colon + 1);
        if (step.kind == "hold" || step.kind == "tap") {
            const size_t second = rest.find(':');
            step.key = keyOf(rest.substr(0, second));
            rest = second == std::string::npos ? "" : rest.substr(second + 1);
        }
        step.argument = rest;
        steps.push_back(step);
    }
}

void pushKeyEvent(int key, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLKey(key);
    SDL_PushEvent(&event);
}

void press(int key)
{
    fakeInput.press(key);
    pushKeyEvent(key, true);
}

void release(int key)
{
    fakeInput.release(key);
    pushKeyEvent(key, false);
}

int16_t word(int index)
{
    return gameData.GameStateWords[index];
}

// The lead's cell in the current place.
int cellX()
{
    return word(StateWord::currentPlace) == Place::Scene ? word(StateWord::sceneX) : word(StateWord::worldX);
}
int cellY()
{
    return word(StateWord::currentPlace) == Place::Scene ? word(StateWord::sceneY) : word(StateWord::worldY);
}

// A condition "place=N", "x=N" or "y=N"; false for anything else.
bool conditionHolds(const std::string& condition)
{
    const size_t equals = condition.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string what = condition.substr(0, equals);
    const int value = std::atoi(condition.c_str() + equals + 1);
    if (what == "place")
        return word(StateWord::currentPlace) == value;
    if (what == "x")
        return cellX() == value;
    if (what == "y")
        return cellY() == value;
    return false;
}

void printCheckpoint(const std::string& label)
{
    struct stat info;
    const bool slot11 = stat("save/mirel_save11.zx", &info) == 0;
    const char* map = currentSceneMap ? "scene" : currentWorldMap ? "world" : "none";
    const SceneRecord* scene = gameData.scene(word(StateWord::currentScene));
    const auto field = [scene](int index) { return scene ? int((*scene)[index]) : -1; };
    std::printf("%s: place %d scene %d world %d %d scene-cell %d %d facing %d %d map %s slot11 %d record %d %d %d %d\n",
                label.c_str(), word(StateWord::currentPlace), word(StateWord::currentScene), word(StateWord::worldX),
                word(StateWord::worldY), word(StateWord::sceneX), word(StateWord::sceneY),
                word(StateWord::worldFacing), word(StateWord::sceneFacing), map, slot11 ? 1 : 0,
                field(SceneField::Entrance1X), field(SceneField::Entrance1Y), field(SceneField::StartX),
                field(SceneField::StartY));
    std::fflush(stdout);
}

void takeShot(const std::string& name)
{
    if (shotDir.empty() || !ScreenSurface)
        return;
    forceRedraw();
    const std::string png = shotDir + "/" + name + ".png";
    if (!useXwd) {
        ScreenSurface->savePNG(png.c_str());
        return;
    }
    const std::string xwd = shotDir + "/" + name + ".xwd";
    const char* display = std::getenv("DISPLAY");
    if (runAndWait({"xwd", "-root", "-silent", "-display", display ? display : ":0", "-out", xwd}) != 0 ||
        runAndWait({"ffmpeg", "-y", "-loglevel", "error", "-i", xwd, png}) != 0)
        std::printf("shot %s: the capture failed\n", name.c_str());
    std::remove(xwd.c_str());
}

// Ends every loop: the script is over.
void finish()
{
    gameQuitting = true;
}

void printEventResult()
{
    std::printf("state:");
    for (int i = 1; i <= 10; ++i)
        std::printf(" %d", gameData.SaveHeader[i]);
    std::printf("\nbag:");
    for (const BagSlot& slot : gameData.Bag)
        if (slot.item >= 0)
            std::printf(" %d*%d", slot.item, slot.count);
    std::printf("\nteam:");
    for (int16_t member : gameData.TeamList)
        std::printf(" %d", member);
    std::printf("\n");
    std::fflush(stdout);
}

// The --event mode's pass: the first pass runs the event (its waits run
// nested loops, whose passes come back here); inside it, every 3 s of game
// time without an end the next key is given.
void driveEvent(uint32_t now)
{
    if (eventRunning) {
        if (now - lastEventKeyAt < kEventWaitMs)
            return;
        lastEventKeyAt = now;
        ++waitsSeen;
        char name[32];
        std::snprintf(name, sizeof name, "wait%02d", waitsSeen);
        takeShot(name);
        if (nextEventKey >= eventKeys.size()) {
            std::printf("stuck: the event waits with no key left\n");
            stuck = true;
            finish();
            return;
        }
        const int key = eventKeys[nextEventKey++];
        press(key);
        release(key);
        return;
    }
    if (eventToRun < 0)
        return;
    const int event = eventToRun;
    eventToRun = -1;
    eventRunning = true;
    lastEventKeyAt = now;
    runEvent(int16_t(event), 0);
    eventRunning = false;
    if (!stuck)
        printEventResult();
    finish();
}

// Advances the script; called on every pass of whatever loop runs.
int32_t driveTick(CObjTimer*, uint32_t)
{
    const uint32_t now = getTicks();
    if (eventToRun >= 0 || eventRunning) {
        driveEvent(now);
        return 1;
    }
    while (current < steps.size()) {
        Step& step = steps[current];
        if (!stepStarted) {
            stepStarted = true;
            stepStart = now;
            if (step.kind == "hold")
                press(step.key);
        }
        const uint32_t elapsed = now - stepStart;
        bool done = true;
        if (step.kind == "hold") {
            const bool timed = !step.argument.empty() && step.argument.find('=') == std::string::npos;
            if (timed) {
                done = elapsed >= uint32_t(std::atoi(step.argument.c_str()));
            } else if (conditionHolds(step.argument)) {
                done = true;
            } else if (elapsed > kConditionLimitMs) {
                release(step.key);
                std::printf("stuck: %s never held\n", step.argument.c_str());
                stuck = true;
                finish();
                return 1;
            } else {
                done = false;
            }
            if (done)
                release(step.key);
        } else if (step.kind == "tap") {
            press(step.key);
            release(step.key);
        } else if (step.kind == "wait") {
            done = elapsed >= uint32_t(std::atoi(step.argument.c_str()));
        } else if (step.kind == "print") {
            printCheckpoint(step.argument);
        } else if (step.kind == "shot") {
            takeShot(step.argument);
        } else {
            std::printf("unknown step %s\n", step.kind.c_str());
        }
        if (!done)
            return 1;
        ++current;
        stepStarted = false;
        // A step that waits starts on the next pass.
        if (current < steps.size() && (steps[current].kind == "hold" || steps[current].kind == "wait"))
            return 1;
    }
    finish();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_run DATA_FOLDER [--slot N] [--keys STEP...] [--shots DIR] [--xwd]\n"
                             "       map_run DATA_FOLDER [--slot N] --event N [--keys KEY...] [--shots DIR]\n");
        return 2;
    }
    int slot = 0;
    std::vector<std::string> keyWords;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--slot" && i + 1 < argc) {
            slot = std::atoi(argv[++i]);
        } else if (word == "--shots" && i + 1 < argc) {
            shotDir = argv[++i];
            if (shotDir.front() != '/') {
                char cwd[4096];
                if (getcwd(cwd, sizeof cwd))
                    shotDir = std::string(cwd) + "/" + shotDir;
            }
        } else if (word == "--event" && i + 1 < argc) {
            eventToRun = std::atoi(argv[++i]);
        } else if (word == "--xwd") {
            useXwd = true;
        } else if (word == "--keys") {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                keyWords.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "map_run: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    for (const std::string& keys : keyWords) {
        if (eventToRun >= 0)
            eventKeys.push_back(keyOf(keys));
        else
            addSteps(keys);
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "map_run: cannot enter %s\n", argv[1]);
        return 2;
    }
    programArgc = argc;
    programArgv = argv;
    scriptRoot = "mirel/velt/";
    installQuitSignalHandlers();
    int status = 0;
    try {
        setPlatformClock(&fakeClock);
        setPlatformInput(&fakeInput);
        initGame();
        if (eventToRun >= 0 && logToFile) {
            // The trace belongs on the console in this mode.
            closeLogFile();
            logToFile = false;
        }
        if (loadGameAndResume(slot) != 0)
            throw ZYR_Exception(ERR_OPEN, "Save %d cannot be loaded.", slot);
        printCheckpoint("loaded");
        CObjTimer driver(1, driveTick);
        CZYREvent* outermost = createEventSource();
        outermost->run();
        delete outermost;
        std::printf(stuck ? "stuck\n" : "done\n");
        status = stuck ? 1 : 0;
    } catch (ZYR_Exception& e) {
        std::printf("exception: %d %s\n", e.errorNumber(), e.message());
        status = 1;
    }
    std::fflush(stdout);
    setPlatformClock(nullptr);
    setPlatformInput(nullptr);
    shutdownGame(status);
}
