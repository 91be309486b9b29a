/*
 * Tests the formation table row by row against the running battle and collects the rows the given
 * role completes. rowStandsWith settles one row in two passes: whether the role is listed, then
 * whether each listed member stands with it.
 */
#include "battle/rules/formations.h"

#include "battle/field/obj_battle.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

namespace {

// Every member of the row stands with the role: added, alive, on its side.
bool rowStandsWith(const FormationRecord& row, const CBattleRole& role, const CObjBattle& battle)
{
    bool listed = false;
    for (int m = 0; m < kFormationMembers; ++m) {
        const int16_t member = row[FormationField::MemberFirst + m];
        if (member < 0)
            break;
        listed = listed || member == role.roleNumber;
    }
    if (!listed)
        return false;
    // The role's own entry is looked up here like the others. One member who is absent, dead or on
    // the other side fails the whole row.
    for (int m = 0; m < kFormationMembers; ++m) {
        const int16_t member = row[FormationField::MemberFirst + m];
        if (member < 0)
            break;
        const CBattleRole* partner = battle.findRoleByNumber(member);
        if (!partner || !partner->alive || partner->team != role.team)
            return false;
    }
    return true;
}

} // namespace

VELTCollection findAllFormations(int battleIndex)
{
    VELTCollection found;
    if (gameData.GameStateWords[StateWord::currentPlace] != Place::Battle || !currentBattle)
        return found;
    const CBattleRole* role = currentBattle->roleAt(battleIndex);
    if (!role || !role->alive)
        return found;
    for (int i = 0; i < kFormationRows; ++i) {
        const FormationRecord& row = gameData.FormationTable[i];
        if (row[FormationField::MemberFirst] < 0)
            break;
        // The key is the row's index: completing rows 0 and 2 gives the keys 0 and 2.
        if (rowStandsWith(row, *role, *currentBattle))
            found[i] = 0;
    }
    return found;
}
