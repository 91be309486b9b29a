// The strike frames of a damaged replay, through the title's replay panel of
// the map runner on a copy of the demo: the kept bandit replay with one field
// of the lead's record changed.  A set the demo lacks, a set no folder can
// have and a frame count no set can hold are refused when the panel lists
// them.  A new game whose lead strikes with a set the demo lacks fights a
// battle on screen to its end, the lead striking without frames.
#include "demo_folder_copy.h"
#include "runner_lines.h"
#include "files/compressed_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace map_run_strike_frames {

const std::string kRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";
// Where the lead's record starts in the kept bandit replay's payload: its
// field 0 (the figure), then field 36 (the frames of kind 1) 72 bytes on.
constexpr size_t kLeadFigure = 5323;
constexpr size_t kLeadFistFrames = kLeadFigure + 2 * 36;

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class MapRunStrikeFramesTest : public DemoFolderSuite {
protected:
    // The kept bandit replay's payload with one int16 of it set to `value`,
    // written as the game writes replays into the folder's "replay/NAME.zyrrep".
    static void writeDamagedReplay(const TempDir& folder, const std::string& name, size_t at, int16_t value)
    {
        std::ifstream in(std::string(MIREL_TEST_FIXTURES) + "/fuzz/replay_payload/demo_bandits_turns",
                         std::ios::binary);
        std::vector<char> payload{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(payload.size(), at + 2);
        std::memcpy(payload.data() + at, &value, 2);
        std::filesystem::create_directories(folder.file("replay"));
        ASSERT_GT(writeCompressedDocument(payload.data(), int32_t(payload.size()),
                                          folder.file("replay/" + name + ".zyrrep").c_str(), true, true),
                  0);
    }
    static ProgramResult fromTitle(const TempDir& folder, const std::vector<std::string>& keys)
    {
        std::vector<std::string> argv = {kRunner, folder.path(), "--title", "--keys"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        return runProgram(argv, folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    }
};

// A set the demo lacks (one bit of the lead's figure, 0 -> 16: the demo has
// action sets 0-7 and 528), a set past 999 and frames no set can hold: the
// panel lists each as not playable and logs why; play does nothing, where the
// first strike of the first used to end the program.
TEST_F(MapRunStrikeFramesTest, AReplayWhoseLeadsFramesAreNotInTheFolderIsNotPlayable)
{
    TempDir folder;
    copyDemo(folder);
    writeDamagedReplay(folder, "frames", kLeadFistFrames, 32767);
    writeDamagedReplay(folder, "lead16", kLeadFigure, 16);
    writeDamagedReplay(folder, "set1016", kLeadFigure, 1016);
    const ProgramResult run =
        fromTitle(folder, {"tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down", "wait:200",
                           "screen:first", "tap:1", "wait:300", "screen:played", "tap:down", "wait:200",
                           "screen:second", "tap:1", "wait:300", "tap:down", "wait:200", "screen:third",
                           "tap:escape", "wait:focus=123", "print:title"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_EQ(lineOf(run.output, "first"), "replays 3 current 0 playable 0 item ? frames") << run.output;
    EXPECT_EQ(lineOf(run.output, "played"), "replays 3 current 0 playable 0 item ? frames") << run.output;
    EXPECT_EQ(lineOf(run.output, "second"), "replays 3 current 1 playable 0 item ? lead16") << run.output;
    EXPECT_EQ(lineOf(run.output, "third"), "replays 3 current 2 playable 0 item ? set1016") << run.output;
    for (const char* refusal :
         {"Replay replay/frames.zyrrep does not fit this game: participant 0 (role 0) strikes with 131100 frames, "
          "more than the 10000 an action set can hold.",
          "Replay replay/lead16.zyrrep does not fit this game: participant 0 (role 0) strikes with action set 16, "
          "which the data folder does not have (fight/fdx016).",
          "Replay replay/set1016.zyrrep does not fit this game: participant 0 (role 0) strikes with action set "
          "1016, outside 0-999."})
        EXPECT_NE(run.output.find(refusal), std::string::npos) << refusal << "\n" << run.output;
    EXPECT_EQ(run.output.find("Role 0 strikes"), std::string::npos) << "nothing was played";
    EXPECT_NE(lineOf(run.output, "title").find(" focus 123 "), std::string::npos) << run.output;
}

// The new game with its lead's figure 16 (the int16 at byte 3932 of the
// record set, unpacked and packed again with tools 7 and 8): the sparring
// bout, played on screen by the computer, ends with its result; the lead
// strikes without frames, said once, where the first strike used to end the
// program.
TEST_F(MapRunStrikeFramesTest, AGameWhoseLeadsFramesTheFolderLacksFightsOnScreen)
{
    TempDir folder;
    copyDemo(folder);
    const char* program = std::getenv("MIREL_BINARY");
    ASSERT_NE(program, nullptr);
    const ProgramResult unpacked = runProgramWithInput({program, "--tools"}, folder.path(), "7\n0\n");
    ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.output;
    std::string records = folder.read("save/Ranger.grp");
    ASSERT_GT(records.size(), 3934u);
    ASSERT_EQ(records.substr(3932, 2), std::string(2, '\0')) << "the lead's figure 0";
    records[3932] = 16;
    folder.write("save/Ranger.grp", records);
    const ProgramResult packed = runProgramWithInput({program, "--tools"}, folder.path(), "8\n0\n");
    ASSERT_EQ(packed.exitStatus, 0) << packed.output;
    // The bout ends once a role has acted in round 3.
    folder.write("mirel/velt/角色行动后的处理.velt", "如果 $S当前回合数 >= 3 那么 $S战斗状态 <-- 1\n");

    const ProgramResult run = runProgram(
        {kRunner, folder.path(), "--battle", "2", "--ai", "--seed", "1", "--keys", "wait:500", "tap:escape",
         "wait:result=1", "taps:return:battle=0", "lead:after"},
        folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nresult 1 rounds 3\n"), std::string::npos) << run.output;
    EXPECT_EQ(occurrences(run.output, "Role 0 strikes with action set 16, whose frames cannot be read (File "
                                      "fight/fdx016 open error!); it strikes without frames."),
              1u)
        << run.output;
    EXPECT_NE(lineOf(run.output, "after").find(" figure 16 "), std::string::npos) << run.output;
}

} // namespace map_run_strike_frames
