// Save slots and profiles through the whole game on a copy of the demo: the
// worst slot and profiles the demo's data folder lets through loaded from the
// title's load panel and from the main menu of a running game, a slot larger
// than any slot refused from both, the memory each load adds and a key
// answered after each; and a save under a file size limit.
#include "demo_folder_copy.h"
#include "runner_lines.h"
#include "support/worst_files.h"
#include "support/worst_saves.h"

#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/save_format.h"
#include "support/allocation_peak.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";

class MapRunSlotsTest : public DemoFolderSuite {
protected:
    static ProgramResult run(const TempDir& folder, const std::vector<std::string>& options)
    {
        std::vector<std::string> argv = {kRunner, folder.path()};
        argv.insert(argv.end(), options.begin(), options.end());
        return runProgram(argv, folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    }
    // The KiB a "memory:" step printed for `label`, -1 when none.
    static long long memoryOf(const std::string& output, const std::string& label)
    {
        const std::string line = lineOf(output, label);
        const std::string lead = "memory added at peak ";
        return line.rfind(lead, 0) == 0 ? std::stoll(line.substr(lead.size())) : -1;
    }
};

// Into the demo copy: slot 1 the worst slot (every entry, every count of its
// story state at its bound, compressed as the game saves, and the largest
// picture a slot may show), the two profiles
// at their bounds, and slot 2 the same slot with one byte more in its story
// entry than a slot can hold (a 190 KB file that unpacks to 11.8 MB; the
// story entry of 1,900 keys that once unpacked to 249 MB is refused the same
// way, before it is unpacked).
void writeWorstFiles(const TempDir& folder)
{
    const std::string index = folder.read(kSectionIndexPath);
    RecordSections dataFolder;
    std::string why;
    ASSERT_TRUE(parseRecordSections(reinterpret_cast<const uint8_t*>(index.data()), index.size(), dataFolder, why))
        << why;
    CFileCompress newGame;
    ASSERT_GE(newGame.loadArchive(folder.file(kNewGameArchivePath).c_str()), 0);
    const uint32_t roles = dataFolder.count(1);
    auto worst = worst_saves::worstSlot(worst_saves::newGameAsSlot(newGame, dataFolder, 1), 1, dataFolder,
                                        worst_saves::worstStory(roles, roles));
    std::filesystem::create_directories(folder.file("save"));
    ASSERT_TRUE(worst_saves::writeSlot(folder.file("save/mirel_save1.zx"), worst, true));

    const auto past = worst_saves::paddedTo(worst_saves::asSlot(worst, 2), 2, slotArchiveByteLimit(dataFolder) + 1);
    ASSERT_TRUE(worst_saves::writeSlot(folder.file("save/mirel_save2.zx"), past, true));
    // Each with the largest picture a slot may show beside it.
    const std::string picture = worstSlotPicture(kWorstFileSeed);
    folder.write("save/save1.png", picture);
    folder.write("save/save2.png", picture);

    ASSERT_TRUE(worst_saves::writeProfile(folder.file("save/profile"), worst_saves::globalProfile()));
    const std::vector<RoleRecord> records = worst_saves::slotRoles(worst, 1, dataFolder);
    ASSERT_TRUE(worst_saves::writeProfile(folder.file("save/profile2"),
                                          worst_saves::cycleProfile(worst_saves::worstCycles({300, roles}), records)));
}

// The worst slot loads from the title's 读取进度 and from the running game's
// menu, its picture shown in the panel; the slot past a bound is refused from both with the damaged slot's
// message, and the game goes on: at the title, and in the game as it was.
// Each load adds less than 256 MB at its peak (measured by the runner), and
// every step answers its key.
TEST_F(MapRunSlotsTest, TheWorstSlotLoadsFromTheTitleAndTheMenuAndOnePastItIsRefusedFromBoth)
{
    TempDir folder;
    copyDemo(folder);
    writeWorstFiles(folder);
    if (HasFatalFailure())
        return;
    const ProgramResult result =
        run(folder, {"--title", "--keys",
                     // The title: the slot past a bound, refused; then the worst.
                     "memory:start", "tap:return", "wait:focus=112", "tap:down", "wait:100", "tap:return",
                     "wait:focus=104", "print:titlerefused", "tap:return", "wait:focus=123", "memory:titlerefusal",
                     "print:title", "tap:return", "wait:focus=112", "tap:return", "wait:focus=113",
                     "memory:titleload", "print:titleloaded",
                     // The main menu of the game: the same two.
                     "tap:escape", "wait:focus=114", "wait:400", "tap:w", "wait:800", "tap:down", "wait:100",
                     "tap:return", "wait:focus=104", "print:menurefused", "tap:return", "wait:focus=113",
                     "memory:menurefusal", "print:goeson", "tap:escape", "wait:focus=114", "wait:400", "tap:w",
                     "wait:800", "tap:return", "wait:focus=113", "memory:menuload", "print:menuloaded",
                     // A key still opens the menu.
                     "tap:escape", "wait:focus=114", "print:answered", "tap:escape", "wait:focus=113"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    ASSERT_NE(result.output.find("\ndone\n"), std::string::npos) << result.output;
    for (const char* word : {"AddressSanitizer", "runtime error:", "Exception caught", "terminate called"})
        EXPECT_EQ(result.output.find(word), std::string::npos) << result.output;
    // The pictures are shown, not refused.
    EXPECT_EQ(result.output.find("it is not shown"), std::string::npos) << result.output;

    const std::string refused = "Game progress 2 cannot be loaded: save/mirel_save2.zx: not a readable save archive.";
    size_t refusals = 0;
    for (size_t at = result.output.find(refused); at != std::string::npos; at = result.output.find(refused, at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u) << result.output;
    size_t loads = 0;
    for (size_t at = result.output.find("Game progress 1 is loaded."); at != std::string::npos;
         at = result.output.find("Game progress 1 is loaded.", at + 1))
        ++loads;
    EXPECT_EQ(loads, 2u) << result.output;
    EXPECT_EQ(result.output.find("cannot be read"), std::string::npos) << "a profile refused:\n" << result.output;

    // Refused: the title menu back, then the game where it was.
    EXPECT_NE(lineOf(result.output, "title").find("title 1 "), std::string::npos) << result.output;
    const std::string loaded = lineOf(result.output, "titleloaded");
    EXPECT_NE(loaded.find("title 0 "), std::string::npos) << loaded;
    const std::string goesOn = lineOf(result.output, "goeson");
    EXPECT_EQ(goesOn.substr(0, goesOn.find(" title")), loaded.substr(0, loaded.find(" title"))) << goesOn;
    EXPECT_NE(lineOf(result.output, "answered").find("focus 114"), std::string::npos) << result.output;

    // The runner counts as the tests do: where a sanitizer gives it the hooks.
    for (const char* label : {"titlerefusal", "titleload", "menurefusal", "menuload"}) {
        const long long added = memoryOf(result.output, label);
        RecordProperty(std::string(label) + "_KiB", std::to_string(added));
        if (AllocationPeak::available()) {
            EXPECT_GE(added, 0) << label << "\n" << result.output;
            EXPECT_LT(added, 256LL * 1024) << label;
        }
    }
}

// Under a file size limit the runner, as the game, ignores the signal: the
// save from the main menu fails with EFBIG, the cause is logged and told, and
// the game goes on.
TEST_F(MapRunSlotsTest, ASaveUnderAFileSizeLimitIsToldAndTheGameGoesOn)
{
    TempDir folder;
    copyDemo(folder);
    const GameRun result = runProgramUntil(
        {kRunner, folder.path(), "--levels", "--keys", "tap:escape", "wait:focus=114", "wait:400", "tap:q",
         "wait:800", "tap:return", "wait:focus=104", "print:told", "tap:return", "wait:focus=113", "print:after"},
        folder.path(), "\ndone\n", kChildTimeLimitSeconds, 300, 15, 4096);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("\ndone\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(utf8(u8"log error: 文件 save/mirel_save1.zx: 不能创建存档文件，存档文件超出了文件大小的限制。")),
              std::string::npos)
        << result.output;
    EXPECT_NE(lineOf(result.output, "after").find("focus 113"), std::string::npos) << result.output;
    EXPECT_FALSE(folder.exists("save/mirel_save1.zx"));
}

} // namespace
