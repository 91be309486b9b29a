// A loaded replay against the running game: one row per refusal, and the
// game's tables unchanged by every check.
#include "battle/battle_fixture.h"
#include "battle/commands/command_dispatch.h"
#include "battle/replays/replay_check.h"
#include "battle/replays/replay_sample.h"
#include "files/file_services.h"
#include "world/records/strike_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

// Holds loaded replays against the running game: a test takes a sample record, changes some of it,
// and asks replayFitsGame, which answers true or gives its reason in the fault string. The
// accepted values sit close beside the refused ones, so the tests together mark where the limits
// lie. The fixture adds the files of action sets, because a role that strikes with frames needs
// its set in the data folder. Those files must be in place before the record is checked.
class ReplayCheck : public BattleWorld {
protected:
    // Puts the files of these action sets into the test's data folder.
    void holdActionSets(std::initializer_list<int> sets)
    {
        // Empty files are enough: the check asks whether the set is there, and the tests that call
        // this pass without any frames inside.
        for (const int set : sets) {
            folder().write(actionSetIndexFile(set), "");
            folder().write(actionSetDataFile(set), "");
        }
        // Without this, a set looked up before its files were written could still be answered from
        // the cache as missing.
        clearFileExistsCache();
    }
};

// The changes pile up on one record, and it is checked after each batch, so a failure points to
// the values changed since the check before it.
TEST_F(ReplayCheck, ARecordOfThisGamesBattleFits)
{
    const auto replay = sampleReplay(true, 5);
    std::string fault;
    EXPECT_TRUE(replayFitsGame(*replay, fault)) << fault;
    // None values and roles that may join later pass.
    replay->actions[1].attacks[0].art = -1;
    replay->actions[1].attacks[0].item = -1;
    // 63 is the last coordinate a move may name; the refusal rows use 64.
    replay->actions[1].attacks[0].moveX = 63;
    // A battle index above those of the starting participants passes here and in the snapshot
    // below, while -2 and -5 are refused in the rows.
    replay->actions[1].attacks[0].actor = 99;
    replay->actions[1].baseStates[0].stolenArt = -1;
    replay->actions[1].baseStates[0].battleIndex = 50;
    // An effect with index -1 and nothing else in it passes as a separator; the same one with an
    // hpChange of 1 is refused in the rows.
    RoleActionEffect separator;
    separator.init(-1);
    replay->actions[0].baseStates.push_back(separator);
    // Negative numbers in the records and the bag are "none".
    replay->participantRecords[0][RoleField::Weapon] = -1;
    // Any negative stands for none in a participant's record, so -3 passes. A command is held more
    // strictly: -1 is none there, but an item of -2 is refused.
    replay->participantRecords[1][RoleField::ArtFirst] = -3;
    replay->bag[5].item = -1;
    replay->craftedItem = -1;
    // Strike frames of a set this folder holds; a role without frames may have
    // any figure.
    holdActionSets({16});
    replay->participantRecords[0][RoleField::Figure] = 16;
    // A frame count above zero is what makes the figure matter: set 16 must now be in the folder,
    // which is why its files were written first.
    replay->participantRecords[0][RoleField::ActionFramesFirst + 1] = 4;
    replay->participantRecords[1][RoleField::Figure] = -1;
    // All five counts go to zero, since one left above zero would have figure -1 judged as an
    // action set.
    std::fill_n(&replay->participantRecords[1][RoleField::ActionFramesFirst], 5, int16_t(0));
    EXPECT_TRUE(replayFitsGame(*replay, fault)) << fault;
    // The effects applied with nobody acting, and a walk no command carried.
    replay->actions[3].attacks[0].command = CMD_APPLY_EFFECTS;
    replay->actions[3].attacks[0].actor = -1;
    // The walk has a cell to go to, which lets it pass without a command; a record with neither
    // code nor cell is refused in the rows.
    replay->actions[3].attacks[1] = walkRecord(1, 5, 6);
    EXPECT_TRUE(replayFitsGame(*replay, fault)) << fault;
    // A battle over before its first round has no turns.
    replay->actions.clear();
    // Rounds must go to zero together with the turns: the sample's 4 rounds without turns are
    // refused.
    replay->rounds = 0;
    EXPECT_TRUE(replayFitsGame(*replay, fault)) << fault;
}

// Counts no battle records: more participants than the field has cells
// (the last would find no cell and end the set-up), an effect of more new
// buffs than there are states and arts.
// The check calls the record's pause point as it goes through the turns
// (after every 4096 turns, commands and effects): one that says stop ends
// the check, and the record does not pass.
TEST_F(ReplayCheck, ThePausePointOfTheRecordCanStopTheCheck)
{
    auto replay = sampleReplay(true, 5);
    CReplayInfo& back = *replay;
    std::string fault;
    back.loaded = true; // as a read leaves it
    ASSERT_TRUE(replayFitsGame(back, fault)) << fault;
    // Far more turns than a battle of its rounds takes, which only the
    // reader holds against it.
    const std::vector<ReplayAction> turns = back.actions;
    // Cycles through the copy, whose length stays fixed while the record's own list grows. 10000
    // turns pass both 4096 and 8192, so the turns alone bring the pause point up twice.
    for (int k = 0; back.actions.size() < 10000; ++k)
        back.actions.push_back(turns[size_t(k) % turns.size()]);
    int calls = 0;
    // True means go on: the first call lets the check continue and the second stops it. A count of
    // exactly 2 afterwards shows that the check did not ask again once told to stop.
    back.readPause = [&calls] { return ++calls < 2; };
    EXPECT_FALSE(replayFitsGame(back, fault));
    EXPECT_EQ(fault, "its check was stopped");
    EXPECT_EQ(calls, 2);
    // Counts the calls and never stops the check, so the same record now passes: the stop before
    // left no mark on it.
    back.readPause = [&calls] { return ++calls > 0; };
    // The count still stands at 2 from the stopped check and would satisfy the last expectation by
    // itself.
    calls = 0;
    EXPECT_TRUE(replayFitsGame(back, fault)) << fault;
    // A lower bound, because commands and effects bring up the pause point as well as turns.
    EXPECT_GE(calls, 2);
}

TEST_F(ReplayCheck, CountsNoBattleRecordsRefuseTheRecord)
{
    std::string fault;
    auto replay = sampleReplay(false, 5);
    // The lists kept for each participant grow together with roleCount, so they still agree with
    // one another and the number itself is what is refused. The added entries are role 3, which
    // the role table has, in team 0.
    replay->participantRoles.resize(size_t(kBattleCells + 1), 3);
    replay->participantTeams.resize(size_t(kBattleCells + 1), 0);
    replay->participantNpc.resize(size_t(kBattleCells + 1), 0);
    replay->participantX.resize(size_t(kBattleCells + 1), 0);
    replay->participantY.resize(size_t(kBattleCells + 1), 0);
    replay->participantRecords.resize(size_t(kBattleCells + 1), replay->participantRecords[0]);
    replay->roleCount = kBattleCells + 1;
    EXPECT_FALSE(replayFitsGame(*replay, fault));
    EXPECT_EQ(fault, "the battle has 4097 participants, more than the 4096 cells of its field");
    // The header check looks at the participants too, so it refuses the same record.
    EXPECT_FALSE(replayHeaderFitsGame(*replay, fault));

    // Starts from a fresh sample, since the one before has too many participants and would be
    // refused for that first.
    replay = sampleReplay(false, 5);
    RoleActionEffect& effect = replay->actions[3].damageLists[1][0];
    effect.newBuffs.clear();
    // The keys run from 0 to one below the sum of states and arts, which fills the effect to
    // exactly the number allowed; that still passes.
    for (uint32_t k = 0; k < uint32_t(kBuffStates) + gameData.skillCount; ++k)
        effect.newBuffs[k] = 1;
    EXPECT_TRUE(replayFitsGame(*replay, fault)) << fault;
    // A key not used yet, so the effect now holds one buff more than allowed. The fault names the
    // number of buffs, not the key -1.
    effect.newBuffs[-1] = 1;
    EXPECT_FALSE(replayFitsGame(*replay, fault));
    EXPECT_EQ(fault, "action 3 holds an effect of " + std::to_string(kBuffStates + gameData.skillCount + 1) +
                         " new buffs, more than the 9 states and " + std::to_string(gameData.skillCount) + " arts");
    // The header holds no turns.
    EXPECT_TRUE(replayHeaderFitsGame(*replay, fault)) << fault;
}

// Each row spoils one thing in a sample that otherwise fits and expects the exact fault text, so a
// record refused for some other reason fails the row.
TEST_F(ReplayCheck, EachThingOutsideTheGameRefusesTheRecord)
{
    struct Row {
        const char* name;
        std::function<void(CReplayInfo&)> change;
        const char* fault;
    };
    // Returns a reference, so a row's change lands in the record itself. The rows that use it
    // capture it by reference, which holds because they run inside this function.
    const auto base = [](CReplayInfo& r) -> RoleActionEffect& { return r.actions[1].baseStates[0]; };
    const Row rows[] = {
        {"not loaded", [](CReplayInfo& r) { r.loaded = false; }, "not loaded"},
        {"battle beyond the table", [](CReplayInfo& r) { r.battleNumber = 4; },
         "battle 4 is outside the battle table (4 battles)"},
        {"negative battle", [](CReplayInfo& r) { r.battleNumber = -1; },
         "battle -1 is outside the battle table (4 battles)"},
        {"map beyond the maps", [](CReplayInfo& r) { r.battleMap = 2; }, "battle map 2 is not among the 2 battle maps"},
        {"participant outside the roles", [](CReplayInfo& r) { r.participantRoles[1] = 120; },
         "participant 1 is role 120, outside the role table"},
        {"team 2", [](CReplayInfo& r) { r.participantTeams[0] = 2; }, "participant 0 is in team 2"},
        {"party of 31", [](CReplayInfo& r) { r.team.assign(31, 0); },
         "the party holds 31 members, more than its 30 slots"},
        {"party member outside the roles", [](CReplayInfo& r) { r.team[1] = -1; },
         "party slot 1 is role -1, outside the role table"},
        {"move beyond 63", [](CReplayInfo& r) { r.actions[3].attacks[1].moveY = 64; },
         "action 3, command 1 moves to a cell beyond 63"},
        {"art outside", [](CReplayInfo& r) { r.actions[1].attacks[2].art = 1000; },
         "action 1, command 2 names art 1000 outside the art table"},
        {"item outside", [](CReplayInfo& r) { r.actions[1].attacks[0].item = -2; },
         "action 1, command 0 names item -2 outside the item table"},
        {"stolen art", [&](CReplayInfo& r) { base(r).stolenArt = 1000; },
         "action 1 steals art 1000 outside the art table"},
        {"stolen talent", [&](CReplayInfo& r) { base(r).stolenTalent = -3; },
         "action 1 steals talent -3 outside the art table"},
        {"stolen item", [&](CReplayInfo& r) { base(r).stolenItem = 968; },
         "action 1 steals item 968 outside the item table"},
        {"transformation", [](CReplayInfo& r) { r.actions[3].damageLists[1][0].transformedInto = 120; },
         "action 3 turns a role into role 120 outside the role table"},
        {"no participants", clearParticipants, "the battle has no participants"},
        {"worn item past the table", [](CReplayInfo& r) { r.participantRecords[0][RoleField::Weapon] = 968; },
         "participant 0 (role 3) wears item 968 as its weapon, outside the item table"},
        {"carried item past the table",
         [](CReplayInfo& r) { r.participantRecords[1][RoleField::CarriedItemFirst] = 2000; },
         "participant 1 (role 7) carries item 2000 in slot 1, outside the item table"},
        {"light art past the table", [](CReplayInfo& r) { r.participantRecords[1][RoleField::LightArt] = 1000; },
         "participant 1 (role 7) has art 1000 as its light art, outside the art table"},
        {"learned art past the table", [](CReplayInfo& r) { r.participantRecords[0][RoleField::ArtFirst + 5] = 1000; },
         "participant 0 (role 3) has learned art 1000 in slot 6, outside the art table"},
        {"action set past 999",
         [](CReplayInfo& r) {
             // 1016 is reported as it stands and fails the range, whereas 10017 in a later row is
             // reported as set 17.
             r.participantRecords[1][RoleField::Figure] = 1016;
             // Needed for the refusal: a role without frames may have any figure.
             r.participantRecords[1][RoleField::ActionFramesFirst + 2] = 4;
         },
         "participant 1 (role 7) strikes with action set 1016, outside 0-999"},
        {"a frame count no action set holds",
         [](CReplayInfo& r) {
             r.participantRecords[0][RoleField::Figure] = 5;
             // One count at the int16_t limit and the others at zero give the expected total: 4
             // times 32767 is 131068, far above 10000 and too large for 16 bits.
             for (int kind = 0; kind < 5; ++kind)
                 r.participantRecords[0][RoleField::ActionFramesFirst + kind] = int16_t(kind == 1 ? 32767 : 0);
         },
         "participant 0 (role 3) strikes with 131068 frames, more than the 10000 an action set can hold"},
        {"an action set the data folder lacks",
         [](CReplayInfo& r) {
             // Set 17 is within 0-999, so the range lets it through and the missing files refuse
             // it; this test writes no action sets.
             r.participantRecords[0][RoleField::Figure] = 10017;
             r.participantRecords[0][RoleField::ActionFramesFirst + 1] = 4;
         },
         "participant 0 (role 3) strikes with action set 17, which the data folder does not have (fight/fdx017)"},
        {"bag item past the table", [](CReplayInfo& r) { r.bag[2].item = 968; },
         "bag slot 2 holds item 968, outside the item table"},
        {"crafted item past the table", [](CReplayInfo& r) { r.craftedItem = 968; },
         "the crafted item 968 is outside the item table"},
        {"crafted armour art past the table", [](CReplayInfo& r) { r.craftedArmourLightArt = 1000; },
         "the crafted armour's art 1000 is outside the art table"},
        {"a code no command has", [](CReplayInfo& r) { r.actions[1].attacks[0].command = 14; },
         "action 1, command 0 has the code 14, which no command has"},
        {"a command of no role", [](CReplayInfo& r) { r.actions[1].attacks[1].actor = -2; },
         "action 1, command 1 is given by battle role -2, which no battle has"},
        {"a command of nobody", [](CReplayInfo& r) { r.actions[1].attacks[2].actor = -1; },
         "action 1, command 2 is given by battle role -1, which no battle has"},
        {"no code and no walk", [](CReplayInfo& r) { r.actions[3].attacks[0].command = CMD_NONE; },
         "action 3, command 0 has no code and no cell to walk to"},
        {"a turn of no role", [](CReplayInfo& r) { r.actions[2].actor = -2; },
         "action 2 is the turn of battle role -2, which no battle has"},
        {"a snapshot of no role", [&](CReplayInfo& r) { base(r).battleIndex = -5; },
         "action 1 holds a snapshot of battle index -5, which no battle has"},
        {"rounds without turns", [](CReplayInfo& r) { r.actions.clear(); },
         "the record holds no turns for its 4 rounds"},
        {"separator with content",
         [](CReplayInfo& r) {
             RoleActionEffect odd;
             odd.init(-1);
             odd.hpChange = 1;
             r.actions[4].baseStates.push_back(odd);
         },
         "action 4 holds a snapshot of battle index -1 with content"},
    };
    // Taken once before the rows and compared after each. It is not taken again, so a row that
    // changed a table makes the rows after it fail too; the first failing row is the one to look
    // at.
    const std::string tablesBefore = recordTables();
    const std::string battlesBefore(reinterpret_cast<const char*>(gameData.BattleTable),
                                    sizeof(BattleRecord) * size_t(gameData.battleCount));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new sample for each row keeps one row's damage out of the next.
        auto replay = sampleReplay(true, 5);
        row.change(*replay);
        std::string fault;
        EXPECT_FALSE(replayFitsGame(*replay, fault));
        EXPECT_EQ(fault, row.fault);
        // Compared as a plain truth value, so that a mismatch does not print two whole tables of
        // raw bytes.
        EXPECT_TRUE(recordTables() == tablesBefore);
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(gameData.BattleTable),
                                sizeof(BattleRecord) * size_t(gameData.battleCount)) == battlesBefore);
    }
}

// The fuzz targets' seeds of the refusals, made from the kept bandit replay:
// each parses and is refused for what it would write into the game.
TEST_F(ReplayCheck, TheRefusedSeedsOfTheFuzzTargetsAreRefusedForTheirRecords)
{
    // The faults give the demo's own values. The last total, 131100, is 4 times 32775: the 32767
    // of the spoiled count and 8 further frames.
    const struct {
        const char* file;
        const char* fault;
    } seeds[] = {
        {"refused_demo_worn_item_968", "participant 0 (role 0) wears item 968 as its weapon, outside the item table"},
        {"refused_demo_bag_item_968", "bag slot 0 holds item 968, outside the item table"},
        {"refused_demo_no_participants", "the battle has no participants"},
        {"refused_demo_figure_1016", "participant 0 (role 0) strikes with action set 1016, outside 0-999"},
        {"refused_demo_frames_32767",
         "participant 0 (role 0) strikes with 131100 frames, more than the 10000 an action set can hold"},
    };
    // Without these files a seed could be refused for a missing action set instead of the fault it
    // was made for.
    holdActionSets({0, 1, 2, 3, 4, 5, 6, 7}); // the demo's
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.file);
        std::ifstream in(std::string(MIREL_TEST_FIXTURES) + "/fuzz/replay_payload/" + seed.file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A seed that cannot be opened reads as empty; stopping here keeps that from showing up as
        // a parse failure.
        ASSERT_FALSE(bytes.empty());
        CReplayInfo replay;
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
        // The parser must take the seed to its last byte, which shows that the refusal below comes
        // from the check against the game and not from a malformed record.
        ASSERT_EQ(replay.parse(cursor, cursor + bytes.size()), int32_t(bytes.size())) << replay.refusal;
        std::string fault;
        EXPECT_FALSE(replayFitsGame(replay, fault));
        EXPECT_EQ(fault, seed.fault);
    }
}

} // namespace
