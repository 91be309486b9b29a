#include "battle/commands/command_dispatch.h"

#include "base/log.h"
#include "base/headless_mode.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_trace.h"
#include "battle/replays/replay_recording.h"
#include "world/maps/mode_switching.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The executors of the later parts of the battle.
void runExecutor(CObjBattle& battle, attack_info& command)
{
    switch (command.command) {
    case CMD_ATTACK:
        throw notYetBuilt(command.singleHit ? "CObjBattle::attackHit" : "CObjBattle::commandAttack");
    case CMD_HEAL:
    case CMD_HEAL_GROUP:
        throw notYetBuilt("CObjBattle::commandHeal");
    case CMD_POISON:
        throw notYetBuilt("CObjBattle::commandPoison");
    case CMD_DETOX:
        throw notYetBuilt("CObjBattle::commandDetox");
    case CMD_HIDDEN_WEAPON:
        throw notYetBuilt("CObjBattle::commandHiddenWeapon");
    case CMD_MEDICINE_SELF:
    case CMD_MEDICINE_OTHER:
        throw notYetBuilt("CObjBattle::commandMedicine");
    case CMD_REST:
        throw notYetBuilt("CObjBattle::commandRest");
    case CMD_CHARGE:
        throw notYetBuilt("CObjBattle::commandCharge");
    case CMD_WAIT:
        battle.commandWait(command);
        return;
    case CMD_CHANGE_INTERNAL_ART:
    case CMD_CHANGE_LIGHT_ART:
        throw notYetBuilt("CObjBattle::commandChangeArt");
    default:
        logWarning("Warning: unknown AI type in battleRoleAIControl.\n");
        return;
    }
}

bool hasExecutor(int16_t code)
{
    return code >= CMD_ATTACK && code <= CMD_CHANGE_LIGHT_ART;
}

} // namespace

ZYR_Exception notYetBuilt(const char* operation)
{
    return ZYR_Exception(ERR_INTERNAL, "内部错误：战斗的 %s 尚未建成。", operation);
}

void battleRoleAIControl(attack_info& command)
{
    CObjBattle* battle = currentBattle;
    if (battleTraced())
        traceBattle("command %s", commandHex(command).c_str());
    // A live battle records the command before it runs; its place in the
    // record stays known while it runs.
    const ReplayDispatchScope recording(battle, command);
    if (command.command == CMD_APPLY_EFFECTS) {
        if (battle) {
            battle->showActionEffects(false);
            battle->applyActionEffects(-1, false, false);
        }
        return;
    }
    CBattleRole* actor = battle ? battle->roleAt(command.actor) : nullptr;
    if (hasExecutor(command.command) && !actor) {
        logWarning("Warning: command %d of battle role %d, who is not on the battle field, is ignored.\n",
                 int(command.command), int(command.actor));
        return;
    }
    if (actor && actor->alive && onBattleGrid(command.moveX, command.moveY) &&
        (command.moveX != actor->x || command.moveY != actor->y)) {
        battle->walkRoleTo(command.actor, command.moveX, command.moveY);
        if (currentBattle != battle)
            return;
    }
    if (!battle) {
        logWarning("Warning: unknown AI type in battleRoleAIControl.\n");
        return;
    }
    runExecutor(*battle, command);
}

// ---------------------------------------------------------------------------
// The dispatcher's own executors

void CObjBattle::walkRoleTo(int16_t battleIndex, int32_t x, int32_t y)
{
    CBattleRole* role = roleAt(battleIndex);
    if (!role)
        return;
    const int32_t oldX = role->x, oldY = role->y;
    if (onBattleGrid(oldX, oldY) && cellRoles[battleCell(oldX, oldY)] == battleIndex)
        cellRoles[battleCell(oldX, oldY)] = -1;
    // The figure leaves the field's picture here once the view draws roles.
    walkingRole = battleIndex;
    walkingRoleDrawn = battleIndex;
    if (headlessMode && !replaySeeking) {
        // The same steps at once; the walk would have taken a tick per step
        // and one more that ends it.
        const int32_t interval = pathStepInterval();
        const uint32_t id = getId();
        const int32_t steps = walkPathAtOnce(oldX, oldY, x, y, battleIndex, true);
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
    role->setPosition(x, y);
    if (onBattleGrid(x, y))
        cellRoles[battleCell(x, y)] = battleIndex;
    const int32_t walked = role->stepsWalked + std::abs(x - oldX) + std::abs(y - oldY);
    role->stepsWalked = int16_t(std::min(walked, int32_t(INT16_MAX)));
}

void CObjBattle::commandWait(attack_info& command)
{
    CBattleRole* role = roleAt(command.actor);
    if (!role)
        return;
    // "等待" is shown here once the battle shows its messages.
    role->turnStartX = int16_t(role->x);
    role->turnStartY = int16_t(role->y);
    role->totalMoveSteps = int16_t(std::max(role->totalMoveSteps - role->stepsWalked, 0));
    role->stepsWalked = 0;
    role->waiting = 1;
    extraActions.push_back(command.actor);
}

void CObjBattle::beginCommandPreview(const attack_info& command)
{
    static_assert(offsetof(attack_info, reserved49) == 49);
    std::memcpy(static_cast<void*>(&previewCommand), &command, 49);
    previewHitsReady = true;
    hitRates.assign(roles.size(), 0);
}
