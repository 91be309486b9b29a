// The battle loop: the end test, the rounds and their hooks, the round limits
// of both modes, a battle ended by a script, and what the battle reports.
#include "battle/battle_fixture.h"

#include "base/headless_mode.h"
#include "support/log_guard.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/ui_messages.h"
#include "world/maps/map_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Plays battles with scripted hooks and checks when the loop ends them, in what order it calls the
// hooks and what it reports. A typical test lines up two sides, replaces some hook scripts, plays,
// and reads the trace by line prefix such as "round ", "actor ", "call " or "result ". Scripts
// steer a battle through its state, where 1 is won and 2 is lost, while onAction steps in from C++
// at a role's action. The end test and the timer messages are checked on a field directly. Trace
// and scripts last beyond one play, so a test that plays again clears or replaces what it
// compares.
class BattleLoop : public BattleGame {};

// Every living role's action value from a table of battle index -> value.
std::string actionValues(const std::string& table)
{
    // The text is a complete block of statements ending in a newline, so it can stand alone as the
    // hook or be placed between the braces of a condition.
    return "&值 <-- " + table +
           "\n"
           "对每一个 &S所有活着角色 之中的 $i {\n"
           "    #角色 <-- ?S战场角色资料($i)\n"
           "    如果 $i 属于 &值 那么 $角色.行动值 <-- $值[$i] 否则 $角色.行动值 <-- 0\n"
           "}\n";
}

TEST_F(BattleLoop, EndTestLooksForLivingRolesOfEachSide)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> roles; // team, alive
        int resultBefore;
        int expected;
    };
    // A side without a living member has fallen, and the enemies are looked at first: with no
    // roles, or with both sides down, the answer is 1. Only when both sides stand is the earlier
    // result kept, which is how a result set by a script survives this test.
    const Case cases[] = {
        {"no role at all", {}, 0, 1},
        {"both sides standing", {{0, true}, {1, true}}, 0, 0},
        {"both sides standing keep a result set before", {{0, true}, {1, true}}, 2, 2},
        {"the enemies fallen", {{0, true}, {1, false}}, 0, 1},
        {"both sides fallen is won", {{0, false}, {1, false}}, 0, 1},
        {"the party fallen", {{0, false}, {1, true}, {1, true}}, 0, 2},
        {"a third side does not count", {{0, true}, {2, true}}, 0, 1},
    };
    for (const Case& c : cases) {
        CObjBattle& field = makeField();
        for (const auto& [team, alive] : c.roles) {
            const int16_t i = field.addRole(1, team != 0, -1, -1, true, false);
            // addRole only tells two sides apart, so team 2 has to be written into the role
            // afterwards.
            field.roleAt(i)->team = int8_t(team);
            field.roleAt(i)->alive = alive ? 1 : 0;
        }
        field.result = c.resultBefore;
        EXPECT_EQ(field.endTest(), c.expected) << c.name;
        EXPECT_EQ(field.result, c.expected) << c.name;
    }
}

// The round limit takes effect inside round 151: both roles still act in it, but the battle is
// lost before the round-end hooks. That gives 151 round lines, 151 * 2 = 302 actions and 150 calls
// of each round-end hook.
TEST_F(BattleLoop, ATurnBasedBattlePlaysRound150WholeAndEndsAfterRound151)
{
    lineUp(0, {0}, {1});
    script("每回合前的处理", "&结果 <-- {}\n");
    const std::string log = captureOutput([&] { EXPECT_FALSE(play(0)); });
    EXPECT_NE(log.find("battle starts\n"), std::string::npos);
    EXPECT_EQ(lastBattleResult, 2);
    EXPECT_EQ(lastBattleRounds, 151);
    EXPECT_EQ(traced("round ").size(), 151u);
    // Both roles act in round 151; the round-end hooks ran after the first 150 only.
    const std::vector<std::string> actors = traced("actor ");
    ASSERT_EQ(actors.size(), 302u);
    EXPECT_EQ(actors[300], "actor 0 round 151");
    EXPECT_EQ(actors[301], "actor 1 round 151");
    EXPECT_EQ(traced("call 每回合后的处理").size(), 150u);
    EXPECT_EQ(traced("call battle/battle0000_run_after_round").size(), 150u);
    // The result line is the very last one, so the end hooks run before the battle reports. A
    // hook's trace line after it would break this check.
    EXPECT_EQ(trace.back(), "result 2 rounds 151");
    EXPECT_EQ(traced("call 每场战斗结束后的处理").size(), 1u);
}

// In this mode the limit is on the turns of a single role. With values 60 and 30 role 0 takes 300
// turns while role 1 takes 150, and the battle ends on role 0's next one. The reported 301 is
// therefore role 0's turn count, not the total of 450 actions.
TEST_F(BattleLoop, TheThreeHundredAndFirstTurnOfARoleEndsAHalfRealTimeBattleBeforeItActs)
{
    gameData.battleMode = 2;
    lineUp(0, {0}, {1});
    script("计算行动值", actionValues("{0: 60, 1: 30}"));
    EXPECT_FALSE(play(0));
    EXPECT_EQ(lastBattleResult, 2);
    EXPECT_EQ(lastBattleRounds, 301);
    const std::vector<std::string> actors = traced("actor ");
    const auto turns = [&](const std::string& who) {
        // rfind with position 0 is a test for a prefix. The space at the end of "actor 1 " keeps
        // it from matching a longer index such as 10.
        return std::count_if(actors.begin(), actors.end(),
                             [&](const std::string& line) { return line.rfind(who, 0) == 0; });
    };
    // The faster role acts twice as often; its 301st turn never comes.
    EXPECT_EQ(turns("actor 0 "), 300);
    EXPECT_EQ(turns("actor 1 "), 150);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string("actor 0 round 300")), 1);
    // Without rounds there is nothing to announce: neither the round lines nor the general hooks
    // around a round appear.
    EXPECT_TRUE(traced("round ").empty());
    EXPECT_TRUE(traced("call 每回合前的处理").empty());
    EXPECT_TRUE(traced("call 每回合后的处理").empty());
    // The ticks that were not waited for are on the ledger: 16 ms each.
    EXPECT_GT(nominalWaitMs, 0u);
    EXPECT_EQ(nominalWaitMs % 16, 0u);
}

TEST_F(BattleLoop, AScriptThatSetsTheBattleStateEndsTheBattle)
{
    struct Case {
        const char* name;
        const char* hook;
        int state;
        bool won;
        int rounds;
    };
    const Case cases[] = {
        {"lost from a turn's end in round 3", "角色行动后的处理", 2, false, 3},
        {"won from a round's end in round 2", "每回合后的处理", 1, true, 2},
    };
    for (const Case& c : cases) {
        trace.clear();
        lineUp(0, {0}, {1});
        // Every hook is set back to doing nothing first. Otherwise the hook of the first case
        // would still be in place in the second and could end the battle with the wrong result.
        for (const char* name : kScripts)
            script(name, "; 不做什么\n");
        script(c.hook, "如果 $S当前回合数 = " + std::to_string(c.rounds) + " 那么 $S战斗状态 <-- " +
                           std::to_string(c.state) + "\n");
        EXPECT_EQ(play(0), c.won) << c.name;
        EXPECT_EQ(lastBattleRounds, c.rounds) << c.name;
        EXPECT_EQ(trace.back(), "result " + std::to_string(c.won ? 1 : 2) + " rounds " + std::to_string(c.rounds))
            << c.name;
    }
}

TEST_F(BattleLoop, TheBattlesOwnHooksAreCalledWhereTheyExist)
{
    lineUp(3, {0}, {1});
    script("battle/battle0003_run_before_battle", "显示并换行 \"own start\"\n");
    script("battle/battle0003_run_after_round", "$S战斗状态 <-- 1\n");
    const std::string log = captureOutput([&] { EXPECT_TRUE(play(3)); });
    EXPECT_NE(log.find("own start"), std::string::npos);
    const std::vector<std::string> calls = traced("call ");
    // At each point the general hook comes first and the battle's own, with its number padded to
    // four digits, follows. The action values are worked out three times for two roles: before
    // each choice, and once more when nobody is left to act and the round ends.
    const std::vector<std::string> expected = {
        "call 每场战斗开始前的处理",
        "call battle/battle0003_run_before_battle",
        "call 每回合前的处理",
        "call battle/battle0003_run_before_round",
        "call 计算行动值",
        "call 角色行动前的处理",
        "call battle/battle0003_run_before_role_act",
        "call 计算总属性值 0",
        "call 角色行动后的处理",
        "call battle/battle0003_run_after_role_act",
        "call 计算行动值",
        "call 角色行动前的处理",
        "call battle/battle0003_run_before_role_act",
        "call 计算总属性值 1",
        "call 角色行动后的处理",
        "call battle/battle0003_run_after_role_act",
        "call 计算行动值",
        "call 每回合后的处理",
        "call battle/battle0003_run_after_round",
        "call 每场战斗结束后的处理",
        "call battle/battle0003_run_after_battle",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(BattleLoop, TheRoundAndTurnTablesBecomeTheBattleLogsText)
{
    setArtName(5, "青禾拳");
    setArtName(6, "流云剑");
    lineUp(0, {0}, {1});
    // Keys are art numbers and values are counts: 2.6 is shown rounded as *3, while 0 adds the
    // name without a count. Number 2000 is outside the art table, so it is logged and dropped, and
    // the other entries still appear.
    script("每回合前的处理", "&结果 <-- {5: 2.6, 6: 0, 2000: 1}\n");
    // Only actor 1 sets a turn table, so actor 0 still sees the round's text. The turn's text
    // replaces it: -1 shows a bare name like 0 does, and art 6 comes before 5 because the order is
    // the table's own, not that of the numbers.
    script("角色行动前的处理", "如果 $S行动者战场ID = 1 那么 &结果 <-- {6: -1, 5: 1}\n");
    script("每回合后的处理", "$S战斗状态 <-- 1\n");
    std::vector<std::string> shown;
    onAction = [&](CObjBattle& field, int16_t) { shown.push_back(field.battleLogText); };
    {
        ExpectLogged leftOut("Battle 0: 每回合前的处理 names art 2000, which is not in the art table; the entry is "
                             "left out.");
        play(0);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"青禾拳*3#流云剑#", "流云剑#青禾拳*1#"}));
}

TEST_F(BattleLoop, AHalfRealTimeBattleInWhichNobodyCanActEndsLost)
{
    gameData.battleMode = 2;
    lineUp(0, {0}, {1});
    // Role 0 acts once; then every action value is 0.
    script("计算行动值", "如果 ?S变量是否存在(\"G已行动\") = 0 那么 {\n" + actionValues("{0: 50}") +
                            "} 否则 {\n" + actionValues("{}") + "}\n");
    script("角色行动后的处理", "$G已行动 <-- 1\n");
    {
        ExpectLogged givenUp("Battle 0: no role could act in 100 choices in a row; the battle is lost.");
        EXPECT_FALSE(play(0));
    }
    EXPECT_EQ(traced("actor ").size(), 1u);
    // One calculation leads to role 0's single action, then 100 choices without an actor follow, 1
    // + 100 in all. This limit is what stops a battle in which no slice can grow.
    EXPECT_EQ(traced("call 计算行动值").size(), 101u);
    EXPECT_EQ(lastBattleResult, 2);
    EXPECT_EQ(lastBattleRounds, 1);
}

TEST_F(BattleLoop, ARewindRestartsTheLoopUntilTheBattleHasAResult)
{
    lineUp(0, {0}, {1});
    script("每回合后的处理", "如果 $S当前回合数 = 2 那么 $S战斗状态 <-- 1\n");
    int rewinds = 0;
    onAction = [&](CObjBattle& field, int16_t) {
        // Round 2 of the first pass rewinds; so does the last action once a result is set.
        if (rewinds == 0 && field.roundCount == 2) {
            // The counter lets the second pass go through. Without it round 2 would rewind each
            // time and the battle would not end.
            ++rewinds;
            throw ZYR_Exception(ERR_REPLAY_REWIND, "Replay rewind");
        }
    };
    EXPECT_TRUE(play(0));
    // The start hook and round 1 appear twice because a rewind starts the battle again from its
    // beginning; only the second pass reaches the end of round 2 and wins.
    EXPECT_EQ(traced("call 每场战斗开始前的处理").size(), 2u);
    EXPECT_EQ(traced("round 1").size(), 2u);
    EXPECT_EQ(trace.back(), "result 1 rounds 2");

    // A rewind after the result ends the battle: no end hooks, no new result.
    trace.clear();
    script("每回合后的处理", "; 不做什么\n");
    onAction = [](CObjBattle& field, int16_t) {
        field.result = 1;
        throw ZYR_Exception(ERR_REPLAY_REWIND, "Replay rewind");
    };
    // Cleared so that a result left by the first battle cannot be mistaken for one from this
    // battle. play then returns false although the field's result was 1, since the rewind cuts off
    // the report.
    lastBattleResult = 0;
    EXPECT_FALSE(play(0));
    EXPECT_TRUE(traced("result ").empty());
    EXPECT_TRUE(traced("call 每场战斗结束后的处理").empty());
    EXPECT_EQ(currentBattle, nullptr);

    // Any other code leaves the battle.
    onAction = [](CObjBattle&, int16_t) { throw ZYR_Exception(ERR_INDEX, "elsewhere"); };
    EXPECT_THROW(play(0), ZYR_Exception);
    EXPECT_EQ(currentBattle, nullptr);
}

TEST_F(BattleLoop, TheHelpAndTheEndTipGoToTheLogInTheHeadlessModeWhenTheirKeysAreSet)
{
    lineUp(0, {0}, {1});
    folder().write("mirel/text/battle_help.txt", "战斗说明");
    folder().write("mirel/text/battle_end_tip.txt", "小提示");
    // The start hook decides the battle at once, so the four runs need no rounds and differ only
    // in the two keys.
    script("每场战斗开始前的处理", "$S战斗状态 <-- 1\n");
    struct Case {
        int help, tip;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
        UserConfig->setInt("ShowHelpWhenBattle", c.help, "");
        UserConfig->setInt("ShowTipWhenBattleEnd", c.tip, "");
        const std::string log = captureOutput([&] { play(0); });
        // Help and tip share the same heading in the log, so the path and the file's text tell
        // them apart. Each is also checked for absence when its key is 0.
        EXPECT_EQ(log.find(utf8(u8"Battle help mirel/text/battle_help.txt:\n战斗说明\n")) != std::string::npos,
                  c.help != 0)
            << log;
        EXPECT_EQ(log.find(utf8(u8"Battle help mirel/text/battle_end_tip.txt:\n小提示\n")) != std::string::npos,
                  c.tip != 0)
            << log;
    }
}

TEST_F(BattleLoop, TheFieldTakesItsTimersOnlyInTheBattlePlace)
{
    CObjBattle& field = makeField();
    // The table below copies the timer pointers, so the timers must already exist, and runBattle
    // is what makes them here.
    field.runBattle(false, true); // no roles: won at once; the field keeps its timers
    ASSERT_NE(field.blinkTimer, nullptr);
    ASSERT_NE(field.tickTimer, nullptr);
    gameData.battleMode = 2;
    field.addRole(1, false, 3, 3, true, false);
    field.roleAt(0)->actionValue = 10;
    field.tickThreshold = 18000;
    struct Case {
        const char* name;
        int place;
        CObjTimer* timer;
        int32_t uiState;
        int32_t handled;
        bool blinked;
        int32_t slice;
    };
    // handle_message answers 1 for a timer it used and 0 for one it passed over. A tick counts
    // only during the wait, when a value of 10 grows the slice by 15; outside the battle place
    // even the blink is refused.
    const Case cases[] = {
        {"the blink", Place::Battle, field.blinkTimer, BATTLE_UI_IDLE, 1, true, 0},
        {"a tick while nobody waits", Place::Battle, field.tickTimer, BATTLE_UI_IDLE, 0, false, 0},
        {"a tick while the wait runs", Place::Battle, field.tickTimer, BATTLE_UI_TICK_WAIT, 1, false, 15},
        {"outside the battle place", Place::Scene, field.blinkTimer, BATTLE_UI_TICK_WAIT, 0, false, 0},
    };
    for (const Case& c : cases) {
        header()[StateWord::currentPlace] = int16_t(c.place);
        field.uiState = c.uiState;
        // The same role serves all four cases, so its slice goes back to 0 before each one. The
        // blink phase flips back and forth, so it is compared with its earlier state and not with
        // a fixed value.
        field.roleAt(0)->timeSlice = 0;
        const bool blink = field.blinkPhase;
        EXPECT_EQ(field.handle_message(MSG_TIMER, TIMER_TICK, c.timer), c.handled) << c.name;
        EXPECT_EQ(field.blinkPhase != blink, c.blinked) << c.name;
        EXPECT_EQ(field.roleAt(0)->timeSlice, c.slice) << c.name;
    }
}

TEST_F(BattleLoop, ARoleFoundWithoutHpHasFallenAndTheTraceSaysSo)
{
    lineUp(0, {0, 2}, {1});
    // The script names role 2, but the trace uses battle indexes: the party {0, 2} takes indexes 0
    // and 1 and the enemy gets 2. So "death 1" is role 2, which falls before its turn, and index 2
    // acts next.
    script("角色行动后的处理", "如果 $S行动者战场ID = 0 那么 {\n"
                               "    #人物 <-- ?S角色资料(2)\n    $人物.当前生命 <-- 0\n    ?S战场数据修正()\n"
                               "}\n");
    script("每回合后的处理", "$S战斗状态 <-- 1\n");
    play(0);
    EXPECT_EQ(traced("death "), (std::vector<std::string>{"death 1"}));
    EXPECT_EQ(traced("actor "), (std::vector<std::string>{"actor 0 round 1", "actor 2 round 1"}));
}

} // namespace
