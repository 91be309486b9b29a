// Showing and applying the roles' pending effects.  What the effects do to
// the roles is not built yet: with nothing pending both return, and a pending
// effect stops the battle with the error of an operation not yet built
// rather than dropping what a command or script booked.
#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"

bool CObjBattle::effectsPending() const
{
    for (const CBattleRole* role : roles)
        if (role && !role->actionEffect.isEmpty())
            return true;
    return false;
}

void CObjBattle::showActionEffects(bool)
{
    if (effectsPending())
        throw notYetBuilt("CObjBattle::showActionEffects");
}

void CObjBattle::applyActionEffects(int16_t, bool, bool)
{
    if (effectsPending())
        throw notYetBuilt("CObjBattle::applyActionEffects");
}
