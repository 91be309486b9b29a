// Joining and leaving, learning, items carried by roles, tasks, forging and
// the end of a playthrough.
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "platform/platform_seams.h"
#include "world/world_callouts.h"
#include "world/event_fixture.h"
#include "world/rules_fixture.h"

#include "platform/desktop.h"
#include "world/rules/bag.h"
#include "world/rules/companions.h"
#include "world/saves/cycle_profile.h"
#include "world/events/event_instructions.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Fixture for tests that run single instructions through call() and then look at the party, roles
// and notices. Roles 56 and 76 are made companions before each test, because the joining and
// leaving tests depend on them. Ctrl starts out held, so a test that answers questions by key has
// to clear the modifiers first.
class PartyTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        holdCtrl(); // notices float instead of waiting
        for (int r : {56, 76})
            makeCompanion(r);
    }
};

TEST_F(PartyTest, JoiningFillsTheFirstFreeSlotHandsOverItemsAndEmptiesTheHomePlace)
{
    role(56)[RoleField::CarriedItemFirst] = 1;
    role(56)[RoleField::CarriedCountFirst] = 2;
    role(56)[RoleField::CarriedItemFirst + 1] = 3;
    role(56)[RoleField::CarriedCountFirst + 1] = 0; // a count of 0 stays with the role
    SceneEvent& home = gameData.SceneEventTable[64][0];
    home[SceneEventField::ActionScript] = 101;
    home[SceneEventField::X] = 4;
    home[SceneEventField::Y] = 5;
    // The table is indexed by scene, layer, y, x, and layer 3 holds event numbers. Event 0 at x 4,
    // y 5 therefore belongs in [64][3][5][4], and -1 there means that no event stands on the cell.
    gameData.SceneLayerTable[64][3][5][4] = 0;
    call({10, 56});
    EXPECT_EQ(gameData.TeamList[1], 56);
    EXPECT_EQ(gameData.teamMemberCount, 2);
    EXPECT_EQ(gameData.CompanionsMet.thisPlaythrough.count(56), 1u);
    EXPECT_EQ(gameData.CompanionsMet.allPlaythroughs.count(56), 1u);
    // Both pieces of item 1 move from the role to the bag. The emptied carrying slot then reads
    // item -1 with count 0, while the slot with count 0 keeps its item 3.
    EXPECT_EQ(getBagItemCount(1), 2);
    EXPECT_EQ(role(56)[RoleField::CarriedItemFirst], -1);
    EXPECT_EQ(role(56)[RoleField::CarriedCountFirst], 0);
    EXPECT_EQ(role(56)[RoleField::CarriedItemFirst + 1], 3);
    EXPECT_EQ(gameData.SceneLayerTable[64][3][5][4], -1);
    EXPECT_EQ(home[SceneEventField::ActionScript], -1);
    // Only the action and the layer cell are cleared; the event row keeps its position.
    EXPECT_EQ(home[SceneEventField::X], 4);
}

TEST_F(PartyTest, JoiningAFullPartyChangesNothing)
{
    // Every slot gets role 1, so there is neither a free slot nor a 56 already present. The count
    // is set to match, since the list and teamMemberCount are separate values that must agree.
    std::fill(gameData.TeamList, gameData.TeamList + gameData.teamCapacity, 1);
    gameData.teamMemberCount = gameData.teamCapacity;
    call({10, 56});
    EXPECT_TRUE(gameData.CompanionsMet.thisPlaythrough.empty());
    EXPECT_FALSE(isRoleInTeam(56));
}

TEST_F(PartyTest, LeavingMovesTheOthersDownAndAnAbsentRoleChangesNothing)
{
    gameData.TeamList[1] = 56;
    gameData.TeamList[2] = 76;
    gameData.teamMemberCount = 3;
    // Role 30 is not in the list, so neither the list nor the count may move. The next call
    // removes 56 from slot 1, which shifts 76 down from slot 2 and leaves -1 behind it.
    call({21, 30});
    EXPECT_EQ(gameData.teamMemberCount, 3);
    call({21, 56});
    EXPECT_EQ(gameData.TeamList[1], 76);
    EXPECT_EQ(gameData.TeamList[2], -1);
    EXPECT_EQ(gameData.teamMemberCount, 2);
}

TEST_F(PartyTest, AllCompanionsLeaveThroughTheirLeaveEvents)
{
    // Companion 0 (56) leaves with event 100, companion 1 (76) with 102.
    setEvents({{100, {21, 56, -1}}, {102, {21, 76, -1}}});
    gameData.TeamList[1] = 56;
    gameData.TeamList[2] = 76;
    gameData.teamMemberCount = 3;
    // Instruction 84 removes nobody by itself here: the leave scripts set above each run
    // instruction 21 for their own role, and -1 ends each script. The count falls from 3 to 1, the
    // lead alone.
    call({84});
    EXPECT_EQ(gameData.teamMemberCount, 1);
    EXPECT_EQ(gameData.TeamList[1], -1);
    // A companion without a leave event stops the loop.
    gameData.TeamList[1] = 30;
    // Role 30 has no leave script in this test, so the count stays at 2. A loop that waited for
    // the party to shrink to the lead would not end here.
    gameData.teamMemberCount = 2;
    call({84});
    EXPECT_EQ(gameData.teamMemberCount, 2);
}

TEST_F(PartyTest, LearningTakesTheFirstFreeSlotWhenNoneIsGiven)
{
    setRoleName(5, "陆辞远");
    setArtName(2, "流云剑");
    // The portrait matters to this instruction: a role that shares the lead's brings up an offer
    // to teach, as the next test shows.
    role(5)[RoleField::Figure] = 4;
    role(5)[RoleField::ArtFirst] = 1;
    role(5)[RoleField::ArtFirst + 1] = 3;
    // The operands are role, slot, art and experience, with slot -1 asking for a free one. Slots 0
    // and 1 hold arts 1 and 3, so art 2 lands in slot 2 together with its 300 experience.
    call({35, 5, -1, 2, 300});
    EXPECT_EQ(role(5)[RoleField::ArtFirst + 2], 2);
    EXPECT_EQ(role(5)[RoleField::ArtExperienceFirst + 2], 300);
    EXPECT_EQ(notices().back().first, "陆辞远 习得武功 流云剑");
    // A slot of the role is taken as given.
    call({35, 5, 0, 2, 100});
    // Slot 0 held art 1. It is overwritten without a question, because role 5 is not the lead.
    EXPECT_EQ(role(5)[RoleField::ArtFirst], 2);
}

TEST_F(PartyTest, TheLeadAsksBeforeReplacingAnArtAndARoleWithTheLeadsPortraitOffersToTeachIt)
{
    ui().input().mods = KMOD_NONE; // the questions are answered by keys
    role(0)[RoleField::Figure] = 7;
    // 10007 is the lead's portrait 7 in its form raised by 10000, and the two count as the same
    // portrait.
    role(9)[RoleField::Figure] = 10007;
    // Keys are queued before the call, because the call returns only when its questions and
    // notices are done. Their order must match the order in which the windows open.
    ui().tapKey(SDLK_RIGHT); // the second button: cancel
    ui().tapKey(SDLK_RETURN);
    call({35, 0, 0, 2, 100});
    EXPECT_EQ(role(0)[RoleField::ArtFirst], 0);
    ui().tapKey(SDLK_RETURN); // the notice for role 9
    ui().tapKey(SDLK_y);
    ui().tapKey(SDLK_RETURN); // the notice for the lead
    call({35, 9, 1, 2, 100});
    EXPECT_EQ(role(9)[RoleField::ArtFirst + 1], 2);
    // The lead receives the art in the same slot 1 that was named for role 9.
    EXPECT_EQ(role(0)[RoleField::ArtFirst + 1], 2);
}

TEST_F(PartyTest, ARoleGainsAndLosesCarriedItems)
{
    // The operands are role, item and change in count. A second gain of the same item adds to its
    // slot, 3 + 2 = 5, and a loss of 5 brings the count to 0, which also resets the item to -1.
    call({41, 5, 9, 3});
    EXPECT_EQ(role(5)[RoleField::CarriedItemFirst], 9);
    EXPECT_EQ(role(5)[RoleField::CarriedCountFirst], 3);
    call({41, 5, 9, 2});
    EXPECT_EQ(role(5)[RoleField::CarriedCountFirst], 5);
    call({41, 5, 9, -5});
    EXPECT_EQ(role(5)[RoleField::CarriedItemFirst], -1);
    EXPECT_EQ(role(5)[RoleField::CarriedCountFirst], 0);
    call({41, 5, 9, -1}); // a new slot with a loss stays empty
    EXPECT_EQ(role(5)[RoleField::CarriedItemFirst], -1);
}

TEST_F(PartyTest, ATaskGivenTwiceIsKeptOnceAndShownTwice)
{
    setTalks({{40, "送信"}, {41, "寻人"}});
    for (int16_t task : {40, 41, 40})
        call({77, task});
    // The third call finds 40 already listed, so the list keeps its two entries in order of
    // arrival, yet the player is still told a third time.
    EXPECT_EQ(gameData.TaskList, (std::vector<uint16_t>{40, 41}));
    EXPECT_EQ(notices().size(), 3u);
    call({78, 40});
    EXPECT_EQ(gameData.TaskList, (std::vector<uint16_t>{41}));
    call({78, 40});
    EXPECT_EQ(notices().back().first, "任务完成：送信");
}

// Kept outside the chooser because its return value is already used for the chosen item; the
// forging test reads the count after the call.
int offeredCount = 0;
// Stands in for the item picker. It checks the category and caption it is handed, counts the items
// that the filter lets through, and picks item 13 if that is allowed. Otherwise it returns -1,
// meaning no choice.
int chooseMaterial(int category, const char* caption, int (*filter)(int))
{
    EXPECT_EQ(category, 1);
    EXPECT_STREQ(caption, "请选择用于打造的装备");
    offeredCount = 0;
    for (int item = 0; item < kItemNumbers; ++item)
        offeredCount += filter(item) > 0;
    return filter(13) > 0 ? 13 : -1;
}

TEST_F(PartyTest, ForgingAWeaponCombinesTheTwoPiecesAndTakesTheMoney)
{
    worldCallouts.events.chooseItemFiltered = chooseMaterial;
    // The empty optional stands for a name entry that gave no text, so the notice is expected to
    // show the name set for item 431 below.
    setInputTextHook([](const std::string&, const std::string&) { return std::optional<std::string>(); });
    setItemName(12, "青锋剑");
    setItemName(13, "铁剑");
    setItemName(431, "自制剑");
    for (int n : {12, 13, 14}) {
        makeEquipment(n, 0);
        item(n)[ItemField::ForForging] = 1;
    }
    item(14)[ItemField::ForForging] = 0; // not offered
    item(12)[ItemField::AddAttack] = 40;
    item(13)[ItemField::AddAttack] = 20;
    item(12)[ItemField::NeedSex] = 1;
    role(0)[RoleField::Weapon] = 12;
    role(0)[RoleField::MaxLife] = 6000;
    gameData.Bag[0] = {13, 1};
    gameData.Bag[1] = {14, 1};
    ui().input().mods = KMOD_NONE; // the question is answered by a key
    ui().tapKey(SDLK_y);
    // Naming throws pending input away: the notice is read and closed from
    // inside its own wait.
    std::string text;
    // The notice text is stored while the notice is open and checked after the call. The Return
    // key has to be sent from here too, or the call would keep waiting.
    at(500, [&] {
        text = notices().back().first;
        ui().tapKey(SDLK_RETURN);
    });
    call({74, 0});
    // The hook is taken back so that its empty answer does not reach beyond this test.
    setInputTextHook(nullptr);
    // Only item 13 is offered: 14 is barred by its ForForging of 0, and 12 is the worn weapon, not
    // a piece in the bag.
    EXPECT_EQ(offeredCount, 1);
    EXPECT_EQ(getOwnedItemCount(431), 1);
    EXPECT_EQ(getBagItemCount(13), 0);
    // No weapon skill needed: the random 1..100 goes to the attack.
    const int attack = item(431)[ItemField::AddAttack];
    EXPECT_GE(attack, 45 + 1);
    EXPECT_LE(attack, 45 + 100);
    EXPECT_EQ(item(431)[ItemField::NeedSex], 1);
    EXPECT_EQ(item(431)[ItemField::NeedFamily], 1);
    // The state word records the worn piece, 12, and not the new item 431.
    EXPECT_EQ(header()[StateWord::craftedItem], 12);
    // Forging a weapon costs 5000 maximum life: 6000 - 5000 = 1000.
    EXPECT_EQ(role(0)[RoleField::MaxLife], 1000);
    EXPECT_NE(text.find("失去金钱 " + colour(20) + "0两"), std::string::npos) << text;
    EXPECT_NE(text.find("获得物品 " + std::string{char(27), char(240)} + "自制剑"), std::string::npos);
}

TEST_F(PartyTest, ForgingRefusesWithoutAPieceOrStrength)
{
    worldCallouts.events.chooseItemFiltered = chooseMaterial;
    call({74, 0});
    EXPECT_EQ(notices().back().first, "不可打造，因为没有穿上对应装备，或该装备不可用于打造。");
    role(0)[RoleField::Armour] = 12;
    item(12)[ItemField::ForForging] = 1;
    // One below the limit of 5000. Armour is checked against maximum inner force, where the weapon
    // in the test above is paid for in maximum life.
    role(0)[RoleField::MaxForce] = 4999;
    call({74, 1});
    EXPECT_EQ(notices().back().first, "最大内力值小于5000，不可打造");
    // The expectation must stand before the call that logs. LoggedSince starts after it, so the
    // comparison covers exactly the output of the call with slot 3.
    ExpectLogged refused("Incorrect arguments.");
    LoggedSince logged;
    call({74, 3});
    EXPECT_EQ(logged.consoleText(), "Incorrect arguments.\n");
}

// The callouts below are lambdas without captures, so they report through these two variables; -1
// means that no ending was played.
int endingPlayed = -1;
int titleShown = 0;

// Fixture for instruction 62, which ends a playthrough. The ending and the title screen are
// replaced by recorders, so the call comes back to the test, which can then inspect the cycle data
// in memory and the files under save.
class PlaythroughEnd : public PartyTest {
protected:
    void SetUp() override
    {
        PartyTest::SetUp();
        // These variables outlive a single test, so each test starts them afresh.
        endingPlayed = -1;
        titleShown = 0;
        worldCallouts.events.playEnding = [](int ending) { endingPlayed = ending; };
        worldCallouts.events.runTitleScreen = [] { ++titleShown; };
        std::filesystem::create_directories("save");
        gameData.CompanionsMet.thisPlaythrough = {56, 76};
        // 56 and 76 never keep values: the companions here are 30 and 31.
        gameData.CompanionList[0] = 30;
        gameData.CompanionList[1] = 31;
        role(30)[RoleField::Sex] = 1;
        // 41 is odd on purpose of the halving checked later: integer division of 41 by 2 gives 20.
        role(30)[RoleField::AttributePoints] = 41;
        role(31)[RoleField::AttributePoints] = 50; // sex 0: not kept
    }
};

TEST_F(PlaythroughEnd, AtDifficultyOneNothingIsRecorded)
{
    // The operand is the number of the ending. Ending and title screen run even though nothing is
    // recorded at this difficulty.
    call({62, 3});
    EXPECT_EQ(endingPlayed, 3);
    EXPECT_EQ(titleShown, 1);
    EXPECT_FALSE(std::filesystem::exists("save/npc1.grp"));
    EXPECT_FALSE(std::filesystem::exists(kCycleProfilePath));
    EXPECT_TRUE(gameData.DifficultyMetRoles.empty());
}

TEST_F(PlaythroughEnd, PastTheFifthPlaythroughOnlyTheMetSetGrows)
{
    gameData.difficulty = 2;
    gameData.playthrough = 6;
    call({62, 1});
    // The set is stored at difficulty - 1, so difficulty 2 uses index 1. The size is asserted
    // first because indexing a shorter vector would be undefined.
    ASSERT_GT(gameData.DifficultyMetRoles.size(), 1u);
    EXPECT_EQ(gameData.DifficultyMetRoles[1], (std::set<int16_t>{56, 76}));
    EXPECT_EQ(gameData.unlockedPlaythroughs, 1);
    EXPECT_FALSE(std::filesystem::exists("save/npc6.grp"));
    // The profile keeps the grown set.
    gameData.DifficultyMetRoles.clear();
    ASSERT_EQ(readCycleProfile(), 0);
    ASSERT_GT(gameData.DifficultyMetRoles.size(), 1u);
    EXPECT_EQ(gameData.DifficultyMetRoles[1], (std::set<int16_t>{56, 76}));
}

TEST_F(PlaythroughEnd, ThePlaythroughIsRecordedAndTheRoleFileHoldsTheRoleTable)
{
    gameData.difficulty = 3;
    gameData.playthrough = 2;
    // The two bytes differ, so the file check below can tell 0x34, 0x12 from the opposite order.
    role(7)[RoleField::MaxLife] = 0x1234;
    call({62, 1});
    // Finishing playthrough 2 unlocks number 3. The per-playthrough records use index playthrough
    // - 1, here 1, while the met set uses difficulty - 1, here 2.
    EXPECT_EQ(gameData.unlockedPlaythroughs, 3);
    EXPECT_EQ(gameData.CycleBestDifficulty[1], 3u);
    const std::vector<int16_t>& values = gameData.CycleCompanionValues[1];
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], 0); // 31 has sex 0
    EXPECT_EQ(gameData.CycleRoleSnapshots[1].size(), size_t(kRoles));
    // Read back byte by byte: 322 bytes per role, little-endian words, no header.
    const std::string file = readFileBytes("save/npc2.grp");
    const std::vector<unsigned char> bytes(file.begin(), file.end());
    ASSERT_EQ(bytes.size(), size_t(kRoles) * 322);
    // Role 7 starts at byte 322 * 7 = 2254, and each field takes two bytes from there.
    const size_t at = 322 * 7 + 2 * RoleField::MaxLife;
    EXPECT_EQ(bytes[at], 0x34);
    EXPECT_EQ(bytes[at + 1], 0x12);
    const size_t points = 322 * 30 + 2 * RoleField::AttributePoints;
    // The expected value is taken from the saved file: the role's points halved, with the fraction
    // dropped. If the file holds 41, the value is 20.
    EXPECT_EQ(values[0], int16_t(bytes[points] | bytes[points + 1] << 8) / 2);
    EXPECT_GT(values[0], 0);

    // The profile read back holds what the playthrough recorded.
    const std::vector<int16_t> recorded = values;
    // The values were copied just before, since the reference points into gameData, which this
    // call resets and the next one fills again.
    setCycleProfileDefaults();
    ASSERT_EQ(readCycleProfile(), 0);
    EXPECT_EQ(gameData.unlockedPlaythroughs, 3);
    EXPECT_EQ(gameData.CycleBestDifficulty[1], 3u);
    EXPECT_EQ(gameData.CycleCompanionValues[1], recorded);
    ASSERT_EQ(gameData.CycleRoleSnapshots[1].size(), size_t(kRoles));
    EXPECT_EQ(gameData.CycleRoleSnapshots[1][7][RoleField::MaxLife], 0x1234);
    EXPECT_EQ(gameData.DifficultyMetRoles[2], (std::set<int16_t>{56, 76}));
}

TEST_F(PlaythroughEnd, TheHighestDifficultysMetSetIsTheFifthAndOutlivesTheProfile)
{
    gameData.difficulty = 5;
    gameData.playthrough = 1;
    call({62, 1});
    // Difficulty 5 lands at index 4, so the vector must have grown to five sets. The four lower
    // ones have to come back from the profile empty, not missing, or the index would shift.
    ASSERT_EQ(gameData.DifficultyMetRoles.size(), 5u);
    EXPECT_EQ(gameData.DifficultyMetRoles[4], (std::set<int16_t>{56, 76}));
    setCycleProfileDefaults();
    ASSERT_EQ(readCycleProfile(), 0);
    ASSERT_EQ(gameData.DifficultyMetRoles.size(), 5u);
    EXPECT_EQ(gameData.DifficultyMetRoles[4], (std::set<int16_t>{56, 76}));
    for (size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(gameData.DifficultyMetRoles[k].empty()) << k;
}

} // namespace
