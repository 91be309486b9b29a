/*
 * Checks the shared gameData object: limits derived from the playthrough number, the team count,
 * the layout of the record tables, the reset and the lookup of story collections. Most tests write
 * fields directly, call one operation and read the result back. The derived values and the team
 * count change only when recomputeDerivedValues() runs, so the tests call it after each change.
 * Since the object is global, the fixture resets it before and after each of its tests.
 */
#include "world/records/game_data.h"
#include "base/game_palette.h"
#include "support/world_globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override { resetWorldGlobals(); }
    void TearDown() override { resetWorldGlobals(); }
};

} // namespace

TEST_F(GameDataTest, DerivedValuesFollowThePlaythroughWithinTheSlotsThatExist)
{
    struct Case {
        uint32_t playthrough;
        int32_t teamCapacity, maxArts, knowledgeCap, bonus;
        int16_t attributeCap;
    };
    // The rows follow from P: 2P + 10 team slots up to 30, 2P + 18 arts up to 40, a knowledge cap
    // of 30P + 170, a bonus of 30P - 30 and an attribute cap of 40P + 959 up to 32767. P = 10
    // reaches 30 team slots exactly and P = 11 reaches 40 arts exactly. For P = 1000 the attribute
    // formula gives 40959, which is held at 32767.
    const Case cases[] = {
        {1, 12, 20, 200, 0, 999},
        {10, 30, 38, 470, 270, 1359},
        {11, 30, 40, 500, 300, 1399}, // 2P + 10 = 32 team slots would pass the 30 that exist
        {12, 30, 40, 530, 330, 1439}, // 2P + 18 = 42 art slots would pass the 40 of a role
        {1000, 30, 40, 30170, 29970, 32767}, // 40P + 959 would wrap in 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playthrough);
        gameData.playthrough = c.playthrough;
        gameData.recomputeDerivedValues();
        EXPECT_EQ(gameData.teamCapacity, c.teamCapacity);
        EXPECT_EQ(gameData.maxArtsPerRole, c.maxArts);
        EXPECT_EQ(gameData.maxArtsPerRole, c.maxArts);
        EXPECT_EQ(gameData.knowledgeCap, c.knowledgeCap);
        EXPECT_EQ(gameData.playthroughBonus, c.bonus);
        EXPECT_EQ(gameData.attributeCap, c.attributeCap);
    }
}

TEST_F(GameDataTest, TeamMemberCountIsTheFirstEmptyUsableSlot)
{
    struct Case {
        const char* name;
        std::vector<int16_t> members; // the rest of the 30 slots stays -1
        int32_t expected;
    };
    // In playthrough 1 there are 12 usable slots. Counting stops at the first -1, so in {0, 5, -1,
    // 7} role 7 is not counted.
    const Case cases[] = {
        {"only the lead", {0}, 1},
        {"first slot empty", {-1, 3, 4}, 0},
        {"a gap ends the count", {0, 5, -1, 7}, 2},
        {"all usable slots filled", std::vector<int16_t>(12, 2), 12},
        {"members past the usable slots do not count", std::vector<int16_t>(20, 2), 12},
    };
    gameData.playthrough = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list; otherwise a short one would keep members of the
        // case before it.
        std::fill(std::begin(gameData.TeamList), std::end(gameData.TeamList), int16_t(-1));
        std::copy(c.members.begin(), c.members.end(), gameData.TeamList);
        gameData.recomputeDerivedValues();
        EXPECT_EQ(gameData.teamMemberCount, c.expected);
    }
}

TEST_F(GameDataTest, RecordTablesShareOneBlockInSaveOrder)
{
    // The counts are given as roles, items, scenes, arts and shops, the same order as in the
    // block. With these counts the tables start at bytes 0, 966, 1726, 1830 and 2710, and the
    // block has 2740 bytes.
    gameData.allocateRecordTables(3, 4, 2, 5, 1);
    const uint8_t* block = gameData.recordBlock;
    EXPECT_EQ(reinterpret_cast<uint8_t*>(gameData.RoleTable), block);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(gameData.ItemTable), block + 3 * 322);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(gameData.SceneTable), block + 3 * 322 + 4 * 190);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(gameData.SkillTable), block + 3 * 322 + 4 * 190 + 2 * 52);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(gameData.ShopTable), block + 3 * 322 + 4 * 190 + 2 * 52 + 5 * 176);
    EXPECT_EQ(gameData.recordBlockSize, size_t(3 * 322 + 4 * 190 + 2 * 52 + 5 * 176 + 30));

    gameData.RoleTable[2][RoleField::Level] = 7;
    // Level is word 15 of the record, so the named field and the raw array must reach the same
    // storage.
    EXPECT_EQ(gameData.role(2)->field[15], 7);
    // With three roles the valid numbers are 0 to 2; a number outside the table gives null instead
    // of a pointer past it.
    EXPECT_EQ(gameData.role(3), nullptr);
    EXPECT_EQ(gameData.item(-1), nullptr);
    EXPECT_NE(gameData.skill(4), nullptr);

    // Loading a game with the same counts keeps the addresses the script
    // bindings hold, with fresh contents.
    gameData.allocateRecordTables(3, 4, 2, 5, 1);
    EXPECT_EQ(gameData.recordBlock, block);
    // The 7 written above is gone although the address stayed, so reusing the block includes
    // clearing it.
    EXPECT_EQ(gameData.RoleTable[2][RoleField::Level], 0);

    gameData.freeRecordTables();
    // The counts are unsigned and small, so a sum of zero means that each one is zero.
    EXPECT_EQ(gameData.roleCount + gameData.itemCount + gameData.sceneCount + gameData.skillCount +
                  gameData.shopCount,
              0u);
    EXPECT_EQ(gameData.role(0), nullptr);
}

TEST_F(GameDataTest, ResetGivesTheProgramStartState)
{
    // Every value set here differs from its start state, so a field that reset() passed over would
    // show below.
    gameData.Bag[5] = {12, 3};
    gameData.TeamList[0] = 0;
    gameData.FormationTable[2][0] = 4;
    gameData.GamePalette[9][1] = 30;
    gameData.storyCollections.companionRoleSet[4] = 0;
    gameData.minSaveVersion = "V3.00";
    gameData.EntranceLayer[1][2] = 5;
    gameData.levelCap = 40;
    gameData.unlockedPlaythroughs = 3;
    gameData.CycleRoleSnapshots[2].resize(4);
    gameData.CycleBestDifficulty[1] = 5;
    gameData.DifficultyMetRoles.resize(5);
    gameData.newerProfileAnswer = 1;
    gameData.reset();

    // Empty slots hold -1 because 0 is a valid number, while plain amounts go back to 0.
    EXPECT_EQ(gameData.Bag[5].item, -1);
    EXPECT_EQ(gameData.Bag[5].count, 0);
    EXPECT_EQ(gameData.TeamList[0], -1);
    EXPECT_EQ(gameData.FormationTable[2][0], -1);
    // The palette was written through gameData and is read here by its other name, which must
    // refer to the same data. The same goes for companionRoleSet below.
    EXPECT_EQ(GamePalette[9][1], 0);
    EXPECT_TRUE(gameData.companionRoleSet.empty());
    EXPECT_TRUE(gameData.minSaveVersion.empty());
    EXPECT_EQ(gameData.EntranceLayer[1][2], -1);
    EXPECT_FALSE(gameData.forumAddress.empty());
    EXPECT_EQ(gameData.levelCap, 0);
    EXPECT_EQ(gameData.unlockedPlaythroughs, 1);
    // The per-cycle lists keep one entry for each profile cycle and only the entries are emptied,
    // so code may index them by cycle right after a reset.
    EXPECT_EQ(gameData.CycleRoleSnapshots.size(), size_t(kProfileCycles));
    EXPECT_TRUE(gameData.CycleRoleSnapshots[2].empty());
    EXPECT_EQ(gameData.CycleCompanionValues.size(), size_t(kProfileCycles));
    EXPECT_EQ(gameData.CycleBestDifficulty, std::vector<uint32_t>(kProfileCycles, 0));
    EXPECT_TRUE(gameData.DifficultyMetRoles.empty());
    EXPECT_EQ(gameData.newerProfileAnswer, 0);
}

// No fixture is needed because only addresses are compared, not contents. Equal addresses show
// that find() hands out the member itself and not a copy; an unknown name gives null.
TEST(StoryCollections, AreFoundByTheirScriptNames)
{
    StoryCollections& collections = gameData.storyCollections;
    EXPECT_EQ(collections.find("S所有轻功"), &gameData.lightSkillSet);
    EXPECT_EQ(collections.find("S所有内功"), &gameData.internalSkillSet);
    EXPECT_EQ(collections.find("S所有可收队友"), &gameData.companionRoleSet);
    EXPECT_EQ(collections.find("S所有状态技能"), &gameData.statusSkillSet);
    EXPECT_EQ(collections.find("S团体状态技与天赋"), &gameData.teamStatusSkillSet);
    EXPECT_EQ(collections.find("S通用防功"), &gameData.commonDefenceSkillSet);
    EXPECT_EQ(collections.find("S别的"), nullptr);
}

