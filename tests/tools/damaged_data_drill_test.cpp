// The damaged-data drill: the game started on a copy of the demo folder in
// which one important file is cut to nothing, to half, to 7 bytes, or has bytes
// flipped.  Each start ends with a clear message or goes on into the game;
// none crashes, reports a sanitizer error or a leak, or hangs, and no other
// file of the folder changes.
//
// The replays a player swaps are outside data too: a demo battle's automatic
// replay, damaged the same four ways beside the intact one, is listed by the
// title's replay panel (the map runner's --title mode, the panel's current
// item moved onto each); and a battle's own automatic save beside damaged
// files named like automatic replays keeps them all.
#include "demo_folder_copy.h"

#include "base/product.h"
#include "files/compressed_file.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "files/save_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files whose damage the drill tries, as the start-up reads them.
const char* const kDamagedFiles[] = {
    "pak/pak.txt",         "pak/demo.pak",        "config.xml",           "gamec.zml",
    "gamepatch.zml",       "resource/velt.zts",   "resource/td.zx",       "resource/lists.z",
    "resource/mmap.idx",   "resource/mmap.grp",   "resource/sdx",         "resource/smp",
    "resource/wdx",        "resource/wmp",        "resource/Eft.idx",     "resource/Eft.grp",
    "resource/warfld.idx", "resource/warfld.grp", "resource/War.sta",     "resource/Ranger.idx",
    "resource/qinghe.ttf",  "resource/consola.ttf", "resource/mirel_save0.zx", "save/profile",
    "save/profile2",
};

struct Damage {
    const char* name;
    std::string (*apply)(const std::string& bytes);
};

const Damage kDamages[] = {
    {"cut to nothing", [](const std::string&) { return std::string(); }},
    {"cut to half", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }},
    {"cut to 7 bytes", [](const std::string& bytes) { return bytes.substr(0, 7); }},
    {"bytes flipped", [](const std::string& bytes) {
         // Every bit of 16 bytes spread over the file, the first ones in its header.
         std::string out = bytes;
         for (size_t i = 0; i < 16 && !out.empty(); ++i) {
             const size_t at = i < 8 ? i * 3 : (out.size() / 8) * (i - 7) - 1;
             out[std::min(at, out.size() - 1)] ^= char(0xFF);
         }
         return out;
     }},
};

// The line the demo's start script writes once the game has started.
std::string startedLine()
{
    return utf8(u8"【青禾渡】演示数据就绪");
}

class DamagedDataDrill : public ::testing::TestWithParam<std::tuple<const char*, int>> {
protected:
    // One demo folder, set up for a headless start, copied for the run.
    static void SetUpTestSuite()
    {
        demo = new TempDir();
        copyDemoFolder(demo->path());
        ScopedChdir inDemo(demo->path());
        {
            CXMLConfig config("config.xml", false);
            for (const char* key : {"FirstTimeRun", "OpenGL", "AutoUpdate", "Audio"})
                config.setInt(key, 0, "");
            config.save();
        }
        {
            // No reminder of an unreadable profile either: its message box
            // would wait for a player.  The reminder is a game-wide key.
            CXMLConfig gameConfig(kGameConfigFile, true);
            gameConfig.setInt("RemindIncompatible", 0, "");
            gameConfig.save();
        }
        // The profiles a game leaves once it has been saved, which the
        // start-up's load of the new game reads.
        mkdir("save", 0711);
        const std::vector<uint8_t> lists = encodeGlobalProfile({{4, 5}, {0}});
        ASSERT_GT(writeCompressedDocument(lists.data(), int32_t(lists.size()), "save/profile", true, true), 0);
        CycleProfileBody body;
        body.unlockedPlaythroughs = 2;
        body.companionValues = {{1, 2}};
        body.roleSnapshots = {std::vector<RoleRecord>(2)};
        body.bestDifficulty = {1};
        body.metRoles = {{0}, {}, {}, {}, {}};
        const std::vector<uint8_t> cycles = encodeCycleProfile(GameVersion, kBuildText, body);
        ASSERT_GT(writeCompressedDocument(cycles.data(), int32_t(cycles.size()), "save/profile2", true, true), 0);
        // The settings load writes every setting with its default, as the
        // game's first start would, so that a start changes no file.
        loadSettings();
        releaseSettingStores();
        resetSettingsGlobals();
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }
    static TempDir* demo;
};
TempDir* DamagedDataDrill::demo = nullptr;

TEST_P(DamagedDataDrill, TheGameEndsWithAMessageOrGoesOn)
{
    const std::string damaged = std::get<0>(GetParam());
    const Damage& damage = kDamages[std::get<1>(GetParam())];
    const std::string sanitizerWords[] = {"AddressSanitizer", "LeakSanitizer", "runtime error:"};
    TempDir copy;
    fs::copy(demo->path(), copy.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string original = copy.read(damaged);
    copy.write(damaged, damage.apply(original));

    const GameRun run = runGameUntil(copy.path(), startedLine());

    if (run.reachedMarker) {
        // It went on, and quit cleanly when asked.
        EXPECT_EQ(run.exitStatus, 0) << run.output;
    } else {
        // It ended by itself, within 60 s (a hang is killed and has no
        // status), with a failure status and the message box's text.
        EXPECT_GT(run.exitStatus, 0) << "no start and no end of its own:\n" << run.output;
        const bool message = run.output.find("Error: ") != std::string::npos ||
                             run.output.find(utf8(u8"错误: ")) != std::string::npos;
        EXPECT_TRUE(message) << "no message titled Error:\n" << run.output;
    }
    for (const std::string& word : sanitizerWords)
        EXPECT_EQ(run.output.find(word), std::string::npos) << run.output;

    // Every other file is as it was in the suite's folder, which the copy
    // came from, and nothing new appears but the damaged file set aside.
    // Compared a piece at a time: the folder holds tens of megabytes.
    const std::set<std::string> before = fileNamesBelow(demo->path());
    const std::set<std::string> after = fileNamesBelow(copy.path());
    for (const std::string& name : before) {
        if (name == damaged)
            continue;
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        EXPECT_TRUE(sameFileBytes(demo->file(name), copy.file(name))) << name << " changed";
    }
    for (const std::string& name : after) {
        if (name == damaged || before.count(name))
            continue;
        EXPECT_EQ(name, damaged + ".bad") << "new file " << name;
        EXPECT_TRUE(copy.read(name) == damage.apply(original)) << name << " does not hold the damaged bytes";
    }
}

// The drill's comparison of a folder with its copy sees a change wherever it
// falls, also past the first piece read of a large file.
TEST(FolderComparison, SeesEveryChangeAndNothingElse)
{
    TempDir folder;
    const std::string large(200000, 'x');
    std::string lastByte = large;
    lastByte.back() = 'y';
    const struct {
        const char* what;
        std::string second;
        bool same;
    } cases[] = {
        {"the same bytes", large, true},
        {"the last byte changed", lastByte, false},
        {"one byte shorter", large.substr(1), false},
        {"empty", "", false},
    };
    folder.write("a/first.bin", large);
    for (const auto& c : cases) {
        folder.write("a/second.bin", c.second);
        EXPECT_EQ(sameFileBytes(folder.file("a/first.bin"), folder.file("a/second.bin")), c.same) << c.what;
    }
    EXPECT_FALSE(sameFileBytes(folder.file("a/first.bin"), folder.file("a/missing.bin")));
    EXPECT_EQ(fileNamesBelow(folder.path()), (std::set<std::string>{"a/first.bin", "a/second.bin"}));
}

std::string testName(const ::testing::TestParamInfo<std::tuple<const char*, int>>& info)
{
    std::string name;
    for (const char* c = std::get<0>(info.param); *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    name += "__";
    for (const char* c = kDamages[std::get<1>(info.param)].name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// One test for each file and damage: each starts the game once.
INSTANTIATE_TEST_SUITE_P(DemoFiles, DamagedDataDrill,
                         ::testing::Combine(::testing::ValuesIn(kDamagedFiles), ::testing::Range(0, 4)), testName);

const std::string kDrillMapRun = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";
const std::vector<std::string> kDrillScreen = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// The bandit fight (battle 1) played by the computer to its end through the
// map runner; it leaves its automatic replay.
ProgramResult playBanditFight(const std::string& folder)
{
    return runProgram({kDrillMapRun, folder, "--battle", "1", "--ai", "--seed", "2", "--keys", "wait:focus=106",
                       "tap:return", "wait:100", "tap:down", "wait:100", "tap:return", "taps:return:battle=0"},
                      folder, kDrillScreen);
}

// The files below replay/ of a folder, by name.
// The replays and their pictures under replay/ (the game's list of its
// automatic replays, which each battle rewrites, left out).
std::map<std::string, std::string> replayFilesOf(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : filesBelow(folder))
        if (name.rfind("replay/", 0) == 0 && name != "replay/.autoreplays")
            files[name] = bytes;
    return files;
}

class DamagedReplayDrill : public ::testing::TestWithParam<int> {
protected:
    // The demo folder, set up for a start without questions, after one
    // bandit fight: its automatic replay and thumbnail.
    static void SetUpTestSuite()
    {
        demo = new TempDir();
        copyDemoFolder(demo->path());
        {
            CXMLConfig config(demo->file("config.xml"), false);
            for (const char* key : {"FirstTimeRun", "OpenGL", "AutoUpdate", "Audio"})
                config.setInt(key, 0, "");
            config.save();
        }
        const ProgramResult fight = playBanditFight(demo->path());
        ASSERT_EQ(fight.exitStatus, 0) << fight.output;
        for (const auto& [name, bytes] : replayFilesOf(demo->path()))
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".zyrrep") == 0)
                replayName = name;
        ASSERT_FALSE(replayName.empty()) << "the fight left no automatic replay:\n" << fight.output;
        ASSERT_TRUE(demo->exists(replayName.substr(0, replayName.size() - 7) + ".png"));
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }
    static void copyTo(const TempDir& copy)
    {
        fs::copy(demo->path(), copy.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    static void expectClean(const ProgramResult& run)
    {
        for (const char* word : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            EXPECT_EQ(run.output.find(word), std::string::npos) << run.output;
    }
    static TempDir* demo;
    static std::string replayName;
};
TempDir* DamagedReplayDrill::demo = nullptr;
std::string DamagedReplayDrill::replayName;

TEST_P(DamagedReplayDrill, TheTitlesReplayPanelListsTheDamagedReplayAsUnknown)
{
    const Damage& damage = kDamages[GetParam()];
    TempDir copy;
    copyTo(copy);
    copy.write("replay/auto_damaged.zyrrep", damage.apply(copy.read(replayName)));
    copy.write("replay/auto_damaged.png", damage.apply(copy.read(replayName.substr(0, replayName.size() - 7) + ".png")));
    const std::map<std::string, std::string> before = replayFilesOf(copy.path());

    // From the load button right to the replay button; down onto each item.
    const ProgramResult run =
        runProgram({kDrillMapRun, copy.path(), "--title", "--keys", "tap:right", "wait:100", "tap:return",
                    "wait:focus=114", "tap:down", "wait:100", "screen:intact", "tap:down", "wait:100",
                    "screen:damaged", "tap:escape", "wait:focus=123", "print:back"},
                   copy.path(), kDrillScreen);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    expectClean(run);
    const std::string intact = replayName.substr(7, replayName.size() - 14);
    EXPECT_NE(run.output.find("intact: replays 2 current 0 playable 1 item " + intact + "\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("damaged: replays 2 current 1 playable 0 item ? auto_damaged\n"), std::string::npos)
        << run.output;
    EXPECT_TRUE(replayFilesOf(copy.path()) == before) << "a replay file changed";
}

INSTANTIATE_TEST_SUITE_P(DemoReplay, DamagedReplayDrill, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kDamages[info.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(DamagedReplayDrill, ABattlesAutomaticSaveBesideDamagedReplaysKeepsThemAll)
{
    TempDir copy;
    copyTo(copy);
    // Ten damaged files named like automatic replays: none loads, so none
    // counts and none is deleted.
    for (int k = 0; k < 10; ++k)
        copy.write("replay/auto_damaged" + std::to_string(k) + ".zyrrep",
                   kDamages[k % 4].apply(copy.read(replayName)));
    const std::map<std::string, std::string> before = replayFilesOf(copy.path());
    const ProgramResult fight = playBanditFight(copy.path());
    ASSERT_EQ(fight.exitStatus, 0) << fight.output;
    expectClean(fight);
    const std::map<std::string, std::string> after = replayFilesOf(copy.path());
    for (const auto& [name, bytes] : before) {
        auto found = after.find(name);
        ASSERT_NE(found, after.end()) << name << " was deleted";
        EXPECT_TRUE(found->second == bytes) << name << " changed";
    }
    EXPECT_EQ(after.size(), before.size() + 2) << "the new replay and its thumbnail";
}

} // namespace
