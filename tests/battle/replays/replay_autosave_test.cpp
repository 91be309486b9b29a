// The automatic replays after a live battle: the game keeps a list of those
// it wrote, and of those the nine newest by recording time stay beside the
// new one, whatever the file names say; a file it did not write (handed
// over, damaged, of any size, changed since it was written), replays named
// by the player and sub-folders are never read, counted or deleted; the
// thumbnail of the battle's start goes beside the new replay.
#include "battle/battle_fixture.h"
#include "battle/replays/replay_autosave.h"
#include "battle/replays/replay_sample.h"
#include "files/compressed_file.h"
#include "support/allocation_peak.h"
#include "support/file_size_limit.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "tools/hostile_replays.h"

#include "files/settings.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <fcntl.h>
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
    // replay/<name>.zyrrep recorded at that time, with a thumbnail, written
    // as a player hands it over: no replay the game wrote.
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
    // The files under replay/, relative to it (the game's list left out).
    std::set<std::string> replayFiles()
    {
        HarnessReads harness; // the test's look at the folder
        std::set<std::string> names;
        if (!fs::exists(folder().file("replay")))
            return names;
        for (const auto& entry : fs::recursive_directory_iterator(folder().file("replay")))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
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
    // A live battle recorded at that time ends, the game saves its replay
    // (with the picture of its start when asked): the replay's name.
    std::string battleEnds(int32_t recordedAt, bool picture = false)
    {
        CObjBattle& f = fieldWithRecord();
        f.replay->recordedAt = recordedAt;
        if (picture)
            f.makeSnapshotPicture();
        f.autoSaveReplay();
        // The game's list names it last (a name the clean-up freed may come
        // again).
        const std::vector<AutoReplayMade> list = readAutoReplayList();
        if (list.empty() || list.back().recordedAt != recordedAt) {
            ADD_FAILURE() << "no replay saved";
            return "";
        }
        return list.back().stem;
    }
    // The files of those replays and of their pictures (where asked).
    static std::set<std::string> filesOf(const std::vector<std::string>& names, bool pictures = false)
    {
        std::set<std::string> files;
        for (const std::string& name : names) {
            files.insert(name + ".zyrrep");
            if (pictures)
                files.insert(name + ".png");
        }
        return files;
    }

    int savedSetting = 0;
};

// The battles' recording times run against the order the game wrote them:
// the one written first is the newest.  Each battle's replay is saved after
// the clean-up of those before it.
TEST_F(ReplayAutoSave, TheNineNewestByRecordingTimeStayBesideTheNewOne)
{
    for (const int present : {0, 1, 9, 10, 12}) {
        SCOPED_TRACE(testing::Message() << present << " present");
        clearReplayFolder();
        std::vector<std::string> own;
        for (int k = 0; k < present; ++k)
            own.push_back(battleEnds(1000000 - 37 * k, true));
        const std::string added = battleEnds(1700000000);
        // The nine newest by their time, their pictures with them.
        own.resize(std::min<size_t>(own.size(), kKeptAutoReplays));
        std::set<std::string> expected = filesOf(own, true);
        expected.insert(added + ".zyrrep");
        EXPECT_EQ(replayFiles(), expected);
        CReplayInfo back;
        EXPECT_GT(back.loadFromFile(("replay/" + added + ".zyrrep").c_str()), 0);
        EXPECT_EQ(back.recordedAt, 1700000000);
        EXPECT_EQ(autoReplayPaths.size(), std::min<size_t>(size_t(present), kKeptAutoReplays + 1));
    }
}

// Nine automatic replays handed over (a friend's folder copied in), recorded
// today, later than every one of the game's: they are no replays the game
// wrote, and push none of the game's own out; neither are they deleted, nor
// is anything else the game did not write (a damaged file named like an
// automatic replay, the player's kept replays, a sub-folder's, a picture
// beside one of the game's replays saved without one).
TEST_F(ReplayAutoSave, NineHandedAutomaticReplaysRecordedTodayNeverPushTheGamesOwnOut)
{
    const int32_t now = int32_t(time(nullptr));
    std::vector<std::string> own;
    for (int k = 0; k < 5; ++k)
        own.push_back(battleEnds(now - 1000 - k));
    std::set<std::string> handed;
    for (int k = 0; k < 9; ++k) {
        const std::string name = "auto_today" + std::to_string(k);
        writeReplay(name, now - 10 + k);
        handed.insert(name + ".zyrrep");
        handed.insert(name + ".png");
    }
    folder().write("replay/auto_damaged.zyrrep", "not a replay at all");
    writeReplay("rep1", 1);
    writeReplay("old/auto_below", 2);
    folder().write("replay/" + own[4] + ".png", "a picture the game did not write");
    handed.insert({"auto_damaged.zyrrep", "rep1.zyrrep", "rep1.png", "old/auto_below.zyrrep", "old/auto_below.png",
                   own[4] + ".png"});

    // Six more battles: the game's own come to eleven, and the last one's
    // clean-up deletes the oldest of them.
    for (int k = 0; k < 6; ++k)
        own.push_back(battleEnds(now - 900 + k));
    std::set<std::string> expected = filesOf({own.begin(), own.begin() + 4});
    for (size_t k = 5; k < own.size(); ++k)
        expected.insert(own[k] + ".zyrrep");
    expected.insert(handed.begin(), handed.end());
    EXPECT_EQ(replayFiles(), expected);
    EXPECT_EQ(autoReplayPaths.size(), 10u);
}

// The clean-up after a battle reads no replay file: not the game's own (its
// list holds their recording times), nor those it did not write, however
// large.  Ten files of the largest size a replay may have, each the header of
// a packed document and a hole, and a hundred small damaged ones cost the
// battle's end nothing: nothing of them is read (nor logged), and the memory
// the clean-up adds stays small.
TEST_F(ReplayAutoSave, TheCleanUpReadsNoReplayFile)
{
    const int32_t now = int32_t(time(nullptr));
    std::vector<std::string> own;
    for (int k = 0; k < 3; ++k)
        own.push_back(battleEnds(now - 100 + k));
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(hostile_replays::writeHoled(folder().file("replay/auto_holed" + std::to_string(k) + ".zyrrep"),
                                                hostile_replays::declaringHeader(),
                                                hostile_replays::kHoledReplayBytes));
    for (int k = 0; k < 100; ++k)
        folder().write("replay/auto_small" + std::to_string(k) + ".zyrrep", "not a replay at all");
    LoggedSince logged;
    const AllocationPeak peak;
    own.push_back(battleEnds(now));
    // The packing of the new replay's record takes some; a file read whole
    // would take 128 MiB.
    if (AllocationPeak::available()) {
        EXPECT_LT(peak.addedBytes(), int64_t(64) << 20);
    }
    EXPECT_EQ(logged.consoleText(), "");
    EXPECT_EQ(autoReplayPaths.size(), 3u);
    EXPECT_EQ(replayFiles().size(), 4u + 10 + 100);
}

// A replay of the game's list that changed since the game wrote it (another
// file of its name handed over in its place) or that is gone is no longer
// the game's: it is never deleted, and the list no longer names it.
TEST_F(ReplayAutoSave, AReplayChangedSinceTheGameWroteItIsNeverDeleted)
{
    std::vector<std::string> own;
    for (int k = 0; k < 10; ++k)
        own.push_back(battleEnds(5000 + k));
    // The oldest replaced by a file of its own (the same size, another
    // time), the second oldest gone.
    const std::string replaced = "replay/" + own[0] + ".zyrrep";
    const std::string bytes = folder().read(replaced);
    ASSERT_EQ(unlink(folder().file(replaced).c_str()), 0);
    folder().write(replaced, bytes);
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder().file(replaced).c_str(), times, 0), 0);
    ASSERT_EQ(unlink(folder().file("replay/" + own[1] + ".zyrrep").c_str()), 0);

    own.push_back(battleEnds(6000));
    std::set<std::string> expected = filesOf({own.begin() + 2, own.end()});
    expected.insert(own[0] + ".zyrrep");
    EXPECT_EQ(replayFiles(), expected);
    std::vector<std::string> listed;
    for (const AutoReplayMade& made : readAutoReplayList())
        listed.push_back(made.stem);
    EXPECT_EQ(listed, std::vector<std::string>(own.begin() + 2, own.end()));
}

// The game's list is read within its bound, as its writer writes it: one
// past the bound, damaged, naming a file that is no automatic replay's, or
// that is no regular file is logged and read as empty, and the battle deletes
// nothing (the replays it named stay on disk); the list is then written anew.
TEST_F(ReplayAutoSave, AListTheGameCannotReadDeletesNothing)
{
    const std::string heading = "mirel automatic replays 1\n";
    struct Case {
        const char* name;
        std::string list; // "" a link to another list; "/" a folder
        const char* logged;
    } cases[] = {
        {"past its bound", heading + std::string(kAutoReplayListBytes, '#'), "cannot be read"},
        {"no heading", "auto1 1 2 3 4 -1 0 0\n", "is damaged"},
        {"a kept replay's name", heading + "rep1 1 2 3 4 -1 0 0\n", "is damaged"},
        {"a name out of the folder", heading + "auto/../../save/mirel_save1 1 2 3 4 -1 0 0\n", "is damaged"},
        {"a line cut short", heading + "auto1 1 2 3\n", "is damaged"},
        {"a link", "", "is no regular file"},
        {"a folder", "/", "is no regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearReplayFolder();
        std::vector<std::string> own;
        for (int k = 0; k < 10; ++k)
            own.push_back(battleEnds(5000 + k));
        const std::string list = folder().file(kAutoReplayList);
        fs::remove(list);
        if (c.list.empty()) {
            folder().write("elsewhere.lst", heading);
            ASSERT_EQ(symlink("../elsewhere.lst", list.c_str()), 0);
        } else if (c.list == "/") {
            folder().makeDir(kAutoReplayList);
        } else {
            folder().write(kAutoReplayList, c.list);
        }
        {
            ExpectLogged refused(std::string("The list of automatic replays replay/.autoreplays ") + c.logged);
            // A folder where the list belongs cannot be written over either;
            // the reader says what is too large.
            std::unique_ptr<ExpectLogged> also;
            if (c.list == "/")
                also = std::make_unique<ExpectLogged>(
                    "The list of automatic replays replay/.autoreplays cannot be written: Is a directory");
            else if (c.list.size() > kAutoReplayListBytes)
                also = std::make_unique<ExpectLogged>("File replay/.autoreplays holds 65562 bytes, more than the 65536 "
                                                      "it may have; it is not read.");
            fieldWithRecord().autoSaveReplay();
        }
        // Every one of the game's replays stays, the new one beside them.
        const std::set<std::string> files = replayFiles();
        EXPECT_EQ(files.size(), own.size() + 1);
        for (const std::string& name : filesOf(own))
            EXPECT_TRUE(files.count(name)) << name;
        if (c.list == "/")
            continue;
        EXPECT_EQ(readAutoReplayList().size(), 1u);
        if (c.list.empty()) {
            EXPECT_EQ(folder().read("elsewhere.lst"), heading); // a link is replaced, not written through
        }
    }
}

// A replay folder that is a link out of the data folder is not followed: the
// battle leaves no replay there (and says so) and the clean-up deletes nothing
// there; a replay of the game's that became a link is no longer its own: it
// is not counted, and what it leads to is never deleted.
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

    // A real folder where the game's replays became links to replays
    // outside: they are not counted, and what they lead to stays.
    fs::remove(folder().file("replay"));
    std::vector<std::string> own;
    for (int k = 0; k < 10; ++k)
        own.push_back(battleEnds(5000 + k));
    for (int k = 0; k < 3; ++k) {
        const std::string path = folder().file("replay/" + own[size_t(k)] + ".zyrrep");
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(symlink(outside.file("auto" + std::to_string(k) + ".zyrrep").c_str(), path.c_str()), 0);
    }
    battleEnds(6000);
    EXPECT_EQ(autoReplayPaths.size(), 7u);
    EXPECT_EQ(outsideFiles(), before);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(fs::is_symlink(folder().file("replay/" + own[size_t(k)] + ".zyrrep"))) << k;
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
        if (entry.path().filename() != ".autoreplays")
            saved.push_back(entry.path().filename().string());
    ASSERT_EQ(saved.size(), 1u); // headless: no thumbnail
    CReplayInfo back;
    ASSERT_GT(back.loadFromFile(("replay/" + saved[0]).c_str()), 0);
    EXPECT_EQ(back.result, 1);
    EXPECT_EQ(back.battleNumber, 0);
}

} // namespace
