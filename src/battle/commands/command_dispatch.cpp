/*
 * Carries out battle commands: an attack_info enters battleRoleAIControl, which has it recorded in
 * a live battle, walks the actor when the command names another cell, and then runs the entry of
 * kCommands with that code. Executors may dispatch further commands, so runs nest; dispatchDepth
 * counts them, and a command at the limit is skipped. A run can outlive its battle, which is why
 * the object id is taken beforehand and compared afterwards. The walk and wait executors and the
 * set-up of a command preview are here as well.
 */
#include "base/zyr_color.h"
#include "battle/commands/command_dispatch.h"

#include "base/log.h"
#include "base/headless_mode.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_trace.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_recording.h"
#include "world/maps/mode_switching.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// One row per command code from 0 up, in code order: the name the trace and
// the warnings give the command, and what runs it.
struct CommandRow {
    // Read by rowsInCodeOrder at compile time; the lookup itself goes by index.
    BattleCommand command;
    const char* name;
    void (*execute)(CObjBattle& battle, attack_info& command);
};

constexpr CommandRow kCommands[] = {
    {CMD_APPLY_EFFECTS, "show and apply pending effects",
     [](CObjBattle& b, attack_info&) {
         b.showActionEffects(false);
         b.applyActionEffects(-1, false, false);
     }},
    {CMD_ATTACK, "attack",
     [](CObjBattle& b, attack_info& c) {
         // A whole attack goes to commandAttack, which sends its hits back through the dispatcher
         // with singleHit set.
         if (c.singleHit)
             b.attackHit(c);
         else
             b.commandAttack(c);
     }},
    {CMD_HEAL, "heal one role", [](CObjBattle& b, attack_info& c) { b.commandHeal(c); }},
    {CMD_HEAL_GROUP, "heal a group", [](CObjBattle& b, attack_info& c) { b.commandHeal(c); }},
    {CMD_POISON, "poison", [](CObjBattle& b, attack_info& c) { b.commandPoison(c); }},
    {CMD_DETOX, "detox", [](CObjBattle& b, attack_info& c) { b.commandDetox(c); }},
    {CMD_HIDDEN_WEAPON, "hidden weapon", [](CObjBattle& b, attack_info& c) { b.commandHiddenWeapon(c); }},
    {CMD_MEDICINE_SELF, "medicine, self", [](CObjBattle& b, attack_info& c) { b.commandMedicine(c.actor, c.item); }},
    {CMD_MEDICINE_OTHER, "medicine for another",
     [](CObjBattle& b, attack_info& c) { b.commandMedicine(c.receiver, c.item); }},
    {CMD_REST, "rest", [](CObjBattle& b, attack_info& c) { b.commandRest(c); }},
    {CMD_CHARGE, "charge", [](CObjBattle& b, attack_info& c) { b.commandCharge(c); }},
    {CMD_WAIT, "wait", [](CObjBattle& b, attack_info& c) { b.commandWait(c); }},
    {CMD_CHANGE_INTERNAL_ART, "change internal art", [](CObjBattle& b, attack_info& c) { b.commandChangeArt(c); }},
    {CMD_CHANGE_LIGHT_ART, "change light art", [](CObjBattle& b, attack_info& c) { b.commandChangeArt(c); }},
};

constexpr bool rowsInCodeOrder()
{
    for (size_t i = 0; i < std::size(kCommands); ++i)
        if (kCommands[i].command != BattleCommand(i) || !kCommands[i].name || !kCommands[i].execute)
            return false;
    return true;
}
static_assert(rowsInCodeOrder(), "row i of the command table holds command i");
static_assert(std::size(kCommands) == size_t(CMD_CHANGE_LIGHT_ART) + 1, "one row for every command code");

const CommandRow* commandRowOf(int16_t code)
{
    // Null for CMD_NONE and for 14 upward; the sign is tested before the cast to size_t, which
    // would turn -1 into a huge number.
    return code >= 0 && size_t(code) < std::size(kCommands) ? &kCommands[code] : nullptr;
}

// Codes an actor carries out (all but the pending effects).
bool hasExecutor(int16_t code)
{
    return code != CMD_APPLY_EFFECTS && commandRowOf(code);
}

// The running dispatch counted in the field's nesting depth while it runs,
// however it ends.  The field may be gone by then.
class NestedDispatch {
public:
    explicit NestedDispatch(CObjBattle& battle) : battle_(battle), id_(battle.getId()) { ++battle_.dispatchDepth; }
    ~NestedDispatch()
    {
        // Compares addresses first, so battle_ is not read unless the id still leads to the same
        // object.
        if (get_object_by_id(id_) == &battle_ && battle_.dispatchDepth > 0)
            --battle_.dispatchDepth;
    }
    NestedDispatch(const NestedDispatch&) = delete;
    NestedDispatch& operator=(const NestedDispatch&) = delete;

private:
    CObjBattle& battle_;
    uint32_t id_;
};

} // namespace

void battleRoleAIControl(attack_info& command)
{
    CObjBattle* battle = currentBattle;
    // Tested before the recording scope opens, so a skipped command leaves no record through it.
    if (battle && battle->dispatchDepth >= kDispatchDepthLimit) {
        logWarning("Warning: command %d (%s) of battle role %d nested %d deep is skipped.\n", int(command.command),
                   battleCommandName(command.command), int(command.actor), int(battle->dispatchDepth));
        return;
    }
    CBattleRole* actor = battle && command.command != CMD_APPLY_EFFECTS ? battle->roleAt(command.actor) : nullptr;
    // A command built by attack_info's constructor carries the actor's own cell, and a
    // counter-attack carries -1; neither walks.
    const bool walks = actor && actor->alive && onBattleGrid(command.moveX, command.moveY) &&
                       (command.moveX != actor->x || command.moveY != actor->y);
    // A walk no command carried is recorded as no command with the cell.
    const bool walkOnly = walks && command.command == CMD_NONE;
    if (battleTraced())
        traceBattle("command %s (%s)", commandHex(command).c_str(),
                    walkOnly ? "walk" : battleCommandName(command.command));
    // A live battle records the command before it runs; its place in the
    // record stays known while it runs.
    const ReplayDispatchScope recording(battle, command);
    if (!battle) {
        if (command.command != CMD_APPLY_EFFECTS)
            logWarning("Warning: unknown AI type in battleRoleAIControl.\n");
        return;
    }
    // Raised before the walk, since walkRoleTo takes a depth of 0 for a walk outside a command.
    NestedDispatch nested(*battle);
    if (command.command == CMD_APPLY_EFFECTS) {
        kCommands[CMD_APPLY_EFFECTS].execute(*battle, command);
        return;
    }
    // In playback an actor is also demanded for code -1, which there stands for a recorded walk.
    if ((hasExecutor(command.command) || (battle->playback && command.command == CMD_NONE)) && !actor) {
        // A recorded command of nobody: the record cannot go on.
        if (battle->playback && battle->replay)
            battle->replay->throwStrayRole("的指令", command.actor);
        logWarning("Warning: command %d (%s) of battle role %d, who is not on the battle field, is ignored.\n",
                   int(command.command), battleCommandName(command.command), int(command.actor));
        return;
    }
    if (walks) {
        const uint32_t id = battle->getId();
        battle->walkRoleTo(command.actor, command.moveX, command.moveY);
        // The walk can run the modal loop and scripts, so the battle may be over or destroyed
        // before its command runs.
        if (currentBattle != battle || get_object_by_id(id) != battle)
            return;
    }
    if (hasExecutor(command.command))
        kCommands[command.command].execute(*battle, command);
    else if (!walkOnly)
        logWarning("Warning: unknown AI type in battleRoleAIControl.\n");
}

attack_info walkRecord(int16_t actor, int32_t x, int32_t y)
{
    // Built with -1 so that the constructor does not look up a role; command stays CMD_NONE, which
    // the dispatcher takes as a walk and nothing more.
    attack_info walk(-1);
    walk.actor = actor;
    walk.moveX = int16_t(x);
    walk.moveY = int16_t(y);
    return walk;
}

const char* battleCommandName(int16_t code)
{
    if (const CommandRow* row = commandRowOf(code))
        return row->name;
    return code == CMD_NONE ? "none" : "unknown";
}

// ---------------------------------------------------------------------------
// The dispatcher's own executors

void CObjBattle::walkRoleTo(int16_t battleIndex, int32_t x, int32_t y)
{
    CBattleRole* role = roleAt(battleIndex);
    if (!role)
        return;
    const int32_t oldX = role->x, oldY = role->y;
    if (dispatchDepth == 0)
        noteWalkOutsideCommand(this, battleIndex, oldX, oldY);
    // The cell is cleared only if it still names this role, so that another role's entry survives.
    if (onBattleGrid(oldX, oldY) && cellRoles[battleCell(oldX, oldY)] == battleIndex)
        cellRoles[battleCell(oldX, oldY)] = -1;
    placeRoleSprite(battleIndex, false, nullptr);
    walkingRole = battleIndex;
    walkingRoleDrawn = battleIndex;
    // While a replay is seeking, neither branch is taken and the role goes straight to its new
    // cell.
    if (headlessMode && !replaySeeking) {
        // The same steps at once; the walk would have taken a tick per step
        // and one more that ends it.
        const int32_t interval = pathStepInterval();
        const uint32_t id = getId();
        const int32_t steps = walkPathAtOnce(oldX, oldY, x, y, battleIndex, true);
        // A walk of 4 steps counts as 5 intervals; a negative result adds no wait.
        if (steps >= 0)
            addNominalWait(int64_t(steps + 1) * interval);
        if (get_object_by_id(id) != this)
            return;
    } else if (!replaySeeking && startPathWalk(oldX, oldY, x, y, battleIndex, false, true)) {
        const uint32_t id = getId();
        run_modal_loop();
        if (get_object_by_id(id) != this)
            return;
    }
    walkingRole = -1;
    walkingRoleDrawn = -1;
    // The role is looked up again: a script during the walk may have added roles.
    role = roleAt(battleIndex);
    if (!role)
        return;
    // The destination is set whether or not a path was walked, so the position does not depend on
    // the animation.
    role->setPosition(x, y);
    if (onBattleGrid(x, y))
        cellRoles[battleCell(x, y)] = battleIndex;
    placeRoleSprite(battleIndex, true, nullptr);
    // Counts the distance between the two cells, not the path: from (3, 4) to (5, 1) adds 2 + 3 =
    // 5, even after a detour. The sum is capped at 32767.
    const int32_t walked = role->stepsWalked + std::abs(x - oldX) + std::abs(y - oldY);
    role->stepsWalked = int16_t(std::min(walked, int32_t(INT16_MAX)));
}

void CObjBattle::commandWait(attack_info& command)
{
    CBattleRole* role = roleAt(command.actor);
    if (!role)
        return;
    showBattleMessage("等待", ZYR_COLOR(255, 255, 255, 255));
    role->turnStartX = int16_t(role->x);
    role->turnStartY = int16_t(role->y);
    // The steps left carry over: 6 in total with 4 walked leave 2, and more walked than the total
    // leaves 0. stepsWalked may be reset only after this.
    role->totalMoveSteps = int16_t(std::max(role->totalMoveSteps - role->stepsWalked, 0));
    role->stepsWalked = 0;
    role->waiting = 1;
    extraActions.push_back(command.actor);
}

void CObjBattle::beginCommandPreview(const attack_info& command)
{
    static_assert(offsetof(attack_info, reserved49) == 49);
    // Copies bytes 0 to 48; byte 49 of previewCommand keeps its value.
    std::memcpy(static_cast<void*>(&previewCommand), &command, 49);
    previewHitsReady = true;
    // One rate for each role, starting from 0, so the rates of an earlier preview are dropped.
    hitRates.assign(roles.size(), 0);
}
