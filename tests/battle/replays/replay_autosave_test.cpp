// The automatic replays after a live battle: the nine newest by recording
// time stay beside the new one, whatever the file names say; files that do
// not load, replays named by the player and sub-folders are never touched;
// the thumbnail of the battle's start goes beside the new replay.
#include "battle/battle_fixture.h"
#include "battle/replays/replay_autosave.h"
#include "battle/replays/replay_sample.h"
#include "files/compressed_file.h"
#include "support/file_size_limit.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"

#include "files/settings.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ReplayAutoSave : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        savedSetting = AutoSaveReplay;
        AutoSaveReplay = 1;
    }
    void TearDown() override
    {
        AutoSaveReplay = savedSetting;
        autoReplayPaths.clear();
        autoReplayTimes.clear();
        BattleWorld::TearDown();
    }
    // replay/<name>.zyrrep recorded at that time, with a thumbnail.
    void writeReplay(const std::string& name, int32_t recordedAt)
    {
        const auto replay = sampleReplay(false, 3);
        replay->recordedAt = recordedAt;
        folder().makeDir(fs::path("replay/" + name).parent_path().string());
        replay->saveToFile(("replay/" + name + ".zyrrep").c_str());
        folder().write("replay/" + name + ".png", "thumbnail");
    }
    // The test's own clearing of the replay folder.
    void clearReplayFolder()
    {
        HarnessReads harness;
        fs::remove_all(folder().file("replay"));
    }
    // The files under replay/, relative to it.
    std::set<std::string> replayFiles()
    {
        HarnessReads harness; // the test's look at the folder
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder().file("replay")))
            if (entry.is_regular_file())
                names.insert(fs::relative(entry.path(), folder().file("replay")).string());
        return names;
    }
    // The field of battle 0 holding a live battle's record.
    CObjBattle& fieldWithRecord()
    {
        CObjBattle& f = makeField(0);
        f.replay = sampleReplay(false, 2).release();
        return f;
    }
    static std::string newReplayIn(const std::set<std::string>& files)
    {
        for (const std::string& name : files)
            if (std::regex_match(name, std::regex("auto[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.zyrrep")))
                return name;
        return "";
    }

    int savedSetting = 0;
};

TEST_F(ReplayAutoSave, TheNineNewestByRecordingTimeStayBesideTheNewOne)
{
    struct Row {
        int present;
        int deleted; // the oldest ones
    } rows[] = {{0, 0}, {1, 0}, {9, 0}, {10, 1}, {12, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.present << " present");
        clearReplayFolder();
        // The names run against the times: auto00 is the newest.
        std::vector<std::string> byAge; // oldest first
        for (int k = 0; k < row.present; ++k) {
            const std::string name = "auto" + std::string(k < 10 ? "0" : "") + std::to_string(k);
            writeReplay(name, 1000000 - 37 * k);
            byAge.insert(byAge.begin(), name);
        }
        CObjBattle& f = fieldWithRecord();
        f.autoSaveReplay();
        EXPECT_EQ(f.replay, nullptr);

        const std::set<std::string> files = replayFiles();
        const std::string added = newReplayIn(files);
        ASSERT_FALSE(added.empty());
        std::set<std::string> expected = {added};
        for (size_t k = size_t(row.deleted); k < byAge.size(); ++k) {
            expected.insert(byAge[k] + ".zyrrep");
            expected.insert(byAge[k] + ".png");
        }
        // No screen picture was taken: no thumbnail.
        EXPECT_EQ(files, expected);
        CReplayInfo back;
        EXPECT_GT(back.loadFromFile(("replay/" + added).c_str()), 0);
        EXPECT_EQ(back.recordedAt, 1700000000);
    }
}

TEST_F(ReplayAutoSave, DamagedFilesNamedReplaysAndSubFoldersAreNeverDeleted)
{
    for (int k = 0; k < 10; ++k)
        writeReplay("auto" + std::to_string(k), 5000 + k); // auto0 is the oldest
    folder().write("replay/auto_damaged.zyrrep", "not a replay at all");
    writeReplay("rep1", 1);                // the player's, oldest of all
    writeReplay("old/auto_below", 2);      // in a sub-folder
    folder().write("replay/auto_note.txt", "x");
    ExpectLogged refused("replay/auto_damaged.zyrrep");
    fieldWithRecord().autoSaveReplay();

    const std::set<std::string> files = replayFiles();
    EXPECT_FALSE(files.count("auto0.zyrrep"));
    EXPECT_FALSE(files.count("auto0.png"));
    for (const char* kept : {"auto1.zyrrep", "auto9.zyrrep", "auto_damaged.zyrrep", "rep1.zyrrep", "rep1.png",
                             "old/auto_below.zyrrep", "auto_note.txt"})
        EXPECT_TRUE(files.count(kept)) << kept;
    EXPECT_EQ(autoReplayPaths.size(), 10u); // the damaged one not counted
}

// The scan after each battle reads each file's header alone (its recording
// time): the turns after it are never unpacked, whatever they hold, so a
// replay whose turns are cut is counted by its time like any other, while
// one whose header is cut is not.
TEST_F(ReplayAutoSave, TheScanReadsTheHeadersAlone)
{
    const auto replay = sampleReplay(false, 3);
    replay->recordedAt = 7000;
    const std::vector<uint8_t> payload = replay->serialized();
    const std::string bytes(payload.begin(), payload.end());
    folder().makeDir("replay");
    for (const auto& [name, size] : {std::pair{"replay/auto_turns_cut.zyrrep", bytes.size() - 3},
                                     std::pair{"replay/auto_header_cut.zyrrep", size_t(3000)}})
        ASSERT_GT(writeCompressedDocument(bytes.data(), int32_t(size), name, true, true), 0);
    ExpectLogged refused("Replay replay/auto_header_cut.zyrrep is refused: ends inside its state block.");
    scanAutoReplays();
    EXPECT_EQ(autoReplayPaths, std::vector<std::string>{"replay/auto_turns_cut.zyrrep"});
    EXPECT_EQ(autoReplayTimes, std::vector<int32_t>{7000});
}

// Nine automatic replays handed over with a recording time far ahead (the
// last second a recording time holds, in 2038) are no replays this game
// wrote: the game's own are counted and pruned among themselves, and the
// handed-over ones are neither counted nor deleted.
TEST_F(ReplayAutoSave, ReplaysRecordedLaterThanNowNeverPushTheGamesOwnOut)
{
    const int32_t now = int32_t(time(nullptr));
    for (int k = 0; k < 9; ++k)
        writeReplay("auto2038_" + std::to_string(k), INT32_MAX - k);
    // The game's own, auto_own0 the newest; the tenth is one too many.
    for (int k = 0; k < 10; ++k)
        writeReplay("auto_own" + std::to_string(k), now - 1000 - k);
    fieldWithRecord().autoSaveReplay();

    const std::set<std::string> files = replayFiles();
    for (int k = 0; k < 9; ++k) {
        EXPECT_TRUE(files.count("auto2038_" + std::to_string(k) + ".zyrrep")) << k;
        EXPECT_TRUE(files.count("auto_own" + std::to_string(k) + ".zyrrep")) << k;
        EXPECT_TRUE(files.count("auto_own" + std::to_string(k) + ".png")) << k;
    }
    EXPECT_FALSE(files.count("auto_own9.zyrrep"));
    EXPECT_FALSE(files.count("auto_own9.png"));
}

// The scan after each battle reads a file once: one it refused is not read
// (nor logged) again while it stays as it was, and is read again once it
// changes; a file gone is forgotten.
TEST_F(ReplayAutoSave, TheScanReadsEachFileOnceUntilItChanges)
{
    writeReplay("auto_good", 7000);
    folder().write("replay/auto_bad.zyrrep", "not a replay at all");
    {
        ExpectLogged refused("replay/auto_bad.zyrrep");
        scanAutoReplays();
    }
    EXPECT_EQ(autoReplayPaths, std::vector<std::string>{"replay/auto_good.zyrrep"});
    EXPECT_EQ(autoReplayTimes, std::vector<int32_t>{7000});
    for (int pass = 0; pass < 3; ++pass) {
        LoggedSince logged;
        scanAutoReplays();
        EXPECT_EQ(logged.consoleText(), "") << pass;
        EXPECT_EQ(autoReplayPaths, std::vector<std::string>{"replay/auto_good.zyrrep"});
        EXPECT_EQ(autoReplayTimes, std::vector<int32_t>{7000});
    }

    // Written anew (a new file in its place): read again.
    const auto replay = sampleReplay(false, 3);
    replay->recordedAt = 8000;
    replay->saveToFile("replay/auto_bad.zyrrep");
    writeReplay("auto_good", 7001);
    scanAutoReplays();
    EXPECT_EQ(autoReplayPaths, (std::vector<std::string>{"replay/auto_bad.zyrrep", "replay/auto_good.zyrrep"}));
    EXPECT_EQ(autoReplayTimes, (std::vector<int32_t>{8000, 7001}));

    // Gone, and a refused file of that name again: read again.
    removeReplayFile("replay/auto_bad.zyrrep");
    scanAutoReplays();
    EXPECT_EQ(autoReplayPaths, std::vector<std::string>{"replay/auto_good.zyrrep"});
    folder().write("replay/auto_bad.zyrrep", "not a replay at all");
    ExpectLogged refusedAgain("replay/auto_bad.zyrrep");
    scanAutoReplays();
}

// A replay folder that is a link out of the data folder is not followed: the
// battle leaves no replay there (and says so) and the prune deletes nothing
// there; a link
// inside the folder is no replay of this game and is never counted.
TEST_F(ReplayAutoSave, AReplayFolderLinkLeadingOutIsNotFollowed)
{
    TempDir outside;
    for (int k = 0; k < 12; ++k) {
        const auto replay = sampleReplay(false, 3);
        replay->recordedAt = 100 + k;
        replay->saveToFile(outside.file("auto" + std::to_string(k) + ".zyrrep").c_str());
        outside.write("auto" + std::to_string(k) + ".png", "thumbnail");
    }
    auto outsideFiles = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside.path()))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> before = outsideFiles();
    clearReplayFolder();
    ASSERT_EQ(symlink(outside.path().c_str(), folder().file("replay").c_str()), 0);
    {
        ExpectLogged notFollowed("The folder replay leads out of the data folder");
        CObjBattle& f = fieldWithRecord();
        ui().clock().armWatchdog(60000);
        after(30, [this] { ui().tapKey(SDLK_RETURN); }); // the box telling the replay was not saved
        f.autoSaveReplay();
        EXPECT_EQ(f.replay, nullptr);
        removeReplayFile("replay/auto0.zyrrep");
        scanAutoReplays();
        EXPECT_TRUE(autoReplayPaths.empty());
    }
    EXPECT_EQ(outsideFiles(), before);

    // A real folder holding links to replays outside: they are not counted,
    // and what they lead to is never deleted.
    fs::remove(folder().file("replay"));
    for (int k = 0; k < 9; ++k)
        writeReplay("auto" + std::to_string(k), 5000 + k);
    for (int k = 0; k < 12; ++k)
        ASSERT_EQ(symlink(outside.file("auto" + std::to_string(k) + ".zyrrep").c_str(),
                          folder().file("replay/autolink" + std::to_string(k) + ".zyrrep").c_str()),
                  0);
    fieldWithRecord().autoSaveReplay();
    EXPECT_EQ(autoReplayPaths.size(), 9u);
    EXPECT_EQ(outsideFiles(), before);
}

TEST_F(ReplayAutoSave, ListPositionsSortNewestFirst)
{
    autoReplayTimes = {5, 9, 1, 9};
    std::vector<int32_t> order = {0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(), compareReplayTime);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 0, 2}));
    EXPECT_FALSE(compareReplayTime(1, 3));
}

TEST_F(ReplayAutoSave, WithTheSettingOffNothingIsWrittenAndTheFieldKeepsItsRecord)
{
    AutoSaveReplay = 0;
    CObjBattle& f = fieldWithRecord();
    f.autoSaveReplay();
    EXPECT_NE(f.replay, nullptr);
    EXPECT_FALSE(folder().exists("replay"));
}

TEST_F(ReplayAutoSave, TwoBattlesSavedInOneSecondKeepBothReplays)
{
    makeReplayFolder();
    const std::string first = autoReplayStem(1700000000);
    folder().write(first + ".zyrrep", "x");
    EXPECT_EQ(autoReplayStem(1700000000), first + "_2");
    folder().write(first + "_2.png", "x");
    EXPECT_EQ(autoReplayStem(1700000000), first + "_3");
}

TEST_F(ReplayAutoSave, TheBattlesStartPictureIsSavedBesideTheReplayAndTheFolderIsMadeLikeSave)
{
    CObjBattle& f = fieldWithRecord();
    f.makeSnapshotPicture();
    ASSERT_NE(f.snapshotPicture, nullptr);
    EXPECT_EQ(f.snapshotPicture->width, 640);
    EXPECT_EQ(f.snapshotPicture->height, 480);
    f.autoSaveReplay();
    const std::string added = newReplayIn(replayFiles());
    ASSERT_FALSE(added.empty());
    EXPECT_TRUE(folder().exists("replay/" + added.substr(0, added.size() - 7) + ".png"));
    struct stat info;
    ASSERT_EQ(stat(folder().file("replay").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0711u);
}

// A replay that cannot be saved is logged every time and told in a box once
// for each cause; one saved again makes the next failure told anew.
TEST_F(ReplayAutoSave, AReplayThatCannotBeSavedIsToldOnceForEachCause)
{
    ui().clock().armWatchdog(60000);
    makeReplayFolder();
    // A battle ends: the boxes shown while its replay is saved, the one
    // expected closed with Return (one not expected waits for the watchdog).
    const auto battleEnds = [this](bool told) {
        std::vector<std::string> shown;
        if (told)
            after(30, [&] {
                for (const auto& [text, kind] : notices())
                    shown.push_back(text);
                ui().tapKey(SDLK_RETURN);
            });
        fieldWithRecord().autoSaveReplay();
        return shown;
    };
    const std::vector<std::string> tooLarge = {"录像文件超出了文件大小的限制，自动录像保存失败。"};
    {
        ScopedFileSizeLimit full;
        ExpectLogged notWritten("创建出错。");
        EXPECT_EQ(battleEnds(true), tooLarge);
        EXPECT_TRUE(battleEnds(false).empty());
    }
    EXPECT_TRUE(battleEnds(false).empty());
    EXPECT_EQ(replayFiles().size(), 1u);
    EXPECT_EQ(autoReplayFailureTold, "");
    {
        ScopedFileSizeLimit full;
        ExpectLogged notWritten("创建出错。");
        EXPECT_EQ(battleEnds(true), tooLarge);
    }
    // Another cause is told too.
    TempDir outside;
    clearReplayFolder();
    ASSERT_EQ(symlink(outside.path().c_str(), folder().file("replay").c_str()), 0);
    {
        ExpectLogged notFollowed("The folder replay leads out of the data folder");
        EXPECT_EQ(battleEnds(true), std::vector<std::string>{"录像文件夹指向数据文件夹以外，自动录像保存失败。"});
        EXPECT_TRUE(battleEnds(false).empty());
    }
    fs::remove(folder().file("replay"));
    // A read-only folder (root writes there all the same).
    if (geteuid() == 0)
        return;
    makeReplayFolder();
    ASSERT_EQ(chmod(folder().file("replay").c_str(), 0500), 0);
    {
        ExpectLogged notWritten("创建出错。");
        EXPECT_EQ(battleEnds(true), std::vector<std::string>{"录像文件或文件夹只读，不能写入，自动录像保存失败。"});
    }
    chmod(folder().file("replay").c_str(), 0700);
}

class LiveBattleAutoSave : public BattleGame {};

TEST_F(LiveBattleAutoSave, ALiveBattleLeavesItsRecordAsAnAutomaticReplay)
{
    AutoSaveReplay = 1;
    play(0, true, true); // no roles: won at once; saved without experience too
    AutoSaveReplay = 0;
    std::vector<std::string> saved;
    HarnessReads harness; // the test's look at the folder
    for (const auto& entry : fs::directory_iterator(folder().file("replay")))
        saved.push_back(entry.path().filename().string());
    ASSERT_EQ(saved.size(), 1u); // headless: no thumbnail
    CReplayInfo back;
    ASSERT_GT(back.loadFromFile(("replay/" + saved[0]).c_str()), 0);
    EXPECT_EQ(back.result, 1);
    EXPECT_EQ(back.battleNumber, 0);
}

} // namespace
