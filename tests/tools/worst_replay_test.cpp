// The worst replay a player can be handed: made from the kept bandit payload
// with every count at the bound the reader and the check against the demo
// still let through (hostile_replays::worstPayload), its record at the
// memory a replay may take.  The replay panel lists it, it plays, a click at
// the end of the playback bar seeks, Escape stops the seek and its question
// stops the playback, and battle_run verifies it: nothing ends the game, the
// memory it adds stays under 256 MB (counted by the runners as the
// sanitizers' hooks see every allocation: support/allocation_peak.h), and
// the game answers a key at every step.  A folder of a thousand of them is
// listed as it comes, with the same bounds.
#include "demo_folder_copy.h"
#include "hostile_replays.h"
#include "runner_lines.h"
#include "battle/replays/replay_info.h"
#include "files/save_format.h"
#include "support/game_process.h"
#include "support/allocation_peak.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kMapRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";
const std::string kBattleRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/battle_run/battle_run";
const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
constexpr int64_t kMostAdded = int64_t(256) << 20;

class WorstReplayTest : public DemoFolderSuite {
protected:
    // A copy of the demo whose replay folder holds the kept bandit fight.
    static void copyDemoWithKeptReplay(const TempDir& folder)
    {
        copyDemo(folder);
        std::filesystem::create_directories(folder.file("replay"));
        std::filesystem::copy_file(std::string(MIREL_TEST_FIXTURES) + "/replays/bandits_turns.zyrrep",
                                   folder.file("replay/bandits.zyrrep"));
    }
};

// The arts of a data folder's game: its record sections' count.
int32_t artsOf(const TempDir& folder)
{
    const std::string index = folder.read("resource/Ranger.idx");
    RecordSections sections;
    std::string fault;
    EXPECT_TRUE(parseRecordSections(reinterpret_cast<const uint8_t*>(index.data()), index.size(), sections, fault))
        << fault;
    return int32_t(sections.count(4));
}

// The worst payload for that many arts, with as many filler snapshots as the
// memory a record may take leaves room for (the counted memory of the payload
// without them tells how many).
std::string worstAtTheMemoryLimit(int32_t arts)
{
    const auto counted = [](const std::string& payload) {
        CReplayInfo replay;
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(payload.data());
        EXPECT_EQ(replay.parse(cursor, cursor + payload.size()), int32_t(payload.size())) << replay.refusal;
        return replay.memoryCounted;
    };
    const int64_t without = counted(hostile_replays::worstPayload(arts, 0));
    // The filler's list grows from one snapshot to its pages.
    const int64_t room = kReplayRecordMemoryLimit - without - 8192;
    const std::string worst =
        hostile_replays::worstPayload(arts, int32_t(room / int64_t(sizeof(RoleActionEffect))));
    EXPECT_GT(counted(worst), kReplayRecordMemoryLimit - (int64_t(1) << 20));
    return worst;
}

// The bytes of a runner's line "LABEL: ... added at peak N KiB": the most
// held at once above what was held at its start; negative in a build without
// a sanitizer to count with.
int64_t addedOf(const std::string& output, const std::string& label)
{
    std::istringstream line(lineOf(output, label));
    std::string word;
    int64_t kib = -2;
    while (line >> word)
        if (word == "peak")
            line >> kib;
    return kib * 1024;
}

TEST_F(WorstReplayTest, IsListedPlayedSoughtStoppedWithEscapeAndVerifiedWithinItsMemory)
{
    TempDir folder;
    copyDemoWithKeptReplay(folder);
    const std::string worst = worstAtTheMemoryLimit(artsOf(folder));
    ASSERT_LE(int64_t(worst.size()), kReplayPayloadLimit);
    // Stored as it is (no packing): the reader holds the file and its payload.
    ASSERT_GT(writeCompressedDocument(worst.data(), int32_t(worst.size()), folder.file("replay/worst.zyrrep").c_str(),
                                      false, true),
              0);

    // The title's replay panel lists it by its header beside a kept replay,
    // its selection follows a key, and it plays; the playback answers its
    // keys; a click at the end of the bar seeks to the
    // last action, Escape stops the seek, its question ends the playback and
    // the panel comes back, and then the title.  The inner progress bar runs
    // from x 12 to 247 at y 406 to 411.
    std::vector<std::string> argv = {kMapRunner, folder.path(), "--title", "--keys"};
    for (const char* step :
         {"memory:start", "tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down:2", "wait:200",
          "screen:listed", "tap:1", "wait:battle=1", "wait:held=1", "playback:opened", "tap:space",
          "wait:focus=114", "tap:return", "wait:playing=1", "wait:500", "playback:playing",
          "mclick:246:408", "wait:seeking=2", "playback:seeking", "tap:escape", "wait:focus=104", "playback:asked",
          "tap:y", "wait:battle=0", "wait:focus=114", "screen:back", "memory:added", "tap:escape", "wait:focus=123",
          "print:title"})
        argv.push_back(step);
    const ProgramResult run = runProgram(argv, folder.path(), kHeadless, 300);
    ASSERT_EQ(run.exitStatus, 0) << run.output.substr(0, 4000);
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output.substr(0, 4000);
    EXPECT_EQ(lineOf(run.output, "listed"), "replays 2 current 1 playable 1 item worst") << run.output;
    EXPECT_EQ(lineOf(run.output, "back"), lineOf(run.output, "listed"));
    for (const char* label : {"opened", "playing", "seeking", "asked"})
        EXPECT_NE(lineOf(run.output, label).find("playback 1 "), std::string::npos) << label << "\n" << run.output;
    EXPECT_NE(lineOf(run.output, "seeking").find(" seeking 1 "), std::string::npos) << run.output;
    EXPECT_NE(lineOf(run.output, "asked").find(" seeking 0 "), std::string::npos) << run.output;
    EXPECT_NE(lineOf(run.output, "title").find(" focus 123 "), std::string::npos) << run.output;
    // The memory the list, the playback, its seek and its end added at
    // their peak.
    const int64_t added = addedOf(run.output, "added");
    EXPECT_EQ(added >= 0, AllocationPeak::available()) << run.output;
    EXPECT_LT(added, kMostAdded);

    // Verified on the demo with its scripts doing nothing, so that the
    // playback costs what the engine's own work costs: it plays every turn up
    // to the round limit.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.file("mirel/velt")))
        if (entry.is_regular_file() && entry.path().extension() == ".velt")
            folder.write(std::filesystem::relative(entry.path(), folder.path()).string(), "; 不做什么\n");
    const ProgramResult verified =
        runProgram({kBattleRunner, "--data", folder.path(), "--verify", folder.file("replay/worst.zyrrep"), "--quiet",
                    "--memory"},
                   folder.path(), kHeadless, 300);
    EXPECT_EQ(verified.output.find("exception:"), std::string::npos) << verified.output;
    const std::string verdict = lineOf(verified.output, "verify " + folder.file("replay/worst.zyrrep"));
    EXPECT_EQ(verdict.find("refused"), std::string::npos) << verified.output;
    const std::string played = lineOf(verified.output, "replay");
    ASSERT_FALSE(played.empty()) << verified.output;
    EXPECT_NE(played.find(" rounds 301 "), std::string::npos) << played;
    const int64_t verifyAdded = addedOf(verified.output, "memory " + folder.file("replay/worst.zyrrep"));
    EXPECT_EQ(verifyAdded >= 0, AllocationPeak::available()) << verified.output;
    EXPECT_LT(verifyAdded, kMostAdded);
}

// A folder at the listing's bound: a thousand files of the worst replay
// (packed as the game packs a replay, links of one file so that the disk
// holds it once) beside a kept replay.  The title's replay panel shows what
// it has listed as it comes, follows a key and Escape while it lists (back
// to the title), and lists the whole folder when opened again: nothing ends
// the game, no step waits past the stall limit (a loop that stops passing
// for 10 s of processor time fails the run), and the memory the folder adds
// stays under 256 MB.
TEST_F(WorstReplayTest, AFolderOfAThousandIsListedAsItComesAndTheGameAnswersAtEveryStep)
{
    TempDir folder;
    copyDemoWithKeptReplay(folder);
    hostile_replays::writeReplayDocument(worstAtTheMemoryLimit(artsOf(folder)), folder.file("replay/w0000.zyrrep"));
    constexpr int kFiles = 1000;
    for (int k = 1; k < kFiles; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "replay/w%04d.zyrrep", k);
        std::filesystem::create_hard_link(folder.file("replay/w0000.zyrrep"), folder.file(name));
    }

    std::vector<std::string> argv = {kMapRunner, folder.path(), "--title", "--stall-limit", "10", "--keys"};
    for (const char* step :
         {"memory:start", "tap:right", "wait:100", "tap:return", "wait:focus=114", "screen:listing", "tap:down",
          "wait:50", "screen:moved", "tap:escape", "wait:focus=123", "print:title", "tap:return", "wait:focus=114",
          "wait:replays=1001", "screen:listed", "tap:down", "wait:100", "screen:back", "memory:added", "tap:escape",
          "wait:focus=123"})
        argv.push_back(step);
    const ProgramResult run = runProgram(argv, folder.path(), kHeadless, 600);
    ASSERT_EQ(run.exitStatus, 0) << run.output.substr(0, 4000);
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output.substr(0, 4000);
    // Listing: some of the folder shown, the key followed.
    int listing = -1, current = -2;
    ASSERT_EQ(std::sscanf(lineOf(run.output, "listing").c_str(), "replays %d current %d", &listing, &current), 2)
        << run.output.substr(0, 4000);
    EXPECT_GT(listing, 0);
    EXPECT_LT(listing, kFiles + 1);
    EXPECT_EQ(current, -1);
    int moved = -1;
    ASSERT_EQ(std::sscanf(lineOf(run.output, "moved").c_str(), "replays %*d current %d", &moved), 1) << run.output;
    EXPECT_EQ(moved, 0);
    EXPECT_NE(lineOf(run.output, "title").find(" focus 123 "), std::string::npos) << run.output;
    // Listed whole when opened again, the key followed.
    EXPECT_EQ(lineOf(run.output, "listed"), "replays 1001 current -1 playable 0 item -") << run.output;
    EXPECT_EQ(lineOf(run.output, "back"), "replays 1001 current 0 playable 1 item bandits") << run.output;
    const int64_t added = addedOf(run.output, "added");
    EXPECT_EQ(added >= 0, AllocationPeak::available()) << run.output;
    EXPECT_LT(added, kMostAdded);
}

} // namespace
