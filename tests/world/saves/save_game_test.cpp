// Saving into a slot and loading it back: the round trip, refused slots that
// leave the game as it was, versions, a full disk, the new game and the
// manual collections.
#include "files/player_file_gate.h"
#include "support/file_size_limit.h"
#include "world/world_callouts.h"
#include "support/idx_grp_fill.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "world/world_widget_test.h"

#include "base/replay_flags.h"
#include "base/zyr_exception.h"
#include "base/text_encoding.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/settings.h"
#include "patch/patch_config.h"
#include "script/script_runner.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/saves/cycle_profile.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "files/save_format.h"
#include "world/saves/save_game.h"
#include "world/saves/save_thumbnail.h"
#include "world/records/strike_frames.h"
#include "files/file_services.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <span>

#include "save_game_fixture.h"

namespace {

// Drives saving and loading through real archives in a temporary data folder and judges them by
// the stored bytes, the log and the live game. A typical test fills the global gameData with
// fillGame, writes a slot, unpacks it with slotEntries, alters an entry, writes it back and loads
// it. A gameSnapshot taken beforehand shows whether a refused load or save changed anything. Calls
// that open a message box block, so the keys that answer it are scheduled before the call, or
// replaySeeking is set to keep the box away. The profile files beside the slots are tested the
// same way, and a separate Python script cross-checks the layout of what is written.
TEST_F(SaveGameTest, ASavedGameLoadsBackAndSavesAgainToTheSameBytes)
{
    // Slot 1 goes through the compressed form of the archive and slot 11 through the plain one, so
    // both make the full round trip.
    for (int slot : {1, 11}) {
        fillGame();
        const std::string before = gameSnapshot();
        ASSERT_EQ(writeSaveSlot(slot), 0);
        const std::string path = "save/mirel_save" + std::to_string(slot) + ".zx";
        const auto first = slotEntries(path);
        // The four entries are R, D, S and j with the slot's number. The section index is not
        // among them, so a slot written here relies on the one in the data folder.
        ASSERT_EQ(first.size(), 4u);
        EXPECT_EQ(first.at("save/D" + std::to_string(slot) + ".grp").size(), 880000u);
        // 200 scenes * 6 layers * 64 * 64 cells * 2 bytes = 9830400.
        EXPECT_EQ(first.at("save/S" + std::to_string(slot) + ".grp").size(), 9830400u);
        // Slot 11 is stored without compression: its data block holds the scene layers as they are.
        const std::string file = folder().read(path);
        EXPECT_EQ(file[0], slot == 11 ? 0 : 1) << slot;

        // Empties the live game, so that the values checked below must come from the slot and not
        // from what fillGame left.
        gameData.reset();
        ASSERT_EQ(loadGame(slot, 1, 1), 0);
        GameData& g = gameData;
        // fillGame left a nonzero value in word 0; the load does not bring it back.
        EXPECT_EQ(g.GameStateWords[0], 0);
        EXPECT_EQ(g.GameStateWords[StateWord::sceneViewY], g.GameStateWords[StateWord::sceneY]);
        EXPECT_EQ(g.GameStateWords[StateWord::sceneViewX], g.GameStateWords[StateWord::sceneX]);
        EXPECT_EQ(g.playthrough, 3u);
        EXPECT_EQ(g.teamCapacity, 16);
        // fillGame put roles 0, 38 and 76 into the first three party slots and -1 into the rest.
        EXPECT_EQ(g.teamMemberCount, 3);
        EXPECT_EQ(g.TaskList, (std::vector<uint16_t>{9, 8, 9}));
        EXPECT_EQ(g.CompanionsMet.allPlaythroughs, (std::set<int16_t>{56, 76}));
        // Scene 2 has its first entrance at x = 10 + 2 = 12 and y = 20, and the cell there holds
        // the scene's number.
        EXPECT_EQ(g.EntranceLayer[20][12], 2); // [row][column]
        // fillGame marks scene s in layer s % 6 with s * 3, so scene 7 has 21 in layer 1.
        EXPECT_EQ(g.SceneLayerTable[7][1][1][2], 21);
        EXPECT_EQ(g.DifficultyMetRoles.size(), 5u);
        // The snapshot begins with the record block, so its first recordBlockSize bytes are the
        // records as they were before the save.
        EXPECT_EQ(bytesOf(g.recordBlock, g.recordBlockSize), before.substr(0, g.recordBlockSize));

        // Saving what was loaded must give the same entries again. A field that the load changed
        // or dropped without harm to the checks above would show here.
        ASSERT_EQ(writeSaveSlot(slot), 0);
        expectSameEntries(slotEntries(path), first, slot);
    }
}

// Saves one full table, then loads slots cut to 200, 6, 3 and 0 scenes over a table filled with
// other bytes. The scenes a slot holds must return exactly, and those beyond them must be cleared
// instead of keeping what was there. The cells of scene 2 count from 1 to 24576, so a shifted or
// swapped layer, row or column cannot pass.
TEST_F(SaveGameTest, TheSceneLayersReplaceAllTheTableHeldBefore)
{
    fillGame();
    GameData& g = gameData;
    // Whole pages of cells in scenes 2 and 5, single cells elsewhere.
    for (int layer = 0; layer < 6; ++layer)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                g.SceneLayerTable[2][layer][y][x] = int16_t(layer * 4096 + y * 64 + x + 1);
    // One cell in each row of scene 5, between columns 57 and 63, with the values -1 to -64, so
    // negative cells and mostly empty rows are covered too.
    for (int y = 0; y < 64; ++y)
        g.SceneLayerTable[5][0][y][63 - y % 7] = int16_t(-y - 1);
    const std::string layers = bytesOf(g.SceneLayerTable, sizeof g.SceneLayerTable);
    ASSERT_EQ(writeSaveSlot(1), 0);
    const auto full = slotEntries("save/mirel_save1.zx");

    // 6 scenes keep both filled ones, 3 keep scene 2 but drop scene 5, and 0 leaves an empty
    // entry, which still loads.
    for (size_t scenes : {size_t(kSceneCapacity), size_t(6), size_t(3), size_t(0)}) {
        auto entries = full;
        entries["save/S1.grp"].resize(scenes * kSceneLayerBytesPerScene);
        writeSlot(folder().file("save/mirel_save1.zx"), entries, true);
        // What an earlier game left everywhere in the table.
        memset(g.SceneLayerTable, 0x5A, sizeof g.SceneLayerTable);
        ASSERT_EQ(loadGame(1, 1, 1), 0) << scenes;
        const size_t kept = scenes * kSceneLayerBytesPerScene;
        const std::string now = bytesOf(g.SceneLayerTable, sizeof g.SceneLayerTable);
        // Compared inside EXPECT_TRUE, so a mismatch reports the number of scenes instead of
        // printing megabytes of cells.
        EXPECT_TRUE(now.compare(0, kept, layers, 0, kept) == 0) << scenes;
        // Behind the kept scenes each byte must be 0. With all 200 kept the search starts at the
        // end of the string and finds nothing, as it should.
        EXPECT_EQ(now.find_first_not_of('\0', kept), std::string::npos) << scenes;
    }
}

// The stored texts are converted to Big5, which is not reversible for some characters. The test
// plants such a character and compares the whole record block around a save, so a conversion done
// on the live records instead of on a copy would be seen.
TEST_F(SaveGameTest, SavingLeavesTheLiveTextsAsTheyWere)
{
    fillGame();
    // A character the Big5 round trip changes, and an art name of 9 bytes.
    char changed[3] = {};
    // Searches the two-byte codes with lead bytes B0 to F7 and trail bytes A1 to FE for the first
    // character that comes back different. The break leaves the inner loop, and the test of
    // changed[0] ends the outer one.
    for (unsigned high = 0xB0; high < 0xF8 && !changed[0]; ++high) {
        for (unsigned low = 0xA1; low < 0xFF; ++low) {
            const char gbk[3] = {char(high), char(low), 0};
            char big5[8] = {}, back[8] = {};
            gbkToTraditionalBig5(gbk, big5, sizeof big5);
            big5ToSimplifiedGbk(big5, back, sizeof back);
            // An empty Big5 result is passed over: that character has no converted form at all,
            // which is another case than one that changes.
            if (big5[0] && strcmp(back, gbk) != 0) {
                memcpy(changed, gbk, 2);
                break;
            }
        }
    }
    // Without such a character the comparison below would pass whatever the save did to the texts.
    ASSERT_TRUE(changed[0]) << "no character changes in the round trip";
    setText(gameData.RoleTable[0].text(RoleField::Name), kRoleNameBytes, changed);
    setText(gameData.SkillTable[3].text(SkillField::Name), kSkillNameBytes, "清风剑a");
    const std::string before = bytesOf(gameData.recordBlock, gameData.recordBlockSize);
    ASSERT_EQ(writeSaveSlot(2), 0);
    EXPECT_EQ(bytesOf(gameData.recordBlock, gameData.recordBlockSize), before);
}

// The texts of the message boxes shown now (draw layer 9), oldest first.
std::vector<std::string> shownMessageBoxes()
{
    std::vector<std::string> texts;
    // The list runs between two sentinels: head.next is the first real node, and the walk stops at
    // the address of tail, which carries no object.
    for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail; n = n->next) {
        auto* object = static_cast<ZYR_Object*>(n->data);
        // The order of the tests matters: the cast to CObjMsgBox holds only once the kind is
        // known, and a box without a text must not reach the string constructor as null.
        if (object->getKind() == KIND_MSGBOX && object->isVisible() && static_cast<CObjMsgBox*>(object)->getText())
            texts.push_back(static_cast<CObjMsgBox*>(object)->getText());
    }
    return texts;
}

// Names and descriptions a player or a modder types, with characters that
// have no Big5 form: they come back whole except for those characters.
TEST_F(SaveGameTest, TextsWithCharactersBig5LacksComeBackWithOnlyThoseReplaced)
{
    struct Case {
        const char* what;
        std::function<char*()> field; // found anew in the loaded tables
        int width;
        const char* typed;
        const char* loaded; // after a save and a load
    };
    GameData& g = gameData;
    // Each unconvertible character becomes one full-width question mark and its neighbours stay,
    // so two circled digits give two marks.
    const Case cases[] = {
        {"a name ending in a circled digit", [&] { return g.RoleTable[1].text(RoleField::Name); }, kRoleNameBytes,
         "叶①", "叶？"},
        {"a name with one in the middle", [&] { return g.RoleTable[3].text(RoleField::Name); }, kRoleNameBytes,
         "叶归㈠舟", "叶归？舟"},
        {"a title of letters and a circled digit", [&] { return g.RoleTable[5].text(RoleField::Title); },
         kRoleNameBytes, "Lu②", "Lu？"},
        {"a description with a pinyin vowel", [&] { return g.ItemTable[2].text(ItemField::Description); }, 30,
         "剑名ā，长三尺", "剑名？，长三尺"},
        {"an item name of such characters only", [&] { return g.ItemTable[3].text(ItemField::Name); },
         kItemNameBytes, "①②", "？？"},
        {"a scene name", [&] { return g.SceneTable[1].text(SceneField::Name); }, kSceneNameBytes, "青①村",
         "青？村"},
        {"an art name", [&] { return g.SkillTable[2].text(SkillField::Name); }, kSkillNameBytes, "清风①",
         "清风？"},
    };
    fillGame();
    for (const Case& c : cases)
        setText(c.field(), c.width, c.typed);
    // Taken after the odd texts are in place: the replacement belongs in the stored slot, and the
    // running game keeps what was typed.
    const std::string live = bytesOf(g.recordBlock, g.recordBlockSize);

    ExpectLogged replaced("holds characters without a Big5 form; each is replaced by");
    LoggedSince logged;
    ASSERT_EQ(writeSaveSlot(1), 0);
    const std::string log = logged.consoleText();
    EXPECT_EQ(bytesOf(g.recordBlock, g.recordBlockSize), live) << "the live texts stay as they were";
    // Each field is named once, with its record and field.
    for (const char* where : {"RoleRecord 1: the text field 4 ", "RoleRecord 5: the text field 9 ",
                              "ItemRecord 2: the text field 10 ", "SkillRecord 2: the text field 0 "})
        EXPECT_NE(log.find(std::string(where) + "holds characters without a Big5 form"), std::string::npos)
            << where << "\n" << log;
    // Four fields are looked up by name above; the count covers the rest. There must be one line
    // for each of the seven fields, also for the name that holds two such characters.
    size_t lines = 0;
    for (size_t at = log.find("without a Big5 form"); at != std::string::npos;
         at = log.find("without a Big5 form", at + 1))
        ++lines;
    EXPECT_EQ(lines, std::size(cases)) << log;

    gameData.reset();
    ASSERT_EQ(loadGame(1, 1, 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A text may fill its field to the last byte with no terminating 0, so strnlen stops at
        // the field's width.
        EXPECT_EQ(std::string(c.field(), strnlen(c.field(), size_t(c.width))), c.loaded);
    }
    // The texts without such characters are untouched.
    EXPECT_EQ(g.RoleTable[7].textOf(RoleField::Name, kRoleNameBytes), "叶归舟");
    EXPECT_EQ(g.ItemTable[4].textOf(ItemField::Description, 30), "一把剑");
}

// A slot the player made read-only is not replaced: the game says the file
// cannot be created, and why, and the save fails.
TEST_F(SaveGameTest, AReadOnlySlotIsKept)
{
    fillGame();
    ASSERT_EQ(writeSaveSlot(3), 0);
    const std::string path = folder().file("save/mirel_save3.zx");
    // A rename over an existing file needs permission on the folder, not on the file. A writer
    // that replaces a slot in that way has to look at the slot's own mode to refuse.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string kept = folder().read("save/mirel_save3.zx");
    // Makes the live game differ from the slot. A replaced file would then not equal the kept
    // bytes, and the save that succeeds further down can be told by its 7.
    gameData.playthrough = 7;

    ExpectLogged notSaved("Error when saveing progress 3.");
    ExpectLogged notCreated("文件 save/mirel_save3.zx: 不能创建存档文件，存档文件或文件夹只读，不能写入。");
    ::testing::internal::CaptureStderr();
    LoggedSince logged;
    const int32_t result = writeSaveSlot(3);
    const std::string log = logged.consoleText();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    EXPECT_NE(shown.find(utf8(u8"Error: 不能创建存档文件，存档文件或文件夹只读，不能写入。")), std::string::npos) << shown;
    // The cause is the error; the failed attempt is recorded beside it.
    for (const LoggedLine& line : logged.lines())
        EXPECT_EQ(line.level, line.text.rfind("Error when saveing", 0) == 0 ? LogLevel::Info : LogLevel::Error)
            << line.text;
    EXPECT_NE(log.find("Error when saveing progress 3."), std::string::npos) << log;
    EXPECT_TRUE(folder().read("save/mirel_save3.zx") == kept);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type and leaves the permission bits: the refused save must not have
    // made the slot writable on its way.
    EXPECT_EQ(info.st_mode & 07777, 0444u);

    // Made writable again, the slot takes the next save.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(writeSaveSlot(3), 0);
    gameData.reset();
    ASSERT_EQ(loadGame(3, 1, 1), 0);
    EXPECT_EQ(gameData.playthrough, 7u);
}

// A slot that is a link is not the file it leads to: the save replaces the
// link, and the read-only slot it led to is neither written nor the reason to
// refuse the save.
TEST_F(SaveGameTest, ASlotLinkedToAReadOnlySlotIsReplacedAndTheReadOnlySlotKept)
{
    fillGame();
    ASSERT_EQ(writeSaveSlot(3), 0);
    ASSERT_EQ(chmod(folder().file("save/mirel_save3.zx").c_str(), 0444), 0);
    const std::string kept = folder().read("save/mirel_save3.zx");
    // The target of the link is a bare file name, which the system resolves from the link's own
    // folder, so slot 4 leads to slot 3 in the same save folder.
    ASSERT_EQ(symlink("mirel_save3.zx", folder().file("save/mirel_save4.zx").c_str()), 0);
    gameData.playthrough = 7;

    ExpectLogged replaced("save/mirel_save4.zx is a link to save/mirel_save3.zx; the link itself is replaced");
    ASSERT_EQ(writeSaveSlot(4), 0);
    struct stat info;
    // lstat looks at the entry itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat(folder().file("save/mirel_save4.zx").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_TRUE(folder().read("save/mirel_save3.zx") == kept);
    gameData.reset();
    // Slot 4 must load under its own number, with the 7 set after slot 3 was written.
    ASSERT_EQ(loadGame(4, 1, 1), 0);
    EXPECT_EQ(gameData.playthrough, 7u);
}

// What the writer writes the loader must accept: a place the loader refuses
// is not saved, and the slot there before stays.
TEST_F(SaveGameTest, APlaceTheLoaderWouldRefuseIsNotSaved)
{
    struct Case {
        const char* what;
        int place;
        int word;
        int16_t value;
        const char* fault;
    };
    // The map has 480 cells a side and a scene 64, so 480 and 64 are the first values outside.
    // Both positions are checked wherever the lead is: the world cell is refused inside a scene
    // and the scene cell on the map. With four scenes in the table, 4 is the first that does not
    // exist.
    const Case cases[] = {
        {"world x beyond the map", Place::WorldMap, StateWord::worldX, 480,
         "the lead's world-map cell lies outside the map"},
        {"world y below 0", Place::Scene, StateWord::worldY, -1, "the lead's world-map cell lies outside the map"},
        {"scene x beyond the scene", Place::WorldMap, StateWord::sceneX, 64,
         "the lead's scene cell lies outside the scene"},
        {"scene y below 0", Place::Scene, StateWord::sceneY, -3, "the lead's scene cell lies outside the scene"},
        {"a scene the table lacks", Place::Scene, StateWord::currentScene, int16_t(kScenes),
         "the current scene 4 does not exist"},
        {"a scene beyond the capacity", Place::Scene, StateWord::currentScene, 5000,
         "the current scene 5000 does not exist"},
    };
    fillGame();
    ASSERT_EQ(writeSaveSlot(1), 0);
    const std::string kept = folder().read("save/mirel_save1.zx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled afresh, because the case before left its faulty word in the live game and would
        // otherwise be reported again.
        fillGame();
        gameData.GameStateWords[StateWord::currentPlace] = int16_t(c.place);
        gameData.GameStateWords[c.word] = c.value;
        const std::string live = gameSnapshot();
        ExpectLogged refused(std::string("Game progress 1 is not saved: ") + c.fault + ".");
        LoggedSince logged;
        EXPECT_EQ(writeSaveSlot(1), 1);
        const std::string log = logged.consoleText();
        // The whole log is compared, so the refusal is exactly one line and no attempt to write
        // follows it.
        EXPECT_EQ(log, std::string("Game progress 1 is not saved: ") + c.fault + ".\n");
        EXPECT_TRUE(folder().read("save/mirel_save1.zx") == kept);
        EXPECT_TRUE(gameSnapshot() == live);
    }

    // On the world map the scene number is not part of the place.
    fillGame();
    gameData.GameStateWords[StateWord::currentPlace] = Place::WorldMap;
    gameData.GameStateWords[StateWord::currentScene] = 5000;
    ASSERT_EQ(writeSaveSlot(1), 0);
    gameData.reset();
    // The writer's leniency about the scene number has to match the loader's, so the slot is read
    // back as well.
    EXPECT_EQ(loadGame(1, 1, 1), 0);

    // The player is told, and later saves are still compressed.
    const std::string lastSaved = folder().read("save/mirel_save1.zx");
    fillGame();
    gameData.GameStateWords[StateWord::worldX] = 480;
    startFrameTimer();
    ExpectLogged refused("Game progress 1 is not saved: the lead's world-map cell lies outside the map.");
    std::vector<std::string> seen;
    // saveGame does not return while its box is open. The scheduled step first notes the texts on
    // screen and then sends the key that closes the box; the other way round there might be
    // nothing left to read.
    after(300, [&] {
        seen = shownMessageBoxes();
        ui().tapKey(SDLK_RETURN);
    });
    // saveGame gives 0 although nothing was saved. The failure shows in the box and in the
    // unchanged slot, so a caller cannot go by this result.
    EXPECT_EQ(saveGame(1), 0);
    // A refused place has no system error behind it, so the box shows the general text that
    // saveFailedMessage gives for 0.
    EXPECT_EQ(seen, std::vector<std::string>{"进度保存失败，请重试。"});
    EXPECT_TRUE(compressSaves);
    EXPECT_TRUE(folder().read("save/mirel_save1.zx") == lastSaved);
    // No picture may appear for a slot that was not written.
    EXPECT_FALSE(folder().exists("save/save1.png"));
}

// What a test does to the good slot 1 before loading it.
struct Damage {
    // Names the case in the failure messages.
    const char* what;
    std::function<void(std::map<std::string, std::string>&)> change;
};

TEST_F(SaveGameTest, DamagedSlotsAreRefusedAndChangeNothing)
{
    fillGame();
    // The cases below keep the scene layers of the first scenes only (a slot
    // may hold fewer whole scenes), so that each case writes, compresses and
    // reads little: the faults are the same as in a slot of all 200 scenes.
    compressSaves = false;
    ASSERT_EQ(writeSaveSlot(1), 0);
    auto good = slotEntries("save/mirel_save1.zx");
    // Keeps scenes 0 to 3. The entry stays valid because its length is a whole number of scenes.
    good["save/S1.grp"].resize(4 * kSceneLayerBytesPerScene);
    writeSlot(folder().file("save/mirel_save1.zx"), good, true);
    const std::string goodFile = folder().read("save/mirel_save1.zx");
    ASSERT_EQ(goodFile[0], 1); // compressed
    ASSERT_EQ(loadGame(1, 1, 1), 0);
    writeSlot(folder().file("save/mirel_save1.zx"), good, false);
    const std::string plainFile = folder().read("save/mirel_save1.zx");
    ASSERT_EQ(loadGame(1, 1, 1), 0); // the shortened good slot loads
    // Scene 3 is the last one kept: layer 3, 3 * 3 = 9. Scene 4 was filled with 12 but is not in
    // the shortened slot, so its cell reads 0.
    EXPECT_EQ(gameData.SceneLayerTable[3][3][1][2], 9);
    EXPECT_EQ(gameData.SceneLayerTable[4][4][1][2], 0);
    // The record set is stored scrambled. It is unscrambled, cut and scrambled again, so that its
    // length is the only thing wrong with it. Of the lengths used, 322 is one role and 44 is the
    // block at the very end.
    auto cutRecords = [](size_t bytes) {
        return [bytes](std::map<std::string, std::string>& e) {
            std::string plain = plainRecordSet(e["save/R1.grp"]);
            plain.resize(plain.size() - bytes);
            e["save/R1.grp"] = storedRecordSet(plain);
        };
    };
    // Wraps a change to the plain record bytes into a change to the slot's entries, so that a case
    // can name just the bytes it spoils.
    auto header = [](std::function<void(std::string&)> change) {
        return [change](std::map<std::string, std::string>& e) {
            std::string plain = plainRecordSet(e["save/R1.grp"]);
            change(plain);
            e["save/R1.grp"] = storedRecordSet(plain);
        };
    };
    // The state words open the record set as 16-bit numbers, so word w lies at byte 2 * w.
    auto word = [](int w, int16_t value) {
        return [w, value](std::string& plain) { memcpy(plain.data() + 2 * w, &value, 2); };
    };
    // Each entry is spoiled by as little as possible: one byte short, one cell more or less, one
    // scene past 200, or a number that is the first outside its range. A check that is off by one
    // would let such a slot through.
    const Damage damages[] = {
        {"R missing", [](auto& e) { e.erase("save/R1.grp"); }},
        {"wrong marker", header([](std::string& p) { p[36] = 'X'; })},
        {"R short by 1", cutRecords(1)},
        {"R short by 44", cutRecords(44)},
        {"R short by 322", cutRecords(322)},
        {"R longer by 2", [](auto& e) { e["save/R1.grp"] += std::string(2, '\0'); }},
        {"D short", [](auto& e) { e["save/D1.grp"].resize(880000 - 22); }},
        {"S short", [](auto& e) { e["save/S1.grp"].resize(e["save/S1.grp"].size() - 2); }},
        {"S past 200 scenes", [](auto& e) { e["save/S1.grp"].resize(9830400 + kSceneLayerBytesPerScene); }},
        {"S long", [](auto& e) { e["save/S1.grp"] += "ab"; }},
        {"j missing", [](auto& e) { e.erase("save/j1.grp"); }},
        {"j counts past its end", [](auto& e) { e["save/j1.grp"][0] = char(0x7F); }},
        {"j cut", [](auto& e) { e["save/j1.grp"].resize(e["save/j1.grp"].size() - 1); }},
        {"scene out of range", header(word(StateWord::currentScene, int16_t(kScenes)))},
        {"negative scene", header(word(StateWord::currentScene, -1))},
        {"world cell out of range", header(word(StateWord::worldY, 480))},
        {"scene cell out of range", header(word(StateWord::sceneX, 64))},
        {"foreign index entry",
         [](auto& e) {
             // An index for 341 roles beside records of 340: it is well formed, but it does not
             // describe this slot.
             const std::vector<uint8_t> index = encodeRecordSections(kRoles + 1, kItems, kScenes, kArts, kShops);
             e["resource/Ranger.idx"] = bytesOf(index.data(), index.size());
         }},
        {"damaged index entry", [](auto& e) { e["resource/Ranger.idx"] = "12345678"; }},
    };
    replaySeeking = true; // no boxes: the log names each refusal
    // Taken after a good load. Each refusal below is compared with it, so the loader has to
    // examine the whole slot before it touches the live game.
    const std::string before = gameSnapshot();
    ExpectLogged refused("Game progress 1 cannot be loaded: ");
    ExpectLogged storyMissing("File save/j1.grp is not found in compressed file.");
    ExpectLogged unreadable("save/mirel_save1.zx"); // what the archive reader says of the damaged files
    for (const Damage& damage : damages) {
        // A fresh copy for each case, so that the faults do not pile up.
        auto entries = good;
        damage.change(entries);
        // Stored plainly: the compressed container is covered by the file cases below.
        writeSlot(folder().file("save/mirel_save1.zx"), entries, false);
        LoggedSince logged;
        EXPECT_EQ(loadGame(1, 1, 1), 1) << damage.what;
        const std::string log = logged.consoleText();
        EXPECT_NE(log.find("Game progress 1 cannot be loaded"), std::string::npos) << damage.what << log;
        EXPECT_TRUE(gameSnapshot() == before) << damage.what;
    }

    // The file itself: missing, not an archive, flipped bits, truncated.
    std::vector<std::pair<std::string, std::string>> files = {{"not an archive", "hello, not a save"},
                                                              {"flipped flag", goodFile}, {"flipped magic", goodFile}};
    // A single bit is changed in each of these two files, at bytes 1 and 8 of the archive, before
    // any entry data is reached.
    files[1].second[1] ^= 1;
    files[2].second[8] ^= 0x10;
    // The first cut is at 0, which gives an empty file.
    for (size_t cut = 0; cut < goodFile.size(); cut += 4096)
        files.push_back({"compressed cut at " + std::to_string(cut), goodFile.substr(0, cut)});
    // The plain file is far larger, so it is cut at steps of an eleventh of its size instead of
    // every 4096 bytes.
    for (size_t cut = 0; cut < plainFile.size(); cut += plainFile.size() / 11)
        files.push_back({"plain cut at " + std::to_string(cut), plainFile.substr(0, cut)});
    // The smallest possible truncation: all but the last byte is there.
    files.push_back({"plain cut by one", plainFile.substr(0, plainFile.size() - 1)});
    for (const auto& [what, bytes] : files) {
        folder().write("save/mirel_save1.zx", bytes);
        EXPECT_EQ(loadGame(1, 1, 1), 1) << what;
        EXPECT_TRUE(gameSnapshot() == before) << what;
    }
    remove(folder().file("save/mirel_save1.zx").c_str());
    LoggedSince logged;
    EXPECT_EQ(loadGame(1, 1, 1), 1);
    EXPECT_NE(logged.consoleText().find("does not exist"), std::string::npos);
    EXPECT_TRUE(gameSnapshot() == before);
    // Slots run from 0 to 11. A number outside them throws instead of returning 1, because it is a
    // mistake of the caller and not a damaged slot.
    EXPECT_THROW(loadGame(12, 1, 1), ZYR_Exception);
    EXPECT_THROW(loadGame(-1, 1, 1), ZYR_Exception);
}

// A slot whose records name an item, art or role past its own tables (a
// lead wearing item 968 of a table of 968) is refused as it is read: the
// rules would meet it as a script error in the next battle.  So is a role
// whose strike frames no action set can hold.  The writer refuses to save
// such a game, as the loader would refuse the slot.  A slot whose role strikes
// with a set this data folder lacks is saved but not loaded.
TEST_F(SaveGameTest, RecordsNamingThingsPastTheTablesAreNeitherLoadedNorSaved)
{
    // A view of the three places a case may spoil. The same change can thus be applied to the
    // records decoded from a slot and to the live game, and both directions are held to the same
    // fault text.
    struct Records {
        std::span<RoleRecord> roles;
        BagSlot* bag;
        int16_t* team;
    };
    struct Case {
        const char* what;
        std::function<void(Records)> change;
        const char* fault;
    };
    // The tables hold 30 items, 12 arts and 340 roles, so those numbers are the first ones
    // outside. The messages count carried items and learned arts from 1 (index 3 is slot 4, index
    // 39 is slot 40) but bag and party slots from 0.
    const Case cases[] = {
        {"the lead's weapon", [](Records r) { r.roles[0][RoleField::Weapon] = int16_t(kItems); },
         "role 0 wears item 30 as its weapon, outside the item table"},
        {"a mount", [](Records r) { r.roles[38][RoleField::Mount] = 5000; },
         "role 38 rides item 5000 as its mount, outside the item table"},
        {"a carried item", [](Records r) { r.roles[339][RoleField::CarriedItemFirst + 3] = int16_t(kItems); },
         "role 339 carries item 30 in slot 4, outside the item table"},
        {"an internal art", [](Records r) { r.roles[2][RoleField::InternalArt] = int16_t(kArts); },
         "role 2 has art 12 as its internal art, outside the art table"},
        {"a talent", [](Records r) { r.roles[2][RoleField::Talent] = 12; },
         "role 2 has art 12 as its talent, outside the art table"},
        {"a learned art", [](Records r) { r.roles[76][RoleField::ArtFirst + 39] = 300; },
         "role 76 has learned art 300 in slot 40, outside the art table"},
        {"the bag", [](Records r) { r.bag[967] = {int16_t(kItems), 1}; },
         "bag slot 967 holds item 30, outside the item table"},
        {"the party", [](Records r) { r.team[29] = int16_t(kRoles); },
         "party slot 29 is role 340, outside the role table"},
        {"the lead's action set",
         [](Records r) {
             // The action set is refused only together with a frame count: further down the same
             // set 1016 is accepted for a role with no frames.
             r.roles[0][RoleField::Figure] = 1016;
             r.roles[0][RoleField::ActionFramesFirst + 1] = 4;
         },
         "role 0 strikes with action set 1016, outside 0-999"},
        {"a frame count",
         [](Records r) {
             // The 32767 of one kind counts four times: 4 * 32767 = 131068. The sum does not fit
             // 16 bits, so it has to be formed in a wider type.
             for (int kind = 0; kind < 5; ++kind)
                 r.roles[5][RoleField::ActionFramesFirst + kind] = int16_t(kind == 3 ? 32767 : 0);
         },
         "role 5 strikes with 131068 frames, more than the 10000 an action set can hold"},
    };
    fillGame();
    compressSaves = false;
    ASSERT_EQ(writeSaveSlot(1), 0);
    const auto good = slotEntries("save/mirel_save1.zx");
    const std::string goodFile = folder().read("save/mirel_save1.zx");
    RecordSections sections;
    std::string why;
    const std::string index = folder().read("resource/Ranger.idx");
    // The record set carries no table sizes of its own; the sections read from the index are what
    // decodeRecordSet splits it by.
    ASSERT_TRUE(parseRecordSections(reinterpret_cast<const uint8_t*>(index.data()), index.size(), sections, why));
    replaySeeking = true; // no boxes: the log names each refusal
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading: a slot holding it.
        const std::string plain = plainRecordSet(good.at("save/R1.grp"));
        // Decoded anew for each case, so the image holds no fault but the one about to be put in.
        RecordSetImage image;
        ASSERT_TRUE(decodeRecordSet(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), sections, image, why))
            << why;
        c.change({image.roles, image.bag, image.team});
        const std::vector<uint8_t> changed = encodeRecordSet(image);
        auto entries = good;
        entries["save/R1.grp"] = storedRecordSet(bytesOf(changed.data(), changed.size()));
        writeSlot(folder().file("save/mirel_save1.zx"), entries, false);
        // The case before ended with its fault in the live game. The refused load must leave a
        // sound game untouched, so it is filled again first.
        fillGame();
        const std::string before = gameSnapshot();
        {
            ExpectLogged refused(std::string("Game progress 1 cannot be loaded: save/R1.grp: ") + c.fault + ".");
            EXPECT_EQ(loadGame(1, 1, 1), 1);
        }
        EXPECT_TRUE(gameSnapshot() == before);

        // Saving: a game holding it.
        folder().write("save/mirel_save1.zx", goodFile);
        // The same change now goes into the live tables, while the slot on disk is the good one
        // again and must survive the refused save.
        c.change({std::span<RoleRecord>(gameData.RoleTable, gameData.roleCount), gameData.Bag, gameData.TeamList});
        ExpectLogged notSaved(std::string("Game progress 1 is not saved: ") + c.fault + ".");
        EXPECT_EQ(writeSaveSlot(1), 1);
        EXPECT_TRUE(folder().read("save/mirel_save1.zx") == goodFile);
    }
    // None, as the rules read it: negative numbers.
    fillGame();
    // Any negative number means none here, not just -1, so -7 and -2 have to pass the writer's and
    // the loader's checks as well.
    gameData.RoleTable[0][RoleField::Weapon] = -1;
    gameData.RoleTable[0][RoleField::ArtFirst] = -7;
    gameData.Bag[1] = {-2, 0};
    // An action set of 0-999 that this folder lacks is saved (the folder may
    // get it back) but not loaded here; no frames, any set.
    gameData.RoleTable[0][RoleField::Figure] = 16;
    // Four frames make role 0 depend on set 16, while the test's folder has sets 0 to 7.
    gameData.RoleTable[0][RoleField::ActionFramesFirst + 1] = 4;
    gameData.RoleTable[1][RoleField::Figure] = 1016;
    // With all five counts at 0 the role strikes with no set, so 1016 is not looked up.
    std::fill_n(&gameData.RoleTable[1][RoleField::ActionFramesFirst], 5, int16_t(0));
    ASSERT_EQ(writeSaveSlot(1), 0);
    gameData.reset();
    {
        ExpectLogged refused("Game progress 1 cannot be loaded: save/R1.grp: role 0 strikes with action set 16, "
                             "which the data folder does not have (fight/fdx016).");
        EXPECT_EQ(loadGame(1, 1, 1), 1);
    }
    // Both files of the set are needed; for this check it is enough that they exist, so they are
    // empty.
    folder().write("fight/fdx016", "");
    folder().write("fight/fmp016", "");
    // Earlier answers about which files exist are cached. Without this the next load would go by
    // the old answer and refuse the slot again.
    clearFileExistsCache();
    EXPECT_EQ(loadGame(1, 1, 1), 0);
    EXPECT_EQ(gameData.RoleTable[0][RoleField::Weapon], -1);
    // The set number is restored as it was saved and not replaced by one the folder has.
    EXPECT_EQ(gameData.RoleTable[0][RoleField::Figure], 16);
    EXPECT_EQ(gameData.RoleTable[1][RoleField::Figure], 1016);
}

// A slot may carry its own section index: it loads with its own record
// counts, as long as no table holds more rows than the data folder's (a 47 KB
// slot once carried 760,000 roles and took 863 MB to load).
TEST_F(SaveGameTest, ASlotWithItsOwnIndexLoadsWithItsOwnRecordCountsUpToTheDataFolders)
{
    fillGame();
    ASSERT_EQ(writeSaveSlot(1), 0);
    const auto saved = slotEntries("save/mirel_save1.zx");
    // Builds a slot whose records and index agree with each other but hold other numbers of roles
    // or shops than the data folder.
    const auto withOwnIndex = [&saved](int32_t moreRoles, uint32_t moreShops) {
        auto entries = saved;
        std::string plain = plainRecordSet(entries["save/R1.grp"]);
        // The roles start at byte 3932 and take 322 bytes each, so the 340 of them end at 3932 +
        // 109480 = 113412.
        const size_t rolesEnd = 3932 + kRoles * 322;
        // A negative number removes the last roles, a positive one appends roles filled with
        // zeros.
        if (moreRoles < 0)
            plain.erase(rolesEnd - size_t(-moreRoles) * 322, size_t(-moreRoles) * 322);
        else
            plain.insert(rolesEnd, std::string(size_t(moreRoles) * 322, '\0'));
        // 60 + 44 bytes follow the shops. Counting back from the end finds the place even after
        // the number of roles has changed; a shop takes 30 bytes.
        const size_t shopsEnd = plain.size() - 44 - 60;
        plain.insert(shopsEnd, std::string(moreShops * 30, '\0'));
        entries["save/R1.grp"] = storedRecordSet(plain);
        const std::vector<uint8_t> index =
            encodeRecordSections(uint32_t(int32_t(kRoles) + moreRoles), kItems, kScenes, kArts, kShops + moreShops);
        entries["resource/Ranger.idx"] = bytesOf(index.data(), index.size());
        return entries;
    };
    writeSlot(folder().file("save/mirel_save1.zx"), withOwnIndex(-2, 0), true);
    gameData.reset();
    ASSERT_EQ(loadGame(1, 1, 1), 0);
    // The count comes from the slot's own index: 338 although the data folder has 340.
    EXPECT_EQ(gameData.roleCount, kRoles - 2);
    EXPECT_EQ(gameData.itemCount, kItems);

    replaySeeking = true; // no boxes: the log names each refusal
    const std::string before = gameSnapshot();
    // One table too large is enough for a refusal: 342 roles with the usual shops, or a third shop
    // with the usual roles.
    const struct {
        int32_t moreRoles;
        uint32_t moreShops;
        const char* fault;
    } cases[] = {
        {2, 0, "the section index holds 342 roles, more than the 340 of the data folder"},
        {0, 1, "the section index holds 3 shops, more than the 2 of the data folder"},
    };
    for (const auto& c : cases) {
        writeSlot(folder().file("save/mirel_save1.zx"), withOwnIndex(c.moreRoles, c.moreShops), true);
        ExpectLogged refused(std::string("Game progress 1 cannot be loaded: resource/Ranger.idx: ") + c.fault + ".");
        EXPECT_EQ(loadGame(1, 1, 1), 1) << c.fault;
        EXPECT_TRUE(gameSnapshot() == before) << c.fault;
    }
}

TEST_F(SaveGameTest, ARefusedSlotShowsItsMessageUntilConfirmed)
{
    folder().write("save/mirel_save3.zx", "garbage");
    ExpectLogged refused("Game progress 3 cannot be loaded: save/mirel_save3.zx: not a readable save archive.");
    ExpectLogged unknownFormat("save/mirel_save3.zx 的格式未识别");
    // Scheduled before the call because loadGame waits in the box. Returning no earlier than 500
    // ms shows that it was this key that ended the wait.
    at(500, [&] { ui().tapKey(SDLK_RETURN); });
    EXPECT_EQ(loadGame(3, 1, 1), 1);
    EXPECT_GE(elapsed(), 500u);
}

TEST_F(SaveGameTest, SaveVersionsAreComparedWithTheRunningAndTheEarliestRead)
{
    fillGame();
    ASSERT_EQ(writeSaveSlot(1), 0);
    const auto good = slotEntries("save/mirel_save1.zx");
    // Puts another version into the plain records and leaves the rest of the slot as it was, so
    // the version alone decides.
    auto withVersion = [&](const char* version) {
        auto entries = good;
        std::string plain = plainRecordSet(entries["save/R1.grp"]);
        // The version field is 14 bytes from byte 46. It is cleared first, or the end of a longer
        // version would remain behind a shorter one.
        memset(plain.data() + 46, 0, 14);
        memcpy(plain.data() + 46, version, strlen(version));
        entries["save/R1.grp"] = storedRecordSet(plain);
        writeSlot(folder().file("save/mirel_save1.zx"), entries, true);
    };
    // Newer: asked; the second button refuses, the first loads.
    withVersion("V3.4");
    gameData.reset();
    const std::string before = gameSnapshot();
    // Right moves to the second button and Return presses it, which declines the load. Return
    // alone, further down, takes the first button and loads. V3.4 counts as newer than the running
    // V3.30, so the digits behind the point are not compared as the whole numbers 4 and 30.
    at(100, [&] { ui().tapKey(SDLK_RIGHT); });
    at(150, [&] { ui().tapKey(SDLK_RETURN); });
    EXPECT_EQ(loadGame(1, 1, 1), 1);
    EXPECT_TRUE(gameSnapshot() == before);
    // Scheduled from now and not from the start of the test, since the first question has already
    // used up some of its time.
    after(100, [&] { ui().tapKey(SDLK_RETURN); });
    EXPECT_EQ(loadGame(1, 1, 1), 0);
    EXPECT_EQ(gameData.playthrough, 3u);

    // Older than the earliest read: refused.
    withVersion("V3.10");
    SaveCompatibleVersion = "V3.20";
    ExpectLogged tooOld("Game progress 1 cannot be loaded: save/R1.grp: version V3.10 is older than V3.20.");
    replaySeeking = true;
    const std::string loaded = gameSnapshot();
    EXPECT_EQ(loadGame(1, 1, 1), 1);
    EXPECT_TRUE(gameSnapshot() == loaded);
    // The same slot loads once no earliest version is set, so the version was the sole reason for
    // the refusal above.
    SaveCompatibleVersion.clear(); // every version read
    EXPECT_EQ(loadGame(1, 1, 1), 0);
}

// The slot's read holds a pass of the gate of the player's files, but the
// questions and refusals it shows are modal loops outside it: what they
// read passes the gate on its own, and their time is no part of the read's.
TEST_F(SaveGameTest, TheQuestionsOfASlotsReadAreAskedOutsideItsPass)
{
    fillGame();
    ASSERT_EQ(writeSaveSlot(1), 0);
    auto entries = slotEntries("save/mirel_save1.zx");
    // The same change as in the version test: a slot of V3.4 makes the load ask its question.
    std::string plain = plainRecordSet(entries["save/R1.grp"]);
    memset(plain.data() + 46, 0, 14);
    memcpy(plain.data() + 46, "V3.4", 4);
    entries["save/R1.grp"] = storedRecordSet(plain);
    writeSlot(folder().file("save/mirel_save1.zx"), entries, true);
    folder().write("save/mirel_save2.zx", "garbage");
    // Filled by the scheduled steps, which run while a box is waiting, and so tells whether the
    // read's pass was held at that moment.
    std::vector<bool> inside;
    at(100, [&] {
        inside.push_back(insidePlayerFileRead());
        ui().tapKey(SDLK_RIGHT);
    });
    at(150, [&] { ui().tapKey(SDLK_RETURN); });
    EXPECT_EQ(loadGame(1, 1, 1), 1); // the newer version's question, answered no
    ExpectLogged refused("Game progress 2 cannot be loaded: save/mirel_save2.zx: not a readable save archive.");
    ExpectLogged unknownFormat("save/mirel_save2.zx 的格式未识别");
    after(100, [&] {
        inside.push_back(insidePlayerFileRead());
        ui().tapKey(SDLK_RETURN);
    });
    EXPECT_EQ(loadGame(2, 1, 1), 1); // the refusal's message
    // Two entries show that both boxes came up and both steps ran; the values show that neither
    // box was inside a pass.
    EXPECT_EQ(inside, (std::vector<bool>{false, false}));
}

// Names of the files in a folder.
std::vector<std::string> filesIn(const std::string& folder)
{
    HarnessReads harness; // the test's look at the folder
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        // Names that start with a dot are skipped, which leaves out the entries for the folder
        // itself and its parent.
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A save that cannot be written keeps the old one and tells the player once,
// with the cause; it is not retried uncompressed, and the saves after it are
// compressed as before.
TEST_F(SaveGameTest, AFullDiskOrAReadOnlySlotKeepsTheOldSaveAndTellsTheCauseOnce)
{
    struct Case {
        const char* what;
        bool readOnly; // else a full disk
        const char* told;
        const char* logged; // the cause in the log
    };
    const Case cases[] = {
        {"a full disk", false, "存档文件超出了文件大小的限制，进度保存失败。", "存档文件超出了文件大小的限制。"},
        {"a read-only slot", true, "存档文件或文件夹只读，不能写入，进度保存失败。", "存档文件或文件夹只读，不能写入。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillGame();
        startFrameTimer();
        after(50, [&] {});
        ASSERT_EQ(saveGame(4), 0);
        const std::vector<std::string> files = filesIn("save");
        // A complete save leaves these three: the slot, the profile shared by all slots and the
        // picture.
        EXPECT_EQ(files, (std::vector<std::string>{"mirel_save4.zx", "profile", "save4.png"}));
        std::map<std::string, std::string> old;
        for (const std::string& name : files)
            old[name] = folder().read("save/" + name);
        const std::string slotPath = folder().file("save/mirel_save4.zx");

        gameData.playthrough = 5;
        // This set goes into the shared profile and not into the slot, so a profile written in
        // spite of the failed save would differ from the old bytes.
        gameData.ItemsObtained.allPlaythroughs.insert(99);
        std::vector<std::string> seen;
        after(300, [&] {
            seen = shownMessageBoxes();
            ui().tapKey(SDLK_RETURN);
        });
        const uint32_t started = elapsed();
        ::testing::internal::CaptureStderr();
        {
            // Held by a pointer because just one of the two cases wants the limit. It ends with
            // this block, before the old files are compared and the next save is made.
            std::unique_ptr<ScopedFileSizeLimit> fullDisk;
            if (c.readOnly)
                ASSERT_EQ(chmod(slotPath.c_str(), 0444), 0);
            else
                fullDisk = std::make_unique<ScopedFileSizeLimit>();
            ExpectLogged notSaved("Error when saveing progress 4.");
            ExpectLogged notCreated(std::string("文件 save/mirel_save4.zx: 不能创建存档文件，") + c.logged);
            EXPECT_EQ(saveGame(4), 0);
        }
        const std::string systemBoxes = ::testing::internal::GetCapturedStderr();
        // The cause is told in the game's own box, so the system error that a direct writeSaveSlot
        // prints must not appear as well.
        EXPECT_EQ(systemBoxes.find("Error:"), std::string::npos) << systemBoxes;
        // The vector holds one text, so the player sees one box and no second one for a repeated
        // attempt.
        EXPECT_EQ(seen, std::vector<std::string>{c.told});
        EXPECT_GE(elapsed() - started, 300u); // the failure message waited for its key
        EXPECT_TRUE(compressSaves);
        // The same list of names as before: the failed attempt leaves no half-written file behind.
        EXPECT_EQ(filesIn("save"), files);
        for (const auto& [name, bytes] : old)
            EXPECT_TRUE(folder().read("save/" + name) == bytes) << name;

        // The next save is compressed.
        ASSERT_EQ(chmod(slotPath.c_str(), 0644), 0);
        after(50, [&] {});
        ASSERT_EQ(saveGame(5), 0);
        const std::string next = folder().read("save/mirel_save5.zx");
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(next[0], 1) << "compressed";
        // Slot 5 and its picture go, or the exact file list at the start of the next case would
        // not match.
        std::remove(folder().file("save/mirel_save5.zx").c_str());
        std::remove(folder().file("save/save5.png").c_str());
    }
}

TEST(SaveFailedMessage, NamesTheCause)
{
    // 0 means that no system error is known, so the text just asks to try again. Errors without a
    // text of their own, such as EIO, are shown in the system's words.
    EXPECT_EQ(saveFailedMessage(0), "进度保存失败，请重试。");
    EXPECT_EQ(saveFailedMessage(ENOSPC), "磁盘空间已满，进度保存失败。");
    EXPECT_EQ(saveFailedMessage(EROFS), "存档文件或文件夹只读，不能写入，进度保存失败。");
    EXPECT_EQ(saveFailedMessage(EXDEV), "存档文件夹指向数据文件夹以外，进度保存失败。");
    EXPECT_EQ(saveFailedMessage(EIO), std::string("不能写入存档文件（") + strerror(EIO) + "），进度保存失败。");
}

TEST_F(SaveGameTest, AThumbnailHoldsThePlaceOnlyOnTheMaps)
{
    fillGame();
    // The screen is made black, so any lit pixel in the picture must belong to the caption.
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    auto captionPixels = [](int place) {
        gameData.GameStateWords[StateWord::currentPlace] = int16_t(place);
        // The caller owns the returned picture; the unique_ptr frees it after each call.
        std::unique_ptr<CGraphInterface> picture(renderSaveThumbnail(true, 0));
        int lit = 0;
        for (int y = 5; y < 60; ++y)
            for (int x = 5; x < 200; ++x) {
                const ZYR_COLOR c = picture->getPixel(x, y);
                // Adds 1 for a pixel with any colour at all, so the sum is the number of pixels
                // that are not black within the caption's corner.
                lit += c.red || c.green || c.blue;
            }
        return lit;
    };
    EXPECT_GT(captionPixels(Place::Scene), 0);
    EXPECT_GT(captionPixels(Place::WorldMap), 0);
    EXPECT_EQ(captionPixels(Place::Battle), 0);
    EXPECT_EQ(saveThumbnail("save5.png", true), 0);
    EXPECT_TRUE(folder().exists("save5.png"));
}

// Slot 1 of the running game as the data folder's new game.
void writeNewGameOfSlot1(CFileCompress& newGame)
{
    ASSERT_EQ(writeSaveSlot(1), 0);
    const auto entries = slotEntries("save/mirel_save1.zx");
    // The new game names its entries without a slot number, and no story state is copied into it.
    // A load of slot 0 therefore starts with empty relations, tasks and items.
    newGame.addEntry("save/Ranger.grp", entries.at("save/R1.grp").data(), uint32_t(entries.at("save/R1.grp").size()));
    newGame.addEntry("save/alldef.grp", entries.at("save/D1.grp").data(), 880000);
    newGame.addEntry("save/allsin.grp", entries.at("save/S1.grp").data(), 9830400);
    ASSERT_GT(newGame.saveArchive("resource/mirel_save0.zx", true, true), 0);
}

TEST_F(SaveGameTest, TheNewGameTakesThePlaythroughAndKeepsTheCarriedLevels)
{
    fillGame();
    CFileCompress newGame;
    writeNewGameOfSlot1(newGame);

    // Other levels than the 30 and 31 that fillGame set, to show that the new game keeps those of
    // the running game.
    gameData.CarriedLevels = {40, 41, 42};
    // Slot 0 is the new game, and here the second and third arguments decide: playthrough 2 at
    // difficulty 3, whatever the records were saved with.
    ASSERT_EQ(loadGame(0, 2, 3), 0);
    const GameData& g = gameData;
    EXPECT_EQ(g.playthrough, 2u);
    EXPECT_EQ(g.difficulty, 3);
    EXPECT_EQ(g.teamCapacity, 14);
    // The records were saved with a party of three, but the new game starts with the lead alone.
    EXPECT_EQ(g.teamMemberCount, 1);
    EXPECT_EQ(g.TeamList[0], 0);
    EXPECT_EQ(g.TeamList[1], -1);
    EXPECT_EQ(g.CarriedLevels, (std::vector<int16_t>{40, 41, 42}));
    EXPECT_TRUE(g.RelationTable.empty());
    EXPECT_TRUE(g.TaskList.empty());
    EXPECT_TRUE(g.ItemsObtained.thisPlaythrough.empty());

    // A new game whose scene layers are cut is a fault of the game data.
    newGame.addEntry("save/allsin.grp", "xy", 2);
    ASSERT_GT(newGame.saveArchive("resource/mirel_save0.zx", true, true), 0);
    // A faulty slot of the player returns 1, but faulty game data throws, since there would be no
    // game to go on with. The message has to name the entry at fault.
    try {
        loadGame(0, 1, 1);
        ADD_FAILURE() << "no exception";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 4);
        EXPECT_NE(std::string(e.message()).find("save/allsin.grp"), std::string::npos) << e.message();
    }
}

// The texts a loaded slot brings are drawn as they are: a mark in them (a
// picture path between backticks, a colour, a line break) is never read.  A
// text equal to the data folder's own text of its record and field (its new
// game's) keeps its marks, in a slot too.
TEST_F(SaveGameTest, TextsOfALoadedSlotAreShownAsTheyAreUnlessTheDataFoldersOwn)
{
    fillGame();
    const std::string picture = "`replay/b.png`";
    setText(gameData.ItemTable[3].text(ItemField::Name), kItemNameBytes, picture.c_str());
    setText(gameData.ItemTable[4].text(ItemField::Description), 30, "甲#乙");
    setText(gameData.SkillTable[2].text(SkillField::Name), kSkillNameBytes, "|r红");
    setText(gameData.SceneTable[1].text(SceneField::Name), 10, "a#b");
    CFileCompress newGame;
    writeNewGameOfSlot1(newGame);
    // Loading the new game makes its texts the data folder's own, against which the texts of later
    // slots are compared.
    ASSERT_EQ(loadGame(0, 1, 1), 0);
    EXPECT_EQ(itemName(3), picture);

    // What a player's slot holds.
    for (int item : {5, 6, 7})
        setText(gameData.ItemTable[item].text(ItemField::Name), kItemNameBytes, picture.c_str());
    setText(gameData.ItemTable[6].text(ItemField::Description), 30, "`x.png`");
    setText(gameData.SkillTable[3].text(SkillField::Name), kSkillNameBytes, "|r红");
    setText(gameData.SceneTable[2].text(SceneField::Name), 10, "a#b");
    ASSERT_EQ(writeSaveSlot(2), 0);
    // The new game puts the folder's texts back into the live tables, so that the marked texts
    // seen after the next line can only come from slot 2.
    ASSERT_EQ(loadGame(0, 1, 1), 0);
    ASSERT_EQ(loadGame(2, 1, 1), 0);
    // These items carry the very text that item 3 has in the data folder. They are still shown
    // without the picture, because a text is compared with that of its own record and field and
    // not with any text the folder holds.
    for (int item : {5, 6, 7})
        EXPECT_EQ(itemName(item), "'replay/b.png'");
    EXPECT_EQ(shownItemDescription(6), "'x.png'");
    // A bar is doubled and a # gets a bar in front, so the drawing code prints them instead of
    // reading a mark.
    EXPECT_EQ(artName(3), "||r红");
    EXPECT_EQ(std::string(getSkillName(3)), "||r红");
    EXPECT_EQ(shownSceneName(2), "a|#b");
    // The data folder's own keep their marks; numbers outside the tables give "".
    EXPECT_EQ(itemName(3), picture);
    EXPECT_EQ(shownItemDescription(4), "甲#乙");
    EXPECT_EQ(artName(2), "|r红");
    EXPECT_EQ(shownSceneName(1), "a#b");
    EXPECT_EQ(itemName(-1), "");
    EXPECT_EQ(shownSceneName(int(kScenes)), "");
}

TEST_F(SaveGameTest, ManualsFillTheLightAndInternalArtCollections)
{
    // One role, 12 items and 20 arts: the eleven manuals below plus one piece of equipment use all
    // the items.
    gameData.allocateRecordTables(1, 12, 0, 20, 0);
    struct Case {
        int artKind;
        int lightBonus, maxLifeBonus, needForce, defenceBonus;
        int light, internal;   // -1: not in the collection
    };
    // Light manuals count for bonuses from 5 to 10: 5 gives 1, 9 gives 5 and 10 stays at 5, while
    // 4 and 11 are left out. Internal arts are kept even at 0. A life bonus of 120 gives 2,
    // needing 3000 force lifts that to 6 and a defence bonus of 10 to 7; a defence bonus of 9 adds
    // nothing. A fist art enters neither collection.
    const Case cases[] = {
        {ArtKind::Light, 5, 0, 0, 0, 1, -1},   {ArtKind::Light, 9, 0, 0, 0, 5, -1},
        {ArtKind::Light, 10, 0, 0, 0, 5, -1},  {ArtKind::Light, 4, 0, 0, 0, -1, -1},
        {ArtKind::Light, 11, 0, 0, 0, -1, -1}, {ArtKind::Internal, 0, 120, 0, 0, -1, 2},
        {ArtKind::Internal, 0, 49, 0, 0, -1, 0}, {ArtKind::Internal, 0, 120, 3000, 0, -1, 6},
        {ArtKind::Internal, 0, 120, 3000, 10, -1, 7}, {ArtKind::Internal, 0, 0, 0, 9, -1, 0},
        {ArtKind::Fist, 9, 500, 3000, 20, -1, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        ItemRecord& item = gameData.ItemTable[n];
        item[ItemField::Kind] = ItemKind::Manual;
        // Item n teaches art n + 1, so art 0 is not used.
        item[ItemField::Art] = int16_t(n + 1);
        item[ItemField::AddLightSkill] = int16_t(c.lightBonus);
        item[ItemField::AddMaxLife] = int16_t(c.maxLifeBonus);
        item[ItemField::NeedForce] = int16_t(c.needForce);
        item[ItemField::AddDefence] = int16_t(c.defenceBonus);
        gameData.SkillTable[n + 1][SkillField::Kind] = int16_t(c.artKind);
        ++n;
    }
    gameData.ItemTable[n][ItemField::Kind] = ItemKind::Equipment; // not a manual
    gameData.ItemTable[n][ItemField::Art] = 19;
    gameData.SkillTable[19][SkillField::Kind] = ArtKind::Light;
    // 7 lies within the accepted range and the art is a light one, so its kind alone keeps this
    // item out.
    gameData.ItemTable[n][ItemField::AddLightSkill] = 7;
    gameData.lightSkillSet[99] = 3; // emptied first
    rebuildManualArtCollections();
    n = 0;
    for (const Case& c : cases) {
        const double art = n + 1;
        // Gives -1 for an art that is not in the collection, which keeps it apart from an art that
        // is there with the value 0.
        auto valueIn = [art](const ScriptCollection& set) {
            const double* value = set.find(art);
            return value ? int(*value) : -1;
        };
        EXPECT_EQ(valueIn(gameData.lightSkillSet), c.light) << "case " << n;
        EXPECT_EQ(valueIn(gameData.internalSkillSet), c.internal) << "case " << n;
        ++n;
    }
    EXPECT_FALSE(gameData.lightSkillSet.count(19));
    EXPECT_FALSE(gameData.lightSkillSet.count(99));
}

// The saving fixture under a second name, so that the profile tests get the same folder, script
// and clock.
class CycleProfileTest : public SaveGameTest {};

TEST_F(CycleProfileTest, WithoutAFileTheDefaultsHoldAndAWrittenProfileReadsBack)
{
    // A value other than the default, so that the read has to reset it even though there is no
    // file.
    gameData.unlockedPlaythroughs = 4;
    EXPECT_EQ(readCycleProfile(), 0);
    EXPECT_EQ(gameData.unlockedPlaythroughs, 1);
    EXPECT_EQ(gameData.DifficultyMetRoles.size(), 5u);

    gameData.unlockedPlaythroughs = 3;
    gameData.CycleCompanionValues[1] = {5, -6};
    gameData.CycleRoleSnapshots[0].resize(kRoles);
    // The last role is marked, so a snapshot cut short would be noticed.
    gameData.CycleRoleSnapshots[0][kRoles - 1][RoleField::Level] = 33;
    gameData.CycleBestDifficulty = {1, 2, 3, 4, 5};
    gameData.DifficultyMetRoles[2] = {7, 8};
    ASSERT_EQ(writeCycleProfile(), 0);
    // Wipes the values just written, or the comparison would pass without the file being read.
    setCycleProfileDefaults();
    EXPECT_EQ(readCycleProfile(), 0);
    EXPECT_EQ(gameData.unlockedPlaythroughs, 3);
    EXPECT_EQ(gameData.CycleCompanionValues[1], (std::vector<int16_t>{5, -6}));
    EXPECT_EQ(gameData.CycleRoleSnapshots[0][kRoles - 1][RoleField::Level], 33);
    EXPECT_EQ(gameData.CycleBestDifficulty, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(gameData.DifficultyMetRoles[2], (std::set<int16_t>{7, 8}));
}

// A profile that unlocks no playthrough would leave the new-game pages
// without one: it reads as the first, and says so.
TEST_F(CycleProfileTest, NoUnlockedPlaythroughReadsAsTheFirst)
{
    // Zero, an ordinary negative number and the lowest of all are held to the same rule.
    for (int32_t unlocked : {0, -3, INT32_MIN}) {
        SCOPED_TRACE(unlocked);
        setCycleProfileDefaults();
        gameData.unlockedPlaythroughs = unlocked;
        gameData.CycleBestDifficulty = {1, 2, 3, 4, 5};
        ASSERT_EQ(writeCycleProfile(), 0);
        setCycleProfileDefaults();
        ExpectLogged readAsFirst("The profile save/profile2 unlocks " + std::to_string(unlocked) +
                                 " playthroughs; it is read as 1.");
        LoggedSince logged;
        EXPECT_EQ(readCycleProfile(), 0);
        const std::string log = logged.consoleText();
        EXPECT_EQ(gameData.unlockedPlaythroughs, 1);
        EXPECT_EQ(gameData.CycleBestDifficulty, (std::vector<uint32_t>{1, 2, 3, 4, 5})) << "the rest is read";
        // The whole log is this one line, so the profile is neither refused nor set aside for the
        // odd number.
        EXPECT_EQ(log, "The profile save/profile2 unlocks " + std::to_string(unlocked) +
                           " playthroughs; it is read as 1.\n");
    }
}

// Writes "save/profile2" with that version and magic.
void writeProfile(const std::string& version, const std::string& magic = "MIREL profile")
{
    // The five lists get five entries each, one for each playthrough, so that the profile is
    // complete apart from what the test changes.
    CycleProfileBody body;
    body.unlockedPlaythroughs = 2;
    body.companionValues.resize(5);
    body.roleSnapshots.resize(5);
    body.bestDifficulty.resize(5);
    body.metRoles.resize(5);
    std::vector<uint8_t> bytes = encodeCycleProfile(version, "B", body);
    // Overwrites 13 bytes from byte 4. Any magic passed in must have at least 13 characters, as
    // both in use have exactly.
    memcpy(bytes.data() + 4, magic.data(), 13);
    makeSaveFolder();
    ASSERT_GT(writeCompressedDocument(bytes.data(), int32_t(bytes.size()), "save/profile2", true, true), 0);
}

TEST_F(CycleProfileTest, ANewerProfileDeclinedIsRefusedForTheRestOfTheRun)
{
    writeProfile("V9.00");
    // Right and Return choose the second button, which declines the newer profile.
    at(100, [&] { ui().tapKey(SDLK_RIGHT); });
    at(150, [&] { ui().tapKey(SDLK_RETURN); });
    EXPECT_EQ(readCycleProfile(), 1);
    // The answer is kept in the game and reminding is switched off, so the next read can refuse
    // without asking.
    EXPECT_EQ(gameData.newerProfileAnswer, 1);
    EXPECT_EQ(RemindIncompatible, 0);
    const uint32_t asked = elapsed();
    // No key is scheduled for this call. A second question would wait here until the watchdog, and
    // the limit of 50 ms shows that none came.
    EXPECT_EQ(readCycleProfile(), 1); // no question this time
    EXPECT_LT(elapsed() - asked, 50u);
    EXPECT_EQ(gameData.unlockedPlaythroughs, 1);
}

TEST_F(CycleProfileTest, WithoutRemindingANewerProfileIsReadAndAnOldOneReset)
{
    RemindIncompatible = 0;
    writeProfile("V9.00");
    // The same version that raised the question in the test before is read without one when
    // reminding is off.
    EXPECT_EQ(readCycleProfile(), 0);
    EXPECT_EQ(gameData.unlockedPlaythroughs, 2);
    writeProfile("V3.00");
    CycleCompatibleVersion = "V3.10";
    // A profile older than the earliest version read is no error: the result is 0, and the
    // unlocked playthroughs go back to 1 instead of the 2 in the file.
    EXPECT_EQ(readCycleProfile(), 0);
    EXPECT_EQ(gameData.unlockedPlaythroughs, 1);
}

TEST_F(CycleProfileTest, AWrongMagicIsToldOnceAndADamagedProfileIsSetAside)
{
    writeProfile("V3.30", "NOT a profile");
    // Has to survive both reads: a file with the wrong magic is refused before anything of the
    // game is changed.
    gameData.unlockedPlaythroughs = 4;
    at(100, [&] { ui().tapKey(SDLK_RETURN); });
    EXPECT_EQ(readCycleProfile(), 1);
    EXPECT_GE(elapsed(), 100u);
    EXPECT_EQ(RemindIncompatible, 0);
    const uint32_t told = elapsed();
    EXPECT_EQ(readCycleProfile(), 1);
    EXPECT_LT(elapsed() - told, 50u);
    EXPECT_EQ(gameData.unlockedPlaythroughs, 4);

    // Truncated: refused and renamed; the next read gives the defaults.
    writeProfile("V3.30");
    char* buffer = nullptr;
    PlayerFileRead pass(PlayerFileKind::CycleProfile); // what the game wrote, read back
    const int32_t size = readCompressedDocument("save/profile2", buffer);
    // Makes sure that there is something to cut before 3 bytes are taken off the end.
    ASSERT_GT(size, 30);
    const std::string cut(buffer, size_t(size) - 3);
    // The reader hands over the buffer, so the caller releases it, here as soon as the shortened
    // copy is made.
    deleteBuffer(buffer);
    // The cut body goes into a sound container again, so the fault is met when the profile itself
    // is decoded and not while it is unpacked.
    ASSERT_GT(writeCompressedDocument(cut.data(), int32_t(cut.size()), "save/profile2", false, true), 0);
    const std::string damaged = folder().read("save/profile2");
    ExpectLogged keptAside("The profile save/profile2 cannot be read (");
    EXPECT_EQ(readCycleProfile(), 1);
    EXPECT_FALSE(folder().exists("save/profile2"));
    EXPECT_EQ(folder().read("save/profile2.bad"), damaged);
    // The file has been renamed, so this read finds none and succeeds with the defaults.
    EXPECT_EQ(readCycleProfile(), 0);
}

TEST_F(SaveGameTest, ADamagedGlobalProfileIsSetAsideAndReadAsEmpty)
{
    fillGame();
    ASSERT_EQ(writeSaveSlot(1), 0);
    // Spoils the shared profile while the slot itself stays good.
    folder().write("save/profile", "damaged");
    ExpectLogged notADocument("文件 save/profile 不是可识别的压缩文档。");
    ExpectLogged keptAside("The profile save/profile cannot be read (not a compressed document of at most 262152 "
                           "bytes); it is kept as save/profile.bad and read as empty.");
    LoggedSince logged;
    // The slot loads all the same: a damaged profile costs the collections it holds, not the saved
    // game.
    ASSERT_EQ(loadGame(1, 1, 1), 0);
    EXPECT_NE(logged.consoleText().find("save/profile.bad"), std::string::npos);
    // fillGame had 4, 5 and 6 here. The set is kept in the profile and not in the slot, so it is
    // empty now.
    EXPECT_TRUE(gameData.ItemsObtained.allPlaythroughs.empty());
    EXPECT_EQ(folder().read("save/profile.bad"), "damaged");
    EXPECT_FALSE(folder().exists("save/profile"));
}

// The script is run from the source tree, while the folder it works on is passed as an argument.
const std::string kLayoutScript = std::string(MIREL_SOURCE_DIR) + "/tests/world/saves/save_layout.py";

TEST_F(SaveGameTest, ASlotWrittenFromTheLayoutAloneLoads)
{
    makeSaveFolder();
    // Slot 5 is written plain and slot 6 compressed, so both forms are read from a file the engine
    // had no part in.
    for (int compress : {0, 1}) {
        const int slot = 5 + compress;
        const ProgramResult written =
            runProgram({"python3", kLayoutScript, "write", folder().path(), std::to_string(slot), std::to_string(compress)},
                       folder().path());
        // The script's output goes into the failure message, since a fault there would otherwise
        // show just as a slot that does not load.
        ASSERT_EQ(written.exitStatus, 0) << written.output;
        gameData.reset();
        ASSERT_EQ(loadGame(slot, 1, 1), 0) << compress;
        const GameData& g = gameData;
        EXPECT_EQ(g.roleCount, kRoles);
        EXPECT_EQ(g.RoleTable[1].textOf(RoleField::Name, kRoleNameBytes), "叶归舟");
        EXPECT_EQ(g.RoleTable[7][RoleField::Level], 7);
        EXPECT_EQ(g.ItemTable[2].textOf(ItemField::Name, kItemNameBytes), "青禾剑");
        EXPECT_EQ(g.SceneTable[1].textOf(SceneField::Name, 10), "渡口");
        EXPECT_EQ(g.EntranceLayer[40][30], 1); // [row][column]
        EXPECT_EQ(g.SceneEventTable[1][3][SceneEventField::X], 7);
        EXPECT_EQ(g.SceneLayerTable[1][0][2][3], 1234);
        EXPECT_EQ(g.Bag[0].item, 5);
        EXPECT_EQ(g.Bag[0].count, 3);
        EXPECT_EQ(g.Bag[1].item, -1);
        EXPECT_EQ(g.GameStateWords[StateWord::currentPlace], 1);
        EXPECT_EQ(g.GameStateWords[StateWord::worldY], 200);
        // The view is expected at the lead's scene cell, as after a load of a slot the engine
        // wrote.
        EXPECT_EQ(g.GameStateWords[StateWord::sceneViewY], 20);
        EXPECT_EQ(g.GameStateWords[StateWord::sceneViewX], 10);
        EXPECT_EQ(g.teamMemberCount, 2);
        EXPECT_EQ(g.reservedWords[7], 8);
        EXPECT_EQ(g.playthrough, 2u);
        EXPECT_EQ(g.difficulty, 1);
        EXPECT_EQ(g.battleMode, 2);
        EXPECT_EQ(g.RelationTable, (std::map<int16_t, std::set<int16_t>>{{1, {2, 3}}}));
        EXPECT_EQ(g.ItemsObtained.thisPlaythrough, (std::set<int16_t>{4}));
        EXPECT_EQ(g.TaskList, (std::vector<uint16_t>{5, 6}));
        EXPECT_EQ(g.CarriedLevels, (std::vector<int16_t>{10}));
    }
}

TEST_F(SaveGameTest, TheLayoutReaderFindsWhatTheEngineWrote)
{
    fillGame();
    // These profile values are chosen uneven (one list filled, one snapshot of two roles, one set
    // at the end), so that the printed line shows where each part stands.
    gameData.unlockedPlaythroughs = 2;
    gameData.CycleCompanionValues[0] = {3, -4};
    gameData.CycleRoleSnapshots[1].resize(2);
    gameData.CycleBestDifficulty = {1, 0, 0, 0, 9};
    gameData.DifficultyMetRoles.assign(5, {});
    gameData.DifficultyMetRoles[4] = {76, 0};
    ASSERT_EQ(writeSaveSlot(3), 0);
    ASSERT_EQ(writeCycleProfile(), 0);
    const ProgramResult read = runProgram({"python3", kLayoutScript, "check", folder().path(), "3"}, folder().path());
    ASSERT_EQ(read.exitStatus, 0) << read.output;
    // Values as the script reads them. The tail holds the eight reserved words, 0 down to -700000,
    // and then playthrough 3, difficulty 2 and battle mode 2. The sets come out sorted, which is
    // why {76, 0} is printed as 0,76.
    for (const char* line : {"compressed=1\n", "entries=save/R3.grp,save/D3.grp,save/S3.grp,save/j3.grp\n",
                             "version=V3.30\n", "place=1 scene=2 world=470,10\n", "team=0,38,76\n",
                             "tail=0,-100000,-200000,-300000,-400000,-500000,-600000,-700000,3,2,2\n",
                             "relations=1:2,3;76:\n", "story=4,5|76|9,8,9|30,31\n", "profile=4,5,6|56,76\n",
                             "cycle=MIREL profile,V3.30,Build20121125|2|3,-4;;;;|0,2,0,0,0|1,0,0,0,9|;;;;0,76\n"})
        EXPECT_NE(read.output.find(line), std::string::npos) << line << read.output;
    // The stored name is in traditional characters, though the live one is simplified. Its bytes
    // are compared as hexadecimal digits, the high half first, so the encoding of the output plays
    // no part.
    std::string hex = "role1=";
    for (unsigned char c : std::string("葉歸舟"))
        hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    // The line break is part of the search, so extra bytes behind the name would not go unnoticed.
    EXPECT_NE(read.output.find(hex + "\n"), std::string::npos) << read.output;
}

// Runs in the child when its timer fires. SIGKILL cannot be caught, so no destructor, buffer flush
// or cleanup runs, and the slot is left just as it was at that moment. kill and getpid may be
// called from a signal handler.
void killSelf(int)
{
    kill(getpid(), SIGKILL);
}

TEST_F(SaveGameTest, AGameKilledWhileSavingLeavesASlotThatLoads)
{
    fillGame();
    // The child starts from a complete slot of playthrough 3, so there is something to load even
    // if it is killed during its first save.
    ASSERT_EQ(writeSaveSlot(1), 0);
    std::mt19937 random(20261214);
    for (int round = 0; round < 8; ++round) {
        // 1 to 1500 ms. The seed fixes the delays, though not the exact point in a save that each
        // of them hits.
        const int delayMs = 1 + int(random() % 1500);
        // The child gets its own copy of the game in memory, while the save folder is shared. Its
        // changes reach the parent only through the slot.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves again and again until the timer kills it at a moment
            // chosen by the seed.
            signal(SIGALRM, killSelf);
            itimerval timer = {};
            timer.it_value.tv_sec = delayMs / 1000;
            // The microseconds must stay below one million, so whole seconds are split off: 1234
            // ms becomes 1 s and 234000 microseconds.
            timer.it_value.tv_usec = (delayMs % 1000) * 1000;
            setitimer(ITIMER_REAL, &timer, nullptr);
            // Numbers each save from 10 upwards, so the loaded playthrough tells which of them
            // completed. The bound of 200 ends the child should the timer not do so.
            for (uint32_t i = 0; i < 200; ++i) {
                gameData.playthrough = 10 + i;
                writeSaveSlot(1);
            }
            // Leaves without the teardown of the test and the destructors, which would otherwise
            // work on the folder that the parent still uses.
            _exit(0);
        }
        int status = 0;
        // The parent waits until the child is gone; loading earlier could meet a save that is
        // still being written.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        fillGame();
        ASSERT_EQ(loadGame(1, 1, 1), 0) << "round " << round << ", killed after " << delayMs << " ms";
        // 3 is the slot from before the child ran, 10 or more one of its saves. Anything else
        // would be a mixture.
        EXPECT_TRUE(gameData.playthrough == 3 || gameData.playthrough >= 10) << gameData.playthrough;
    }
}

TEST_F(SaveGameTest, TheSlotPictureFollowsThePartyAndTheLeadsSex)
{
    fillGame();
    struct Case {
        std::vector<int16_t> party;
        std::vector<int> candidates;
    };
    // Picture 0 is there for the lead alone, and the companions add theirs. The order in the party
    // does not matter, and one role can count for more than one picture: without 223, both 5 and 9
    // drop out.
    const Case cases[] = {
        {{0}, {0}},
        {{0, 76, 56}, {0, 1, 2}},
        {{0, 332, 229, 56, 76}, {0, 1, 2, 3, 4, 8}},
        {{0, 223, 225, 226}, {0, 5, 6, 7, 9}},
        {{0, 225, 226}, {0, 6, 7}},
    };
    for (const Case& c : cases) {
        // Clears the whole list first, or a short party would keep members of the longer one
        // before it.
        std::fill(std::begin(gameData.TeamList), std::end(gameData.TeamList), int16_t(-1));
        std::copy(c.party.begin(), c.party.end(), gameData.TeamList);
        // The number of members is derived from the list, so it has to be computed again after the
        // list changes and before the candidates are asked for.
        gameData.recomputeDerivedValues();
        EXPECT_EQ(slotPictureCandidates(), c.candidates) << c.party.size();
    }
    // Beyond the party's members a role does not count.
    gameData.TeamList[1] = -1;
    // Role 76 now stands behind an empty slot. The party ends at the first -1, so its picture is
    // not offered.
    gameData.TeamList[2] = 76;
    gameData.recomputeDerivedValues();
    EXPECT_EQ(slotPictureCandidates(), std::vector<int>{0});

    // The lead alone and a woman: picture 0 'b' at the bottom left while saving.
    gameData.RoleTable[0][RoleField::Sex] = 1;
    // One plain colour that can be recognised by a single pixel, 640 wide and 120 high.
    const TestPicture strip{"mirel/pic/各种流程菜单/过场配图/存档00b.png", 640, 120, 30, 200, 90};
    writePicture(strip);
    startFrameTimer();
    std::array<int, 3> bottom{}, above{};
    // The screen is 480 high, so a strip of 120 at the bottom covers rows 360 to 479: row 475 lies
    // in it and row 300 above it. The pixels are taken while saveGame is still running.
    after(3, [&] {
        bottom = pixel(5, 475);
        above = pixel(5, 300);
    });
    ASSERT_EQ(saveGame(6), 0);
    EXPECT_EQ(bottom, (std::array<int, 3>{30, 200, 90}));
    EXPECT_NE(above, (std::array<int, 3>{30, 200, 90}));
    EXPECT_TRUE(folder().exists("save/save6.png"));
}

TEST_F(SaveGameTest, BytesAfterTheStoryStateAreLoggedAndTheSlotLoads)
{
    fillGame();
    ASSERT_EQ(writeSaveSlot(1), 0);
    auto entries = slotEntries("save/mirel_save1.zx");
    // Surplus bytes are tolerated, whereas the same entry cut by one byte is refused among the
    // damaged slots: everything needed is there and the rest is just logged.
    entries["save/j1.grp"] += "xy";
    writeSlot(folder().file("save/mirel_save1.zx"), entries, false);
    gameData.reset();
    ExpectLogged longer("读档时发生错误：预估数据大小与文件大小不同。");
    LoggedSince logged;
    ASSERT_EQ(loadGame(1, 1, 1), 0);
    const std::string log = logged.consoleText();
    EXPECT_NE(log.find(utf8(u8"读档时发生错误：预估数据大小与文件大小不同。")), std::string::npos) << log;
    EXPECT_NE(log.find("Game progress 1 is loaded."), std::string::npos) << log;
    EXPECT_EQ(gameData.TaskList, (std::vector<uint16_t>{9, 8, 9}));
}

TEST_F(SaveGameTest, ResumingForgetsAnInterruptedEventThatDoesNotExist)
{
    fillGame();
    // The event scripts of this test hold no event 120, so the slot points to something that
    // cannot be run.
    gameData.GameStateWords[StateWord::resumeEvent] = 120;
    gameData.GameStateWords[StateWord::resumeOffset] = 36;
    ASSERT_EQ(writeSaveSlot(1), 0);
    gameData.reset();
    ExpectLogged forgotten("Game progress 1: the interrupted event 120 at offset 36 does not exist; it is not resumed.");
    ExpectLogged noSlot("Game progress 2 cannot be loaded: save/mirel_save2.zx: the file does not exist.");
    LoggedSince logged;
    // The load itself counts as a success; only the resuming is dropped.
    EXPECT_EQ(loadGameAndResume(1), 0);
    const std::string log = logged.consoleText();
    EXPECT_NE(log.find("the interrupted event 120 at offset 36 does not exist"), std::string::npos) << log;
    // Both words are cleared, so a later save does not carry the dead event along.
    EXPECT_EQ(gameData.GameStateWords[StateWord::resumeEvent], 0);
    EXPECT_EQ(gameData.GameStateWords[StateWord::resumeOffset], 0);
    replaySeeking = true;
    // A slot that cannot be loaded gives -1 here, where loadGame gives 1.
    EXPECT_EQ(loadGameAndResume(2), -1);
}

} // namespace

namespace {

// Kept outside the test because the lambdas given to the callouts below capture nothing.
std::vector<bool> titleMenuShown;
int patchNotices = 0;

TEST_F(SaveGameTest, AnInterruptedEventRunsOnFromItsOffsetWithTheTitleMenuAside)
{
    fillGame();
    gameData.GameStateWords[StateWord::resumeEvent] = 3;
    // The offset counts 16-bit words: 2 skips the first instruction and its one parameter.
    gameData.GameStateWords[StateWord::resumeOffset] = 2;
    ASSERT_EQ(writeSaveSlot(1), 0);
    gameData.reset();
    // Event 3: facing 1, then (offset 2) facing 9.
    const int16_t words[] = {40, 1, 40, 9, -1};
    // Events are numbered by position, so three empty entries come before the script to make it
    // event 3.
    fillIdxGrp(gameData.EventScripts, {"", "", "", std::string(reinterpret_cast<const char*>(words), sizeof words)});
    titleMenuShown.clear();
    worldCallouts.showTitleMenu = [](bool visible) { titleMenuShown.push_back(visible); };
    patchNotices = 0;
    // Counts the calls, so that both a call left out and a doubled one would show.
    worldCallouts.savedSlotLoaded = [] { ++patchNotices; };
    LoggedSince logged;
    EXPECT_EQ(loadGameAndResume(1), 0);
    const std::string log = logged.consoleText();
    // The callouts are global and outlive the test; cleared, they do not run its lambdas in a
    // later one.
    worldCallouts.showTitleMenu = nullptr;
    worldCallouts.savedSlotLoaded = nullptr;
    EXPECT_NE(log.find("Instruction 40 is called. Parameter length = 1, para: 9"), std::string::npos) << log;
    // The first instruction, with parameter 1, must not appear: resuming goes on from the offset
    // and does not repeat what ran before the save.
    EXPECT_EQ(log.find("para: 1 \n"), std::string::npos) << log;
    EXPECT_EQ(gameData.GameStateWords[StateWord::sceneFacing], 9);
    EXPECT_EQ(gameData.GameStateWords[StateWord::resumeEvent], 0);
    EXPECT_EQ(gameData.GameStateWords[StateWord::resumeOffset], 0);
    // Hidden before the event runs and shown again afterwards, once each and in this order.
    EXPECT_EQ(titleMenuShown, (std::vector<bool>{false, true}));
    EXPECT_EQ(patchNotices, 1); // after a saved slot (the new game never calls it)
}

} // namespace
