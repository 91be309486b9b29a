// The short fuzz run holds each seed of a target to the code the target
// exists to test: the playback target's seeds must reach a seek of the
// playback, the save slot target's a loaded game, the cycle profile target's its values read;
// those named "refused..." must be turned away before it.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string fixture(const std::string& relative)
{
    return readFileBytes(std::string(MIREL_TEST_FIXTURES) + "/fuzz/" + relative);
}

std::string builtSeed(const std::string& relative)
{
    return readFileBytes(std::string(MIREL_BINARY_DIR) + "/fuzz/seeds/" + relative);
}

// Each target that watches: its short run with a seed that reaches the code
// and one turned away, each named as it goes, then named the other way; and
// where a seed may pass the gate and still miss the code, one that does.
TEST(FuzzSeedReach, ASeedThatMissesTheWatchedCodeFailsTheRunNamingIt)
{
    const struct {
        const char* target;
        std::string reaches;  // a seed that reaches the watched code
        std::string turned;   // one turned away before it
        const char* watched;
        std::string misses = {}; // one that passes the gate and misses the code
    } targets[] = {
        // A kept payload that plays and seeks, the bandit payload whose lead
        // wears an item past the small game's table (the check refuses it),
        // and the first asking for its one seek at its 255th pause point (it
        // stops before).
        {"replay_playback", fixture("replay_playback/stop_demo_turn_of_role_64"),
         fixture("replay_payload/refused_demo_worn_item_968"), "a seek of the playback",
         fixture("replay_playback/stop_demo_turn_of_role_64") + std::string("\xff\x05\x00", 3)},
        // A slot whose story state is at its bounds, and one with a key more
        // than its roles.
        {"save_slot", builtSeed("save_slot/slot-small-story-at-its-bounds"),
         builtSeed("save_slot/refused-slot-small-story-keys-past-the-roles"), "a loaded game"},
        // A profile of every list at its bound, and one too old to be read.
        {"cycle_profile", builtSeed("cycle_profile/at-its-bounds"), builtSeed("cycle_profile/refused-older"),
         "the profile's values read"},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.target);
        ASSERT_FALSE(t.reaches.empty());
        ASSERT_FALSE(t.turned.empty());
        const std::string watched = t.watched;
        struct Case {
            const char* what;
            std::vector<std::pair<const char*, const std::string*>> seeds;
            int status;
            std::vector<std::string> named; // "SEED WHY" of each seed told
        };
        std::vector<Case> cases = {
            {"each as its name says", {{"reaches", &t.reaches}, {"refused_turned", &t.turned}}, 0, {}},
            {"a refused seed without the name", {{"reaches", &t.reaches}, {"turned", &t.turned}}, 1,
             {"turned does not reach " + watched}},
            {"a seed that reaches named as refused", {{"refused_reaches", &t.reaches}, {"refused_turned", &t.turned}},
             1, {"refused_reaches is not refused: it reaches " + watched}},
        };
        if (!t.misses.empty())
            cases.push_back({"a seed that passes the gate and misses the code",
                             {{"reaches", &t.reaches}, {"misses", &t.misses}},
                             1,
                             {"misses does not reach " + watched}});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            TempDir folder;
            for (const auto& [name, bytes] : c.seeds)
                folder.write(std::string("seeds/") + name, *bytes);
            const std::string run = std::string(MIREL_BINARY_DIR) + "/fuzz/fuzz_run_" + t.target;
            const ProgramResult result = runProgram({run, "0", folder.file("findings"), folder.file("seeds")}, folder.path());
            EXPECT_EQ(result.exitStatus, c.status) << result.output;
            size_t told = 0;
            for (size_t at = result.output.find("the seed "); at != std::string::npos;
                 at = result.output.find("the seed ", at + 1))
                ++told;
            EXPECT_EQ(told, c.named.size()) << result.output;
            for (const std::string& line : c.named)
                EXPECT_NE(result.output.find(folder.file("seeds/") + line), std::string::npos) << result.output;
        }
    }
}

} // namespace
