// The command dispatcher: which records walk, which reach an executor, which
// are only logged; the walk itself, the wait command and the hit-rate preview.
#include "battle/commands/command_dispatch.h"

#include "base/replay_flags.h"
#include "battle/battle_fixture.h"
#include "battle/loop/battle_trace.h"
#include "support/log_guard.h"

#include <cstring>

namespace {

// Sends hand-built command records through battleRoleAIControl and checks three results: the cell
// the actor ends on, the first script called and the text logged. Two fixtures place the same pair
// of roles, one standing and one fallen; the second adds bound script variables and a trace, so
// calls can be read back. The table tests rebuild the battle for each row, so no walk carries over
// to the next. With replaySeeking set a walk ends at once; without it the field's own loop runs
// it. The later tests call walkRoleTo and beginCommandPreview on the field directly.
class CommandDispatch : public BattleWorld {
protected:
    // Battle index 0 (role 1) at (10, 10), index 1 (role 2, fallen) at (12, 12).
    CObjBattle& makeBattle()
    {
        battle(0)[BattleField::Map] = 1;
        CObjBattle& field = makeField(0);
        field.addRole(1, false, 10, 10, false, false);
        field.addRole(2, true, 12, 12, true, false);
        // The fall is made by the flag alone, so role 2 keeps its cell (12, 12). A test can then
        // tell a refused walk from a role that had already left the field.
        field.roles[1]->alive = 0;
        field.set_enabled(true);
        field.set_visible(true);
        return field;
    }
    // Takes a battle index, not a role number: index 0 is role 1.
    std::pair<int, int> cellOf(int i) { return {field().roles[size_t(i)]->x, field().roles[size_t(i)]->y}; }
};

// One record to dispatch and what must follow. The walk needs both coordinates, so -1 in either of
// them leaves the actor where it stands.
struct DispatchCase {
    const char* what;
    int16_t command;
    int16_t actor;
    int16_t moveX, moveY;
    uint8_t singleHit;
    std::pair<int, int> actorCell; // of battle index 0 afterwards
    const char* executor;          // the first script the executor calls, or ""
    const char* log;
};

// The same battle with the scripts the executors call.
class DispatchToExecutors : public BattleGame {
protected:
    CObjBattle& makeBattle()
    {
        battle(0)[BattleField::Map] = 1;
        fighter(1, 100);
        CObjBattle& field = makeField(0);
        field.addRole(1, false, 10, 10, false, false);
        field.addRole(2, true, 12, 12, true, false);
        field.roles[1]->alive = 0;
        field.bindBattleVariables();
        // Drops whatever the set-up traced, so the first call a test finds belongs to the command
        // it dispatched.
        trace.clear();
        return field;
    }
    std::pair<int, int> cellOf(int i) { return {field().roles[size_t(i)]->x, field().roles[size_t(i)]->y}; }
};

// While a replay seeks, walks take no time.  Heal, poison, detox and the
// hidden weapon aim at no cell here, so they call no script.
TEST_F(DispatchToExecutors, EachRecordWalksThenReachesItsExecutor)
{
    const char* unknown = "Warning: unknown AI type in battleRoleAIControl.\n";
    // Rows differ in one respect at a time. Code 99 with cell (11, 10) ends on (11, 10) and is
    // logged as well, so the walk comes before the command code is judged. CMD_APPLY_EFFECTS with
    // cell (11, 11) stays on (10, 10), as that command takes no walk. CMD_NONE is accepted when
    // its cell differs from the actor's and is logged as unknown when it is the same.
    const DispatchCase cases[] = {
        {"wait after a walk", CMD_WAIT, 0, 13, 10, 0, {13, 10}, "", ""},
        {"an attack after a walk", CMD_ATTACK, 0, 10, 12, 0, {10, 12}, "每次进攻前的处理", ""},
        {"one hit", CMD_ATTACK, 0, -1, -1, 1, {10, 10}, "攻击方是否触发暴击", ""},
        {"heal", CMD_HEAL, 0, -1, -1, 0, {10, 10}, "", ""},
        {"heal a group", CMD_HEAL_GROUP, 0, -1, -1, 0, {10, 10}, "", ""},
        {"poison", CMD_POISON, 0, -1, -1, 0, {10, 10}, "", ""},
        {"detox", CMD_DETOX, 0, -1, -1, 0, {10, 10}, "", ""},
        {"hidden weapon", CMD_HIDDEN_WEAPON, 0, -1, -1, 0, {10, 10}, "", ""},
        {"medicine", CMD_MEDICINE_SELF, 0, -1, -1, 0, {10, 10}, "战斗中吃药", ""},
        {"medicine for another", CMD_MEDICINE_OTHER, 0, -1, -1, 0, {10, 10}, "战斗中吃药", ""},
        {"rest", CMD_REST, 0, -1, -1, 0, {10, 10}, "休息", ""},
        {"charge", CMD_CHARGE, 0, -1, -1, 0, {10, 10}, "蓄力", ""},
        {"internal art", CMD_CHANGE_INTERNAL_ART, 0, -1, -1, 0, {10, 10}, "计算所有人的总属性值", ""},
        {"light art", CMD_CHANGE_LIGHT_ART, 0, -1, -1, 0, {10, 10}, "计算所有人的总属性值", ""},
        {"the effects, none pending, without a walk", CMD_APPLY_EFFECTS, 0, 11, 11, 0, {10, 10}, "", ""},
        {"an unknown code walks, then is logged", 99, 0, 11, 10, 0, {11, 10}, "", unknown},
        {"no command and no actor", CMD_NONE, -1, 3, 3, 0, {10, 10}, "", unknown},
        {"no command with a cell to walk to: a walk a live battle recorded", CMD_NONE, 0, 12, 10, 0, {12, 10}, "",
         ""},
        {"no command on the actor's own cell", CMD_NONE, 0, 10, 10, 0, {10, 10}, "", unknown},
        {"a command of no role of the field", CMD_DETOX, 7, 3, 3, 0, {10, 10}, "",
         "Warning: command 5 (detox) of battle role 7, who is not on the battle field, is ignored.\n"},
        {"only moveX", CMD_WAIT, 0, 12, -1, 0, {10, 10}, "", ""},
        {"the actor's own cell", CMD_WAIT, 0, 10, 10, 0, {10, 10}, "", ""},
        {"a cell off the grid", CMD_WAIT, 0, 64, 10, 0, {10, 10}, "", ""},
    };
    replaySeeking = true;
    for (const DispatchCase& c : cases) {
        // Lives for one pass of the loop, so a warning expected by one row does not excuse the
        // same warning in the next.
        ExpectLogged logged(c.log);
        makeBattle();
        // Only the fields set below come from the row. The target cell stays as the constructor
        // leaves it, which is why heal, poison, detox and the hidden weapon have nothing to aim
        // at.
        attack_info command(c.actor);
        command.command = c.command;
        command.moveX = c.moveX;
        command.moveY = c.moveY;
        command.singleHit = c.singleHit;
        const std::string log = captureOutput([&] { battleRoleAIControl(command); });
        EXPECT_EQ(cellOf(0), c.actorCell) << c.what;
        // cellRoles maps a cell back to a battle index and has to agree with the role's own x and
        // y. Rows whose actor is -1 or 7 still look at index 0, which must not have moved.
        EXPECT_EQ(field().cellRoles[battleCell(c.actorCell.first, c.actorCell.second)], 0) << c.what;
        const std::vector<std::string> calls = traced("call ");
        // Cuts the script name out of a trace line: 5 is the length of "call ", so "call 休息 0"
        // gives "休息". A call without arguments has no second space; find then returns npos, and
        // npos - 5 is still large enough to take the rest of the line.
        const std::string first = calls.empty() ? "" : calls[0].substr(5, calls[0].find(' ', 5) - 5);
        EXPECT_EQ(first, c.executor) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
    }
}

// The trace line keeps the record's 100 hex digits and names the command
// after them; the first and the last code, a code with a comma in its name,
// no command and an unknown code.
TEST_F(DispatchToExecutors, TheTraceNamesEachCommandBesideItsBytes)
{
    const char* unknown = "Warning: unknown AI type in battleRoleAIControl.\n";
    const struct {
        int16_t command;
        const char* name;
        const char* log;
    } cases[] = {
        {CMD_APPLY_EFFECTS, "show and apply pending effects", ""},
        {CMD_MEDICINE_SELF, "medicine, self", ""},
        {CMD_CHANGE_LIGHT_ART, "change light art", ""},
        {CMD_NONE, "none", unknown},
        {14, "unknown", unknown},
    };
    replaySeeking = true;
    for (const auto& c : cases) {
        ExpectLogged logged(c.log);
        makeBattle();
        attack_info command(0);
        command.command = c.command;
        battleRoleAIControl(command);
        const std::vector<std::string> lines = traced("command ");
        ASSERT_FALSE(lines.empty()) << c.name;
        // The expected digits are computed after the dispatch, from the bytes the record holds by
        // then.
        EXPECT_EQ(lines[0], "command " + commandHex(command) + " (" + c.name + ")");
        EXPECT_STREQ(battleCommandName(c.command), c.name);
    }
    // A walk's record names what it does.
    makeBattle();
    // makeBattle has just cleared the trace, so the first "command " line is this walk's. Seeking
    // is still on, and the walk is over when the dispatcher returns.
    attack_info walk = walkRecord(0, 11, 10);
    battleRoleAIControl(walk);
    const std::vector<std::string> lines = traced("command ");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "command " + commandHex(walk) + " (walk)");
    EXPECT_STREQ(battleCommandName(CMD_ATTACK), "attack");
    EXPECT_STREQ(battleCommandName(CMD_WAIT), "wait");
    EXPECT_STREQ(battleCommandName(-2), "unknown");
}

// Being fallen stops the walk but not the dispatch: index 1 stays on (12, 12) instead of going to
// (20, 20), yet the wait command still marks it as waiting.
TEST_F(CommandDispatch, AFallenActorDoesNotWalkAndItsExecutorStillRuns)
{
    replaySeeking = true;
    CObjBattle& field = makeBattle();
    attack_info wait(1);
    wait.command = CMD_WAIT;
    wait.moveX = 20;
    wait.moveY = 20;
    battleRoleAIControl(wait);
    EXPECT_EQ(cellOf(1), std::make_pair(12, 12));
    EXPECT_EQ(field.roles[1]->waiting, 1);
}

TEST_F(CommandDispatch, ASeekingWalkIsInstantAndCountsItsSteps)
{
    replaySeeking = true;
    CObjBattle& field = makeBattle();
    // Starts above zero to show that a walk adds to the count rather than replacing it.
    field.roles[0]->stepsWalked = 2;
    field.walkRoleTo(0, 7, 14);
    EXPECT_EQ(cellOf(0), std::make_pair(7, 14));
    EXPECT_EQ(field.roles[0]->facing, 2); // unchanged
    EXPECT_EQ(field.cellRoles[battleCell(10, 10)], -1);
    EXPECT_EQ(field.cellRoles[battleCell(7, 14)], 0);
    // From (10, 10) to (7, 14) is 3 + 4 = 7 steps, added to the 2 from before.
    EXPECT_EQ(field.roles[0]->stepsWalked, 9);
    // With both walking indices at -1 and the state idle, no walk is left for the field's loop to
    // continue.
    EXPECT_EQ(field.walkingRole, -1);
    EXPECT_EQ(field.walkingRoleDrawn, -1);
    EXPECT_EQ(field.walkState, WALK_IDLE);
}

// A seen walk follows a path cell by cell in the field's own loop; the
// steps counted are the distance between the cells, not the path's length.
TEST_F(CommandDispatch, ASeenWalkGoesAroundABuildingInTheFieldsLoop)
{
    CObjBattle& field = makeBattle();
    field.walkRoleTo(0, 4, 5);
    // The building on (5, 5) lies straight between the two cells, so the path has to leave row 5
    // and come back to it, which takes at least four steps.
    field.walkRoleTo(0, 6, 5);
    EXPECT_EQ(cellOf(0), std::make_pair(6, 5));
    // The first walk, (10, 10) to (4, 5), counts 6 + 5 = 11. The second counts 2, the plain
    // distance, although its path is longer.
    EXPECT_EQ(field.roles[0]->stepsWalked, 2 + 11);
    EXPECT_EQ(field.cellRoles[battleCell(6, 5)], 0);
    EXPECT_EQ(field.cellRoles[battleCell(4, 5)], -1);
    EXPECT_EQ(field.walkState, WALK_IDLE);
    // A seen walk spends time on the UI clock.
    EXPECT_GT(ui().clock().ticks(), 1000u);
    // The last step of the path came from above or below: the figure faces that way.
    EXPECT_TRUE(field.roles[0]->facing == 0 || field.roles[0]->facing == 3);
}

TEST_F(CommandDispatch, AWalkWithoutAPathPlacesTheRoleAtOnce)
{
    CObjBattle& field = makeBattle();
    // No path leads onto a building, but the role is put there all the same and charged the
    // distance, 5 + 5 = 10.
    field.walkRoleTo(0, 5, 5); // the building
    EXPECT_EQ(cellOf(0), std::make_pair(5, 5));
    EXPECT_EQ(field.roles[0]->stepsWalked, 10);
    field.roles[0]->setPosition(-1, -1); // where the dead stand
    // Cleared by hand so that no cell names the role while it stands off the map. The next walk
    // then has no valid starting cell and must still fill in the cell it ends on.
    field.cellRoles[battleCell(5, 5)] = -1;
    field.walkRoleTo(0, 3, 3);
    EXPECT_EQ(cellOf(0), std::make_pair(3, 3));
    EXPECT_EQ(field.cellRoles[battleCell(3, 3)], 0);
}

TEST_F(CommandDispatch, WaitingKeepsTheStepsLeftAndQueuesTheRole)
{
    CObjBattle& field = makeBattle();
    field.addRole(3, false, 20, 20, false, false);
    CBattleRole& role = *field.roles[0];
    // Fewer steps than were walked: 5 - 7 would be negative, so what is left is held at 0. The
    // second role below has 6 - 2 = 4 left.
    role.totalMoveSteps = 5;
    role.stepsWalked = 7;
    attack_info wait(0);
    wait.command = CMD_WAIT;
    // An entry already in the queue shows that waiting appends at the back. The queue holds battle
    // indices, so 2 means role 3.
    field.extraActions.push_back(2);
    battleRoleAIControl(wait);
    EXPECT_EQ(role.totalMoveSteps, 0);
    EXPECT_EQ(role.stepsWalked, 0);
    EXPECT_EQ(role.waiting, 1);
    EXPECT_EQ(role.turnStartX, 10);
    EXPECT_EQ(role.turnStartY, 10);
    EXPECT_EQ(field.extraActions, (std::deque<int16_t>{2, 0}));

    CBattleRole& other = *field.roles[2];
    other.totalMoveSteps = 6;
    other.stepsWalked = 2;
    attack_info second(2);
    second.command = CMD_WAIT;
    battleRoleAIControl(second);
    EXPECT_EQ(other.totalMoveSteps, 4);
    // Index 2 was already at the front of the queue; waiting puts it at the back regardless.
    EXPECT_EQ(field.extraActions.back(), 2);
}

TEST_F(CommandDispatch, ThePreviewKeepsTheCommandAndEmptyHitRates)
{
    CObjBattle& field = makeBattle();
    attack_info aimed(0);
    aimed.command = CMD_ATTACK;
    aimed.art = 12;
    aimed.targetX = 15;
    aimed.reverseMeridian = 1;
    aimed.reserved49 = 9;
    // A stale rate that the preview must throw away: it leaves two zeros, as many as the field has
    // roles.
    field.hitRates = {50};
    field.beginCommandPreview(aimed);
    EXPECT_TRUE(field.previewHitsReady);
    // Compares bytes 0 to 48, all but the last of the 50. That last byte is checked apart because
    // the preview clears it: 9 in the command, 0 in the copy.
    EXPECT_EQ(std::memcmp(&field.previewCommand, &aimed, 49), 0);
    EXPECT_EQ(field.previewCommand.reserved49, 0);
    EXPECT_EQ(field.hitRates, (std::vector<int32_t>{0, 0}));
}

} // namespace
