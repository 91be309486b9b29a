/*
 * Zeroes the whole record before setting fields, so no stray bytes reach a replay, and reads the
 * actor's cell only if a running battle has that role.
 */
#include "battle/commands/attack_info.h"

#include "battle/field/obj_battle.h"
#include "world/maps/mode_switching.h"

#include <cstring>

attack_info::attack_info(int16_t actorIndex)
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    actor = actorIndex;
    command = art = moveX = moveY = targetX = targetY = -1;
    if (actorIndex < 0 || !currentBattle)
        return;
    if (const CBattleRole* role = currentBattle->roleAt(actorIndex)) {
        moveX = int16_t(role->x);
        moveY = int16_t(role->y);
    }
}
