// The demo's main road as the key scripts of tests/tools/playthrough/ play it,
// for the tests and the benchmark that run the whole road on the map runner
// (its --title mode): the first start from a new game to the saved slot, the
// second from that slot to the ending.  Whatever steps the two scripts hold
// are played as written.
#pragma once

#include "support/temp_dir.h"

#include <string>
#include <utility>
#include <vector>

struct PlaythroughStart {
    std::string script;               // its file name
    std::vector<std::string> options; // the runner's options before --keys
    std::vector<std::string> steps;
    bool title = true;                // through the title menu (--title), else by the options alone
};

// The steps of a script, one a line, "#" lines and blank lines left out.
// Empty when it cannot be read.
std::vector<std::string> playthroughSteps(const std::string& script);

// The second start's steps with the part between its bandit-fight markers
// replaced by the steps of the script `fight`.
std::vector<std::string> playthroughStepsWithFight(const std::string& fight);

// The starts of the main road, in order; with `fight`, the chief's toll
// refused and the fight fought by that script.
std::vector<PlaythroughStart> playthroughRoad(const std::string& fight = {});

// Sets values of the folder's config.xml (the game's own settings writer).
void setPlaythroughSettings(const std::string& folder, const std::vector<std::pair<std::string, int>>& values);

// One start on the folder (the game's data folder, which keeps the saves
// from one start to the next): the runner with --title (where the start
// takes it) and --levels, the start's options, `extra`, then the steps.
ProgramResult playThroughStart(const std::string& folder, const PlaythroughStart& start,
                               const std::vector<std::string>& extra, const std::vector<std::string>& environment);

// The names a start's steps give their pictures: every shot:, print: and
// state: label, in order.
std::vector<std::string> playthroughPictureNames(const PlaythroughStart& start);

// The runner's "log warning:" and "log error:" lines.
std::vector<std::string> playthroughWarnings(const std::string& output);
