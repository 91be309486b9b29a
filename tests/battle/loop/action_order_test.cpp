// Who acts next: the turn-based order by action value with the waiting roles
// after it, the half-real-time tick and its threshold, and the progress bar.
#include "battle/battle_fixture.h"

#include "battle/loop/action_order.h"
#include "graphics/surface_factory.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks which role a battle lets act next, in both battle modes. The turn-based tests play a
// battle whose action values come from a script, end it after round 1 and compare the battle
// indexes read back from the trace. The half-real-time tests mostly skip the loop: they build a
// field by hand with chosen time slices and a threshold, then call the tick, the reach test or
// nextActor directly. Slices, action values and hasActed flags live on the field's roles, so the
// table-driven tests build a new field or battle for each case. The last test covers the progress
// bar, which is drawn from the same slices and threshold.
class ActionOrder : public BattleGame {
protected:
    // The actors of round 1 as battle indexes; the battle ends after it.
    std::vector<int> firstRound(int b = 0)
    {
        // Setting the battle state to 1 in the round-end hook stops the battle as won, so the
        // trace holds the actors of one round. This replaces that hook, so a test must not rely on
        // its own version of it.
        script("每回合后的处理", "$S战斗状态 <-- 1\n");
        play(b);
        std::vector<int> actors;
        // A trace line reads like "actor 2 round 1": substr(6) drops "actor " and stoi stops at
        // the next space, which leaves 2.
        for (const std::string& line : traced("actor "))
            actors.push_back(std::stoi(line.substr(6)));
        return actors;
    }
    // 计算行动值 giving each living role its value from a table (0 when absent).
    void actionValues(const std::string& table)
    {
        // The script loops over living roles only, so a dead role keeps the value it had. The
        // table's keys are battle indexes, not role numbers.
        script("计算行动值", "&值 <-- " + table +
                                "\n对每一个 &S所有活着角色 之中的 $i {\n"
                                "    #角色 <-- ?S战场角色资料($i)\n"
                                "    如果 $i 属于 &值 那么 $角色.行动值 <-- $值[$i] 否则 $角色.行动值 <-- 0\n"
                                "}\n");
    }
    // A field of n living roles, alternating sides, with the given slices.
    CObjBattle& tickField(const std::vector<int32_t>& slices, int32_t threshold)
    {
        CObjBattle& field = makeField();
        for (size_t i = 0; i < slices.size(); ++i) {
            // Role records start at 1 while battle indexes start at 0, and odd indexes go to the
            // enemy side: slices {0, 18000} give index 0 to team 0 and index 1 to team 1.
            const int16_t index = field.addRole(int16_t(i + 1), i % 2 != 0, -1, -1, true, false);
            field.roleAt(index)->timeSlice = slices[i];
        }
        // A threshold of 0 stands for one not chosen yet; the test of the first half-real-time
        // choice starts from that.
        field.tickThreshold = threshold;
        field.uiState = BATTLE_UI_TICK_WAIT;
        field.bindBattleVariables();
        return field;
    }
};

TEST_F(ActionOrder, TurnBasedRolesActByDescendingActionValueAndEqualValuesByIndex)
{
    struct Case {
        const char* name;
        std::string values;
        int players;
        std::vector<int> expected;
    };
    // Twenty equal values need a real tie-break by index: an unstable sort may leave a short list
    // in order by luck, but is not bound to do so for a longer one.
    std::vector<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(i);
    const Case cases[] = {
        {"50, 80, 80", "{0: 50, 1: 80, 2: 80}", 2, {1, 2, 0}},
        {"negative values last", "{0: -5, 1: 0, 2: 3}", 2, {2, 1, 0}},
        {"twenty equal values", "{}", 10, twenty},
    };
    for (const Case& c : cases) {
        // The trace runs on from case to case; without clearing it, firstRound would also return
        // the actors of the case before.
        trace.clear();
        emptyBattle(0);
        const int total = int(c.expected.size());
        for (int i = 0; i < total; ++i) {
            fighter(i, 100);
            // Enemy slots count from 0 again: with 2 players, i = 2 goes to enemy slot 0 and still
            // gets battle index 2.
            if (i < c.players)
                placeInRecord(0, BattleField::PlayerFirst, i, i, i, 5);
            else
                placeInRecord(0, BattleField::EnemyFirst, i - c.players, i, i, 9);
        }
        actionValues(c.values);
        srand(kSeed);
        // The enemies are shuffled over their cells, not their indexes.
        EXPECT_EQ(firstRound(), c.expected) << c.name;
    }
}

TEST_F(ActionOrder, DeadRolesAreSkippedAndARoleAddedInTheRoundActsInIt)
{
    lineUp(0, {0, 1}, {2});
    fighter(7, 100);
    actionValues("{0: 10, 1: 90, 2: 50, 3: 70}");
    // Role 1 falls before the round; after the first action a new enemy joins.
    script("每场战斗开始前的处理", "#角色 <-- ?S战场角色资料(1)\n$角色.是否存活 <-- 0\n");
    // The head count of 3 makes the hook fire once: after role 2 acts the new enemy raises it to
    // 4. The newcomer has index 3 and value 70, so it goes before role 0 with 10.
    script("角色行动后的处理", "如果 $S战场总人数 = 3 那么 ?S增加战斗角色(7, 1, 30, 30, 1, 0)\n");
    EXPECT_EQ(firstRound(), (std::vector<int>{2, 3, 0}));
}

// By value alone the order would be 3, 5, 0, 1, 2, 4. Roles 3 and 5 wait on their first turn, so
// the others follow, and the two come back at the end with actsAgain set.
TEST_F(ActionOrder, WaitingRolesActAgainAfterTheOthersInTheOrderTheyWaited)
{
    lineUp(0, {0, 1, 2}, {3, 4, 5});
    actionValues("{0: 60, 1: 50, 2: 40, 3: 90, 4: 20, 5: 80}");
    std::vector<std::string> again;
    onAction = [&](CObjBattle& field, int16_t actor) {
        CBattleRole& role = *field.roleAt(actor);
        // The early return keeps a role on its second turn from waiting once more; the list it
        // fills shows that the flag was set for exactly those two turns.
        if (role.actsAgain) {
            again.push_back(std::to_string(actor));
            return;
        }
        if (actor == 3 || actor == 5) {
            attack_info wait(actor);
            wait.command = CMD_WAIT;
            battleRoleAIControl(wait);
        }
    };
    EXPECT_EQ(firstRound(), (std::vector<int>{3, 5, 0, 1, 2, 4, 3, 5}));
    EXPECT_EQ(again, (std::vector<std::string>{"3", "5"}));
}

// The values start as 0, 10 and 20, so role 2 acts first. The next calculation sees 2 as the last
// actor and gives role 0 a value of 100, which puts it before role 1 with 10. This works only if
// the values are worked out again before each choice.
TEST_F(ActionOrder, AnActionValueChangedInTheRoundReordersTheRolesStillToAct)
{
    lineUp(0, {0, 1}, {2});
    // After the first action role 0 becomes the fastest of those left.
    script("计算行动值", "对每一个 &S所有活着角色 之中的 $i {\n"
                         "    #角色 <-- ?S战场角色资料($i)\n"
                         "    $角色.行动值 <-- 10 * $i\n"
                         "    如果 $i = 0 且 $S行动者战场ID = 2 那么 $角色.行动值 <-- 100\n"
                         "}\n");
    EXPECT_EQ(firstRound(), (std::vector<int>{2, 0, 1}));
}

TEST_F(ActionOrder, TheTickChoosesTheGreatestSliceAtTheThresholdOrLetsAllGrow)
{
    struct Case {
        const char* name;
        std::vector<int32_t> slices;
        std::vector<int16_t> values;
        int speed;
        int expectedActor; // -1: nobody yet
        std::vector<int32_t> slicesAfter;
        int32_t threshold = 18000;
    };
    // The growth in these rows equals value * (8 + speed) / 8: a value of 30 gives 30 at speed 0,
    // 45 at speed 4 and 60 at speed 8. When a role is chosen no slice changes. In the last row
    // role 0 reaches the threshold by this growth and is still not chosen, so the choice looks at
    // the slices before they grow.
    const Case cases[] = {
        {"18500 before 18000", {18000, 18500, 100}, {10, 10, 10}, 4, 1, {18000, 18500, 100}},
        {"equal slices: the lower index", {100, 18200, 18200}, {10, 10, 10}, 4, 1, {100, 18200, 18200}},
        {"below the threshold all grow, speed 4", {0, 17000, -40}, {30, 30, 30}, 4, -1, {45, 17045, 5}},
        {"speed 0 grows by the value", {0, 0}, {30, -7}, 0, -1, {30, -7}},
        {"speed 8 grows by twice the value", {0, 0}, {30, 7}, 8, -1, {60, 14}},
        {"growth stops at the int32 end", {2147483600, 0}, {100, 1}, 8, -1, {2147483647, 2}, 2147483647},
    };
    for (const Case& c : cases) {
        BattleSpeed = c.speed;
        CObjBattle& field = tickField(c.slices, c.threshold);
        for (size_t i = 0; i < c.values.size(); ++i)
            field.roleAt(int32_t(i))->actionValue = c.values[i];
        EXPECT_EQ(field.halfRealTimeTick(), c.expectedActor >= 0) << c.name;
        if (c.expectedActor >= 0) {
            EXPECT_EQ(field.tickActor, c.expectedActor) << c.name;
            EXPECT_EQ(field.uiState, BATTLE_UI_IDLE) << c.name;
        } else {
            EXPECT_EQ(field.uiState, BATTLE_UI_TICK_WAIT) << c.name;
        }
        for (size_t i = 0; i < c.slicesAfter.size(); ++i)
            EXPECT_EQ(field.roleAt(int32_t(i))->timeSlice, c.slicesAfter[i]) << c.name << " role " << i;
    }
}

// Role 0 has 20000, above the threshold, yet is not chosen because it has acted: its slice drops
// to 0, the flag is cleared and it grows in the same tick. A value of 20 growing by 30 is the rate
// of speed 4.
TEST_F(ActionOrder, ARoleThatHasActedStartsAgainFromNothingAndTheDeadNeverGrow)
{
    CObjBattle& field = tickField({20000, 5000, 3000}, 18000);
    field.roleAt(0)->hasActed = 1;
    field.roleAt(2)->alive = 0;
    for (int i = 0; i < 3; ++i)
        field.roleAt(i)->actionValue = 20;
    EXPECT_FALSE(field.halfRealTimeTick());
    EXPECT_EQ(field.roleAt(0)->hasActed, 0);
    EXPECT_EQ(field.roleAt(0)->timeSlice, 30);
    EXPECT_EQ(field.roleAt(1)->timeSlice, 5030);
    EXPECT_EQ(field.roleAt(2)->timeSlice, 3000);
}

TEST_F(ActionOrder, NobodyAbleToReachTheThresholdAnswersAtOnce)
{
    struct Case {
        const char* name;
        std::vector<int16_t> values;
        std::vector<int32_t> slices;
        bool hasActed;
        bool canReach;
    };
    // With no positive value nobody can grow to the threshold, so only a slice already there
    // helps. The last row has such a slice, but hasActed means it will be reset, so it does not
    // count.
    const Case cases[] = {
        {"a positive value", {0, 5}, {0, 0}, false, true},
        {"no positive value", {0, -5}, {0, 0}, false, false},
        {"a slice at the threshold", {0, 0}, {18000, 0}, false, true},
        {"a slice at the threshold of a role that has acted", {0, 0}, {18000, 0}, true, false},
    };
    for (const Case& c : cases) {
        CObjBattle& field = tickField(c.slices, 18000);
        for (size_t i = 0; i < c.values.size(); ++i)
            field.roleAt(int32_t(i))->actionValue = c.values[i];
        field.roleAt(0)->hasActed = c.hasActed ? 1 : 0;
        EXPECT_EQ(field.someRoleCanReachThreshold(), c.canReach) << c.name;
    }
    // nextActor answers -1 at once, without a wait, when nobody can.
    gameData.battleMode = 2;
    CObjBattle& field = tickField({0, 0}, 18000);
    // Starting from idle makes the later check meaningful: a wait would have left the tick-wait
    // state behind. Headless mode is off so that the path with real waits is the one tested.
    field.uiState = BATTLE_UI_IDLE;
    headlessMode = false;
    EXPECT_EQ(field.nextActor(), -1);
    EXPECT_EQ(field.uiState, BATTLE_UI_IDLE);
}

// Role 0's value doubles between the two choices and the threshold stays at 18000, so slices
// gathered earlier keep their meaning for the whole battle.
TEST_F(ActionOrder, TheThresholdIsFixedAtTheFirstHalfRealTimeChoice)
{
    gameData.battleMode = 2;
    RefreshRate = 60;
    CObjBattle& field = tickField({0, 0}, 0);
    actionValues("{0: 100, 1: 40}");
    EXPECT_EQ(field.nextActor(), 0);
    EXPECT_EQ(field.tickThreshold, 18000);
    actionValues("{0: 200, 1: 40}");
    field.roleAt(0)->hasActed = 1;
    EXPECT_EQ(field.nextActor(), 0);
    EXPECT_EQ(field.tickThreshold, 18000);
    // Each tick waited for is on the ledger (1000 / 60 ms).
    EXPECT_EQ(nominalWaitMs % 16, 0u);
    // Zero is also a multiple of 16, so the check above needs this one to prove that ticks were
    // counted at all.
    EXPECT_GT(nominalWaitMs, 0u);
}

TEST_F(ActionOrder, TheBarPlacesEachHeadAtItsSliceAndNeverBeyondItsEnd)
{
    EXPECT_EQ(CObjBattle::progressBarX(0, 18000), 30);
    // The bar runs from 30 to 505, a span of 475: half the threshold gives 30 + 237.5, cut down to
    // 267.
    EXPECT_EQ(CObjBattle::progressBarX(9000, 18000), 267);
    EXPECT_EQ(CObjBattle::progressBarX(18000, 18000), 505);
    // 5000000 * 475 is 2375000000, more than an int32 holds, so the position has to survive a wide
    // product before it is limited to 505.
    EXPECT_EQ(CObjBattle::progressBarX(5000000, 18000), 505);
    EXPECT_EQ(CObjBattle::progressBarX(2147483647, 1), 505);

    // On pictures of its own: the bar, a marker per side, the heads.
    CObjBattle& field = tickField({0, 18000}, 18000);
    field.showProgress = true;
    const auto solid = [](int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        CGraphInterface* s = createSurface(w, h, 0);
        s->fillRect(0, 0, w, h, r, g, b, 255);
        return s;
    };
    field.progressBarPicture = solid(500, 20, 200, 200, 0);
    field.team0MarkerPicture = solid(10, 10, 0, 200, 0);
    field.team1MarkerPicture = solid(10, 10, 0, 0, 200);
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    field.drawProgressBar();
    EXPECT_EQ(pixel(40, 390), (std::array<int, 3>{200, 200, 0}));
    // Team 0's marker sits in the row around y 357 and team 1's around y 417. The black pixel at
    // (507, 357) shows that team 1's marker is not drawn in the other side's row as well.
    EXPECT_EQ(pixel(32, 357), (std::array<int, 3>{0, 200, 0}));   // team 0 at slice 0
    EXPECT_EQ(pixel(507, 417), (std::array<int, 3>{0, 0, 200}));  // team 1 at the threshold
    EXPECT_EQ(pixel(507, 357), (std::array<int, 3>{0, 0, 0}));
    // Nothing without a threshold.
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    field.tickThreshold = 0;
    field.drawProgressBar();
    EXPECT_EQ(pixel(40, 390), (std::array<int, 3>{0, 0, 0}));
}

} // namespace
