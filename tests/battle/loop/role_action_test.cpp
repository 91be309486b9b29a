// One role's turn: the hooks around it, its actions, who controls it, and the
// wait carried through.
#include "battle/battle_seams.h"
#include "battle/battle_fixture.h"

#include <string>
#include <vector>

namespace {

// Plays single turns of a role through oneRoleAction and compares the trace they leave, and the
// role's turn fields, with what is expected. A test lines up its roles, gets a prepared but not
// running field from readyField, then plays turns one by one, while journal cuts the trace down to
// script calls and command codes. What a role does is steered by onAction, or by
// battleCommandSource where the menu or the computer is to decide. The trace keeps growing from
// turn to turn, so a test clears it before a turn it wants to judge alone.
class RoleTurn : public BattleGame {
protected:
    // The script calls and commands of the trace, the commands shortened to
    // their code (byte 4).
    std::vector<std::string> journal() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : trace) {
            // Calls of 计算行动值 match neither branch and so drop out. In a command line the 8
            // characters of "command " are followed by two hex digits per byte, so byte 4 starts
            // at 8 + 8 = 16; the digits 0b there become "command 11".
            if (line.rfind("call ", 0) == 0 && line.find("计算行动值") == std::string::npos)
                lines.push_back(line.substr(5));
            else if (line.rfind("command ", 0) == 0)
                lines.push_back("command " + std::to_string(std::stoi(line.substr(8 + 8, 2), nullptr, 16)));
        }
        return lines;
    }
    // The field of battle 0 with its roles, variables bound, not yet run.
    CObjBattle& readyField()
    {
        CObjBattle& field = makeField();
        field.setupRoles();
        field.bindBattleVariables();
        return field;
    }
};

TEST_F(RoleTurn, ARoleWithTwoActionsRunsTheTotalsAfterEachAndTheTurnHooksOnce)
{
    lineUp(0, {0}, {1});
    CObjBattle& field = readyField();
    field.roleAt(0)->actsTwice = 1;
    field.oneRoleAction(0);
    const std::vector<std::string> expected = {
        "角色行动前的处理", "battle/battle0000_run_before_role_act",
        "command 0",        "计算总属性值 0",
        "command 0",        "计算总属性值 0",
        "角色行动后的处理", "battle/battle0000_run_after_role_act",
    };
    // 计算总属性值 follows each of the two commands, while the two hooks, each with its battle script,
    // frame the turn as a whole.
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(field.currentActor, 0);
    // Back at 0 after the last action, so the role's next turn starts from its first action again.
    EXPECT_EQ(field.roleAt(0)->actionIndex, 0);
    EXPECT_EQ(field.roleAt(0)->hasActed, 1);
}

TEST_F(RoleTurn, ABattleEndingInTheFirstOfTwoActionsLeavesTheSecondAndTheTurnEnd)
{
    lineUp(0, {0}, {1});
    CObjBattle& field = readyField();
    field.roleAt(0)->actsTwice = 1;
    // Kills the only enemy within the first action, which decides the battle. The journal then
    // ends at "command 0": even the totals that normally follow an action are missing.
    onAction = [](CObjBattle& f, int16_t) { f.roleAt(1)->alive = 0; };
    field.oneRoleAction(0);
    EXPECT_EQ(journal(), (std::vector<std::string>{"角色行动前的处理", "battle/battle0000_run_before_role_act",
                                                   "command 0"}));
    EXPECT_EQ(field.result, 1);
    // A battle with a result lets nobody act.
    trace.clear();
    // Role 1 is dead by now, but a dead role would still get its turn start hook, as
    // RolesThatCannotActStillHaveTheirHooks shows. The empty trace is therefore owed to the
    // result.
    field.oneRoleAction(1);
    EXPECT_TRUE(trace.empty());
}

TEST_F(RoleTurn, AWaitSkipsTheTurnEndAndTheRoleFinishesItsActionsWhenItActsAgain)
{
    lineUp(0, {0}, {1});
    CObjBattle& field = readyField();
    CBattleRole& role = *field.roleAt(0);
    role.actsTwice = 1;
    int actions = 0;
    // The counter lives across both turns of this test: action 1 does nothing, action 2 waits, and
    // action 3, played when the role acts again, does nothing once more.
    onAction = [&](CObjBattle&, int16_t actor) {
        if (++actions == 2) {
            attack_info wait(actor);
            wait.command = CMD_WAIT;
            battleRoleAIControl(wait);
        }
    };
    field.oneRoleAction(0);
    EXPECT_EQ(journal(), (std::vector<std::string>{"角色行动前的处理", "battle/battle0000_run_before_role_act",
                                                   "command 0", "计算总属性值 0", "command 11"}));
    EXPECT_EQ(role.waiting, 1);
    // The index stays on the second action, the one given up by waiting, so that the later turn
    // resumes there instead of at 0.
    EXPECT_EQ(role.actionIndex, 1);
    // A waiting role counts as having acted, which is why nextActor offers role 1 first; the wait
    // itself is kept as the one entry in extraActions.
    EXPECT_EQ(role.hasActed, 1);
    ASSERT_EQ(field.extraActions.size(), 1u);

    // Acting again: no turn hooks, the second action only.
    trace.clear();
    EXPECT_EQ(field.nextActor(), 1); // role 1 has not acted yet
    // Marks role 1 as done without playing its turn, so that the waiting role 0 is the one left to
    // come.
    field.roleAt(1)->hasActed = 1;
    EXPECT_EQ(field.nextActor(), 0);
    EXPECT_EQ(role.actsAgain, 1);
    trace.clear();
    // oneRoleAction is called directly here, so the test clears the flag itself before the second
    // turn.
    role.hasActed = 0;
    field.oneRoleAction(0);
    EXPECT_EQ(journal(), (std::vector<std::string>{"command 0", "计算总属性值 0"}));
    EXPECT_EQ(role.actionIndex, 0);
    EXPECT_EQ(role.waiting, 0);
}

TEST_F(RoleTurn, RolesThatCannotActStillHaveTheirHooks)
{
    struct Case {
        const char* name;
        bool alive;
        int actionIndex;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a dead role: the turn start only", false, 0,
         {"角色行动前的处理", "battle/battle0000_run_before_role_act"}},
        {"an action index above its actions: both ends, no action", true, 2,
         {"角色行动前的处理", "battle/battle0000_run_before_role_act", "角色行动后的处理",
          "battle/battle0000_run_after_role_act"}},
    };
    for (const Case& c : cases) {
        trace.clear();
        // Role 2 leaves somebody living on the side of role 0 when that role is dead; a decided
        // battle would run no hooks at all.
        lineUp(0, {0, 2}, {1});
        CObjBattle& field = readyField();
        field.roleAt(0)->alive = c.alive ? 1 : 0;
        field.roleAt(0)->actionIndex = int16_t(c.actionIndex);
        field.oneRoleAction(0);
        EXPECT_EQ(journal(), c.expected) << c.name;
        EXPECT_EQ(field.roleAt(0)->actionIndex, 0) << c.name;
    }
}

TEST_F(RoleTurn, TheControllerIsTheMenuTheComputerOrAutoBattle)
{
    struct Case {
        const char* name;
        int team;
        int npc;
        int ai;
        int autoBattle;
        bool menu;
    };
    // A role with AI 0 goes to the menu. Auto battle changes that just for a role of team 0 that
    // is no NPC: the same value 3 leaves both the ally and the team 1 role at the menu.
    const Case cases[] = {
        {"a player role: the command menu", 0, 0, 0, 0, true},
        {"auto battle on a player role: the computer", 0, 0, 0, 3, false},
        {"auto battle leaves an ally without AI to the menu", 0, 1, 0, 3, true},
        {"an enemy: the computer", 1, 1, 2, 0, false},
        {"auto battle does not lead enemies", 1, 0, 0, 3, true},
    };
    for (const Case& c : cases) {
        lineUp(0, {0}, {1});
        CObjBattle& field = readyField();
        // Without a command source the action has to come from the controller under test.
        battleCommandSource = nullptr;
        CBattleRole& role = *field.roleAt(c.team == 0 ? 0 : 1);
        role.isNpc = uint8_t(c.npc);
        role.aiType = uint8_t(c.ai);
        field.autoBattleAi = uint8_t(c.autoBattle);
        // The menu's "等待" (the computer never waits); the computer leaves the key.
        ui().tapKey(SDLK_d);
        trace.clear();
        EXPECT_NO_THROW(field.oneRoleAction(role.battleIndex)) << c.name;
        const std::vector<std::string> commands = traced("command ");
        ASSERT_EQ(commands.size(), 1u) << c.name;
        // The wait tells the two controllers apart, since the key reaches the menu alone.
        const bool waited = std::stoi(commands[0].substr(8 + 8, 2), nullptr, 16) == CMD_WAIT;
        EXPECT_EQ(waited, c.menu) << c.name;
        EXPECT_EQ(field.commandMenu, nullptr) << c.name;
        // Lets a key that a computer-led case left over run out before the next case taps its own.
        ui().runUntilIdle();
    }
}

TEST_F(RoleTurn, ACommandSourceWithoutACommandLeavesTheActionToTheController)
{
    lineUp(0, {0}, {1});
    CObjBattle& field = readyField();
    // Returning false means that no command was given; the role then gets the menu, where the
    // tapped x picks the rest.
    battleCommandSource = [](CObjBattle&, int16_t) { return false; };
    ui().tapKey(SDLK_x);
    field.oneRoleAction(0);
    const std::vector<std::string> commands = traced("command ");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::stoi(commands[0].substr(8 + 8, 2), nullptr, 16), CMD_REST) << "the menu's 休息";
}

TEST_F(RoleTurn, ATurnStartHookThatBooksAnEffectHasItAppliedBeforeTheAction)
{
    lineUp(0, {0}, {1});
    CObjBattle& field = readyField();
    // The hook books a life change of -5 for role 0 instead of changing its life directly. Life 95
    // shows that it was applied, and the empty actionEffect that the booking was used up and
    // cannot count twice.
    script("角色行动前的处理", "#伤 <-- ?S角色受伤资料(0)\n$伤.生命变化 <-- -5\n");
    field.oneRoleAction(0);
    EXPECT_EQ(role(0)[RoleField::Life], 95);
    EXPECT_TRUE(field.roleAt(0)->actionEffect.isEmpty());
    EXPECT_EQ(field.roleAt(0)->hasActed, 1);
}

} // namespace
