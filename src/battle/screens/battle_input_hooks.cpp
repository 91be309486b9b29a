#include "battle/screens/battle_input_hooks.h"

#include "battle/field/obj_battle.h"
#include "world/records/game_data.h"

namespace {

constexpr int32_t kGiveUpRounds = 20;

} // namespace

bool battleMayBeGivenUp(const CObjBattle& battle)
{
    if (gameData.battleMode == 1)
        return battle.roundCount > kGiveUpRounds;
    if (gameData.battleMode == 2)
        for (const CBattleRole* role : battle.roles)
            if (role && role->ownRounds > kGiveUpRounds)
                return true;
    return false;
}
