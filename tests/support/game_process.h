// Runs the game program as a child process up to a point and then ends it with
// a signal: SIGTERM and SIGINT end it as a normal quit, wherever it waits (its
// outermost event loop, a box).
#pragma once

#include "support/temp_dir.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct GameRun {
    int exitStatus = -1;        // -1 when the child did not exit normally
    std::string output;         // standard output and standard error together
    bool reachedMarker = false; // the marker came (runProgramWhen: `ready` answered true)
    bool stillRunning = false;  // the program was still running when asked to quit
};

// Starts MIREL_BINARY in `folder` (headless SDL drivers), waits until its output
// holds `marker` (or the program ends, or `timeoutSeconds` pass), waits
// `settleMs` more, then sends it `quitSignal` and collects the rest of its output.
// A `fileSizeLimit` other than 0 starts it as under "ulimit -f": files it
// writes cannot grow past that many bytes, and SIGXFSZ has its default action.
GameRun runGameUntil(const std::string& folder, const std::string& marker = "game init complete",
                     int timeoutSeconds = kChildTimeLimitSeconds, int settleMs = 300, int quitSignal = 15,
                     unsigned long fileSizeLimit = 0);
// The same for any program: `argv` (its first word the program's path).
GameRun runProgramUntil(const std::vector<std::string>& argv, const std::string& folder, const std::string& marker,
                        int timeoutSeconds = kChildTimeLimitSeconds, int settleMs = 300, int quitSignal = 15,
                        unsigned long fileSizeLimit = 0);

// Starts `argv` in `folder` (headless SDL drivers unless `environment`, entries
// "NAME=value", says otherwise) and sends it `quitSignal` as soon as `ready`
// answers true, asked every 100 ms with the child's process number and its
// output so far (or when the program ends, or `timeoutSeconds` pass); then
// collects the rest of its output.  `reachedMarker` tells whether `ready`
// answered true.
GameRun runProgramWhen(const std::vector<std::string>& argv, const std::string& folder,
                       const std::vector<std::string>& environment,
                       const std::function<bool(pid_t child, const std::string& output)>& ready, int quitSignal,
                       int timeoutSeconds = kChildTimeLimitSeconds);

// Writes the new game "resource/mirel_save0.zx" of empty records of these
// counts (they must match "resource/Ranger.idx"): the lead alone on the world
// map at (0, 0).
void writeNewGameArchive(const std::string& root, uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills,
                         uint32_t shops);

// A PNG of one colour (folders made as needed).
void writeSolidPicture(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b);
// The title picture "resource/open.png" and the title menu's nine buttons in
// both looks ("resource/start_ui/<key>_a.png", "_b.png").
void writeTitlePictures(const std::string& root);

// Writes a data folder the game starts on: a small complete set of start-up
// files with a new game, an empty pack list, and settings for a headless run (software surface,
// no first-run notice, no updater, no sound), then the given settings on top.
void writeStartableDataFolder(const std::string& root,
                              const std::vector<std::pair<std::string, int>>& settings = {});
