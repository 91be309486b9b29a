// The gate of the player's files: its table, its reads held to their bounds,
// every way past it caught in every build with the tests, a pass that admits
// its own kind alone, the links it does not follow, and the time budget held
// between two looks at the input.
#include "files/player_file_gate.h"

#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/folder_walk.h"
#include "files/pak_archive.h"
#include "files/record_files.h"
#include "files/regular_file.h"

#include "support/child_call.h"
#include "support/log_guard.h"
#include "support/processor_work.h"
#include "support/pak_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// A build with the tests that cannot see a read past the gate tests nothing
// of it: the tests of the check fail there, they do not skip.
constexpr const char* kWithoutTheCheck =
    "This test build has no check of the gate of the player's files (MIREL_CHECK_PLAYER_FILES is off): "
    "a read past the gate would pass every test.";

class PlayerFileGateTest : public testing::Test {
protected:
    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

// The line a read past the gate logs.
std::string bypassLine(const std::string& path, const char* how = "read")
{
    return "The player's file " + path + " is " + how + " " + kGateBypassMark;
}

} // namespace

TEST(PlayerFileKinds, EveryKindHasItsBoundsAndItsReader)
{
    for (const PlayerFileBounds& kind : kPlayerFiles) {
        SCOPED_TRACE(kind.files);
        EXPECT_GT(std::strlen(kind.name), 0u);
        EXPECT_GT(std::strlen(kind.reader), 0u);
        EXPECT_GT(std::strlen(kind.limits), 0u);
        EXPECT_GT(kind.memoryBytes, 0u);
        EXPECT_EQ(kind.answerMs, 500u);
        EXPECT_GE(playerFileBudgetMs(kind.kind), kind.answerMs);
        EXPECT_EQ(kind.fileBytes == 0,
                  kind.kind == PlayerFileKind::ReplayFolder || kind.kind == PlayerFileKind::SaveFolder);
    }
}

// The marks the log guard keeps the gate's errors by are the gate's own.
TEST(PlayerFileKinds, TheLogGuardKnowsTheGatesErrorLines)
{
    EXPECT_STREQ(kGateErrorMarks[0], kGateBypassMark);
    EXPECT_STREQ(kGateErrorMarks[1], kGateOverrunMark);
}

TEST_F(PlayerFileGateTest, EveryPathIsClassifiedAbsoluteAndPlainToItsKind)
{
    using K = PlayerFileKind;
    const std::string here = dir.path();
    struct Case {
        std::string path;
        std::optional<PlayerFileKind> kind;
        PlayerFileUse use = PlayerFileUse::File;
    };
    const Case cases[] = {
        {"save/mirel_save1.zx", K::SaveSlot},
        {"save/R3.grp", K::SaveSlot}, // a slot's entry laid out loose
        {"save/save1.png", K::SlotPicture},
        {"save/profile", K::Profile},
        {"save/profile2", K::CycleProfile},
        {"replay/a.zyrrep", K::Replay},
        {"replay/sub/b.zyrrep", K::Replay},
        {"replay/a.png", K::ReplayPicture},
        {"replay/.autoreplays", K::ReplayFolder}, // the game's list, read with the folder's scan
        {"replay/sub/.autoreplays", K::Replay},
        {"config.xml", K::UserSettings},
        {"gamec.zml", K::GameSettings},
        {"gamepatch.zml", K::InstalledPatches},
        {"updatepatch.zml", K::FetchedPatches},
        {"resource/MSYH.TTF", K::Font},
        {"save", K::SaveFolder, PlayerFileUse::Folder},
        {"save/", K::SaveFolder, PlayerFileUse::Folder},
        {"replay", K::ReplayFolder, PlayerFileUse::Folder},
        {"replay/sub", K::ReplayFolder, PlayerFileUse::Folder},
        {"save", K::SaveFolder}, // a folder opened as a file is still the folder
        // Made absolute and plain first.
        {"./save/profile", K::Profile},
        {".//save/profile", K::Profile},
        {"sub/../save/mirel_save1.zx", K::SaveSlot},
        {"resource/../replay/./a.png", K::ReplayPicture},
        {here + "/save/save1.png", K::SlotPicture},
        {here + "//replay/../config.xml", K::UserSettings},
        {here + "/save", K::SaveFolder, PlayerFileUse::Folder},
        // Outside the data folder nothing is the player's.
        {"/elsewhere/replay/kept.zyrrep", std::nullopt},
        // The data folder's own files, and what only looks like a player's.
        {"resource/1.png", std::nullopt},
        {"pak/pak.txt", std::nullopt},
        {"saves/x", std::nullopt},
        {"replays", std::nullopt, PlayerFileUse::Folder},
        {"a/config.xml", std::nullopt},
        {"script/save/x", std::nullopt},
        {"save/../resource/1.png", std::nullopt},
        {"/usr/share/fonts/a.ttc", std::nullopt},
        {"fonts/a.ttc", std::nullopt},
        {"resource/sub/a.ttc", std::nullopt},
        {".", std::nullopt, PlayerFileUse::Folder},
        {"resource", std::nullopt, PlayerFileUse::Folder},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(playerFileKindOf(c.path.c_str(), c.use), c.kind);
    }
    EXPECT_EQ(plainAbsolutePath("sub/../save/./x"), here + "/save/x");
    EXPECT_EQ(plainAbsolutePath("/a//b/../../.."), "/");
    EXPECT_EQ(storeKindOf("config.xml"), K::UserSettings);
    EXPECT_EQ(storeKindOf("./gamec.zml"), K::GameSettings);
    EXPECT_EQ(storeKindOf("gamepatch.zml"), K::InstalledPatches);
    EXPECT_EQ(storeKindOf("updatepatch.zml"), K::FetchedPatches);
}

// The viewer reads a game folder that is not its working folder.
TEST_F(PlayerFileGateTest, AGuardedDataFolderIsGuardedByItsAbsoluteNames)
{
    TempDir game;
    const std::string slot = game.file("save/mirel_save1.zx");
    EXPECT_EQ(playerFileKindOf(slot.c_str()), std::nullopt);
    guardDataFolder(game.path() + "/");
    EXPECT_EQ(playerFileKindOf(slot.c_str()), PlayerFileKind::SaveSlot);
    EXPECT_EQ(playerFileKindOf(game.file("gamec.zml").c_str()), PlayerFileKind::GameSettings);
    EXPECT_EQ(playerFileKindOf(game.file("resource/1.png").c_str()), std::nullopt);
}

TEST_F(PlayerFileGateTest, AReadOfAKindIsRefusedPastItsBoundBeforeAnythingIsRead)
{
    const uint64_t bound = playerFileBounds(PlayerFileKind::ReplayPicture).fileBytes;
    dir.write("replay/a.png", std::string(size_t(bound), 'p'));
    dir.write("replay/b.png", std::string(size_t(bound) + 1, 'p'));
    char* buffer = nullptr;
    int32_t length = 0;
    EXPECT_EQ(readPlayerFile(PlayerFileKind::ReplayPicture, "replay/a.png", buffer, &length), 0);
    EXPECT_EQ(uint64_t(length), bound);
    std::unique_ptr<char[]> owner(buffer);
    {
        ExpectLogged refused("File replay/b.png holds 8388609 bytes, more than the 8388608 it may have");
        EXPECT_EQ(readPlayerFile(PlayerFileKind::ReplayPicture, "replay/b.png", buffer, &length), kFileTooLarge);
        EXPECT_EQ(buffer, nullptr);
    }
    {
        ExpectLogged refused("The replay picture replay/b.png holds 8388609 bytes, more than the 8388608 it may hold");
        EXPECT_FALSE(playerFileSizeAdmitted(PlayerFileKind::ReplayPicture, "replay/b.png"));
    }
    EXPECT_TRUE(playerFileSizeAdmitted(PlayerFileKind::ReplayPicture, "replay/a.png"));
    EXPECT_TRUE(playerFileSizeAdmitted(PlayerFileKind::ReplayPicture, "replay/none.png"));
}

// Every way a program reads a file: the game's services, the C library's
// and the C++ library's own, by every name of the file, folder walks
// started at or above the player's folders, and the pack set by a player's
// name.  Each is caught outside a pass, and each passes inside a pass of
// the file's kind.
TEST_F(PlayerFileGateTest, EveryWayInPastTheGateIsCaughtAndPassesInsideItsKindsPass)
{
    ASSERT_TRUE(playerFileReadsChecked()) << kWithoutTheCheck;
    dir.write("save/save1.png", "bytes");
    dir.write("save/profile", "bytes");
    dir.write("replay/sub/a.zyrrep", "bytes");
    dir.write("config.xml", "<a/>");
    dir.write("resource/1.png", "bytes");
    dir.makeDir("sub");
    ASSERT_TRUE(buildTestPak(dir.file("stage"), dir.file("pak/data.pak"), {{"replay/packed.zyrrep", "packed"}}));
    dir.write("pak/pak.txt", "pak/data.pak\n");
    PackSet = new CPakArchive("pak/pak.txt");
    const std::string slotPicture = dir.file("save/save1.png");
    struct Way {
        const char* name;
        std::string line;  // what the check says
        PlayerFileKind kind; // the pass that admits it
        std::function<void()> read;
    };
    const auto wholeRead = [](const char* path) {
        return [path] {
            char* buffer = nullptr;
            readWholeFile(path, buffer);
            deleteBuffer(buffer);
        };
    };
    const Way ways[] = {
        {"readWholeFile", bypassLine("save/save1.png"), PlayerFileKind::SlotPicture, wholeRead("save/save1.png")},
        {"readWholeFileWithin", bypassLine("config.xml"), PlayerFileKind::UserSettings,
         [] {
             char* buffer = nullptr;
             readWholeFileWithin("config.xml", 100, buffer);
             deleteBuffer(buffer);
         }},
        {"an absolute name", bypassLine(slotPicture), PlayerFileKind::SlotPicture, wholeRead(slotPicture.c_str())},
        {"a name that is not plain", bypassLine("sub/../save/save1.png"), PlayerFileKind::SlotPicture,
         wholeRead("sub/../save/save1.png")},
        {"a name with empty steps", bypassLine(".//save/profile"), PlayerFileKind::Profile,
         wholeRead(".//save/profile")},
        {"openRegularFile", bypassLine("save/profile"), PlayerFileKind::Profile,
         [] { close(openRegularFile("save/profile")); }},
        {"openRegularFileStream", bypassLine("save/profile"), PlayerFileKind::Profile,
         [] { fclose(openRegularFileStream("save/profile")); }},
        {"readFileToBuffer", bypassLine("save/profile"), PlayerFileKind::Profile,
         [] {
             char buffer[8];
             readFileToBuffer("save/profile", buffer, sizeof buffer);
         }},
        {"fileExistsNow", bypassLine("save/profile"), PlayerFileKind::Profile,
         [] { EXPECT_TRUE(fileExistsNow("save/profile")); }},
        {"the C library's fopen", bypassLine("config.xml"), PlayerFileKind::UserSettings,
         [] { fclose(fopen("config.xml", "rb")); }},
        {"a C++ stream", bypassLine("config.xml"), PlayerFileKind::UserSettings,
         [] { std::ifstream in("config.xml"); }},
        {"a folder opened", bypassLine("save", "walked"), PlayerFileKind::SaveFolder,
         [] { closedir(opendir("save")); }},
        {"a folder walked", bypassLine("replay", "walked"), PlayerFileKind::ReplayFolder,
         [] { EXPECT_EQ(listFilesInByteOrder("replay", false).size(), 0u); }},
        {"the C++ library's folder walk", "replay/sub is walked", PlayerFileKind::ReplayFolder,
         [] {
             for (const auto& entry : std::filesystem::directory_iterator("replay/sub"))
                 (void)entry;
         }},
        {"the pack set by a player's name", bypassLine("replay/packed.zyrrep", "read from the packs"),
         PlayerFileKind::Replay,
         [] {
             const char* data = nullptr;
             uint32_t size = 0;
             EXPECT_EQ(PackSet->readFile("replay/packed.zyrrep", data, size), 0);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const uint32_t before = gateBypassCount();
        {
            ExpectLogged caught(way.line.find(kGateBypassMark) == std::string::npos
                                    ? way.line + " " + kGateBypassMark
                                    : way.line);
            way.read();
        }
        EXPECT_GT(gateBypassCount(), before);
        const uint32_t caughtCount = gateBypassCount();
        {
            PlayerFileRead pass(way.kind);
            way.read();
        }
        EXPECT_EQ(gateBypassCount(), caughtCount);
    }
    // The data folder's own files, a look at a file's status and the packs'
    // index pass by the gate.
    const uint32_t before = gateBypassCount();
    wholeRead("resource/1.png")();
    EXPECT_EQ(getFileSize("save/profile"), 5);
    EXPECT_EQ(getFileSize("replay/packed.zyrrep"), 6);
    EXPECT_TRUE(fileExists("resource/1.png"));
    EXPECT_EQ(gateBypassCount(), before);
    delete PackSet;
    PackSet = nullptr;
}

// A walk that starts above the player's folders reaches them by the walk's
// own opens.
TEST_F(PlayerFileGateTest, AWalkStartedAboveThePlayersFolderIsCaughtThere)
{
    ASSERT_TRUE(playerFileReadsChecked()) << kWithoutTheCheck;
    dir.write("replay/a.zyrrep", "bytes");
    dir.write("resource/1.png", "bytes");
    {
        ExpectLogged caught(bypassLine("./replay", "walked"));
        EXPECT_EQ(listFilesInByteOrder(".", true).size(), 2u);
    }
    PlayerFileRead pass(PlayerFileKind::ReplayFolder);
    EXPECT_EQ(listFilesInByteOrder(".", true).size(), 2u);
}

// A pass of one kind is no pass of another: a reader holds only what it
// reads to its bounds.
TEST_F(PlayerFileGateTest, APassAdmitsItsOwnKindOnly)
{
    ASSERT_TRUE(playerFileReadsChecked()) << kWithoutTheCheck;
    dir.write("save/mirel_save1.zx", "slot");
    dir.write("save/profile", "profile");
    char* buffer = nullptr;
    PlayerFileRead slotPass(PlayerFileKind::SaveSlot);
    {
        ExpectLogged caught(bypassLine("save/profile") + " (a profile, in no pass of its kind)");
        readWholeFile("save/profile", buffer);
        deleteBuffer(buffer);
    }
    // Nested, each reads its own.
    PlayerFileRead profilePass(PlayerFileKind::Profile);
    EXPECT_EQ(readWholeFile("save/profile", buffer), 0);
    deleteBuffer(buffer);
    EXPECT_EQ(readWholeFile("save/mirel_save1.zx", buffer), 0);
    deleteBuffer(buffer);
}

// What a modal loop run from inside a read reads is no part of that read.
TEST_F(PlayerFileGateTest, ASuspendedPassAdmitsNothingAndOpensAgainAfter)
{
    ASSERT_TRUE(playerFileReadsChecked()) << kWithoutTheCheck;
    dir.write("save/profile", "profile");
    char* buffer = nullptr;
    PlayerFileRead pass(PlayerFileKind::Profile);
    EXPECT_TRUE(insidePlayerFileRead());
    {
        PlayerFileReadsSuspended loop;
        EXPECT_FALSE(insidePlayerFileRead());
        ExpectLogged caught(bypassLine("save/profile"));
        readWholeFile("save/profile", buffer);
        deleteBuffer(buffer);
    }
    EXPECT_TRUE(insidePlayerFileRead());
    EXPECT_EQ(readWholeFile("save/profile", buffer), 0);
    deleteBuffer(buffer);
}

// A link beside the player's files reads nothing it points to (tar and zip
// keep links): the read refuses it, logged, and the data folder's own links
// are followed as before.
TEST_F(PlayerFileGateTest, APlayersFileThatIsALinkIsNotFollowed)
{
    dir.write("resource/font.ttc", "the game's font");
    dir.write("resource/real.png", "a picture");
    dir.write("replay/a.zyrrep", "replay");
    dir.makeDir("save");
    ASSERT_EQ(symlink("../resource/font.ttc", dir.file("replay/a.png").c_str()), 0);
    ASSERT_EQ(symlink("../resource/font.ttc", dir.file("save/profile").c_str()), 0);
    ASSERT_EQ(symlink("real.png", dir.file("resource/link.png").c_str()), 0);
    char* buffer = nullptr;
    {
        ExpectLogged refused("The player's file replay/a.png is a symbolic link; it is not followed.");
        EXPECT_NE(readPlayerFile(PlayerFileKind::ReplayPicture, "replay/a.png", buffer), 0);
        EXPECT_EQ(buffer, nullptr);
    }
    {
        ExpectLogged refused("The player's file save/profile is a symbolic link; it is not followed.");
        EXPECT_LT(readPlayerDocument(PlayerFileKind::Profile, "save/profile", buffer, 1000), 0);
    }
    {
        // The piece reader of replays hands on no byte of what it leads to.
        ASSERT_GT(writeCompressedDocument("a document", 10, "elsewhere.zyrrep", true, true), 0);
        ASSERT_EQ(symlink("../elsewhere.zyrrep", dir.file("replay/linked.zyrrep").c_str()), 0);
        ExpectLogged refused("The player's file replay/linked.zyrrep is a symbolic link; it is not followed.");
        PlayerFileRead pass(PlayerFileKind::Replay);
        CompressedDocumentRead read;
        size_t taken = 0;
        read.took = [&taken](const char*, size_t size) { taken += size; };
        EXPECT_LT(readCompressedDocument("replay/linked.zyrrep", buffer, read), 0);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(taken, 0u);
    }
    {
        // There, as a read would find it: and the read refuses it.
        PlayerFileRead pass(PlayerFileKind::ReplayPicture);
        EXPECT_TRUE(fileExistsNow("replay/a.png"));
    }
    // Its size is not the target's: a link has none.
    EXPECT_EQ(getFileSize("save/profile"), -1);
    EXPECT_EQ(getFileSize("resource/link.png"), 9);
    EXPECT_EQ(readWholeFile("resource/link.png", buffer), 0);
    EXPECT_STREQ(buffer, "a picture");
    deleteBuffer(buffer);
}

// A program without the log guard (a runner, the game built with the tests,
// a fuzz target, a monkey run) ends at a read past the gate and at a pass
// past its time budget: no harness can miss either.
TEST_F(PlayerFileGateTest, AProgramWithoutTheLogGuardEndsAtAReadPastTheGateOrABudgetOverrun)
{
    ASSERT_TRUE(playerFileReadsChecked()) << kWithoutTheCheck;
    dir.write("replay/a.zyrrep", "bytes");
    const int bypass = callInChild([] {
        setGateFaultHandler(gateFaultEndsProgram);
        char* buffer = nullptr;
        readWholeFile("replay/a.zyrrep", buffer);
        deleteBuffer(buffer);
        return 0;
    });
    EXPECT_EQ(bypass, -1); // ended by abort(), its error line in its own log
    const int overrun = callInChild([] {
        setGateFaultHandler(gateFaultEndsProgram);
        const PlayerFileBudgetForTests shorter(40);
        PlayerFileRead pass(PlayerFileKind::Replay);
        spendProcessorTime(60);
        return 0;
    });
    EXPECT_EQ(overrun, -1);
}

// The budget holds the longest stretch of processor time between two looks
// at the input, not the read's whole time; a modal loop's time is no
// stretch of it.
TEST_F(PlayerFileGateTest, APassPastItsBudgetWithoutALookAtTheInputIsAnError)
{
    ASSERT_TRUE(playerFileReadsChecked()) << kWithoutTheCheck;
    const PlayerFileBudgetForTests shorter(40);
    const int64_t budget = playerFileBudgetMs(PlayerFileKind::ReplayFolder);
    ASSERT_EQ(budget, 40);
    const uint32_t before = gateOverrunCount();
    {
        PlayerFileRead pass(PlayerFileKind::ReplayFolder);
        for (int i = 0; i < 3; ++i) {
            spendProcessorTime(budget * 2 / 5);
            notePlayerFileInputLook();
        }
        {
            PlayerFileReadsSuspended loop;
            spendProcessorTime(budget * 2 / 5);
        }
        spendProcessorTime(budget * 2 / 5);
        EXPECT_LT(pass.longestStretchNs(), budget * 1000000);
    }
    EXPECT_EQ(gateOverrunCount(), before);
    LoggedSince logged;
    {
        ExpectLogged overrun(std::string(kGateOverrunMark) + " of 40 ms.");
        PlayerFileRead pass(PlayerFileKind::ReplayFolder);
        spendProcessorTime(budget / 2);
        notePlayerFileInputLook();
        spendProcessorTime(budget + 20);
    }
    EXPECT_EQ(gateOverrunCount(), before + 1);
    EXPECT_TRUE(logged.text().starts_with("The replay folder read of no file held the game ")) << logged.text();
}

// The map runner's clock follows the work inside the passes, and only there.
TEST(PlayerFileWork, TheWorkClockCountsTheProcessorTimeInsidePassesOnly)
{
    const int64_t start = playerFileWorkNs();
    spendProcessorTime(20);
    EXPECT_EQ(playerFileWorkNs(), start);
    {
        PlayerFileRead outer(PlayerFileKind::Replay);
        spendProcessorTime(20);
        {
            PlayerFileRead inner(PlayerFileKind::ReplayPicture);
            spendProcessorTime(20);
        }
        {
            PlayerFileReadsSuspended loop;
            spendProcessorTime(50);
        }
    }
    const int64_t counted = playerFileWorkNs() - start;
    EXPECT_GE(counted, 40 * 1000000);
    EXPECT_LT(counted, 90 * 1000000);
    spendProcessorTime(20);
    EXPECT_EQ(playerFileWorkNs() - start, counted);

    // Of the kinds asked for alone (the map runner's: the replay panel's).
    countPlayerFileWorkOf({PlayerFileKind::Replay});
    {
        PlayerFileRead font(PlayerFileKind::Font);
        spendProcessorTime(20);
    }
    EXPECT_EQ(playerFileWorkNs() - start, counted);
    {
        PlayerFileRead font(PlayerFileKind::Font);
        PlayerFileRead replay(PlayerFileKind::Replay);
        spendProcessorTime(20);
    }
    EXPECT_GE(playerFileWorkNs() - start, counted + 20 * 1000000);
    countPlayerFileWorkOf({PlayerFileKind::SaveSlot,       PlayerFileKind::SlotPicture,  PlayerFileKind::Profile,
                           PlayerFileKind::CycleProfile,   PlayerFileKind::Replay,       PlayerFileKind::ReplayPicture,
                           PlayerFileKind::ReplayFolder,   PlayerFileKind::UserSettings, PlayerFileKind::GameSettings,
                           PlayerFileKind::InstalledPatches, PlayerFileKind::FetchedPatches, PlayerFileKind::Font,
                           PlayerFileKind::SaveFolder});
}
