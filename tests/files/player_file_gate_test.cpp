// The gate of the player's files: its table, its reads held to their bounds,
// and a read that passes by it caught in every build with the tests.
#include "files/player_file_gate.h"

#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/folder_walk.h"

#include "support/child_call.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class PlayerFileGateTest : public testing::Test {
protected:
    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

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
        EXPECT_EQ(kind.fileBytes == 0, kind.kind == PlayerFileKind::ReplayFolder);
    }
}

TEST(PlayerFileKinds, TheGateGuardsThePlayersFilesAndNotTheDataFolders)
{
    for (const char* path : {"save/mirel_save1.zx", "save/save1.png", "./save/profile", "replay/a.zyrrep", "replay",
                             "config.xml", "gamec.zml", "gamepatch.zml", "updatepatch.zml", "resource/MSYH.TTF",
                             "/usr/share/fonts/a.ttc"})
        EXPECT_TRUE(isPlayerFilePath(path)) << path;
    for (const char* path : {"resource/1.png", "pak/pak.txt", "saves/x", "replays", "a/config.xml", "", "script/save/x"})
        EXPECT_FALSE(isPlayerFilePath(path)) << path;
    EXPECT_EQ(storeKindOf("config.xml"), PlayerFileKind::UserSettings);
    EXPECT_EQ(storeKindOf("./gamec.zml"), PlayerFileKind::GameSettings);
    EXPECT_EQ(storeKindOf("gamepatch.zml"), PlayerFileKind::InstalledPatches);
    EXPECT_EQ(storeKindOf("updatepatch.zml"), PlayerFileKind::FetchedPatches);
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

// A reader added later that reads a player's file without its gate: the
// test sees an error line (and fails on it, but for the announcement here).
TEST_F(PlayerFileGateTest, AReadOrAFolderWalkPastTheGateIsAnError)
{
    if (!playerFileReadsChecked())
        GTEST_SKIP() << "built without MIREL_CHECK_PLAYER_FILES";
    dir.write("save/save1.png", "bytes");
    dir.write("config.xml", "<a/>");
    dir.write("resource/1.png", "bytes");
    const uint32_t before = gateBypassCount();
    char* buffer = nullptr;
    {
        ExpectLogged caught("The player's file save/save1.png is read outside the gate of the player's files.");
        EXPECT_EQ(readWholeFile("save/save1.png", buffer), 0);
        deleteBuffer(buffer);
    }
    {
        ExpectLogged caught("The player's file config.xml is read outside the gate of the player's files.");
        EXPECT_EQ(readWholeFileWithin("config.xml", 100, buffer), 0);
        deleteBuffer(buffer);
    }
    {
        ExpectLogged caught("The player's file save is walked outside the gate of the player's files.");
        EXPECT_EQ(listFilesInByteOrder("save", false).size(), 1u);
    }
    EXPECT_EQ(gateBypassCount(), before + 3);
    // Inside a pass, and a file of the data folder: nothing to say.
    {
        PlayerFileRead pass(PlayerFileKind::SlotPicture);
        EXPECT_EQ(readWholeFile("save/save1.png", buffer), 0);
        deleteBuffer(buffer);
    }
    EXPECT_EQ(listPlayerFolder(PlayerFileKind::ReplayFolder, "save", false).size(), 1u);
    EXPECT_EQ(readWholeFile("resource/1.png", buffer), 0);
    deleteBuffer(buffer);
    EXPECT_EQ(gateBypassCount(), before + 3);
}

// A program without the log guard (a runner, the game built with the tests,
// a monkey run) ends at such a read: no harness can miss it.
TEST_F(PlayerFileGateTest, AProgramWithoutTheLogGuardEndsAtAReadPastTheGate)
{
    if (!playerFileReadsChecked())
        GTEST_SKIP() << "built without MIREL_CHECK_PLAYER_FILES";
    dir.write("replay/a.zyrrep", "bytes");
    const int status = callInChild([] {
        setGateBypassHandler(gateBypassEndsProgram);
        char* buffer = nullptr;
        readWholeFile("replay/a.zyrrep", buffer);
        deleteBuffer(buffer);
        return 0;
    });
    EXPECT_EQ(status, -1); // ended by abort(), its error line in its own log
}
