// The automatic moves of a full charge: a role whose charge an apply has
// just filled answers with its internal art's secret move (奥义) when it is
// in trouble, with its guard (护体), or with its burst art (爆发).  Passive
// buff 974 repeats a secret or burst move once.
#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"
#include "battle/rules/art_records.h"
#include "base/log.h"
#include "script/velt_variable.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/rules/role_growth.h"
#include "world/rules/suit_rules.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The test is "greater than", so a charge of 10 is the first that counts as full.
constexpr int16_t kFullChargeAbove = 9;
constexpr double kTroubleShare = 0.4;
constexpr int32_t kTroubleStamina = 40;
constexpr int32_t kTroublePoison = 40;
// Compared with "at most", so a secret move is still allowed at a use count of 9 and refused from
// 10.
constexpr int32_t kMostSecretUses = 9;
constexpr int32_t kMostSecretChance = 30;
constexpr int32_t kGuardGrade = 5;
constexpr int32_t kGuardChance = 20;
constexpr int32_t kStrongGuardChance = 40;
constexpr double kStrongGuardBuff = 181;
constexpr double kRepeatBuff = 974;
constexpr int16_t kTopExperienceAbove = 899;
constexpr int16_t kTopLevelIndex = 9;

enum class MoveKind { Secret, Guard, Burst };

// The grade S所有内功 gives the internal art, 0 when it has none.
int32_t internalGrade(int16_t art)
{
    // Clamped before the cast, since a double outside the int32 range cannot be converted with a
    // defined result.
    const double* grade = gameData.internalSkillSet.find(art);
    return grade ? int32_t(std::clamp(roundHalfAway(*grade), -1e6, 1e6)) : 0;
}

bool autoAtFullCharge(int16_t art)
{
    // An art number of 0 or less and an art missing from the table both answer false, so callers
    // need not test first.
    const SkillRecord* record = art > 0 ? battleArt(art) : nullptr;
    return record && (*record)[SkillField::AutoAtFullCharge] != 0;
}

// The burst art: the first hot key's art that is used at full charge, else
// the most powerful such art at the top level among the learned ones.
int16_t burstArt(const CBattleRole& role, const RoleRecord& record)
{
    const int32_t slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    for (int32_t k = 1; k <= kShortcutSlots; ++k) {
        const int32_t slot = shortcutSlot(record, k);
        if (slot < 0)
            continue;
        const int16_t art = record[RoleField::ArtFirst + slot];
        // An unknown art on a hot key is logged and passed over, and the search goes on with the
        // next key.
        if (art > 0 && !battleArt(art)) {
            logWarning("Warning: battle role %d has hot key %d on art %d, which is not in the art table.\n",
                       int(role.battleIndex), int(k), int(art));
            continue;
        }
        if (autoAtFullCharge(art))
            return art;
    }
    int16_t best = 0;
    int32_t bestPower = 0;
    for (int32_t slot = 0; slot < slots; ++slot) {
        const int16_t art = record[RoleField::ArtFirst + slot];
        // The first empty slot ends the search, so arts stored behind a gap are not considered.
        if (art <= 0)
            break;
        // Needs an experience of at least 900. The hot-key search above has no such test, so a hot
        // key can pick an art of lower experience.
        if (record[RoleField::ArtExperienceFirst + slot] <= kTopExperienceAbove || !autoAtFullCharge(art))
            continue;
        const int32_t power = getRoleSkillPower(role.roleNumber, art);
        // On equal power the earlier slot stays chosen, and an art with power 0 or less is never
        // picked; with no candidate the result is 0.
        if (power > bestPower) {
            best = art;
            bestPower = power;
        }
    }
    return best;
}

// Dispatches a top-level attack aimed at the role's own cell, with exactly one of the three kind
// flags set.
void dispatchMove(const CBattleRole& role, int16_t art, MoveKind kind, bool repeat)
{
    attack_info move(role.battleIndex);
    move.command = CMD_ATTACK;
    move.level = kTopLevelIndex;
    move.art = art;
    move.targetX = int16_t(role.x);
    move.targetY = int16_t(role.y);
    move.kindSecret = kind == MoveKind::Secret;
    move.kindGuard = kind == MoveKind::Guard;
    move.kindBurst = kind == MoveKind::Burst;
    // Copied before the first dispatch because the dispatcher takes the command by non-const
    // reference and may write into it. The repeat also avoids reading the role again, which the
    // first move may have changed or removed.
    const attack_info again = move;
    battleRoleAIControl(move);
    if (repeat) {
        attack_info second = again;
        battleRoleAIControl(second);
    }
}

} // namespace

// Gives each listed role at most one kind of move. The secret and guard branches end with continue
// even when their draw fails, so a failed draw does not fall through to the burst art.
void CObjBattle::tryFullChargeMoves(const std::vector<int16_t>& chargeRaised)
{
    // Taken while the object surely exists; a dispatched move may end the battle, and looking the
    // id up tells whether this object is still there before a member is touched.
    const uint32_t id = getId();
    for (int16_t index : chargeRaised) {
        if (get_object_by_id(id) != this || currentBattle != this)
            return;
        const CBattleRole* role = roleAt(index);
        const RoleRecord* record = role ? gameData.role(role->roleNumber) : nullptr;
        // Charge and life are tested again here because a move by an earlier role in the list may
        // have changed them.
        if (!record || !role->alive || role->charge <= kFullChargeAbove)
            continue;
        const RoleRecord& r = *record;
        const int16_t internal = r[RoleField::InternalArt];
        const int32_t grade = internalGrade(internal);
        const bool repeat = role->passiveBuffs.count(kRepeatBuff) != 0;
        const bool inTrouble = r[RoleField::Life] < kTroubleShare * r[RoleField::MaxLife] ||
                               r[RoleField::Force] < kTroubleShare * r[RoleField::MaxForce] ||
                               r[RoleField::Stamina] < kTroubleStamina || r[RoleField::Poisoned] > kTroublePoison;
        // A role in trouble whose breathRounds is not 0 skips this branch and can still reach
        // guard or burst.
        if (role->breathRounds == 0 && inTrouble) {
            const int32_t living = int32_t(aliveRoles.size());
            // Grade 3 with 12 living roles gives 15 - 6 + 12 = 21 percent; grade 1 with 20 gives
            // 33, cut to 30. Grades outside 1-6 give 0.
            int32_t chance = grade >= 1 && grade <= 5 ? 15 - 2 * grade + living : grade == 6 ? 9 + living : 0;
            chance = std::min(chance, kMostSecretChance);
            // Drawn before the other conditions are tested, so each role reaching this branch uses
            // one random number, even when its chance is 0.
            const int32_t draw = rand() % 100;
            if (draw < chance && grade >= 1 && grade <= 6 && internal > 0 && role->internalArtUses <= kMostSecretUses)
                dispatchMove(*role, internal, MoveKind::Secret, repeat);
            continue;
        }
        if (role->guardRounds == 0 && grade == kGuardGrade) {
            // Timed buff 181 doubles the guard's chance from 20 to 40 percent.
            const int32_t chance = role->timedBuffs.count(kStrongGuardBuff) ? kStrongGuardChance : kGuardChance;
            if (rand() % 100 < chance)
                dispatchMove(*role, internal, MoveKind::Guard, false);
            continue;
        }
        // No draw here: a burst art, once found, is always dispatched.
        if (const int16_t art = burstArt(*role, r); art > 0)
            dispatchMove(*role, art, MoveKind::Burst, repeat);
    }
}
