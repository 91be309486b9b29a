/*
 * Sets up a battle role on top of its CRole part and opens its members to scripts through two
 * variable tables, one for its state and one for its pending effect. The entries are bound to the
 * addresses of members together with a token that the constructor registers and the destructor
 * retires. The role number is the exception: scripts read and assign it through
 * battleRoleIdAccessor, which finds the role by battle index and rebuilds the state table after a
 * change.
 */
#include "battle/roles/battle_role.h"

#include "battle/field/obj_battle.h"
#include "battle/roles/member_binding.h"
#include "script/velt_parser.h"
#include "world/bindings/record_structs.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/rules/role_growth.h"

#include <utility>

namespace {

constexpr int32_t kFigurePictureBase = 200002553;

// The battle role of a battle index in the running battle, or null.
CBattleRole* runningBattleRole(int32_t index)
{
    return currentBattle ? currentBattle->roleAt(index) : nullptr;
}

} // namespace

// The token must exist before the two bind calls, since they pass it with every member they bind.
CBattleRole::CBattleRole(int16_t index, int16_t number)
    : CRole(number), battleIndex(index), bindingToken(registerBinding())
{
    actionEffect.init(0);
    actionEffect.battleIndex = battleIndex;
    // Leaves battleIndex as just set, because clear starts at offset 2.
    actionEffect.clear();
    alive = 1;
    bindStateVariables();
    bindEffectVariables();
}

CBattleRole::~CBattleRole()
{
    // Done in the destructor's body, while the bound members still exist.
    retireBinding(bindingToken);
    // The tables, the effect's buff map and the two buff maps go with the
    // members (in that order), then the CRole part with its head icon.
}

int32_t CBattleRole::pictureNumber() const
{
    const RoleRecord* record = gameData.role(roleNumber);
    const int32_t figure = record ? (*record)[RoleField::Figure] : 0;
    // Each figure has a run of four numbers, with facing picking one. Figure 10012 with facing 2
    // gives 10012 % 10000 = 12, so base + 48 + 2. A role without a record uses figure 0.
    return kFigurePictureBase + 4 * (figure % 10000) + facing;
}

// Has to run again whenever roleNumber changes, because bindRoleFields binds the fields of that
// role number's record. Clearing first also makes it usable on a table that has just been moved
// from.
void CBattleRole::bindStateVariables()
{
    stateVariables.clear();
    VELTVarTable& t = stateVariables;
    bindRoleFields(roleNumber, t);
    const uint32_t k = bindingToken;
    bindMemberNumber(t, "x", &x, 4, k);
    bindMemberNumber(t, "y", &y, 4, k);
    CVELTVariable& id = createVariable("角色ID", VELT_NUMBER, t);
    // Not bound to a member, because assigning it must do more than store a number. The accessor
    // gets the battle index and looks the role up on each use.
    id.accessor = battleRoleIdAccessor;
    id.accessorArgument = battleIndex;
    bindMemberNumber(t, "战场角色ID", &battleIndex, 2, k, true);
    bindMemberNumber(t, "队伍", &team, 1, k);
    bindMemberNumber(t, "朝向", &facing, 1, k);
    bindMemberNumber(t, "是否存活", &alive, 1, k);
    bindMemberNumber(t, "是否已行动", &hasActed, 1, k);
    bindMemberNumber(t, "是否是NPC", &isNpc, 1, k);
    bindMemberNumber(t, "是否已复活", &revived, 1, k);
    bindMemberNumber(t, "气槽", &charge, 2, k);
    bindMemberNumber(t, "上回合吃的药", &lastMedicine, 2, k);
    bindMemberNumber(t, "回合数", &ownRounds, 2, k);
    bindMemberNumber(t, "AI类型", &aiType, 1, k);
    bindMemberNumber(t, "行动值", &actionValue, 2, k);
    bindMemberNumber(t, "时间片", &timeSlice, 4, k);
    // The pointer type holds this list to int16_t members, which is what makes the single width of
    // 2 below right for all of them.
    const std::pair<const char*, int16_t*> totals[] = {
        {"总攻击", &totalAttack},         {"总防御", &totalDefence},     {"总轻功", &totalLightness},
        {"总拳掌", &totalFist},           {"总御剑", &totalSword},       {"总兵器", &totalBlade},
        {"总指腿", &totalFingerLeg},      {"总暗毒", &totalHiddenPoison}, {"总武常", &totalKnowledge},
        {"总医疗", &totalHealing},        {"总带毒", &totalPoisonAttack}, {"总抗毒", &totalPoisonResist},
        {"总用毒", &totalPoisoning},      {"总解毒", &totalDetox},       {"总移动步数", &totalMoveSteps},
        {"已移动步数", &stepsWalked},     {"总单体医疗距离", &healReach}, {"总用毒距离", &poisonReach},
        {"总解毒距离", &detoxReach},      {"总暗器距离", &hiddenWeaponReach},
        {"增加攻击距离", &extraAttackReach}, {"增加攻击范围", &extraAttackArea},
        {"轻功加移动", &lightArtMoveBonus}, {"轻功回合", &lightArtRounds}, {"调息剩余回合", &breathRounds},
        {"内功使用次数", &internalArtUses}, {"运功剩余回合", &channelRounds}, {"护体回合数", &guardRounds},
        {"是否两次行动", &actsTwice},     {"是否再次行动", &actsAgain},
    };
    for (const auto& [name, member] : totals)
        bindMemberNumber(t, name, member, 2, k);
    bindMemberCollection(t, "被动buff", &passiveBuffs, k);
    bindMemberCollection(t, "限时buff", &timedBuffs, k);
}

// Nothing here depends on the role number, so battleRoleIdAccessor rebuilds only the state table.
void CBattleRole::bindEffectVariables()
{
    effectVariables.clear();
    uint8_t* base = reinterpret_cast<uint8_t*>(&actionEffect);
    for (const EffectMember& member : kEffectMembers)
        bindMemberNumber(effectVariables, member.scriptName, base + member.offset, member.width, bindingToken);
    bindMemberCollection(effectVariables, "新加buff", &actionEffect.newBuffs, bindingToken);
}

// A null valueIn means a read, answered through valueOut; otherwise the role is switched to the
// number in valueIn.
void battleRoleIdAccessor(CVELTVariable& variable, const CVELTVariable* valueIn, CVELTVariable* valueOut)
{
    CBattleRole* role = runningBattleRole(variable.accessorArgument);
    if (!role) {
        // Tells apart having no battle and having no role at that index. The code below uses role
        // unchecked, so it relies on throwScriptError not returning.
        if (gameData.GameStateWords[StateWord::currentPlace] != Place::Battle || !currentBattle)
            throwScriptError(4096, "不在战斗中，不可以使用 战场人物资料 函数。");
        throwScriptError(4096, "战场ID为 %d 的人物不存在。", variable.accessorArgument);
    }
    if (!valueIn) {
        valueOut->number = role->roleNumber;
        return;
    }
    const double wanted = roundHalfAway(valueIn->number);
    // Tested on the rounded value and before the cast to int16_t: 4.6 becomes 5 and passes if
    // there are more than 5 roles. Written as a negation so that NaN, which fails every
    // comparison, is refused too.
    if (!(wanted >= 0 && wanted < double(gameData.roleCount)))
        throwScriptError(4104, "变量 %s 的值 %g 超出人物编号的范围 0 到 %d。", variable.name.c_str(), wanted,
                         int(gameData.roleCount) - 1);
    const int16_t number = int16_t(wanted);
    // Must come before bindStateVariables, which reads the role number to choose the record it
    // binds.
    role->setRoleNumber(number);
    // The variable being assigned may belong to the table bound now: it
    // stays alive with the role.
    role->retiredStateTables.push_back(std::move(role->stateVariables));
    role->bindStateVariables();
    restoreRole(number);
}
