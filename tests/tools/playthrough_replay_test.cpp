// Every battle of the demo's main road, fought live on the map runner, saves
// its automatic replay; each replay played back headless by battle_run must
// end as the live battle ended (the same "replay:" line: result, rounds,
// actions, commands and the digest of the roles and the bag; each role's
// cell, HP and MP) and leave the game around it as it found it.
#include "demo_folder_copy.h"
#include "playthrough_road.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kReplayVerifier = std::string(MIREL_BINARY_DIR) + "/tests/runners/battle_run/battle_run";

// A battle as a run printed its end: the role lines just before its
// "replay:" line, that line, and the replay file it left.
struct BattleEnd {
    std::vector<std::string> roles;
    std::string line;
    std::string file;
};

// The runners print a battle's end as its trace line "result R rounds N",
// the roles, and (battle_run after more trace lines) the "replay:" line.
std::vector<BattleEnd> battleEndsOf(const std::string& output)
{
    std::vector<BattleEnd> ends;
    std::vector<std::string> roles;
    bool ending = false;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("result ", 0) == 0) {
            ending = true;
            roles.clear();
        } else if (ending && line.rfind("role ", 0) == 0) {
            roles.push_back(line);
        } else if (line.rfind("replay: ", 0) == 0) {
            ends.push_back({roles, line, ""});
            ending = false;
            roles.clear();
        } else if (line.rfind("replay file: ", 0) == 0) {
            for (BattleEnd& end : ends)
                if (end.file.empty()) {
                    end.file = line.substr(13);
                    break;
                }
        }
    }
    return ends;
}

TEST(PlaythroughReplays, EveryBattleOfTheMainRoadPlaysBackAsItWasFoughtAndLeavesTheGameAsItFoundIt)
{
    TempDir folder;
    copyDemoFolder(folder.path());
    setPlaythroughSettings(folder.path(),
                           {{"FirstTimeRun", 0}, {"AutoUpdate", 0}, {"Audio", 0}, {"OpenGL", 0}, {"AutoSaveReplay", 1}});
    std::vector<BattleEnd> battles;
    for (const PlaythroughStart& start : playthroughRoad("bandit_fight.txt")) {
        SCOPED_TRACE(start.script);
        ASSERT_FALSE(start.steps.empty());
        const ProgramResult run =
            playThroughStart(folder.path(), start, {}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
        EXPECT_EQ(playthroughWarnings(run.output), std::vector<std::string>{}) << run.output;
        for (const BattleEnd& end : battleEndsOf(run.output)) {
            EXPECT_FALSE(end.roles.empty()) << end.line;
            EXPECT_FALSE(end.file.empty()) << end.line << "\n" << run.output;
            battles.push_back(end);
        }
    }
    // The road has its battles; each left its replay.
    ASSERT_FALSE(battles.empty()) << "the main road fought no battle";
    for (const BattleEnd& live : battles) {
        if (live.file.empty())
            continue;
        SCOPED_TRACE(live.file);
        ASSERT_TRUE(folder.exists(live.file));
        const ProgramResult played = runProgram(
            {kReplayVerifier, "--data", folder.path(), "--verify", folder.file(live.file)}, folder.path(),
            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(played.exitStatus, 0) << played.output;
        EXPECT_NE(played.output.find("verify " + folder.file(live.file) + ": ok\n"), std::string::npos)
            << played.output;
        const std::vector<BattleEnd> back = battleEndsOf(played.output);
        ASSERT_EQ(back.size(), 1u) << played.output;
        EXPECT_EQ(back[0].line, live.line);
        EXPECT_EQ(back[0].roles, live.roles);
    }
}

} // namespace
