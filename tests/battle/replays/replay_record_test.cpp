// Recording a battle: turns and round markers, the commands and the effects
// each turn holds, the editing the hit code does, the positions of running
// dispatches and the sets of effects recorded where playback looks for them.
#include "battle/battle_fixture.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_recording.h"

#include "support/log_guard.h"
#include "ui/widgets/message_services.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a fresh record attached to field 0, which holds three roles at battle
// indices 0 to 2. Role 2 is added with different flags from the other two. Tests pass these
// indices, not role ids, to newAction, command and hurt.
class ReplayRecording : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        CObjBattle& f = makeField(0);
        for (int n = 0; n < 3; ++n)
            f.addRole(int16_t(10 + n), n == 2, 10 + n, 10, n == 2, false);
        replay = new CReplayInfo();
        f.replay = replay;
    }

    // Books an effect for role i (hp change), as a command or a script does.
    void hurt(int i, int hp) { field().roleAt(i)->actionEffect.hpChange = int16_t(hp); }
    // The HP changes of a list of snapshots (a separator as 9999).
    static std::vector<int> hps(const ReplayAction::EffectList& list)
    {
        // 9999 stands for a separator because no test here books that HP change, so one vector
        // comparison checks both the values and the borders between sets.
        std::vector<int> out;
        for (const RoleActionEffect& e : list)
            out.push_back(isSetSeparator(e) ? 9999 : e.hpChange);
        return out;
    }
    static attack_info command(int actor, int art)
    {
        // The art serves as a tag: tests give commands different numbers and later read them back
        // to see which command ended up at which position.
        attack_info c(static_cast<int16_t>(actor));
        c.command = CMD_ATTACK;
        c.art = int16_t(art);
        return c;
    }

    CReplayInfo* replay = nullptr; // the field's
};

TEST_F(ReplayRecording, ANewRecordIsEmptyAndReset)
{
    CReplayInfo fresh;
    EXPECT_EQ(fresh.magic, "MIRELReplayFile");
    EXPECT_TRUE(fresh.version.empty() && fresh.build.empty());
    EXPECT_FALSE(fresh.loaded);
    EXPECT_TRUE(fresh.actions.empty() && fresh.participantRoles.empty() && fresh.itemRecords.empty());
    EXPECT_EQ(fresh.actionCursor, -1);
    EXPECT_EQ(fresh.attackCursor, -1);
    EXPECT_EQ(fresh.currentAction, nullptr);
    EXPECT_NE(fresh.recordedAt, 0);
    CReplayInfo* owned = new CReplayInfo();
    // The pointer is taken by reference and set to null, so the second call below gets a null
    // pointer and has to accept it.
    deleteReplay(owned);
    EXPECT_EQ(owned, nullptr);
    deleteReplay(owned);
}

// newAction and newRoundMarker return the number of actions after the call, not the index of the
// new one: the first call gives 1 while its entry is actions[0].
TEST_F(ReplayRecording, TurnsAndRoundMarkersTakeTheirActorsRound)
{
    // Too large for the 16-bit round of an action. An action with actor -1 has no role to ask, so
    // it takes the field's count cut to its low 16 bits: 70000 - 65536 = 4464.
    field().roundCount = 70000;
    field().roleAt(1)->ownRounds = 5;
    field().roleAt(1)->actsAgain = 0x101;
    EXPECT_EQ(replay->newAction(-1), 1);
    EXPECT_EQ(replay->newAction(1), 2);
    // Here the round comes from the argument; the field's count of 70000 plays no part.
    EXPECT_EQ(replay->newRoundMarker(3), 3);
    const ReplayAction& marker = replay->actions[0];
    EXPECT_EQ(marker.actor, -1);
    EXPECT_EQ(marker.round, int16_t(70000 & 0xFFFF));
    EXPECT_EQ(marker.actsAgain, 0);
    EXPECT_EQ(replay->actions[1].actor, 1);
    EXPECT_EQ(replay->actions[1].round, 5);
    EXPECT_EQ(replay->actions[1].actsAgain, 1);
    EXPECT_EQ(replay->actions[2].round, 3);
}

// A set recorded before the action has any command goes to baseStates; once a command exists, the
// set goes to the list at that command's position. recordEffectSet returns how many roles it
// snapshotted.
TEST_F(ReplayRecording, EffectsGoToTheBaseStatesThenToTheLastCommandsList)
{
    replay->newAction(0);
    hurt(0, -1);
    hurt(2, -2);
    EXPECT_EQ(replay->recordEffectSet(), 2);
    // Pending effects stay on the roles after being recorded. Without this, the second set would
    // contain roles 0 and 2 again and return 3 instead of 1.
    field().clearActionEffects();
    EXPECT_EQ(replay->recordAttack(command(0, 5)), 0);
    hurt(1, -3);
    EXPECT_EQ(replay->recordEffectSet(), 1);
    const ReplayAction& a = replay->actions[0];
    EXPECT_EQ(hps(a.baseStates), (std::vector<int>{-1, -2}));
    ASSERT_EQ(a.damageLists.size(), 1u);
    EXPECT_EQ(hps(a.damageLists[0]), (std::vector<int>{-3}));
    // A list holds only affected roles, so an entry's place says nothing about its role. Entry 0
    // here belongs to role 1, which battleIndex tells.
    EXPECT_EQ(a.damageLists[0][0].battleIndex, 1);
}

TEST_F(ReplayRecording, ListsArePaddedSoThatTheLastCommandHasOne)
{
    replay->newAction(0);
    replay->recordAttack(command(0, 1));
    EXPECT_EQ(replay->recordEffectSet(), 0); // nobody received anything: an empty list
    EXPECT_EQ(replay->actions[0].damageLists.size(), 1u);

    replay->newAction(1);
    replay->recordAttack(command(1, 1));
    replay->recordAttack(command(1, 2));
    hurt(0, -7);
    // Two commands were recorded with no set in between. The set belongs to position 1, so an
    // empty list is first put in at position 0 to keep lists and commands on the same index.
    EXPECT_EQ(replay->recordEffectSet(), 1);
    const ReplayAction& a = replay->actions[1];
    ASSERT_EQ(a.damageLists.size(), 2u);
    EXPECT_TRUE(a.damageLists[0].empty());
    EXPECT_EQ(hps(a.damageLists[1]), (std::vector<int>{-7}));
}

TEST_F(ReplayRecording, OnlyRolesWithSomethingPendingAreSnapshotted)
{
    replay->newAction(0);
    // Having something pending is not judged by the numbers alone: this role is snapshotted with
    // an HP change of 0, while role 2 below is left out.
    field().roleAt(1)->actionEffect.newBuffs[4] = 2; // a new buff, every number 0
    field().roleAt(2)->actionEffect.reservedAfterImage = 1; // not part of the image
    EXPECT_EQ(replay->recordEffectSet(), 1);
    ASSERT_EQ(replay->actions[0].baseStates.size(), 1u);
    EXPECT_EQ(replay->actions[0].baseStates[0].battleIndex, 1);
    EXPECT_EQ(replay->actions[0].baseStates[0].newBuffs.size(), 1u);
}

TEST_F(ReplayRecording, WithoutAnActionNoCommandIsKeptAndEffectsWaitForTheFirst)
{
    hurt(0, -1);
    EXPECT_EQ(replay->recordEffectSet(), 1);
    EXPECT_EQ(replay->earlySets.size(), 1u);
    // With no action to hold it, the command is refused with -1, and dropLastAttack below must do
    // nothing. The effect set is kept in earlySets instead.
    EXPECT_EQ(replay->recordAttack(command(0, 1)), -1);
    EXPECT_EQ(replay->attackAt(0), nullptr);
    replay->dropLastAttack();
    EXPECT_TRUE(replay->actions.empty());
}

TEST_F(ReplayRecording, ASecondSetForOneCommandFollowsASeparator)
{
    replay->newAction(0);
    replay->recordAttack(command(0, 1));
    hurt(1, -1);
    replay->recordEffectSet();
    field().clearActionEffects();
    hurt(1, -2);
    replay->recordEffectSet();
    EXPECT_EQ(hps(replay->actions[0].damageLists[0]), (std::vector<int>{-1, 9999, -2}));
    // The pair is an action index and a command position. One separator between -1 and -2 means
    // two sets.
    EXPECT_EQ(replay->setsAt({0, 0}), 2);
}

// dropLastAttack: what stays of the lists and the base states.
TEST_F(ReplayRecording, DroppingTheLastCommandDropsTheListsAfterTheRest)
{
    // The expected remainder is the smaller of lists and commands - 1. With 3 commands and 3
    // lists, list 2 goes with its command; with 3 commands and 1 list, the dropped command had no
    // list, so the one list stays.
    struct Case {
        int commands;
        int lists;
        size_t listsLeft;
    } cases[] = {{1, 0, 0}, {1, 1, 0}, {3, 3, 2}, {3, 1, 1}, {3, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.commands << " commands, " << c.lists << " lists");
        replay->actions.clear();
        replay->newAction(0);
        for (int b = 0; b < 3; ++b)
            replay->actions[0].baseStates.emplace_back();
        for (int k = 0; k < c.commands; ++k)
            replay->recordAttack(command(0, k));
        // Setting the size directly gives list counts that recordEffectSet would pad, such as one
        // list for three commands.
        replay->actions[0].damageLists.resize(size_t(c.lists));
        replay->dropLastAttack();
        EXPECT_EQ(replay->actions[0].attacks.size(), size_t(c.commands - 1));
        EXPECT_EQ(replay->actions[0].damageLists.size(), c.listsLeft);
        // Base states belong to the action and not to a command, so dropping commands must leave
        // them alone.
        EXPECT_EQ(replay->actions[0].baseStates.size(), 3u);
    }
}

TEST_F(ReplayRecording, PositionsNameTheirCommandsAndOutcomesGoInPlace)
{
    replay->newAction(0);
    EXPECT_EQ(replay->recordAttack(command(0, 7)), 0);
    EXPECT_EQ(replay->recordAttack(command(0, 8)), 1);
    // attackAt points into the record itself, not at a copy, which is how a hit's outcome gets
    // written into a command already recorded. Positions outside the list give null.
    attack_info* first = replay->attackAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->art, 7);
    first->critical = 1;
    EXPECT_EQ(replay->actions[0].attacks[0].critical, 1);
    EXPECT_EQ(replay->attackAt(1)->art, 8);
    EXPECT_EQ(replay->attackAt(2), nullptr);
    EXPECT_EQ(replay->attackAt(-1), nullptr);
    // Only bytes 0-48 are kept.
    attack_info odd = command(0, 9);
    odd.reserved49 = 7;
    EXPECT_EQ(replay->attackAt(replay->recordAttack(odd))->reserved49, 0);
}

TEST_F(ReplayRecording, TheDispatcherRecordsEveryCommandBeforeItRuns)
{
    replay->newAction(0);
    attack_info apply(0);
    apply.command = CMD_APPLY_EFFECTS;
    battleRoleAIControl(apply);
    attack_info wait(0);
    wait.command = CMD_WAIT;
    battleRoleAIControl(wait);
    ASSERT_EQ(replay->actions[0].attacks.size(), 2u);
    EXPECT_EQ(replay->actions[0].attacks[0].command, CMD_APPLY_EFFECTS);
    EXPECT_EQ(replay->actions[0].attacks[1].command, CMD_WAIT);
    // The position is set only while a dispatch runs; after both have returned it is back at -1.
    EXPECT_EQ(replay->runningPosition(), -1);

    // Nothing is recorded in playback (playing, so no pause holds it).
    field().playback = true;
    field().playbackState.replayPlaying = true;
    battleRoleAIControl(apply);
    field().playback = false;
    EXPECT_EQ(replay->actions[0].attacks.size(), 2u);
}

// A ReplayDispatchScope records its command and makes that position the running one until it is
// destroyed, then the enclosing one runs again. Effects follow the running position, not the
// newest command.
TEST_F(ReplayRecording, EffectsAppliedDuringADispatchGoToItsList)
{
    replay->newAction(0);
    replay->recordAttack(command(0, 1));
    {
        ReplayDispatchScope outer(&field(), command(0, 2));
        EXPECT_EQ(outer.position(), 1);
        {
            ReplayDispatchScope counter(&field(), command(2, 3));
            EXPECT_EQ(replay->runningPosition(), 2);
            hurt(0, -4);
            recordAppliedEffects(&field());
            field().clearActionEffects();
        }
        EXPECT_EQ(replay->runningPosition(), 1);
        // List 2 already exists from the counter, yet this set goes back to list 1, because the
        // outer dispatch is running again.
        hurt(2, -5);
        recordAppliedEffects(&field());
        field().clearActionEffects();
    }
    // With none running: the last command's list.
    hurt(1, -6);
    recordAppliedEffects(&field());
    const ReplayAction& a = replay->actions[0];
    ASSERT_EQ(a.damageLists.size(), 3u);
    EXPECT_TRUE(a.damageLists[0].empty());
    EXPECT_EQ(hps(a.damageLists[1]), (std::vector<int>{-5}));
    EXPECT_EQ(hps(a.damageLists[2]), (std::vector<int>{-4, 9999, -6}));
    // Padding made list 0; it holds no set.
    EXPECT_EQ(replay->setsAt({0, 0}), 0);
    // The counter's -4 and the later -6 share list 2, since position 2 is both the counter's and
    // the last command's.
    EXPECT_EQ(replay->setsAt({0, 2}), 2);
}

TEST_F(ReplayRecording, AHitMovedBehindItsCountersKeepsItsPlace)
{
    replay->newAction(0);
    ReplayDispatchScope hit(&field(), command(0, 1));
    EXPECT_EQ(hit.position(), 0);
    // The pre-emptive counters: the hit goes behind them.
    const attack_info copy = *replay->attackAt(0);
    // The copy has to be taken before this, as attackAt points into the record. Dropping the hit
    // frees position 0, which the counter then takes.
    replay->dropLastAttack();
    {
        ReplayDispatchScope counter(&field(), command(2, 9));
        EXPECT_EQ(counter.position(), 0);
    }
    // The hit is recorded again at position 1 and its open scope is told so. Otherwise the scope
    // would still stand for position 0, now the counter's, and the outcome and effects below would
    // go there.
    replay->moveRunningDispatch(replay->recordAttack(copy));
    EXPECT_EQ(replay->runningPosition(), 1);
    replay->attackAt(replay->runningPosition())->hits = 2;
    hurt(2, -8);
    recordAppliedEffects(&field());
    const ReplayAction& a = replay->actions[0];
    EXPECT_EQ(a.attacks[0].art, 9);
    EXPECT_EQ(a.attacks[1].art, 1);
    EXPECT_EQ(a.attacks[1].hits, 2);
    ASSERT_EQ(a.damageLists.size(), 2u);
    EXPECT_EQ(hps(a.damageLists[1]), (std::vector<int>{-8}));
}

TEST_F(ReplayRecording, SetsBeforeTheFirstActionOpenItsBaseStates)
{
    hurt(0, -1);
    EXPECT_EQ(recordAppliedEffects(&field()), 1);
    field().clearActionEffects();
    EXPECT_EQ(recordAppliedEffects(&field()), 0); // an empty set is a set
    hurt(1, -2);
    recordAppliedEffects(&field());
    field().clearActionEffects();
    EXPECT_TRUE(replay->actions.empty());
    replay->newAction(-1);
    hurt(2, -3);
    recordAppliedEffects(&field());
    // The four sets are {-1}, {}, {-2} and {-3}. The empty one shows as two separators in a row,
    // and the set recorded after the action began follows the three that waited.
    EXPECT_EQ(hps(replay->actions[0].baseStates), (std::vector<int>{-1, 9999, 9999, -2, 9999, -3}));
    // A command position of -1 asks for the base states. Three separators make four sets.
    EXPECT_EQ(replay->setsAt({0, -1}), 4);
}

TEST_F(ReplayRecording, ScriptsPlaybackDoesNotRunApplyWithoutRecording)
{
    replay->newAction(0);
    {
        UnrecordedScriptScope totals(&field(), "计算总属性值");
        hurt(0, -1);
        ExpectLogged skipped("\"计算总属性值\" runs in action 0 are not recorded");
        EXPECT_EQ(recordAppliedEffects(&field()), 0);
    }
    EXPECT_TRUE(replay->actions[0].baseStates.empty());
    // A skipped application does not even count as an empty set, so the number of sets still
    // matches what playback will apply.
    EXPECT_EQ(replay->setsAt({0, -1}), 0);
    // The effect was never cleared, so once the scope has ended the same pending change is
    // recorded normally.
    EXPECT_EQ(recordAppliedEffects(&field()), 1);
}

TEST_F(ReplayRecording, AFieldWithoutARecordOrInPlaybackRecordsNothing)
{
    field().replay = nullptr;
    EXPECT_EQ(recordingReplay(&field()), nullptr);
    hurt(0, -1);
    EXPECT_EQ(recordAppliedEffects(&field()), 0);
    // With no record the scope takes no position. It lives until the test ends, so it is destroyed
    // after the record has been attached again.
    ReplayDispatchScope nothing(&field(), command(0, 1));
    EXPECT_EQ(nothing.position(), -1);
    // The record is back before playback is switched on, so the null result that follows is due to
    // playback alone.
    field().replay = replay;
    field().playback = true;
    EXPECT_EQ(recordingReplay(&field()), nullptr);
    field().playback = false;
    EXPECT_EQ(recordingReplay(&field()), replay);
}

} // namespace

namespace {

// These tests play whole battles through runBattle and inspect the record afterwards, instead of
// calling the recording functions themselves.
class RecordedBattle : public BattleGame {
protected:
    // Runs battle 0 on a field of the test's, which keeps its record.
    CReplayInfo& run()
    {
        CObjBattle& f = makeField(0);
        f.runBattle(false, false);
        EXPECT_NE(f.replay, nullptr);
        return *f.replay;
    }
    // Actor per recorded action, markers as "r<round>".
    static std::string actors(const CReplayInfo& replay)
    {
        std::string out;
        for (const ReplayAction& a : replay.actions) {
            // A turn with exactly one command gets no count; any other number is shown in
            // brackets. So "r1(0) 0@1 " is the marker of round 1 without commands, then actor 0 in
            // round 1 with one.
            out += a.actor < 0 ? "r" + std::to_string(a.round)
                               : std::to_string(a.actor) + "@" + std::to_string(a.round);
            out += a.attacks.size() == 1 ? " " : "(" + std::to_string(a.attacks.size()) + ") ";
        }
        return out;
    }
};

TEST_F(RecordedBattle, ATurnBasedBattleRecordsItsRoundsAndTurns)
{
    lineUp(0, {1, 2}, {3});
    // Three actors act per round, so the eighth action is the second of round 3 (3 + 3 + 2). That
    // is why the expected text ends at 1@3 and actor 2 has no third turn.
    int actionsLeft = 8;
    // The enemy falls in round 3.
    onAction = [&](CObjBattle& f, int16_t) {
        if (--actionsLeft == 0)
            role(3)[RoleField::Life] = 0, f.rebuildRoleGrid();
    };
    CReplayInfo& replay = run();
    EXPECT_TRUE(replay.loaded);
    // Participants are listed by role id, while the actions name actors by battle index: role 3
    // appears as actor 2.
    EXPECT_EQ(replay.participantRoles, (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(actors(replay), "r1(0) 0@1 1@1 2@1 r2(0) 0@2 1@2 2@2 r3(0) 0@3 1@3 ");
    EXPECT_EQ(replay.rounds, 3);
    EXPECT_EQ(replay.result, 1);
    for (const ReplayAction& a : replay.actions)
        for (const attack_info& c : a.attacks)
            EXPECT_EQ(c.command, CMD_APPLY_EFFECTS);
}

TEST_F(RecordedBattle, AHalfRealTimeBattleRecordsTurnsWithTheirOwnRounds)
{
    gameData.battleMode = 2;
    lineUp(0, {1}, {3});
    // The script gives each living role 10 - $i, so index 0 gets 10 and index 1 gets 9, and the
    // two differ in action value.
    script("计算行动值", "对每一个 &S所有活着角色 之中的 $i {\n"
                         "    #角色 <-- ?S战场角色资料($i)\n"
                         "    $角色.行动值 <-- 10 - $i\n"
                         "}\n");
    int actionsLeft = 5;
    onAction = [&](CObjBattle& f, int16_t) {
        if (--actionsLeft == 0)
            role(3)[RoleField::Life] = 0, f.rebuildRoleGrid();
    };
    CReplayInfo& replay = run();
    EXPECT_EQ(replay.battleMode, 2);
    // One turn per actor the trace shows, in its order; no round markers.
    const std::vector<std::string> turns = traced("actor ");
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(replay.actions.size(), turns.size());
    int greatest = 0;
    for (size_t k = 0; k < turns.size(); ++k) {
        // Six characters are skipped, the length of "actor " with its space, leaving the actor's
        // number to parse.
        EXPECT_EQ(replay.actions[k].actor, std::stoi(turns[k].substr(6))) << turns[k];
        greatest = std::max(greatest, int(replay.actions[k].round));
    }
    // Without round markers, the battle's round count is the highest own round found among the
    // turns.
    EXPECT_EQ(replay.rounds, greatest);
    EXPECT_EQ(replay.result, 1);
}

TEST_F(RecordedBattle, ALostBattleKeepsItsResult)
{
    lineUp(0, {1}, {3});
    // The player's only role falls during the first action. That turn still stays in the record,
    // and the battle ends in round 1 before the enemy acts.
    onAction = [&](CObjBattle& f, int16_t) { role(1)[RoleField::Life] = 0, f.rebuildRoleGrid(); };
    CReplayInfo& replay = run();
    EXPECT_EQ(replay.result, 2);
    EXPECT_EQ(replay.rounds, 1);
    EXPECT_EQ(actors(replay), "r1(0) 0@1 ");
}

} // namespace
