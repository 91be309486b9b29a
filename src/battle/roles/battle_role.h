// CBattleRole: one role taking part in a battle.  It stands on a cell of the
// field, keeps the battle-only state of the role (side, flags, counters, the
// totals the rule scripts compute, the buff tables, the pending action effect)
// and shows all of it to the scripts as two variable tables: the state table
// (the role record's members and the battle members) and the effect table.
// The role's lasting data stays in its RoleRecord; the battle role refers to
// it by role number.
//
// The one-byte members scripts see ("是否存活", "是否已行动" ...) are bytes, not
// bool: a script may store 2 or 255 in them, and any value but 0 is true.
#pragma once

#include "battle/roles/action_effect.h"
#include "script/velt_variable.h"
#include "world/maps/role.h"

#include <cstdint>
#include <vector>

class CBattleRole : public CRole {
public:
    // Battle index and role number; alive, everything else 0, empty buff maps
    // and an empty effect of this index; both tables bound.  Side, cell,
    // facing, AI mode and computer flag are the field's to set (addRole).
    CBattleRole(int16_t battleIndex, int16_t roleNumber);
    ~CBattleRole() override;

    // The PictureId of the role's battle figure: 200002553 + 4 x (figure mod
    // 10000, the sign kept) + facing, the figure being field 0 of its record.
    virtual int32_t pictureNumber() const;

    // Empties the state table and binds the role record's members
    // (bindRoleFields) and the 48 battle members into it.
    void bindStateVariables();
    // Empties the effect table and binds the 35 members of actionEffect.
    void bindEffectVariables();

    int16_t battleIndex = 0;
    VELTCollection passiveBuffs;   // "被动buff": art -> value
    VELTCollection timedBuffs;     // "限时buff": state 0-8 or art -> rounds left
    RoleActionEffect actionEffect;
    VELTVarTable effectVariables;
    VELTVarTable stateVariables;
    int8_t team = 0;               // 0 the player's side, 1 the enemy's
    uint8_t alive = 0;
    uint8_t hasActed = 0;
    uint8_t aiType = 0;            // 0 led by the player
    uint8_t isNpc = 0;             // computer-led
    uint8_t revived = 0;
    int16_t turnStartX = 0;        // where the current action began
    int16_t turnStartY = 0;
    int16_t stepsWalked = 0;
    int16_t healReach = 0;
    int16_t hiddenWeaponReach = 0;
    int16_t detoxReach = 0;
    int16_t poisonReach = 0;
    int16_t ownRounds = 0;
    int16_t lastMedicine = 0;
    int16_t lightArtRounds = 0;
    int16_t lightArtMoveBonus = 0;
    int16_t breathRounds = 0;
    int16_t internalArtUses = 0;
    int16_t channelRounds = 0;
    int16_t guardRounds = 0;
    int16_t totalAttack = 0;
    int16_t totalDefence = 0;
    int16_t totalLightness = 0;
    int16_t totalFist = 0;
    int16_t totalSword = 0;
    int16_t totalBlade = 0;
    int16_t totalFingerLeg = 0;
    int16_t totalHiddenPoison = 0;
    int16_t totalKnowledge = 0;
    int16_t totalHealing = 0;
    int16_t totalPoisonAttack = 0;
    int16_t totalPoisonResist = 0;
    int16_t totalPoisoning = 0;
    int16_t totalDetox = 0;
    int16_t totalMoveSteps = 0;
    int16_t extraAttackReach = 0;
    int16_t extraAttackArea = 0;
    int16_t kills = 0;
    int16_t actionValue = 0;
    int16_t actsTwice = 0;
    int16_t actionIndex = 0;
    int16_t actsAgain = 0;
    int16_t waiting = 0;
    uint16_t lastDoubleAttackCount = 0;
    int16_t charge = 0;
    int32_t timeSlice = 0;

    // The token every bound member of the two tables carries (member_binding.h).
    const uint32_t bindingToken;
    // State tables replaced while a script assigned through them ("角色ID"):
    // kept until the role goes, so that no variable in use is freed.
    std::vector<VELTVarTable> retiredStateTables;
};

// The accessor of "角色ID"; its argument is the role's battle index in the
// running battle.  Reading gives the role number.  Writing rounds the value
// (halves away from zero) to a role number n of the role table (else script
// error 4104, nothing changed), makes the battle role stand for role n
// (setRoleNumber, the state table bound again) and heals role n: HP and MP to
// their maxima, injury and poison 0, stamina 100.
void battleRoleIdAccessor(CVELTVariable& variable, const CVELTVariable* valueIn, CVELTVariable* valueOut);
