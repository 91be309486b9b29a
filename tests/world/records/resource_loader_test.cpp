/*
 * These tests build a small data folder in memory, let a test alter it, write it to a temporary
 * directory and make that the working directory, because the loader opens its files by relative
 * paths. loadResourceFiles then fills the global gameData, or throws a ZYR_Exception naming the
 * file at fault, and the tests compare the tables with what was written. The global tables and the
 * file-exists cache outlive a single load, so both are cleared between folders. The case that ends
 * the program runs in a child process, and the last test decodes talk texts without loading a
 * folder.
 */
#include "world/records/resource_loader.h"

#include "files/pak_archive.h"
#include "files/file_services.h"
#include "base/text_encoding.h"
#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "support/data_folder_builder.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/world_globals.h"
#include "world/records/game_data.h"
#include "base/game_palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

using datafolder::int16Bytes;
using datafolder::int32Bytes;

namespace {

// A data folder written from a DataFolderContent and entered as the working
// folder; the game data is released and reset when the test ends.
class ResourceLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openChineseConverters());
        clearFileExistsCache();
        resetWorldGlobals();
        content = DataFolderContent::small();
    }
    void TearDown() override
    {
        // The tables are released while gameData still holds the pointers to them; resetting the
        // globals comes second.
        releaseGameData();
        resetWorldGlobals();
        clearFileExistsCache();
    }

    // Changes to content must be made before this call, since nothing written afterwards reaches
    // the disk.
    void writeAndEnter()
    {
        writeDataFolder(folder.path(), content);
        inside = std::make_unique<ScopedChdir>(folder.path());
    }

    // Reads up to the first zero byte, so it relies on the stored terminator. It must not be used
    // for an empty entry, which has no bytes to point to.
    std::string talkText(int n) const
    {
        return reinterpret_cast<const char*>(gameData.TalkTexts.entry(n));
    }

    DataFolderContent content;
    TempDir folder;
    // Declared after folder so that it is destroyed first: the process leaves the directory before
    // the directory goes away.
    std::unique_ptr<ScopedChdir> inside;
};

} // namespace

TEST_F(ResourceLoading, FillsEveryTableFromACompleteFolder)
{
    // The small content has three scene pictures, so this one gets number 3, the number in the
    // expected message.
    content.scenePictures.push_back(std::string(5, 'x')); // shorter than a picture header
    writeAndEnter();
    ExpectLogged leftOut("resource/smp: 1 picture(s) shorter than their header, the first number 3, are left out.");
    LoggedSince logged;
    ASSERT_EQ(loadResourceFiles(), 0);
    const std::string log = logged.consoleText();
    // The whole console text is compared, so an additional line would fail too. Picture 0 is empty
    // and also absent, yet it is not counted: the message speaks of one picture.
    EXPECT_EQ(log, "resource/smp: 1 picture(s) shorter than their header, the first number 3, are left out.\n");
    const GameData& data = gameData;

    // Talk texts: inverted traditional Big5 decoded to simplified GBK.
    ASSERT_EQ(data.TalkTexts.count, 4);
    EXPECT_EQ(data.TalkTexts.size(0), 0u);
    EXPECT_EQ(talkText(1), "说话");
    EXPECT_EQ(talkText(2), "Hello, 江湖");
    EXPECT_EQ(talkText(3), "第三句");
    EXPECT_EQ(data.TalkTexts.size(1), 5u); // four text bytes and the stored terminator

    ASSERT_EQ(data.EventScripts.count, 3);
    // The length is passed explicitly because the script holds zero bytes: 1, 2, -1 is stored as
    // 01 00 02 00 FF FF, six bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.EventScripts.entry(0)), data.EventScripts.size(0)),
              int16Bytes({1, 2, -1}));
    EXPECT_EQ(data.EventScripts.size(2), 6u);

    EXPECT_EQ(data.WorldMapPictures.count, 3);
    EXPECT_EQ(data.BattlePictures.count, 2);
    EXPECT_EQ(data.EffectPictures.count, 4);
    EXPECT_EQ(data.BattleFieldMaps.count, 2);
    ASSERT_EQ(data.ScenePictures.count, 4);
    EXPECT_NE(data.ScenePictures.entry(1), nullptr);
    EXPECT_EQ(data.ScenePictures.entry(0), nullptr); // empty: absent
    EXPECT_EQ(data.ScenePictures.entry(3), nullptr); // too short: absent
    EXPECT_EQ(data.ScenePictures.size(3), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.WorldMapPictures.entry(2)), data.WorldMapPictures.size(2)),
              content.worldMapPictures[2]);

    // Palette: black entries become (1, 1, 1); the palette feeds paletteColor.
    EXPECT_EQ(std::vector<int>(GamePalette[0], GamePalette[0] + 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(std::vector<int>(GamePalette[64], GamePalette[64] + 3), (std::vector<int>{1, 1, 1}));
    // A colour with one non-zero component is left alone; just the fully black entries 0 and 64
    // are raised.
    EXPECT_EQ(std::vector<int>(GamePalette[65], GamePalette[65] + 3), (std::vector<int>{0, 0, 1}));
    // Compares entries 1 to 63, 189 bytes from byte 3 on, which leaves out the two entries the
    // loader changes.
    EXPECT_EQ(memcmp(GamePalette[1], content.palette.data() + 3, 3 * 63), 0);
    const ZYR_COLOR black = paletteColor(64, 255);
    // The stored (1, 1, 1) adds up to 12 here, which fits palette components being scaled by four:
    // 3 * 4 = 12.
    EXPECT_EQ(black.red + black.green + black.blue, 12);

    for (int layer = 0; layer < kWorldMapLayerCount; ++layer)
        EXPECT_EQ(memcmp(data.WorldMapLayers[layer], content.worldLayers[layer].data(),
                         sizeof data.WorldMapLayers[layer]),
                  0)
            << "layer " << layer;

    EXPECT_EQ(data.battleCount, 2);
    EXPECT_EQ(data.BattleTable[1][0], 22);
    // Index 434 is the last field of a record: 870 bytes make 435 fields of 16 bits.
    EXPECT_EQ(data.BattleTable[1][434], 33);
    EXPECT_EQ(data.BattleTable[2][0], 0); // the spare record

    EXPECT_EQ(data.companionCount, 3);
    EXPECT_EQ(data.storyCollections.companionRoleSet, (ScriptCollection{{5, 0}, {9, 0}, {12, 0}}));
    // The list is kept beyond its end mark: the 0 at index 3 stops the count at 3, but the value
    // behind it is still loaded.
    EXPECT_EQ(data.CompanionList[4], 44);
    EXPECT_EQ(data.EffectList[599], 5);
    EXPECT_EQ(data.LevelUpList[415], 6);
    EXPECT_EQ(data.NewEffectIndex[607], 7);
    EXPECT_EQ(data.NewEffectData[30015], 8);
    EXPECT_EQ(data.WeaponMatchTable[1][WeaponMatchField::Bonus], 31);
    EXPECT_EQ(data.WeaponMatchTable[2][WeaponMatchField::Weapon], 0);
    EXPECT_EQ(data.ArtMatchTable[0][ArtMatchField::Art], 50);
    EXPECT_EQ(data.ComprehendTable[0][ComprehendField::Result], 4);

    EXPECT_EQ(data.suitCount, 2);
    EXPECT_EQ(data.SuitTable[1][SuitField::Weapon], 4);
    EXPECT_EQ(std::string(data.SuitTable[0].text(SuitField::Name)), "龙凤套装");

    EXPECT_EQ(data.FormationTable[0][FormationField::Reserved2], 16);
    for (int field = 0; field < FormationRecord::kFieldCount; ++field)
        EXPECT_EQ(data.FormationTable[1][field], -1);

    // The index file alone gives the number: four items of 190 bytes put the two offsets 760 bytes
    // apart.
    EXPECT_EQ(data.itemCount, 4u); // from Ranger.idx: (o2 - o1) / 190
    EXPECT_EQ(gameData.item(0), nullptr); // no game loaded: no item table yet
}

TEST_F(ResourceLoading, ListFilesOfOddSizesAndCompanionListEnds)
{
    // Each case edits fresh small content before loading and inspects gameData afterwards.
    struct Case {
        const char* name;
        std::function<void(DataFolderContent&)> change;
        std::function<void()> check;
    };
    // The numbers behind the cases: companions 1 to 310 are cut after 300, so role 301 is not in
    // the set. A battle record takes 870 bytes, so 1741 bytes are two records and one byte that is
    // ignored. An empty battle file still gets a table, with a count of 0. The effect list is cut
    // from 700 bytes to 600 and the new effect data from 40000 to 30016, so the highest index of
    // each must hold the fill value.
    const Case cases[] = {
        {"a companion list starting with 0 is empty",
         [](DataFolderContent& c) { c.companions = {0, 5, 6}; },
         [] {
             EXPECT_EQ(gameData.companionCount, 0);
             EXPECT_TRUE(gameData.storyCollections.companionRoleSet.empty());
         }},
        {"a companion list without 0 uses its first 300 entries",
         [](DataFolderContent& c) {
             c.companions.assign(310, 0);
             for (int i = 0; i < 310; ++i)
                 c.companions[size_t(i)] = int16_t(i + 1);
         },
         [] {
             EXPECT_EQ(gameData.companionCount, 300);
             EXPECT_EQ(gameData.storyCollections.companionRoleSet.size(), 300u);
             EXPECT_EQ(gameData.storyCollections.companionRoleSet.count(301), 0u);
         }},
        {"a battle file of 1741 bytes holds two whole records",
         [](DataFolderContent& c) { c.battleRecords.push_back('\x09'); },
         [] { EXPECT_EQ(gameData.battleCount, 2); }},
        {"an empty battle file",
         [](DataFolderContent& c) { c.battleRecords.clear(); },
         [] {
             EXPECT_EQ(gameData.battleCount, 0);
             EXPECT_NE(gameData.BattleTable, nullptr);
         }},
        {"files longer than their tables fill the tables",
         [](DataFolderContent& c) {
             c.effectList.assign(700, '\x03');
             c.newEffectData.assign(40000, '\x04');
             c.palette.append(30, '\x3F');
         },
         [] {
             EXPECT_EQ(gameData.EffectList[599], 3);
             EXPECT_EQ(gameData.NewEffectData[30015], 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts over from the small content, otherwise the changes of earlier cases would add up.
        content = DataFolderContent::small();
        c.change(content);
        writeDataFolder(folder.path(), content);
        ScopedChdir here(folder.path());
        // The cases use the same relative paths, so answers remembered from before this folder was
        // written must go.
        clearFileExistsCache();
        ASSERT_EQ(loadResourceFiles(), 0);
        c.check();
        // Without the release and reset, a check such as an empty companion set could see what the
        // previous case loaded.
        releaseGameData();
        gameData.reset();
    }
}

TEST_F(ResourceLoading, SuitFileWithAPartialRowCountsWholeRowsOnly)
{
    writeDataFolder(folder.path(), content);
    // 100 bytes: two rows and 4 bytes of a third.
    std::string suits(100, '\0');
    // Fills the bytes with letters, apart from two zeros in each 28, so that copied bytes differ
    // from zero filling. Bytes 96 to 99, the start of the third row, are S, T, U and V.
    for (int i = 0; i < 100; ++i)
        suits[size_t(i)] = char(i % 28 < 26 ? 'A' + i % 26 : 0);
    // Must follow writeDataFolder, as it replaces the list archive written there. The lists not
    // under test are present but empty, because an absent one makes the load throw.
    datafolder::writeArchive(folder.file("resource/lists.z"),
                             {{"list/leave.bin", int16Bytes({0})},
                              {"list/effect.bin", ""},
                              {"list/levelup.bin", ""},
                              {"list/match.bin", ""},
                              {"list/Match2.bin", ""},
                              {"list/suit.bin", suits},
                              {"list/Comprehend.bin", ""},
                              {"list/match3.bin", ""}},
                             true);
    ScopedChdir here(folder.path());
    ASSERT_EQ(loadResourceFiles(), 0);
    EXPECT_EQ(gameData.suitCount, 2);
    // The four bytes of the partial row are copied although the row is not counted: 100 / 48 gives
    // 2 and leaves 4.
    EXPECT_EQ(memcmp(&gameData.SuitTable[2], suits.data() + 96, 4), 0);
    const SuitRecord zero{};
    // Two 16-bit fields came from the file, so the comparison starts at field 2 and covers the
    // remaining 44 bytes of the row.
    EXPECT_EQ(memcmp(&gameData.SuitTable[2].field[2], &zero.field[2], sizeof(SuitRecord) - 4), 0);
    EXPECT_EQ(memcmp(&gameData.SuitTable[3], &zero, sizeof zero), 0);
}

TEST_F(ResourceLoading, MissingAndDamagedFilesNameTheFile)
{
    struct Case {
        const char* file;         // removed, or replaced by `bytes` when given
        const char* bytes;
        // Needed because the replacement bytes contain zeros, where a string length would stop
        // early.
        size_t length;
        const char* message;
    };
    // A missing td.zx and an unreadable one give the same message, naming the first file wanted
    // from it. The four bytes for sdx are one offset of 10000, which smp does not reach. Four
    // bytes of Ranger.idx hold a single offset, too few to work out an item count. The 28-byte one
    // holds 0, 0, 190, 190, 190, 190, 250: (190 - 0) / 190 is one whole item, so the division
    // alone would accept it.
    const Case cases[] = {
        {"resource/td.zx", nullptr, 0, "File resource/talk.grp is not found in compressed save file!"},
        {"resource/td.zx", "not an archive", 14, "File resource/talk.grp is not found in compressed save file!"},
        {"resource/mmap.idx", nullptr, 0, "File resource/mmap.idx open error!"},
        {"resource/smp", nullptr, 0, "File resource/smp open error!"},
        {"resource/sdx", "\x10\x27\x00\x00", 4, "Index file resource/sdx does not fit its data file resource/smp!"},
        {"resource/warfld.grp", nullptr, 0, "File resource/warfld.grp open error!"},
        {"resource/Mmap.col", nullptr, 0, "File resource/Mmap.col open error!"},
        {"resource/Buildy.002", nullptr, 0, "File resource/Buildy.002 open error!"},
        {"resource/War.sta", nullptr, 0, "File resource/War.sta open error!"},
        {"resource/neweft.bin", nullptr, 0, "File resource/neweft.bin open error!"},
        {"resource/Ranger.idx", nullptr, 0, "File resource/Ranger.idx open error!"},
        {"resource/Ranger.idx", "\x01\x00\x00\x00", 4, "File resource/Ranger.idx is damaged!"},
        // Whole items, but no record set of the game starts at 0: a new game could not be loaded.
        {"resource/Ranger.idx", "\0\0\0\0\0\0\0\0\xBE\0\0\0\xBE\0\0\0\xBE\0\0\0\xBE\0\0\0\xFA\0\0\0", 28,
         "File resource/Ranger.idx is damaged!"},
    };
    // Stands outside the loop because a single case, the td.zx with foreign content, causes this
    // line.
    ExpectLogged notAnArchive("resource/td.zx 的格式未识别");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.bytes ? " damaged" : " missing"));
        // Each case gets its own folder, so one removed or damaged file cannot affect the next
        // case.
        TempDir dataFolder;
        writeDataFolder(dataFolder.path(), content);
        std::filesystem::remove(dataFolder.file(c.file));
        if (c.bytes)
            dataFolder.write(c.file, std::string(c.bytes, c.length));
        ScopedChdir here(dataFolder.path());
        // Has to happen before loading: the previous case may have left the answer that a file of
        // the same relative path exists.
        clearFileExistsCache();
        try {
            loadResourceFiles();
            // Records the failure without leaving the test, so the cleanup below and the remaining
            // cases still run.
            ADD_FAILURE() << "loaded without " << c.file;
        } catch (ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), ERR_OPEN);
            EXPECT_STREQ(e.message(), c.message);
        }
        // A load that throws may have filled some tables already; they are freed here before the
        // next case starts.
        releaseGameData();
        gameData.reset();
    }
}

TEST_F(ResourceLoading, ListFileMissingFromTheArchiveIsNamed)
{
    writeDataFolder(folder.path(), content);
    // Replaces the complete archive with one that has just the companion list. The error names the
    // first list found absent, by its path inside the archive.
    datafolder::writeArchive(folder.file("resource/lists.z"), {{"list/leave.bin", int16Bytes({0})}}, false);
    ScopedChdir here(folder.path());
    try {
        loadResourceFiles();
        FAIL();
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_OPEN);
        EXPECT_STREQ(e.message(), "File list/effect.bin is not found in compressed save file!");
    }
}

TEST_F(ResourceLoading, BattleTableComesFromAPackWhenNotOnDisk)
{
    writeDataFolder(folder.path(), content);
    ScopedChdir here(folder.path());
    folder.write("pak/list.txt", "resource/War.sta\n");
    // The pack is built from the file on disk, so this comes after entering the folder and before
    // War.sta is removed.
    ASSERT_TRUE(CPakArchive::buildPakFile("pak/list.txt", "pak/data.pak"));
    folder.write("pak/pak.txt", "pak/data.pak\n");
    std::filesystem::remove("resource/War.sta");
    CPakArchive* previous = PackSet;
    PackSet = new CPakArchive("pak/pak.txt");
    // War.sta has just been deleted; a remembered "exists" would send the loader to the disk
    // instead of the pack.
    clearFileExistsCache();
    // An EXPECT, not an ASSERT, so that a wrong result still reaches the lines that delete the
    // pack and restore the previous one.
    EXPECT_EQ(loadResourceFiles(), 0);
    delete PackSet;
    PackSet = previous;
    // Checked after the pack is deleted, so the battle table must own its data.
    EXPECT_EQ(gameData.battleCount, 2);
    EXPECT_EQ(gameData.BattleTable[1][434], 33);
}

TEST_F(ResourceLoading, ReleaseFreesTheLoadedTablesAndCounts)
{
    writeAndEnter();
    loadResourceFiles();
    // Loading resources creates no role or item records, so they are allocated here to give the
    // release something to free.
    gameData.allocateRecordTables(2, 3, 1, 4, 1);
    releaseGameData();
    for (const IdxGrpPair* pair : {&gameData.TalkTexts, &gameData.EventScripts, &gameData.WorldMapPictures,
                                   &gameData.ScenePictures, &gameData.BattlePictures,
                                   &gameData.EffectPictures, &gameData.BattleFieldMaps}) {
        EXPECT_EQ(pair->count, 0);
        EXPECT_EQ(pair->entries, nullptr);
    }
    EXPECT_EQ(gameData.BattleTable, nullptr);
    EXPECT_EQ(gameData.RoleTable, nullptr);
    // The five counts are added up, so one that was left over shows as a non-zero sum.
    EXPECT_EQ(gameData.roleCount + gameData.itemCount + gameData.sceneCount + gameData.skillCount +
                  gameData.shopCount,
              0u);
}

TEST_F(ResourceLoading, WithoutTheListArchiveTheProgramEnds)
{
    content.withListsArchive = false;
    writeDataFolder(folder.path(), content);
    // Runs in a child process because the missing archive ends the whole program, which would take
    // the test runner with it.
    const ProgramResult result =
        runProgram({MIREL_BINARY_DIR "/tests/runners/load_resources/load_resources", folder.path()},
                   folder.path(), {"MIREL_CONSOLE_DIALOGS=1"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.output.find(utf8(u8"错误: 游戏关键数据缺失")), std::string::npos) << result.output;
    // The summary starting with "talk texts" is printed after a successful load, so its absence
    // shows that the program stopped before that.
    EXPECT_EQ(result.output.find("talk texts"), std::string::npos) << result.output;

    // The same runner and folder with the archive restored must succeed, which ties the failure
    // above to the archive alone.
    content.withListsArchive = true;
    writeDataFolder(folder.path(), content);
    const ProgramResult loaded =
        runProgram({MIREL_BINARY_DIR "/tests/runners/load_resources/load_resources", folder.path()},
                   folder.path(), {"MIREL_CONSOLE_DIALOGS=1"});
    EXPECT_EQ(loaded.exitStatus, 0) << loaded.output;
    EXPECT_NE(loaded.output.find("talk texts 4, battles 2, items 4, suits 2, companions 3"), std::string::npos)
        << loaded.output;
}

TEST_F(ResourceLoading, TalkTextsDecodeAlikeInBatchesAndOneByOne)
{
    using datafolder::encodeTalkText;
    // A4 40 is one valid Big5 character and FF FE is not valid, so conversion stops after the
    // first character. The appended zero is the terminator.
    const std::string invalidBig5 = std::string("\xA4\x40\xFF\xFE", 4) + '\0';
    std::string invertedInvalid = invalidBig5;
    // Stored texts have their bits inverted: A4 40 FF FE 00 becomes 5B BF 00 01 FF.
    for (char& byte : invertedInvalid)
        byte = char(~byte);
    // The difficult texts stand between ordinary ones, so a batch that loses its place would also
    // spoil the neighbours.
    const std::vector<std::string> stored = {
        "",
        encodeTalkText("说话"),
        encodeTalkText("带\x1F分隔"), // holds the batch separator
        invertedInvalid,              // a text that stops converting after one character
        encodeTalkText("最后一句"),
        std::string(1, char(~0)),     // only the terminator
    };
    const datafolder::IdxGrpBytes pair = datafolder::makeIdxGrp(stored);
    IdxGrpPair batched, single;
    // Decoding changes the entries in place, so each way of decoding needs its own copy of the
    // same bytes.
    for (IdxGrpPair* texts : {&batched, &single})
        splitIdxGrp(reinterpret_cast<const uint8_t*>(pair.index.data()), uint32_t(pair.index.size()),
                    reinterpret_cast<const uint8_t*>(pair.data.data()), uint32_t(pair.data.size()), *texts,
                    "talk.idx", "talk.grp");
    decodeTalkTexts(batched);
    for (int32_t n = 0; n < single.count; ++n)
        decodeTalkText(single.entries[n], single.sizes[n]);
    ASSERT_EQ(batched.count, int32_t(stored.size()));
    for (int32_t n = 0; n < batched.count; ++n) {
        SCOPED_TRACE(n);
        // Compares by size and not up to the first zero, so the recorded lengths and the
        // terminators have to agree too.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(batched.entries[n]), batched.sizes[n]),
                  std::string(reinterpret_cast<const char*>(single.entries[n]), single.sizes[n]));
    }
    // Fixed expectations as well, since both ways could agree on the same wrong text.
    EXPECT_STREQ(reinterpret_cast<const char*>(batched.entries[1]), "说话");
    EXPECT_STREQ(reinterpret_cast<const char*>(batched.entries[2]), "带\x1F分隔");
    EXPECT_STREQ(reinterpret_cast<const char*>(batched.entries[4]), "最后一句");
    // These pairs are local and not part of gameData, so the fixture's release does not reach
    // them.
    freeIdxGrp(batched);
    freeIdxGrp(single);
}
