// Finding the game and loading its lists, tables and saves, in both layouts;
// damaged files; the game's library replaced by doubles.
#include "support/viewer_fixture.h"

#include "game_loading.h"
#include "game_path.h"

#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/resource_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using resourcewriter::int16Bytes;
using resourcewriter::int32Bytes;
using resourcewriter::writeArchive;

namespace fs = std::filesystem;

namespace {

// Everything the loader fills, as bytes, to see that a failed load changed nothing.
std::string snapshot()
{
    // The bars keep neighbouring tables apart, so bytes that moved from one to the next would
    // show. The talk texts are compared by their count alone.
    const GameTables& t = gameTables;
    return listBytes(t.RoleTable) + "|" + listBytes(t.ItemTable) + "|" + listBytes(t.ArtTable) + "|" +
           listBytes(t.ShopTable) + "|" + listBytes(t.TeamList) + "|" + listBytes(t.LeaveList) + "|" +
           listBytes(t.SuitList) + "|" + listBytes(t.WeaponMatchList) + "|" + listBytes(t.ArtMatchList) + "|" +
           listBytes(t.FormationList) + "|" + listBytes(t.ComprehendList) + "|" +
           std::to_string(t.Talk.count());
}

// Each test has its own folder and builds the files it needs there. The order is to write the
// game, detect the layout and then load.
class GameLoading : public ViewerTest {
protected:
    // A current-layout folder with the small game, detected and loaded.
    void loadSmallGame()
    {
        // Detection comes before the load, which relies on the folder and layout it sets. Calling
        // this again rewrites the files of the small game and so repairs what a test damaged.
        game = ViewerGame::small();
        writeCurrentGame(folder, game);
        DetectGameVersion(folder.path());
        ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    }
    // Role 0's level tells the slots apart.
    void writeSlot(int slot, int level)
    {
        // Works on a copy, so game keeps its own level. The slot is built from game, so
        // loadSmallGame has to run first.
        ViewerGame save = game;
        save.roles[0][RoleField::Level] = int16_t(level);
        writeCurrentSave(folder, slot, save);
    }

    TempDir folder;
    ViewerGame game;
};

} // namespace

TEST_F(GameLoading, TheMarkersDecideTheLayout)
{
    // With both markers present the current layout wins.
    const struct {
        bool current, previous;
        int16_t layout;
    } cases[] = {{true, true, CurrentLayout}, {false, true, PreviousLayout}, {true, false, CurrentLayout},
                 {false, false, NoGameData}};
    for (const auto& c : cases) {
        TempDir here;
        if (c.current)
            here.write("resource/mirel_save0.zx", "x");
        if (c.previous)
            here.write("save/Ranger.grp", "x"); // found as save\ranger.grp
        // The files hold just an "x": detection goes by their presence and not by their content.
        DetectGameVersion(here.path());
        EXPECT_EQ(gameTables.LayoutMode, c.layout) << c.current << c.previous;
    }
}

TEST_F(GameLoading, TheFolderIsTheOneGivenElseTheWorkingFolder)
{
    folder.write("dorv.ini", "[Setup]\nLanguage=2\n");
    // The trailing slash is dropped from the folder that is kept.
    DetectGameVersion(folder.path() + "/");
    EXPECT_EQ(gameTables.GameFolder, folder.path());
    EXPECT_EQ(gameTables.Language, 2);
    ASSERT_TRUE(gameTables.Settings);
    EXPECT_EQ(gameTables.Settings->path(), folder.file("dorv.ini"));
    {
        // Its own block, so that the working folder is restored before the checks that follow.
        ScopedChdir inFolder(folder.path());
        DetectGameVersion("");
    }
    // Compared in canonical form, as the working folder may be spelt differently from the path of
    // the temporary folder when a link is on the way.
    EXPECT_EQ(fs::canonical(gameTables.GameFolder), fs::canonical(folder.path()));
    TempDir plain;
    DetectGameVersion(plain.path());
    // Without a dorv.ini the language is 1, although the folder before had set 2.
    EXPECT_EQ(gameTables.Language, 1);
}

TEST_F(GameLoading, NoGameDataKeepsTheDataMenuDisabled)
{
    // The folder is still empty, so neither marker is found.
    DetectGameVersion(folder.path());
    EXPECT_EQ(LoadGameData(), GameDataResult::Missing);
    EXPECT_EQ(recorder.texts(),
              std::vector<std::string>{
                  "未找到游戏数据文件，请检查本程序是否与游戏主程序（mirel.exe）在同一目录中！"});
    // The previous layout's marker gone between the start and the load.
    folder.write("save/ranger.grp", "x");
    DetectGameVersion(folder.path());
    // The layout was detected while the marker was there. The load checks again, and its message
    // names the program of the previous layout.
    fs::remove(folder.file("save/ranger.grp"));
    EXPECT_EQ(LoadGameData(), GameDataResult::Missing);
    EXPECT_EQ(recorder.texts().back(),
              "未找到游戏数据文件，请检查本程序是否与游戏主程序（kov.exe）在同一目录中！");
}

TEST_F(GameLoading, CurrentLayoutListsAndTableSizes)
{
    loadSmallGame();
    const GameTables& t = gameTables;
    EXPECT_EQ(t.LayoutMode, CurrentLayout);
    EXPECT_EQ(t.RoleTable.size(), 4u);
    EXPECT_EQ(t.ItemTable.size(), 5u);
    EXPECT_EQ(t.ArtTable.size(), 3u);
    EXPECT_EQ(t.ShopTable.size(), 2u);
    // The party has 30 places, free ones included; LoadSave fills them.
    EXPECT_EQ(t.TeamList.size(), 30u);
    EXPECT_EQ(t.LeaveList, (std::vector<int16_t>{2, 3, 0}));
    EXPECT_EQ(t.SuitList.size(), 1u);
    EXPECT_EQ(t.WeaponMatchList.size(), 1u);
    EXPECT_EQ(t.ArtMatchList.size(), 2u); // "match2.bin" is the entry list/Match2.bin
    EXPECT_EQ(t.FormationList.size(), 1u);
    EXPECT_EQ(t.ComprehendList.size(), 1u);
    EXPECT_EQ(t.Talk.count(), 4);
    // No save is loaded yet: the tables are zero-filled.
    EXPECT_EQ(listBytes(t.RoleTable), std::string(4 * sizeof(RoleRecord), '\0'));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(GameLoading, ListsDropPartialRecords)
{
    game = ViewerGame::small();
    // Seven bytes are less than one suit record and give none. Nine bytes are four 16-bit entries
    // and one byte over, which give four.
    game.lists["suit.bin"] = std::string(7, '\x01');
    game.lists["leave.bin"] = std::string(9, '\x01');
    writeCurrentGame(folder, game);
    DetectGameVersion(folder.path());
    ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    EXPECT_EQ(gameTables.SuitList.size(), 0u);
    EXPECT_EQ(gameTables.LeaveList.size(), 4u);
}

TEST_F(GameLoading, AnIndexOfPartialSectionsDropsThePartialRecord)
{
    loadSmallGame();
    // Roles 2.5 records, items 1 record and 10 bytes.
    const int32_t o0 = 3932, o1 = o0 + 322 * 2 + 161, o2 = o1 + 190 + 10;
    // Seven offsets bound six sections. The roles span 805 bytes, which is two records of 322 and
    // a half; the last section has 61 bytes, which is 30 party entries and a byte that is dropped.
    folder.write("resource/Ranger.idx", int32Bytes({o0, o1, o2, o2 + 52, o2 + 52 + 176, o2 + 52 + 176 + 30,
                                                    o2 + 52 + 176 + 30 + 61}));
    // A second load reads the index anew, so the folder need not be detected again.
    ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    EXPECT_EQ(gameTables.RoleTable.size(), 2u);
    EXPECT_EQ(gameTables.ItemTable.size(), 1u);
    EXPECT_EQ(gameTables.TeamList.size(), 30u);
}

TEST_F(GameLoading, CurrentLayoutSlots)
{
    loadSmallGame();
    writeSlot(3, 33);
    writeSlot(11, 41);
    // Slot 0 is the save that came with the game, whose role 0 has level 10. The other two were
    // written above.
    const std::pair<int, int> slots[] = {{0, 10}, {3, 33}, {11, 41}};
    for (const auto& [slot, level] : slots) {
        ASSERT_TRUE(LoadSave(slot)) << slot;
        EXPECT_EQ(gameTables.RoleTable[0][RoleField::Level], level);
        // Role 1 has the same level in each slot, so only the record that differs may change.
        EXPECT_EQ(gameTables.RoleTable[1][RoleField::Level], 11);
    }
    gameTables.Language = 1;
    EXPECT_EQ(u8(DecodeGameText(gameTables.RoleTable[0].text(RoleField::Name), 10)), "叶归舟");
    EXPECT_EQ(gameTables.ItemTable[2][ItemField::Art], 1);
    EXPECT_EQ(gameTables.ShopTable[1][ShopField::ItemFirst], 3);
    EXPECT_EQ(gameTables.TeamList[1], 2);
    // -1 marks a free place in the party.
    EXPECT_EQ(gameTables.TeamList[2], -1);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(GameLoading, AMissingSaveIsReportedAndChangesNothing)
{
    loadSmallGame();
    ASSERT_TRUE(LoadSave(0));
    // Taken after a successful load, so the tables hold real values and an emptied table would
    // show.
    const std::string before = snapshot();
    EXPECT_FALSE(LoadSave(5));
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"存档文件不存在！" + folder.file("save/mirel_save5.zx")});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GameLoading, DamagedIndexesAreReportedAndChangeNothing)
{
    const int32_t o0 = 3932;
    // An index needs seven offsets that neither fall nor go below 0, and no section may hold more
    // than 32767 records. 40000 roles break that limit, and so do 70000 bytes of party, which are
    // 35000 entries of two bytes.
    const struct {
        const char* name;
        std::optional<std::string> index;
    } cases[] = {
        {"missing", std::nullopt},
        {"six offsets", int32Bytes({o0, o0, o0, o0, o0, o0})},
        {"decreasing", int32Bytes({o0, o0 + 322, o0, o0 + 322, o0 + 322, o0 + 322, o0 + 400})},
        {"negative", int32Bytes({-4, 0, 0, 0, 0, 0, 60})},
        {"too many roles", int32Bytes({o0, o0 + 322 * 40000, o0 + 322 * 40000, o0 + 322 * 40000,
                                        o0 + 322 * 40000, o0 + 322 * 40000, o0 + 322 * 40000 + 60})},
        {"too many party entries", int32Bytes({0, 0, 0, 0, 0, 0, 70000})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.messages.clear();
        // Writes a sound folder again, so the damage of one case does not reach the next.
        loadSmallGame();
        ASSERT_TRUE(LoadSave(0));
        const std::string before = snapshot();
        if (c.index)
            folder.write("resource/Ranger.idx", *c.index);
        else
            fs::remove(folder.file("resource/Ranger.idx"));
        // The table load and the save load both read the index, which is why the same message is
        // expected twice.
        EXPECT_EQ(LoadGameData(), GameDataResult::Damaged);
        EXPECT_FALSE(LoadSave(0));
        EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"读取游戏文件错误！" + folder.file("resource/Ranger.idx"),
                                                              "读取游戏文件错误！" + folder.file("resource/Ranger.idx")}));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(GameLoading, DamagedListsAreReportedAndChangeNothing)
{
    // One list is missing from the archive. The other two hold 32768 records, one above the limit,
    // at 2 bytes a record for leave.bin and 34 for match3.bin.
    const struct {
        const char* list;
        std::optional<std::string> bytes;
    } cases[] = {
        {"Comprehend.bin", std::nullopt},
        {"leave.bin", std::string(2 * 32768, '\x01')},
        {"match3.bin", std::string(34 * 32768, '\x01')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        recorder.messages.clear();
        loadSmallGame();
        const std::string before = snapshot();
        // Damages a copy, so game stays sound for the next round.
        ViewerGame damaged = game;
        if (c.bytes)
            damaged.lists[c.list] = *c.bytes;
        else
            damaged.lists.erase(c.list);
        writeCurrentGame(folder, damaged);
        EXPECT_EQ(LoadGameData(), GameDataResult::Damaged);
        // The message names the list alone, without a folder, since the list is an entry of an
        // archive and not a file.
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{std::string("读取游戏文件错误！") + c.list});
        EXPECT_EQ(snapshot(), before);
    }
    // 32767 records are still a list.
    loadSmallGame();
    // 32767 is the largest signed 16-bit number, and the limit includes it.
    game.lists["leave.bin"] = std::string(2 * 32767, '\x01');
    writeCurrentGame(folder, game);
    EXPECT_EQ(LoadGameData(), GameDataResult::Loaded);
    EXPECT_EQ(gameTables.LeaveList.size(), 32767u);
}

TEST_F(GameLoading, DamagedSavesAreReportedAndChangeNothing)
{
    loadSmallGame();
    // Fills the tables, so that each failing load has something it could spoil.
    ASSERT_TRUE(LoadSave(0));
    const std::string path = folder.file("save/mirel_save4.zx");
    // A block that ends 40 bytes before o6 (the record set ends 44 bytes after it).
    const std::string shortBlock = [&] {
        std::string block = game.recordSet();
        // Cut before the scrambling, so that it unscrambles properly and fails for its length
        // alone.
        block.resize(block.size() - 44 - 40);
        scrambleBuffer(block.data(), block.size());
        return block;
    }();
    // The cases share one path, so each file is written only when its turn comes.
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"a block shorter than o6", [&] { writeArchive(path, {{"save/R4.grp", shortBlock}}, true); }},
        {"no record entry", [&] { writeArchive(path, {{"save/other.grp", "x"}}, true); }},
        {"not an archive", [&] { folder.write("save/mirel_save4.zx", std::string(300, '\x07')); }},
        {"a cut archive", [&] {
             writeCurrentSave(folder, 4, game);
             const std::string whole = folder.read("save/mirel_save4.zx");
             folder.write("save/mirel_save4.zx", whole.substr(0, whole.size() / 2));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.messages.clear();
        // Taken afresh in each round; a case that changed the tables would fail on its own and not
        // upset the next one.
        const std::string before = snapshot();
        c.write();
        EXPECT_FALSE(LoadSave(4));
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{"读取存档文件错误！" + path});
        EXPECT_EQ(snapshot(), before);
    }
}

namespace {

// The game's library replaced: what it loads and returns is set by the test.
struct LibraryDouble : GameLib {
    bool loads = true, listExport = true, recordExport = true;
    std::map<std::string, std::string> lists;
    std::optional<std::string> block;
    // Owns the bytes whose address is returned, so that address holds until the next call on the
    // same object.
    std::string keep;

    bool load() override { return loads; }
    bool hasListExport() const override { return listExport; }
    bool hasRecordExport() const override { return recordExport; }
    const uint8_t* LoadListFromZ(const char* name, uint32_t* size) override
    {
        auto found = lists.find(name);
        // A name that is not in the map gives a null pointer, which is a failure. An empty string
        // in the map gives a valid pointer and size 0, which is an empty list.
        if (found == lists.end())
            return nullptr;
        keep = found->second;
        *size = uint32_t(keep.size());
        return reinterpret_cast<const uint8_t*>(keep.data());
    }
    // The slot number is ignored: the same block serves whichever slot is asked for.
    const uint8_t* LoadRfromZX(int32_t, uint32_t* size) override
    {
        if (!block)
            return nullptr;
        keep = *block;
        *size = uint32_t(keep.size());
        return reinterpret_cast<const uint8_t*>(keep.data());
    }
};

} // namespace

TEST_F(GameLoading, TheLibraryDoubles)
{
    game = ViewerGame::small();
    writeCurrentGame(folder, game);
    LibraryDouble library;
    for (const char* name : {"leave.bin", "suit.bin", "match.bin", "match2.bin", "match3.bin", "Comprehend.bin"})
        library.lists[name] = int16Bytes({1, 2, 3});
    // The library hands the record set over unscrambled, unlike the entry in a save archive.
    library.block = game.recordSet();
    // The factory refers to the local library and copies it at each call. A change to library
    // therefore counts from the next LoadGameData on, and the factory must not be called after
    // this test has ended.
    setGameLibFactory([&](const std::string&) { return std::make_unique<LibraryDouble>(library); });
    DetectGameVersion(folder.path());

    // Loads: the lists from the library.
    ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    EXPECT_EQ(gameTables.LeaveList, (std::vector<int16_t>{1, 2, 3}));
    EXPECT_TRUE(LoadSave(0));
    EXPECT_EQ(gameTables.RoleTable[0][RoleField::Level], 10);

    // The library cannot be loaded: the program ends after the message.
    library.loads = false;
    EXPECT_EQ(LoadGameData(), GameDataResult::NoLibrary);
    EXPECT_EQ(recorder.texts().back(), "调用游戏文件错误，请检查mirel_win32.dll文件是否存在！");

    // Without the list export the lists are skipped without a message.
    library.loads = true;
    // Each step puts back what the step before had broken, so one cause at a time is tested.
    library.listExport = false;
    recorder.messages.clear();
    EXPECT_EQ(LoadGameData(), GameDataResult::Loaded);
    EXPECT_TRUE(gameTables.LeaveList.empty());
    EXPECT_TRUE(recorder.messages.empty());

    // A list the library cannot give.
    library.listExport = true;
    library.lists.erase("match3.bin");
    EXPECT_EQ(LoadGameData(), GameDataResult::Damaged);
    EXPECT_EQ(recorder.texts().back(), "读取游戏文件错误！match3.bin");

    // No record export, or no block: the save cannot be read.
    library.lists["match3.bin"] = "";
    // The load still succeeds without the record export; it is LoadSave that fails and names the
    // save file.
    library.recordExport = false;
    ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    EXPECT_FALSE(LoadSave(0));
    EXPECT_EQ(recorder.texts().back(), "读取存档文件错误！" + folder.file("resource/mirel_save0.zx"));
    library.recordExport = true;
    library.block.reset();
    ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    recorder.messages.clear();
    EXPECT_FALSE(LoadSave(0));
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"读取存档文件错误！" + folder.file("resource/mirel_save0.zx")});
}

namespace {

// Runs on a folder with the loose files of the previous layout, which a Python script writes.
class PreviousLayoutGame : public GameLoading {
protected:
    void makeFolder(const std::string& slots, const std::string& scrambled)
    {
        // slots and scrambled are lists of numbers with commas; the second names the slots whose
        // save is stored scrambled.
        const ProgramResult made =
            runPython("make_previous_layout.py", {folder.path(), "--slots", slots, "--scrambled", scrambled});
        ASSERT_EQ(made.exitStatus, 0) << made.output;
        DetectGameVersion(folder.path());
        ASSERT_EQ(gameTables.LayoutMode, ::PreviousLayout);
        ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    }
};

} // namespace

TEST_F(PreviousLayoutGame, ListsAndTablesFromLooseFiles)
{
    makeFolder("0", "");
    const GameTables& t = gameTables;
    EXPECT_EQ(t.RoleTable.size(), 3u);
    EXPECT_EQ(t.ItemTable.size(), 2u);
    EXPECT_EQ(t.ArtTable.size(), 2u);
    EXPECT_EQ(t.ShopTable.size(), 1u);
    EXPECT_EQ(t.TeamList.size(), 30u);
    EXPECT_EQ(t.LeaveList, (std::vector<int16_t>{1, 2, 0}));
    EXPECT_EQ(t.SuitList.size(), 1u);
    EXPECT_EQ(t.ArtMatchList.size(), 2u);
    EXPECT_EQ(t.ComprehendList.size(), 1u);
    // Missing list files are empty lists, without a message.
    fs::remove(folder.file("list/suit.bin"));
    fs::remove(folder.file("list/match.bin"));
    ASSERT_EQ(LoadGameData(), GameDataResult::Loaded);
    // In the current layout a missing list makes the load fail; here it is just empty.
    EXPECT_TRUE(gameTables.SuitList.empty());
    EXPECT_TRUE(gameTables.WeaponMatchList.empty());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PreviousLayoutGame, SlotsPlainAndScrambledLeaveTheSavesAsTheyAre)
{
    makeFolder("0,3,11", "3");
    // The bytes as stored, to show later that loading did not write the unscrambled form back.
    const std::string r3 = folder.read("save/R3.grp");
    ASSERT_EQ(IsScrambledSave(folder.file("save/R3.grp")), 1);
    ASSERT_EQ(IsScrambledSave(folder.file("save/R11.grp")), 0);
    for (int slot : {0, 3, 11}) {
        ASSERT_TRUE(LoadSave(slot)) << slot;
        // The level is 20 plus the slot, so the values 20, 23 and 31 prove that the right file was
        // read, scrambled or not.
        EXPECT_EQ(gameTables.RoleTable[0][RoleField::Level], 20 + slot);
        EXPECT_EQ(gameTables.RoleTable[2][RoleField::Level], 7);
        EXPECT_EQ(gameTables.ShopTable[0][ShopField::StockFirst], 2);
        EXPECT_EQ(gameTables.TeamList[1], 2);
        EXPECT_EQ(gameTables.ArtTable[1][SkillField::Kind], 1);
    }
    gameTables.Language = 1;
    EXPECT_EQ(u8(DecodeGameText(gameTables.RoleTable[0].text(RoleField::Name), 10)), "旧叶");
    // No copy is made or removed, and the scrambled save is unchanged.
    EXPECT_EQ(folder.read("save/R3.grp"), r3);
    EXPECT_FALSE(folder.exists("save/R3.bak"));
    folder.write("save/R3.bak", "the user's own file");
    // A .bak file of the same name must not be taken for a copy of the loader's own: it is neither
    // overwritten nor deleted.
    ASSERT_TRUE(LoadSave(3));
    EXPECT_EQ(folder.read("save/R3.bak"), "the user's own file");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PreviousLayoutGame, MissingAndDamagedFiles)
{
    makeFolder("0", "");
    EXPECT_FALSE(LoadSave(3));
    EXPECT_EQ(recorder.texts().back(), "存档文件不存在！" + folder.file("save/R3.grp"));

    // A save shorter than its index: reported, nothing changes.
    ASSERT_TRUE(LoadSave(0));
    const std::string before = snapshot();
    // 4000 bytes do not reach the end that the index gives, so the save is refused before the
    // tables are touched.
    folder.write("save/R2.grp", std::string(4000, '\0'));
    EXPECT_FALSE(LoadSave(2));
    EXPECT_EQ(recorder.texts().back(), "读取存档文件错误！" + folder.file("save/R2.grp"));
    EXPECT_EQ(snapshot(), before);

    // A damaged index is reported; a missing one is not, and leaves empty tables.
    folder.write("save/Ranger.idx", int32Bytes({5, 4, 3, 2, 1, 0, 0}));
    EXPECT_EQ(LoadGameData(), GameDataResult::Damaged);
    EXPECT_EQ(recorder.texts().back(), "读取游戏文件错误！" + folder.file("save/Ranger.idx"));
    EXPECT_EQ(snapshot(), before);
    recorder.messages.clear();
    fs::remove(folder.file("save/Ranger.idx"));
    EXPECT_EQ(LoadGameData(), GameDataResult::Loaded);
    // With no index the table sizes are unknown, so the tables are emptied, and LoadSave then
    // fails without a message.
    EXPECT_TRUE(gameTables.RoleTable.empty());
    EXPECT_FALSE(LoadSave(0));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(SaveScrambler, UnscrambleFileUndoesTheScramblerInPlace)
{
    TempDir folder;
    // The length is given because the text holds NUL bytes: three 16-bit words and the single byte
    // z.
    const std::string plain("\x01\x00\x02\x00\xFF\x7Fz", 7); // an odd last byte stays
    std::string scrambled = plain;
    scrambleBuffer(scrambled.data(), scrambled.size());
    folder.write("R1.grp", scrambled);
    // The answer is 1 for a scrambled save, 0 for a plain one and -1 for a file that is missing.
    EXPECT_EQ(IsScrambledSave(folder.file("R1.grp")), 1);
    EXPECT_EQ(UnscrambleFile(folder.file("R1.grp"), 4), 1);
    EXPECT_EQ(folder.read("R1.grp"), plain);
    EXPECT_EQ(IsScrambledSave(folder.file("R1.grp")), 0);
    EXPECT_EQ(UnscrambleFile(folder.file("missing.grp"), 4), -1);
    EXPECT_EQ(IsScrambledSave(folder.file("missing.grp")), -1);
    // Another mode changes nothing.
    EXPECT_EQ(UnscrambleFile(folder.file("R1.grp"), 2), 1);
    EXPECT_EQ(folder.read("R1.grp"), plain);
    // The step on one word is the inverse of the scrambler's.
    for (uint16_t word : {0x0000, 0x0001, 0x6B39, 0xFFFF, 0x1234}) {
        // The low byte goes first: 0x1234 is stored as 0x34, 0x12 and put together the same way
        // below.
        uint8_t bytes[2] = {uint8_t(word), uint8_t(word >> 8)};
        scrambleBuffer(bytes, 2);
        EXPECT_EQ(UnscrambleWord(uint16_t(bytes[0] | bytes[1] << 8)), word);
    }
}

// The viewer's writes follow no link, wherever it leads: a save that is a
// link inside the game folder or out of it is replaced itself, and the file it
// led to keeps its bytes.
TEST(SaveScrambler, ALinkedSaveIsReplacedItselfAndWhatItLedToKept)
{
    TempDir folder, outside;
    const std::string plain("\x01\x00\x02\x00", 4);
    std::string scrambled = plain;
    scrambleBuffer(scrambled.data(), scrambled.size());
    folder.write("real/R1.grp", scrambled);
    outside.write("R2.grp", scrambled);
    folder.makeDir("save");
    // A relative link counts from its own folder, so from save the path leads up and then into
    // real.
    ASSERT_EQ(symlink("../real/R1.grp", folder.file("save/R1.grp").c_str()), 0);
    ASSERT_EQ(symlink(outside.file("R2.grp").c_str(), folder.file("save/R2.grp").c_str()), 0);
    DetectGameVersion(folder.path());
    // What the two calls print is captured and thrown away, to keep it out of the test's own
    // output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(UnscrambleFile(folder.file("save/R1.grp"), 4), 1);
    EXPECT_EQ(UnscrambleFile(folder.file("save/R2.grp"), 4), 1);
    testing::internal::GetCapturedStdout();
    // The path is now a plain file with the unscrambled bytes, while the file the link named is
    // still scrambled. Writing through the link would have changed that one instead.
    EXPECT_FALSE(fs::is_symlink(folder.file("save/R1.grp")));
    EXPECT_EQ(folder.read("save/R1.grp"), plain);
    EXPECT_EQ(folder.read("real/R1.grp"), scrambled);
    EXPECT_FALSE(fs::is_symlink(folder.file("save/R2.grp")));
    EXPECT_EQ(folder.read("save/R2.grp"), plain);
    EXPECT_EQ(outside.read("R2.grp"), scrambled);
}
