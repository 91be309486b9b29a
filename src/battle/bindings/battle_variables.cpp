/*
 * Ties the rule scripts' battle variables to storage by address, either a field's own members or a
 * static idle set. Both binders hand a full set of pointers to one helper, so a switch moves all
 * the names together, and then note in boundField whose storage is in use. A battle has to run the
 * one-time script set-up before it binds, since that set-up binds the idle set.
 */
#include "battle/bindings/battle_variables.h"

#include "battle/field/obj_battle.h"
#include "script/velt_builtins.h"
#include "world/bindings/script_bindings.h"

namespace {

// Where the thirteen variables point.
struct BattleVariablePlaces {
    // Borrowed pointers: the storage behind them must live as long as the names stay bound to it.
    int32_t* roundCount;
    int16_t* currentActor;
    int32_t* roleCount;
    int32_t* result;
    uint8_t* noExperience;
    uint8_t* noAllies;
    uint8_t* adjustNpc;
    VELTCollection* aliveRoles;
    VELTCollection* teamTalents;    // two, side 0 and side 1
    VELTCollection* teamTimedBuffs; // two
    VELTCollection* rolesInArea;
};

// The storage of the variables outside a battle.
struct IdleStorage {
    int32_t roundCount = 0;
    int16_t currentActor = 0;
    int32_t roleCount = 0;
    int32_t result = 0;
    uint8_t noExperience = 0;
    uint8_t noAllies = 0;
    uint8_t adjustNpc = 0;
    VELTCollection aliveRoles;
    VELTCollection teamTalents[2];
    VELTCollection teamTimedBuffs[2];
    VELTCollection rolesInArea;
};

IdleStorage idle;
const CObjBattle* boundField = nullptr;

void bindPlaces(const BattleVariablePlaces& p)
{
    // The second argument is the size in bytes of the number pointed to, so it must change
    // together with the member's type.
    bindSystemNumber("S当前回合数", 4, true, p.roundCount);
    bindSystemNumber("S行动者战场ID", 2, true, p.currentActor);
    bindSystemNumber("S战场总人数", 4, true, p.roleCount);
    bindSystemNumber("S战斗状态", 4, false, p.result);
    bindSystemNumber("S战斗是否无经验", 1, false, p.noExperience);
    bindSystemNumber("S战斗是否无友军", 1, false, p.noAllies);
    bindSystemNumber("S调整NPC攻防", 1, false, p.adjustNpc);
    bindSystemCollection("S所有活着角色", p.aliveRoles, true);
    bindSystemCollection("S队伍0团队天赋", &p.teamTalents[0], false);
    bindSystemCollection("S队伍1团队天赋", &p.teamTalents[1], false);
    bindSystemCollection("S队伍0限时buff", &p.teamTimedBuffs[0], false);
    bindSystemCollection("S队伍1限时buff", &p.teamTimedBuffs[1], false);
    bindSystemCollection("S攻击范围内的角色", p.rolesInArea, false);
}

} // namespace

void bindIdleBattleVariables()
{
    // Assigned in place, so the addresses bound below stay the same each time.
    idle = IdleStorage();
    // Filled by position: the three switches share one type, so swapping them would compile and
    // bind the wrong names.
    bindPlaces({&idle.roundCount, &idle.currentActor, &idle.roleCount, &idle.result, &idle.noExperience,
                &idle.noAllies, &idle.adjustNpc, &idle.aliveRoles, idle.teamTalents, idle.teamTimedBuffs,
                &idle.rolesInArea});
    boundField = nullptr;
}

const CObjBattle* battleVariablesField()
{
    return boundField;
}

void CObjBattle::bindBattleVariables()
{
    // The one-time set-up binds the idle storage; it must not come after.
    runScriptSetUpOnce();
    bindPlaces({&roundCount, &currentActor, &roleCount, &result, &noExperience, &noAllies, &adjustNpc, &aliveRoles,
                teamTalents, teamTimedBuffs, &rolesInArea});
    boundField = this;
}
