// The viewer's reads of a game folder's save slots go through the game's gate
// of the player's files, with the slot's bound of that folder; and a read of
// a player's file of the folder past the gate is caught in the viewer too.
#include "support/viewer_fixture.h"

#include "game_lib.h"
#include "game_loading.h"
#include "game_path.h"

#include "files/player_file_gate.h"
#include "files/save_format.h"
#include "support/allocation_peak.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The viewer has no log guard: a fault of the gate is counted here instead
// of ending the test program.
void countOnly(const char*) {}

class ViewerGate : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        previous = setGateFaultHandler(countOnly);
        game = ViewerGame::small();
        writeCurrentGame(folder, game);
        DetectGameVersion(folder.path());
        ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    }
    void TearDown() override
    {
        setGateFaultHandler(previous);
        ViewerTest::TearDown();
    }

    GateFaultHandler previous = nullptr;
    TempDir folder;
    ViewerGame game;
};

} // namespace

TEST_F(ViewerGate, ASlotIsReadThroughTheGateWithinItsBound)
{
    writeCurrentSave(folder, 3, game);
    const uint32_t before = gateBypassCount();
    ASSERT_TRUE(LoadSave(3));
    EXPECT_EQ(gateBypassCount(), before);
    EXPECT_TRUE(recorder.messages.empty());
}

// A sparse 1.5 GB slot is refused by its size, before a byte of it is read
// (it took 1.5 GB and 18 s before).
TEST_F(ViewerGate, ASlotPastTheFoldersBoundIsRefusedByItsSizeAtOnce)
{
    writeCurrentSave(folder, 1, game);
    std::filesystem::resize_file(folder.file("save/mirel_save1.zx"), uint64_t(1536) << 20);
    ArchiveGameLib library(folder.path());
    uint32_t size = 0;
    AllocationPeak peak;
    EXPECT_EQ(library.LoadRfromZX(1, &size), nullptr);
    ASSERT_TRUE(AllocationPeak::available());
    EXPECT_LT(peak.addedBytes(), 1 << 20);
    EXPECT_FALSE(LoadSave(1));
    EXPECT_FALSE(recorder.messages.empty());
}

TEST_F(ViewerGate, AReadOfTheFoldersPlayersFilesPastTheGateIsCaught)
{
    if (!playerFileReadsChecked())
        FAIL() << "This test build has no check of the gate of the player's files (MIREL_CHECK_PLAYER_FILES).";
    writeCurrentSave(folder, 2, game);
    folder.write("save/profile", "profile");
    const std::string slot = ResolveGamePath(folder.path(), "save/mirel_save2.zx");
    std::string bytes;
    uint32_t before = gateBypassCount();
    readWholeFileLimited(slot, bytes, 1u << 30); // no pass: caught
    EXPECT_EQ(gateBypassCount(), before + 1);
    before = gateBypassCount();
    readWholeFileLimited(folder.file("save/../save/profile"), bytes, 1u << 20);
    EXPECT_EQ(gateBypassCount(), before + 1);
    before = gateBypassCount();
    EXPECT_TRUE(readGameFile(folder.path(), kSectionIndexPath, bytes, 4096)); // the game's own data
    EXPECT_EQ(gateBypassCount(), before);
}
