// The game state a replay carries: what a live battle's snapshot takes from
// the game and the field, and what a restore writes back.
#include "battle/battle_fixture.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_sample.h"

#include "base/product.h"
#include "world/rules/companions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks the round trip of game state through CReplayInfo. A case prepares the global game tables,
// puts a two-role field on them and calls snapshotGameState, which needs a live battle and marks
// the replay loaded; restoreGameState then writes a loaded replay back over the tables. One case
// sends the snapshot through serialized and parse in between. The last fixture goes the other way
// and builds a playback field from a replay. Since the state is global, later cases rely on the
// resets in SetUp and TearDown.
class ReplaySnapshot : public BattleWorld {
protected:
    void SetUp() override
    {
        // The reset comes after the base set-up and, in TearDown, before the base tear-down.
        // Running it at both ends keeps what one case leaves in the battle layer's globals away
        // from its neighbours.
        BattleWorld::SetUp();
        resetBattleLayerGlobals();
    }
    void TearDown() override
    {
        resetBattleLayerGlobals();
        BattleWorld::TearDown();
    }

    // Battle 1 on map 1 with role 10 (team 0) and role 11 (team 1, computer-led).
    CObjBattle& twoRoles()
    {
        // The order of the two addRole calls gives role 10 battle index 0 and role 11 index 1, and
        // the expected participant lists depend on it. The arguments come back from a snapshot as
        // teams {0, 1}, x {3, 5}, y {4, 6} and npc {0, 1}.
        CObjBattle& f = makeField(1);
        f.mapNumber = 1;
        f.addRole(10, false, 3, 4, false, false);
        f.addRole(11, true, 5, 6, true, false);
        f.adjustNpc = 1;
        return f;
    }
    static void medicine(int n) { item(n)[ItemField::Kind] = ItemKind::Medicine; }
    // The numbers of the records a snapshot copied, in order.
    template <class Records>
    static std::vector<int16_t> numbersOf(const Records& records)
    {
        // Only the key of each entry is taken, so one helper serves both the item and the art
        // records; their contents are not compared.
        std::vector<int16_t> numbers;
        for (const auto& entry : records)
            numbers.push_back(entry.first);
        return numbers;
    }
};

TEST_F(ReplaySnapshot, TakesTheGameAndTheFieldsRoles)
{
    gameData.battleMode = 2;
    gameData.difficulty = 3;
    gameData.knowledgeCap = 230;
    gameData.playthroughBonus = 30;
    gameData.Bag[0] = {5, 2};
    gameData.ItemsObtained.thisPlaythrough = {5, 6};
    header()[StateWord::craftedItem] = 40;
    header()[StateWord::craftedArmourInternalArt] = 41;
    header()[StateWord::craftedArmourLightArt] = 0;
    // Slot 0 is not written here: the expected team {0, 10} relies on it holding 0. The member
    // count of 2 ends the copied list.
    gameData.TeamList[1] = 10;
    gameData.teamMemberCount = 2;
    battle(1)[3] = 77;
    gameData.internalSkillSet[41] = 2;
    gameData.stateSkills[12] = StateSkillEntry{12, 1, 2, 3};
    role(11)[RoleField::MaxLife] = 100;
    role(11)[RoleField::Life] = 33;
    GameVersion = "V3.20";
    CObjBattle& f = twoRoles();
    // A role's own rounds must not pass for the battle's: the snapshot's rounds are expected to be
    // 0 in spite of this 9.
    f.roleAt(1)->ownRounds = 9;

    CReplayInfo replay;
    EXPECT_EQ(replay.snapshotGameState(), 1);
    EXPECT_TRUE(replay.loaded);
    EXPECT_EQ(replay.version, "V3.20");
    EXPECT_EQ(replay.build, "Build20121125");
    EXPECT_EQ(replay.tablesIncluded, 1);
    EXPECT_EQ(replay.battleMode, 2);
    EXPECT_EQ(replay.playthrough, 1);
    EXPECT_EQ(replay.difficulty, 3);
    EXPECT_EQ(replay.knowledgeCap, 230);
    EXPECT_EQ(replay.playthroughBonus, 30);
    EXPECT_EQ(replay.battleNumber, 1);
    EXPECT_EQ(replay.battleMap, 1);
    EXPECT_EQ(replay.adjustNpc, 1);
    EXPECT_EQ(replay.roleCount, 2);
    EXPECT_EQ(replay.rounds, 0);
    EXPECT_EQ(replay.bag[0].item, 5);
    EXPECT_EQ(replay.itemsObtained, (std::set<int16_t>{5, 6}));
    EXPECT_EQ(replay.craftedItem, 40);
    EXPECT_EQ(replay.craftedArmourInternalArt, 41);
    EXPECT_EQ(replay.battleRecord[3], 77);
    EXPECT_EQ(replay.team, (std::vector<int16_t>{0, 10}));
    EXPECT_EQ(replay.participantRoles, (std::vector<int16_t>{10, 11}));
    EXPECT_EQ(replay.participantTeams, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(replay.participantNpc, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(replay.participantX, (std::vector<int16_t>{3, 5}));
    EXPECT_EQ(replay.participantY, (std::vector<int16_t>{4, 6}));
    // Index 1 belongs to role 11, because the records follow the order of participantRoles. The
    // current life of 33 is expected, not the maximum of 100.
    EXPECT_EQ(replay.participantRecords[1][RoleField::Life], 33);
    // The crafted item is an item, the armour's art an art.
    EXPECT_EQ(replay.itemRecords.count(40), 1u);
    EXPECT_EQ(replay.artRecords.count(40), 0u);
    EXPECT_EQ(replay.artRecords.count(41), 1u);
    EXPECT_EQ(replay.internalArts.size(), 1u);
    EXPECT_EQ(replay.stateSkillTable.at(12).otherSideValue, 3);
}

TEST_F(ReplaySnapshot, WithoutABattleNothingIsTaken)
{
    CReplayInfo replay;
    EXPECT_EQ(replay.snapshotGameState(), 0);
    EXPECT_FALSE(replay.loaded);
    EXPECT_TRUE(replay.version.empty());
    // A replay that was never loaded holds only defaults, and restoring those would overwrite the
    // running game. The byte comparison shows that the refused restore leaves the record tables as
    // they were.
    const std::string before = recordTables();
    replay.restoreGameState();
    EXPECT_TRUE(recordTables() == before);
}

TEST_F(ReplaySnapshot, CopiesEachItemAndArtTheBattleMayUseOnce)
{
    medicine(5);
    medicine(6);
    item(7)[ItemField::Kind] = ItemKind::HiddenWeapon;
    gameData.Bag[0] = {5, 1};
    gameData.Bag[1] = {7, 1};
    gameData.Bag[2] = {9, 0}; // the bag ends here
    // Item 6 is medicine like item 5, so it would be copied if the walk went on past the empty
    // slot 2. Its absence from the expected list shows that the walk stops there.
    gameData.Bag[3] = {6, 1};
    // Both roles carry the item that also lies in bag slot 0, so three sources name item 5 and one
    // record of it is expected.
    for (int n : {10, 11}) {
        role(n)[RoleField::CarriedItemFirst] = 5;
        role(n)[RoleField::CarriedCountFirst] = 1;
    }
    role(10)[RoleField::CarriedItemFirst + 1] = 8;
    role(10)[RoleField::CarriedCountFirst + 1] = 0; // none left
    role(10)[RoleField::Weapon] = 20;
    // Art 30 is reached only through the weapon: copying item 20 has to bring its attached art
    // along.
    item(20)[ItemField::AttachedArt] = 30;
    role(10)[RoleField::Talent] = 31;
    role(10)[RoleField::InternalArt] = 32;
    role(10)[RoleField::LightArt] = -1;
    // Role 11 wears suit row 0: it adds nothing.
    for (int slot = 0; slot < 3; ++slot) {
        role(11)[RoleField::Weapon + slot] = int16_t(21 + slot);
        gameData.SuitTable[0][SuitField::Weapon + slot] = int16_t(21 + slot);
    }
    // Arts 50 and 51 are named by the suit alone. They must be missing from the expected arts
    // although role 11 wears the three matching items 21, 22 and 23.
    gameData.SuitTable[0][SuitField::InternalArt] = 50;
    gameData.SuitTable[0][SuitField::Talent] = 51;
    // The count takes in row 0, so the missing suit arts are not down to an empty suit table.
    gameData.suitCount = 1;
    twoRoles();

    CReplayInfo replay;
    replay.snapshotGameState();
    // Item 5 comes from the bag and the carried slots, 7 from the bag, 20 from role 10's weapon,
    // and 21 to 23 from role 11's worn slots. Among the arts, 30 is the weapon's, 31 the talent
    // and 32 the internal art; the light art of -1 adds none.
    EXPECT_EQ(numbersOf(replay.itemRecords), (std::vector<int16_t>{5, 7, 20, 21, 22, 23}));
    EXPECT_EQ(numbersOf(replay.artRecords), (std::vector<int16_t>{30, 31, 32}));
}

// A worn slot holds an item from 0 on (item 0 is an item like any other):
// the worn item's record is copied by the rule its attached art is read by.
TEST_F(ReplaySnapshot, AWornItemIsCopiedByTheWornSlotsRuleWithItsAttachedArt)
{
    // The row with weapon -1 expects two empty lists. It also shows that nothing else in this game
    // adds records, so the entries of the other two rows come from the weapon alone.
    const struct {
        int16_t weapon;
        std::vector<int16_t> items, arts;
    } rows[] = {
        {-1, {}, {}},
        {0, {0}, {30}},
        {20, {20}, {31}},
    };
    item(0)[ItemField::AttachedArt] = 30;
    item(20)[ItemField::AttachedArt] = 31;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.weapon);
        role(10)[RoleField::Weapon] = row.weapon;
        twoRoles();
        CReplayInfo replay;
        replay.snapshotGameState();
        EXPECT_EQ(numbersOf(replay.itemRecords), row.items);
        EXPECT_EQ(numbersOf(replay.artRecords), row.arts);
    }
}

TEST_F(ReplaySnapshot, WithoutTablesNoneAreTakenAndARestoreKeepsThemOut)
{
    // The flag is read when the snapshot is taken. Item 5 and internal art 3 are there to be
    // copied, so the empty maps below follow from the flag and not from a lack of data.
    replayKeepsTables = false;
    medicine(5);
    gameData.Bag[0] = {5, 1};
    gameData.internalSkillSet[3] = 1;
    twoRoles();
    CReplayInfo replay;
    replay.snapshotGameState();
    EXPECT_EQ(replay.tablesIncluded, 0);
    EXPECT_TRUE(replay.itemRecords.empty() && replay.internalArts.empty());

    // The flag is turned round and a second internal art added so that the restore's effect shows.
    // It must set the flag back to false from tablesIncluded 0, and must leave arts 3 and 4 alone
    // instead of replacing them with the replay's empty map.
    replayKeepsTables = true;
    gameData.internalSkillSet[4] = 1;
    replay.restoreGameState();
    EXPECT_FALSE(replayKeepsTables);
    EXPECT_EQ(gameData.internalSkillSet.size(), 2u);
}

TEST_F(ReplaySnapshot, ARestoreWritesTheRecordedGameBack)
{
    // The team starts with six members, more than the four in the replay, to show what becomes of
    // the slots beyond the recorded ones.
    for (int k = 0; k < 6; ++k)
        gameData.TeamList[k] = int16_t(k);
    gameData.teamMemberCount = 6;
    CReplayInfo replay;
    replay.version = "V3.30abcdef";
    replay.build = std::string(30, 'b');
    replay.tablesIncluded = 1;
    replay.battleMode = 2;
    replay.playthrough = 4;
    replay.difficulty = 2;
    replay.knowledgeCap = 290;
    replay.playthroughBonus = 90;
    replay.battleNumber = 2;
    replay.battleRecord[3] = 55;
    replay.bag[0] = {9, 9};
    replay.itemsObtained = {1};
    replay.craftedItem = 3;
    replay.team = {40, 41, 42, 43};
    // Roles and records run in parallel, so the record list is sized to the two roles; the life of
    // 77 at index 0 belongs to role 12.
    replay.participantRoles = {12, 500};
    replay.participantRecords.resize(2);
    replay.participantRecords[0][RoleField::Life] = 77;
    // A count of 3 makes row 2 the last suit in use, and that is the row filled and checked.
    replay.listTables.suitCount = 3;
    replay.listTables.suits[2][SuitField::Talent] = 66;
    ItemRecord item{};
    item[0] = 11;
    replay.itemRecords[8] = item;
    replay.itemRecords[5000] = item; // outside: skipped
    SkillRecord art{};
    art[0] = 12;
    replay.artRecords[9] = art;
    replay.lightArts[7] = 7;
    replay.stateSkillTable[1] = StateSkillEntry{1, 1, 1, 1};
    // The replay is filled by hand, not by a snapshot or a parse, so the flag has to be set here;
    // without it the restore would do nothing.
    replay.loaded = true;
    replay.restoreGameState();

    // Overlong texts are cut on restore: the version keeps its first 5 characters and the build 19
    // of its 30.
    EXPECT_EQ(GameVersion, "V3.30");
    EXPECT_EQ(GameBuild, std::string(19, 'b'));
    EXPECT_EQ(gameData.battleMode, 2);
    EXPECT_EQ(gameData.playthrough, 4u);
    EXPECT_EQ(gameData.knowledgeCap, 290);
    EXPECT_EQ(gameData.playthroughBonus, 90);
    // The battle record goes to the table row named by battleNumber, here row 2.
    EXPECT_EQ(gameData.BattleTable[2][3], 55);
    EXPECT_EQ(gameData.Bag[0].item, 9);
    EXPECT_EQ(gameData.ItemsObtained.thisPlaythrough, (std::set<int16_t>{1}));
    EXPECT_EQ(header()[StateWord::craftedItem], 3);
    EXPECT_EQ(gameData.teamMemberCount, 4);
    EXPECT_EQ(gameData.TeamList[3], 43);
    // Only the four recorded slots and the count are written. Slots 4 and 5 keep their old
    // members, and the count of 4 puts them outside the team.
    EXPECT_EQ(gameData.TeamList[4], 4);
    EXPECT_EQ(gameData.TeamList[5], 5);
    EXPECT_EQ(role(12)[RoleField::Life], 77);
    EXPECT_EQ(gameData.suitCount, 3);
    EXPECT_EQ(gameData.SuitTable[2][SuitField::Talent], 66);
    // The SmallGame qualifier is needed because the local records named item and art hide the
    // fixture's accessors.
    EXPECT_EQ(SmallGame::item(8)[0], 11);
    EXPECT_EQ(SmallGame::art(9)[0], 12);
    EXPECT_EQ(gameData.lightSkillSet.size(), 1u);
    EXPECT_EQ(gameData.stateSkills.size(), 1u);
}

TEST_F(ReplaySnapshot, ASnapshotWrittenToAFileRestoresTheSameGame)
{
    medicine(5);
    gameData.Bag[0] = {5, 1};
    role(10)[RoleField::Life] = 44;
    gameData.lightSkillSet[3] = 2;
    twoRoles();
    CReplayInfo taken;
    taken.snapshotGameState();
    taken.result = 1;
    const std::vector<uint8_t> bytes = taken.serialized();
    // What the restore derives from the obtained items is derived here too.
    refreshCollectionRewards();
    const std::string tables = recordTables();

    // The game moves on; the restore brings the recorded state back.
    role(10)[RoleField::Life] = 1;
    SmallGame::item(5)[3] = 99;
    gameData.Bag[0] = {-1, 0};
    gameData.lightSkillSet.clear();
    CReplayInfo read;
    const uint8_t* cursor = bytes.data();
    // A refused replay would make the comparisons below meaningless, so the case stops here and
    // prints the reason for the refusal.
    ASSERT_GT(read.parse(cursor, bytes.data() + bytes.size()), 0) << read.refusal;
    read.restoreGameState();
    const std::string restored = recordTables();
    // Comparing inside EXPECT_TRUE keeps two whole tables of raw bytes out of the failure message;
    // the offset says where to look instead.
    EXPECT_TRUE(restored == tables) << "first difference at " << firstDifferingOffset(restored, tables);
    EXPECT_EQ(gameData.Bag[0].item, 5);
    EXPECT_EQ(gameData.lightSkillSet.size(), 1u);
}

} // namespace

namespace {

// Uses the plain BattleWorld, without the resets that ReplaySnapshot adds, to construct fields
// directly from a replay.
class PlaybackField : public BattleWorld {};

TEST_F(PlaybackField, TakesItsBattleMapAndRecordFromTheReplay)
{
    CReplayInfo replay;
    replay.battleNumber = 3;
    // The replay's map 1 and the Map field 0 of its battle record disagree on purpose. The field
    // must take mapNumber from battleMap, so 1 is expected.
    replay.battleMap = 1;
    replay.battleRecord[BattleField::Music] = 9;
    replay.battleRecord[BattleField::Map] = 0;
    {
        // The inner block destroys the field before the replay is read again, which would fail if
        // the field deleted a replay it was only lent.
        CObjBattle field(&replay);
        EXPECT_TRUE(field.playback);
        EXPECT_EQ(field.replay, &replay);
        EXPECT_EQ(field.battleNumber, 3);
        EXPECT_EQ(field.mapNumber, 1);
        // The field points straight into the game's loaded map entry and makes no copy of the
        // layers, so that entry has to outlive the field.
        EXPECT_EQ(field.mapLayers, reinterpret_cast<uint16_t*>(gameData.BattleFieldMaps.entries[1]));
        EXPECT_EQ(field.musicNumber, 9);
        EXPECT_EQ(field.record[BattleField::Music], 9);
        EXPECT_EQ(field.roleCount, 0);
    }
    // The replay stays the caller's.
    EXPECT_EQ(replay.battleNumber, 3);

    // The same replay is accepted with map 1 and refused with map 2, by an exception from the
    // constructor. The cast on the null below gives it the replay pointer type, so that the
    // playback constructor is the one called.
    replay.battleMap = 2;
    EXPECT_THROW(CObjBattle field(&replay), ZYR_Exception);
    EXPECT_THROW(CObjBattle field(static_cast<CReplayInfo*>(nullptr)), ZYR_Exception);
}

} // namespace
