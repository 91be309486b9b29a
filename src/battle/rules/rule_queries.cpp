// The rules a battle asks its scripts: double and triple hits, critical hits,
// 逆运经脉, 圣火心法, 无视装备, pre-emptive counters, the damage of a hit and
// whether a medicine may be taken.  Each query has its rules for when it is
// not asked (answer 0), and in playback answers from the recorded command
// instead of asking.  Three rules stay in the program: what an attack costs,
// an art's own script, and whether a role may use an art now.
#include "battle/field/obj_battle.h"

#include "battle/loop/battle_scripts.h"
#include "battle/replays/replay_recording.h"
#include "battle/rules/art_records.h"
#include "script/script_runner.h"
#include "script/velt_variable.h"
#include "world/bindings/script_skills.h"
#include "world/records/game_data.h"
#include "world/rules/bag.h"
#include "world/rules/companions.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kDoubleAttack = "攻击方是否触发双击";
constexpr const char* kCritical = "攻击方是否触发暴击";
constexpr const char* kReverseMeridians = "攻击方是否触发逆运经脉";
constexpr const char* kSacredFire = "攻击方是否触发圣火心法";
constexpr const char* kIgnoreEquipment = "攻击方是否触发无视装备";
constexpr const char* kPreemptiveCounter = "是否触发先手反击";
constexpr const char* kDamage = "计算攻击伤害";
constexpr const char* kMedicine = "战场上是否能吃药";
constexpr const char* kArtScriptFolder = "skill";

// The estimate flag of the damage query: the computer's estimate, a real hit.
constexpr int32_t kEstimateFlag = 2;
// A full-strength strike and the special moves spend a full charge.
constexpr int32_t kFullCharge = 10;
constexpr int32_t kAttackStamina = 3;
constexpr int32_t kForcePerCostUnit = 5;
// While it lasts, a counter-attack costs stamina.
constexpr double kCounterStaminaBuff = 908;
// Below this stamina no art is used.
constexpr int16_t kLeastStamina = 10;

bool specialMove(const attack_info& c)
{
    return c.kindSecret || c.kindBurst || c.kindGuard;
}

// 逆运经脉, 圣火心法 and 无视装备 are not asked for a guard or secret move, no
// art, or a healing art.
bool triggerSkipped(const attack_info& c)
{
    const SkillRecord* art = battleArt(c.art);
    return c.kindGuard || c.kindSecret || !art || artHeals(*art);
}

// A rule script.  Playback answers from the record instead of running it, so
// what it applies meanwhile is not recorded.
int32_t ruleInt(CObjBattle* field, const char* name, const std::vector<int32_t>& arguments)
{
    const UnrecordedScriptScope unrecorded(field, name);
    return battleScriptInt(name, arguments);
}

VELTCollection ruleCollection(CObjBattle* field, const char* name, const std::vector<int32_t>& arguments)
{
    const UnrecordedScriptScope unrecorded(field, name);
    return battleScriptCollection(name, arguments);
}

std::string ruleString(CObjBattle* field, const char* name, const std::vector<int32_t>& arguments)
{
    const UnrecordedScriptScope unrecorded(field, name);
    return battleScriptString(name, arguments);
}

void book(int16_t& change, int32_t amount)
{
    change = int16_t(std::clamp(int32_t(change) + amount, int32_t(INT16_MIN), int32_t(INT16_MAX)));
}

} // namespace

int32_t CObjBattle::askDoubleAttack(const attack_info& c)
{
    CBattleRole* actor = roleAt(c.actor);
    if (!actor)
        return 0;
    if (playback)
        return c.hits;
    const uint16_t remembered = actor->lastDoubleAttackCount;
    actor->lastDoubleAttackCount = 0;
    const SkillRecord* art = battleArt(c.art);
    if (c.assist || c.greatMove || c.kindGuard || c.kindSecret || c.kindBurst || c.reflected || !art ||
        !artHarms(*art))
        return 0;
    if (c.attacksTwice && c.attackIndex)
        return remembered;
    const int32_t answer = ruleInt(this, kDoubleAttack, {c.actor, c.art, c.counter});
    if (c.attacksTwice && !c.attackIndex)
        actor->lastDoubleAttackCount = uint8_t(answer);
    return answer;
}

int32_t CObjBattle::askCritical(const attack_info& c)
{
    if (playback)
        return c.critical;
    if (c.kindGuard || c.kindSecret)
        return 0;
    return ruleInt(this, kCritical, {c.actor, c.art, c.counter});
}

int32_t CObjBattle::askReverseMeridians(const attack_info& c)
{
    if (playback)
        return c.reverseMeridian;
    return triggerSkipped(c) ? 0 : ruleInt(this, kReverseMeridians, {c.actor, c.art});
}

int32_t CObjBattle::askSacredFire(const attack_info& c)
{
    if (playback)
        return c.holyFlame;
    return triggerSkipped(c) ? 0 : ruleInt(this, kSacredFire, {c.actor, c.art});
}

int32_t CObjBattle::askIgnoreEquipment(const attack_info& c)
{
    if (playback)
        return c.ignoreArmour;
    return triggerSkipped(c) ? 0 : ruleInt(this, kIgnoreEquipment, {c.actor, c.art});
}

int32_t CObjBattle::askPreemptiveCounter(const attack_info& c)
{
    if (playback)
        return 0;
    const SkillRecord* art = battleArt(c.art);
    if (c.greatMove || specialMove(c) || c.counter || c.hitIndex || c.reflected || !art || artHeals(*art))
        return 0;
    return ruleInt(this, kPreemptiveCounter, {c.actor, c.receiver, c.art, 0});
}

VELTCollection CObjBattle::computeDamageTable(const attack_info& c, bool estimate)
{
    if (playback)
        return VELTCollection();
    return ruleCollection(this, kDamage, {c.actor, c.receiver, c.art, c.level + 1, c.critical, c.hits, c.attacksTwice,
                                         c.reverseMeridian, c.holyFlame, c.ignoreArmour, c.hitIndex, c.attackIndex,
                                         c.reflected, c.counter ? 1 : 0, c.fullStrike, estimate ? kEstimateFlag : 0});
}

std::string CObjBattle::askMedicineAllowed(int16_t battleIndex, int16_t item)
{
    if (playback)
        return std::string();
    return ruleString(this, kMedicine, {battleIndex, item});
}

void CObjBattle::chargeAttackCosts(const attack_info& c)
{
    CBattleRole* actor = roleAt(c.actor);
    if (!actor || !actor->alive || c.command != CMD_ATTACK)
        return;
    RoleActionEffect& effect = actor->actionEffect;
    if (specialMove(c)) {
        book(effect.chargeChange, -kFullCharge);
        return;
    }
    if (c.reflected || c.assist || c.greatMove)
        return;
    const SkillRecord* art = battleArt(c.art);
    if (c.counter == 0) {
        book(effect.chargeChange, c.fullStrike ? -kFullCharge : art ? -(*art)[SkillField::Charge] : 0);
        book(effect.staminaChange, -kAttackStamina);
        book(effect.mpChange, art ? -kForcePerCostUnit * (*art)[SkillField::ForceCost] : 0);
    } else if (c.counter == 2 || actor->timedBuffs.count(kCounterStaminaBuff)) {
        book(effect.staminaChange, -1);
    }
}

int32_t CObjBattle::runArtScript(const attack_info& c)
{
    if (c.counter || c.reflected || !battleArt(c.art))
        return -1;
    char name[1000];
    std::snprintf(name, sizeof name, "%s/skill%04d", kArtScriptFolder, int(c.art));
    if (!callableExists(name, nullptr))
        return -1;
    const VELTCollection answer =
        battleScriptCollection(name, {c.actor, c.art, c.level + 1, c.targetX, c.targetY});
    if (answer.empty())
        return -1;
    chargeAttackCosts(c);
    return 0;
}

bool CObjBattle::mayUseArt(const attack_info& c, int16_t number)
{
    const SkillRecord* art = battleArt(number);
    const CBattleRole* actor = roleAt(c.actor);
    if (!art || !actor)
        return false;
    if (actor->charge < (*art)[SkillField::Charge])
        return false;
    const RoleRecord* record = gameData.role(actor->roleNumber);
    if (!record || (*record)[RoleField::Stamina] < kLeastStamina)
        return false;
    if (c.attacksTwice == 1 && actor->aiType == 0 && c.attackIndex && (number == turnArt || isSpecialSkill(number)))
        return false;
    if (const double* uses = gameData.internalSkillSet.find(number)) {
        const double rounded = roundHalfAway(*uses);
        if (rounded >= 1 && rounded <= 6)
            return false;
    }
    if (number == kNoviceArt)
        return getSilverCount() >= int(artDamageKind(*art));
    return true;
}
