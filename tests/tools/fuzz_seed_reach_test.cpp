// The short fuzz run holds each seed of a target to the code the target
// exists to test: the playback target's seeds must reach a seek of the
// playback, those named "refused..." must be turned away by the check before
// it.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kPlaybackRun = std::string(MIREL_BINARY_DIR) + "/fuzz/fuzz_run_replay_playback";

std::string fixture(const std::string& relative)
{
    return readFileBytes(std::string(MIREL_TEST_FIXTURES) + "/fuzz/" + relative);
}

TEST(FuzzSeedReach, ASeedThatMissesThePlaybackFailsTheRunNamingIt)
{
    // A kept payload that plays and seeks, the same asking for its one seek
    // at its 255th pause point (it stops before), and the bandit payload
    // whose lead wears an item past the small game's table (the check
    // refuses it).
    const std::string plays = fixture("replay_playback/stop_demo_turn_of_role_64");
    const std::string seeksTooLate = plays + std::string("\xff\x05\x00", 3);
    const std::string refused = fixture("replay_payload/refused_demo_worn_item_968");
    ASSERT_FALSE(plays.empty());
    ASSERT_FALSE(refused.empty());
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const std::string*>> seeds;
        int status;
        std::vector<const char*> named; // "SEED: WHY" of each seed told
    } cases[] = {
        {"each as its name says", {{"plays", &plays}, {"refused_worn_item", &refused}}, 0, {}},
        {"a refused seed without the name", {{"plays", &plays}, {"worn_item", &refused}}, 1,
         {"worn_item does not reach a seek of the playback"}},
        {"a seed that plays named as refused", {{"refused_plays", &plays}, {"refused_worn_item", &refused}}, 1,
         {"refused_plays is not refused: it reaches a seek of the playback"}},
        {"a seed whose seek never comes", {{"plays", &plays}, {"seeks_too_late", &seeksTooLate}}, 1,
         {"seeks_too_late does not reach a seek of the playback"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (const auto& [name, bytes] : c.seeds)
            folder.write(std::string("seeds/") + name, *bytes);
        const ProgramResult run =
            runProgram({kPlaybackRun, "0", folder.file("findings"), folder.file("seeds")}, folder.path());
        EXPECT_EQ(run.exitStatus, c.status) << run.output;
        size_t told = 0;
        for (size_t at = run.output.find("the seed "); at != std::string::npos; at = run.output.find("the seed ", at + 1))
            ++told;
        EXPECT_EQ(told, c.named.size()) << run.output;
        for (const char* line : c.named)
            EXPECT_NE(run.output.find(folder.file("seeds/") + line), std::string::npos) << run.output;
    }
}

} // namespace
