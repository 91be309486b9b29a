// The demo game's data folder: built from data/demo/ by the builder, read back
// by the game's own readers, started by the game, and the same bytes every time.
#include "demo_builder.h"
#include "event_assembler.h"
#include "source_reader.h"

#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/pak_archive.h"
#include "files/xml_config.h"
#include "graphics/rle8_picture.h"
#include "base/text_encoding.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "world/game_data.h"
#include "files/record_files.h"
#include "world/record_layouts.h"
#include "world/resource_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// One demo folder for the tests that only read it.
class DemoFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempDir();
        buildDemoData(MIREL_DEMO_SOURCES, folder->path());
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static TempDir* folder;
};
TempDir* DemoFolder::folder = nullptr;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

TEST(DemoData, TwoBuildsGiveTheSameBytes)
{
    TempDir first, second;
    buildDemoData(MIREL_DEMO_SOURCES, first.path());
    buildDemoData(MIREL_DEMO_SOURCES, second.path());
    const auto a = filesBelow(first.path());
    const auto b = filesBelow(second.path());
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        auto other = b.find(name);
        ASSERT_NE(other, b.end()) << name;
        EXPECT_TRUE(bytes == other->second) << name << " differs between two builds";
    }
}

TEST_F(DemoFolder, HoldsEveryFileTheStartUpReads)
{
    const char* const files[] = {
        "pak/pak.txt", "pak/demo.pak", "gamec.zml", "gamepatch.zml", "resource/td.zx", "resource/mmap.idx",
        "resource/mmap.grp", "resource/sdx", "resource/smp", "resource/wdx", "resource/wmp", "resource/Eft.idx",
        "resource/Eft.grp", "resource/warfld.idx", "resource/warfld.grp", "resource/Mmap.col",
        "resource/Earth.002", "resource/Surface.002", "resource/Building.002", "resource/Buildx.002",
        "resource/Buildy.002", "resource/War.sta", "resource/lists.z", "resource/neweft.idx",
        "resource/neweft.bin", "resource/Ranger.idx", "resource/mirel_save0.zx", "resource/MSYH.TTF",
        "resource/consola.ttf", "resource/icon.png", "resource/velt.zts",
    };
    for (const char* file : files)
        EXPECT_TRUE(folder->exists(file)) << file;
    // Script names are GBK bytes on disk and in the script archive.
    const std::string startScript = "mirel/velt/游戏开始后的处理.velt";
    EXPECT_TRUE(folder->exists(startScript));
    EXPECT_TRUE(folder->exists("mirel/velt/加载存档后的处理.velt"));
    CFileCompress scripts;
    ASSERT_GE(scripts.loadArchive(folder->file("resource/velt.zts").c_str()), 0);
    EXPECT_TRUE(scripts.contains(startScript));
    // The help texts are only in the pack that the pack list names.
    EXPECT_EQ(folder->read("pak/pak.txt"), "pak/demo.pak\n");
    EXPECT_FALSE(folder->exists("mirel/text/battle_help.txt"));
    {
        ScopedChdir inFolder(folder->path());
        CPakArchive packs("pak/pak.txt");
        const char* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(packs.readFile("mirel/text/battle_help.txt", data, size), 0);
        EXPECT_NE(std::string(data, size).find("战斗说明"), std::string::npos);
    }
    // The fonts are Debian's, byte for byte.
    EXPECT_TRUE(folder->read("resource/MSYH.TTF") == readFileBytes(kChineseFontSource));
    EXPECT_TRUE(folder->read("resource/consola.ttf") == readFileBytes(kMonospaceFontSource));
}

TEST_F(DemoFolder, TheStartUpLoadReadsTheDemoData)
{
    ScopedChdir inFolder(folder->path());
    ASSERT_TRUE(openChineseConverters());
    loadResourceFiles();
    // In memory the texts are GBK, like the literals of this file.
    const std::string opening = "&$，醒醒！河上起雾了，今日不出船。";
    EXPECT_EQ(gameData.TalkTexts.count, 2976);
    EXPECT_STREQ(reinterpret_cast<const char*>(gameData.TalkTexts.entry(1)), opening.c_str());
    EXPECT_STREQ(reinterpret_cast<const char*>(gameData.TalkTexts.entry(2975)), "你的银两不够。");
    EXPECT_EQ(gameData.TalkTexts.size(3000), 0u);

    // The opening event: a fade, a redraw, then the first talk.
    ASSERT_GE(gameData.EventScripts.count, 692);
    const int16_t* opening691 = reinterpret_cast<const int16_t*>(gameData.EventScripts.entry(691));
    ASSERT_NE(opening691, nullptr);
    EXPECT_EQ(opening691[0], 14);
    EXPECT_EQ(opening691[1], 0);
    EXPECT_EQ(opening691[2], 1);
    EXPECT_EQ(opening691[3], 1);

    // The lead's pictures exist at the numbers the figure uses, on both maps.
    for (int32_t n : {2501, 2528, 2561, 2588, 3715, 3730})
        EXPECT_TRUE(readRLE8Pic(gameData.WorldMapPictures.entry(n), gameData.WorldMapPictures.size(n))) << n;
    for (int32_t n : {2500, 2506, 2508, 2515, 2522, 2528, 5696, 5724})
        EXPECT_TRUE(readRLE8Pic(gameData.ScenePictures.entry(n), gameData.ScenePictures.size(n))) << n;
    // The isometric ground tiles are 36 x 18.
    const RLE8Pic grass = readRLE8Pic(gameData.ScenePictures.entry(1), gameData.ScenePictures.size(1));
    EXPECT_EQ(grass.width, 36);
    EXPECT_EQ(grass.height, 18);

    EXPECT_EQ(gameData.itemCount, 968u);
    EXPECT_EQ(gameData.battleCount, 804);
    EXPECT_EQ(gameData.companionCount, 2);
    EXPECT_EQ(gameData.suitCount, 1);
    // A world-map entrance cell holds the building its scene is entered through.
    EXPECT_GT(gameData.WorldMapLayers[2][233][238], 0);
    EXPECT_EQ(gameData.WorldMapLayers[3][233][238], 238);
    releaseGameData();
}

TEST_F(DemoFolder, TheNewGameStartsInScene70AtItsOpeningCell)
{
    CFileCompress archive;
    ASSERT_GE(archive.loadArchive(folder->file("resource/mirel_save0.zx").c_str()), 0);
    IdxGrpPair records;
    {
        ScopedChdir inFolder(folder->path());
        readIdxGrpFromArchive("save/Ranger.grp", "resource/Ranger.idx", records, archive);
    }
    ASSERT_EQ(records.count, 8);
    std::vector<uint8_t> header(records.entry(0), records.entry(0) + records.size(0));
    unscrambleBuffer(header.data(), header.size());
    int16_t words[30];
    memcpy(words, header.data(), sizeof words);
    EXPECT_EQ(words[1], 1);  // in a scene
    EXPECT_EQ(words[10], 70);
    EXPECT_EQ(words[4], 13);
    EXPECT_EQ(words[5], 25);
    EXPECT_EQ(memcmp(header.data() + 34, "dnulaverb", 9), 0);
    EXPECT_EQ(memcmp(header.data() + 46, "V3.30", 5), 0);
    EXPECT_EQ(records.size(1) / 322, 400u);
    EXPECT_EQ(records.size(2) / 190, 968u);
    EXPECT_EQ(records.size(4) / 176, 900u);

    // The lead's name is stored in Big5.
    std::vector<uint8_t> roles(records.entry(1), records.entry(1) + records.size(1));
    unscrambleBuffer(roles.data(), roles.size());
    char name[11] = {};
    memcpy(name, roles.data() + 2 * RoleField::Name, 10);
    char gbk[32];
    big5ToSimplifiedGbk(name, gbk, sizeof gbk);
    EXPECT_STREQ(gbk, "叶归舟");
    freeIdxGrp(records);

    // Scene 70: the event under the old ferryman and the ground under the lead.
    const char* events = nullptr;
    uint32_t eventsSize = 0;
    ASSERT_EQ(archive.findEntry("save/alldef.grp", events, eventsSize), 0);
    ASSERT_EQ(eventsSize, 880000u);
    const int16_t* event0 = reinterpret_cast<const int16_t*>(events) + (70 * 200 + 0) * 11;
    EXPECT_EQ(event0[2], 692);
    EXPECT_EQ(event0[9], 14);
    EXPECT_EQ(event0[10], 22);
    const char* layersBytes = nullptr;
    uint32_t layersSize = 0;
    ASSERT_EQ(archive.findEntry("save/allsin.grp", layersBytes, layersSize), 0);
    ASSERT_EQ(layersSize, 9830400u);
    std::vector<int16_t> layers(layersSize / 2);
    memcpy(layers.data(), layersBytes, layersSize);
    unscrambleBuffer(layers.data(), layersSize);
    auto cell = [&](int scene, int layer, int x, int y) {
        return layers[((size_t(scene) * 6 + size_t(layer)) * 64 + size_t(y)) * 64 + size_t(x)];
    };
    EXPECT_EQ(cell(70, 3, 14, 22), 0);  // event 0 stands there
    EXPECT_EQ(cell(70, 3, 13, 25), -1); // no event under the lead
    EXPECT_GT(cell(70, 0, 13, 25), 0);  // ground under the lead
    EXPECT_EQ(cell(70, 1, 13, 25), 0);  // and nothing in the way
}

TEST(DemoData, TheGameStartsOnTheDemoFolderAndQuitsCleanly)
{
    TempDir dir;
    buildDemoData(MIREL_DEMO_SOURCES, dir.path());
    {
        CXMLConfig config(dir.file("config.xml"), false);
        config.setInt("FirstTimeRun", 0, "");
        config.setInt("OpenGL", 0, "");
        config.setInt("AutoUpdate", 0, "");
        config.save();
    }
    const std::string scriptLine = utf8(u8"【青禾渡】演示数据就绪");
    GameRun run = runGameUntil(dir.path(), scriptLine);
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_TRUE(run.stillRunning) << "the game ended before the quit was sent:\n" << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;

    // The milestones, in order.
    size_t at = 0;
    for (const std::string& milestone :
         {std::string("Game started at "), std::string("Platform init complete.\n"),
          std::string("All resource files loaded\n"), std::string("game init complete\n"),
          std::string("checking grammar of all velt scripts in mirel/velt/"), scriptLine,
          std::string("All file resources released.\n"), std::string("Platform closed.\n")}) {
        const size_t found = run.output.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << milestone << "\n"
                                            << run.output;
        at = found + milestone.size();
    }
    // A clean start logs no warning and no error.
    for (const std::string& line : linesOf(run.output)) {
        const std::string lower = lowerCase(line);
        EXPECT_EQ(lower.find("error"), std::string::npos) << line;
        EXPECT_EQ(lower.find("warning"), std::string::npos) << line;
        for (const char8_t* word : {u8"错误", u8"警告", u8"失败", u8"损坏"})
            EXPECT_EQ(line.find(utf8(word)), std::string::npos) << line;
    }
}

// ---------------------------------------------------------------------------
// The builder's own formats.

TEST(DemoData, EventJumpsCountWordsBeyondTheInstruction)
{
    TempDir dir;
    dir.write("events.txt", "event 3\n"
                            "    ask @yes @no     ; 11 p1 p2\n"
                            "yes:\n"
                            "    rest\n"
                            "no:\n"
                            "    op 61 @yes 0     ; a jump backwards\n"
                            "    end\n");
    const auto events = assembleEvents(dir.file("events.txt"), 5);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], std::vector<int16_t>{-1});
    EXPECT_EQ(events[3], (std::vector<int16_t>{11, 0, 1, 12, 61, -4, 0, 7, -1}));
}

TEST(DemoData, FaultsInTheSourcesNameTheirFileAndLine)
{
    struct Case {
        const char* file;
        const char8_t* find;     // text replaced in the copy of the sources
        const char8_t* replace;
        const char* expected;    // part of the error message
    };
    const Case cases[] = {
        {"tables/roles.txt", u8"最大生命", u8"最大声明", "roles.txt:7: unknown column"},
        {"tables/items.txt", u8"1    金创药", u8"1    金创药金创药金创药金创药金创药金创药", "is longer than 20 bytes"},
        {"events.txt", u8"    talk 7 -1 2", u8"    talk 7 -1", "talk takes 3 parameters"},
        {"events.txt", u8"    talk 7 -1 2", u8"    shout 7 -1 2", "unknown instruction \"shout\""},
        {"events.txt", u8"    ask @治伤 @不治", u8"    ask @治伤 @不见", "no label"},
        {"scenes/070.txt", u8"T....\"\"....,", u8"T....\"\"....X", "has no legend"},
        {"talk.txt", u8"2    贺伯？", u8"1    贺伯？", "talk text 1 is written twice"},
        {"talk.txt", u8"这口井", u8"这口の井", "without a traditional Big5 form"},
        {"world.txt", u8"图例 V 1 - 31 70", u8"图例 V 1 - 31 71", "scene 71 has two entrances"},
        {"scenes/072.txt", u8"1    12 12 1    701", u8"1    12 12 1    9999", "event 9999 is not written"},
    };
    for (const Case& c : cases) {
        TempDir sources;
        fs::copy(MIREL_DEMO_SOURCES, sources.path(), fs::copy_options::recursive);
        std::string text = sources.read(c.file);
        const std::string find(reinterpret_cast<const char*>(c.find));
        const size_t at = text.find(find);
        ASSERT_NE(at, std::string::npos) << c.file << ": " << find;
        text.replace(at, find.size(), reinterpret_cast<const char*>(c.replace));
        sources.write(c.file, text);
        TempDir output;
        try {
            buildDemoData(sources.path(), output.path());
            ADD_FAILURE() << "no error for " << c.expected;
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
        // Nothing is written before the sources have been read whole.
        EXPECT_FALSE(output.exists("resource"));
    }
}
