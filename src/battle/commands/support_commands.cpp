// The commands other than the attack: rest, charge, detox, poison, heal,
// medicine, hidden weapons and the change of internal or light art.  Each
// lets its script book the result into the pending effects, then shows and
// applies them; the program charges only the fixed costs.
#include "base/zyr_color.h"
#include "battle/commands/support_commands.h"

#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_scripts.h"
#include "battle/rules/art_records.h"
#include "base/log.h"
#include "graphics/rich_text.h"
#include "world/records/description_texts.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/rules/bag.h"
#include "world/rules/suit_rules.h"

#include <algorithm>
#include <cstdio>

namespace {

// These strings are the keys by which battleScriptInt finds each script, so they must match the
// script names byte for byte, in the source's own encoding.
constexpr const char* kRestScript = "休息";
constexpr const char* kChargeScript = "蓄力";
constexpr const char* kDetoxScript = "解毒";
constexpr const char* kPoisonScript = "用毒";
constexpr const char* kHealScript = "医疗";
constexpr const char* kMedicineScript = "战斗中吃药";
constexpr const char* kHiddenWeaponScript = "用暗器";
constexpr const char* kTotalsScript = "计算所有人的总属性值";

// Fixed stamina costs, charged once per command however many roles are treated. Rest, charge,
// medicine and hidden weapons have none here.
constexpr int32_t kDetoxStamina = 5;
constexpr int32_t kPoisonStamina = 3;
constexpr int32_t kHealStamina = 5;
constexpr int32_t kArtChangeMp = 1000;
constexpr int32_t kArtChangeStamina = 10;
constexpr int16_t kChannelRounds = 5;
// Item numbers compared with the role's Armour and Mount fields. Wearing one grants the art whose
// number is kept in the matching game state word.
constexpr int16_t kCraftedArmour = 432;
constexpr int16_t kCraftedMount = 616;
constexpr size_t kShownItemName = 20;

// Books a cost into the role's pending effect, not into its record, so it counts only once
// applyActionEffects runs. Call it after clearActionEffects. The floor stops a wrap to a positive
// change: -32766 less 5 gives -32768.
void lowerStamina(CBattleRole& role, int32_t amount)
{
    int16_t& change = role.actionEffect.staminaChange;
    change = int16_t(std::max(change - amount, int32_t(INT16_MIN)));
}


// Each living role inside the command's own area that the command treats,
// in battle-index order.
template <class Treated, class Treat>
void forEachTreated(CObjBattle& battle, const attack_info& c, Treated treated, Treat treat)
{
    // A local mask, so the battle's own areaMask keeps its contents. It needs no zeroing, since
    // computing the area overwrites all its bytes.
    uint8_t mask[kBattleCells];
    battle.computeCommandArea(c, mask);
    for (size_t i = 0; i < battle.roles.size(); ++i) {
        const CBattleRole* role = battle.roles[i];
        // The grid test must precede the mask lookup, because a role off the grid would index
        // outside the mask.
        if (role && role->alive && onBattleGrid(role->x, role->y) && mask[battleCell(role->x, role->y)] &&
            treated(*role))
            treat(int32_t(i));
    }
}

} // namespace

// An art of 0 or below counts as taking the art off and picks the second pair of texts. An unknown
// role number leaves the name empty.
std::string artChangeMessage(int16_t roleNumber, bool light, int16_t art)
{
    const RoleRecord* role = gameData.role(roleNumber);
    const std::string name = role ? shownRoleName(*role) : std::string();
    char text[200];
    // The temporary string made from the art's name lives until the snprintf call is over, so its
    // pointer stays valid while the text is formatted.
    if (art > 0)
        std::snprintf(text, sizeof text, light ? "%s 将轻功更换为 %s" : "%s 将内功更换为 %s", name.c_str(),
                      std::string(artName(art)).c_str());
    else
        std::snprintf(text, sizeof text, light ? "%s 卸下所装轻功" : "%s 卸下所装内功", name.c_str());
    return text;
}

std::string thrownItemMessage(int16_t item)
{
    return cutRichText(itemName(item), kShownItemName);
}

// ---------------------------------------------------------------------------
// Rest and charge

void CObjBattle::commandRest(attack_info& c)
{
    showBattleMessage("休息", ZYR_COLOR(255, 255, 255, 255));
    battleScriptInt(kRestScript, {c.actor});
    showActionEffects(true);
    applyActionEffects(c.actor, false, true);
}

void CObjBattle::commandCharge(attack_info& c)
{
    showBattleMessage("蓄力", ZYR_COLOR(255, 255, 255, 255));
    battleScriptInt(kChargeScript, {c.actor});
    showActionEffects(true);
    applyActionEffects(c.actor, false, true);
}

// ---------------------------------------------------------------------------
// The area commands

void CObjBattle::commandDetox(attack_info& c)
{
    CBattleRole* actor = roleAt(c.actor);
    if (!actor)
        return;
    playActionAnimation(c, -1, -1);
    clearActionEffects();
    lowerStamina(*actor, kDetoxStamina);
    // The actor is on its own team, so it can detox itself when it stands on the target cell.
    forEachTreated(*this, c, [&](const CBattleRole& role) { return role.team == actor->team; },
                   [&](int32_t i) { battleScriptInt(kDetoxScript, {c.actor, i}); });
    showActionEffects(true);
    applyActionEffects(c.actor, false, true);
}

void CObjBattle::commandPoison(attack_info& c)
{
    CBattleRole* actor = roleAt(c.actor);
    if (!actor)
        return;
    playActionAnimation(c, -1, -1);
    clearActionEffects();
    lowerStamina(*actor, kPoisonStamina);
    forEachTreated(*this, c, [&](const CBattleRole& role) { return role.team != actor->team; },
                   [&](int32_t i) { battleScriptInt(kPoisonScript, {c.actor, i}); });
    showActionEffects(true);
    applyActionEffects(-1, true, true);
}

void CObjBattle::commandHeal(attack_info& c)
{
    CBattleRole* actor = roleAt(c.actor);
    if (!actor)
        return;
    playActionAnimation(c, -1, -1);
    clearActionEffects();
    // The group form covers a diamond of size 3 around the target: 2 columns and 1 row away is
    // inside, 2 and 2 is not. The script learns which form runs from this 1 or 0.
    const int32_t group = c.command == CMD_HEAL_GROUP ? 1 : 0;
    forEachTreated(
        *this, c,
        [&](const CBattleRole& role) {
            // Besides the alive flag, the role's record must still show life above 0, so healing
            // does not reach a role already at zero.
            const RoleRecord* record = gameData.role(role.roleNumber);
            return role.team == actor->team && record && (*record)[RoleField::Life] > 0;
        },
        [&](int32_t i) { battleScriptInt(kHealScript, {c.actor, i, group}); });
    lowerStamina(*actor, kHealStamina);
    showActionEffects(true);
    applyActionEffects(c.actor, false, true);
}

// ---------------------------------------------------------------------------
// Medicine and hidden weapons

void CObjBattle::commandMedicine(int16_t eater, int16_t item)
{
    clearActionEffects();
    battleScriptInt(kMedicineScript, {eater, item});
    applyActionEffects(eater, false, true);
}

void CObjBattle::commandHiddenWeapon(attack_info& c)
{
    CBattleRole* thrower = roleAt(c.actor);
    CBattleRole* target = livingRoleOn(c.targetX, c.targetY);
    // Leaving here, or at the item check below, comes before any script or item loss, so a failed
    // throw costs nothing.
    if (!thrower || !target || target->team == thrower->team)
        return;
    if (!gameData.item(c.item)) {
        logWarning("Warning: battle role %d throws item %d, which is not in the item table.\n", int(c.actor),
                   int(c.item));
        return;
    }
    if (c.counter)
        showBattleMessage("反击", ZYR_COLOR(255, 255, 255, 255));
    showBattleMessage(thrownItemMessage(c.item).c_str(), ZYR_COLOR(255, 255, 255, 255));
    playActionAnimation(c, -1, -1);
    clearActionEffects();
    // Kept because the target is looked up again by index once the effects have been applied.
    const int16_t targetIndex = target->battleIndex;
    const int32_t throwsBack = battleScriptInt(kHiddenWeaponScript, {c.actor, c.item, targetIndex, c.counter});
    showActionEffects(false);
    applyActionEffects(c.actor, true, true);
    // Applying the effects can end this battle, after which its members must not be touched. A
    // counter throw also stops here, so it neither provokes another counter nor uses up an item.
    if (currentBattle != this || c.counter)
        return;
    target = roleAt(targetIndex);
    const RoleRecord* targetRecord = gameData.role(target->roleNumber);
    // A throw back needs the script's nonzero answer and a target that survived the hit. A
    // playback starts none of its own.
    if (throwsBack != 0 && !playback && target->alive && targetRecord && (*targetRecord)[RoleField::Life] > 0) {
        attack_info back(targetIndex);
        back.command = CMD_HIDDEN_WEAPON;
        back.item = c.item;
        // The counter aims at the cell where the first thrower stands now, and carries the same
        // item number.
        back.targetX = int16_t(roleAt(c.actor)->x);
        back.targetY = int16_t(roleAt(c.actor)->y);
        back.moveX = back.moveY = -1;
        back.counter = 1;
        battleRoleAIControl(back);
        // The counter runs as a whole action and may itself end the battle, hence the second
        // check.
        if (currentBattle != this)
            return;
    }
    thrower = roleAt(c.actor);
    // An NPC pays from its own items, any other role from the shared bag.
    if (thrower->isNpc)
        npcLoseItem(thrower->roleNumber, c.item);
    else
        gainOrLoseItem(c.item, -1);
}

// ---------------------------------------------------------------------------
// Changing the internal or light art

void CObjBattle::commandChangeArt(attack_info& c)
{
    CBattleRole* role = roleAt(c.actor);
    RoleRecord* record = role ? gameData.role(role->roleNumber) : nullptr;
    if (!record)
        return;
    // Only a positive number is looked up, since 0 or below means taking the art off. The check
    // comes before the record changes.
    if (c.art > 0 && !battleArt(c.art)) {
        logWarning("Warning: battle role %d changes to art %d, which is not in the art table.\n", int(c.actor),
                   int(c.art));
        return;
    }
    const bool light = c.command == CMD_CHANGE_LIGHT_ART;
    RoleRecord& r = *record;
    const int field = light ? RoleField::LightArt : RoleField::InternalArt;
    const int16_t previous = r[field];
    r[field] = c.art;
    // Unlike the other commands, this one writes its cost straight into the record. With Force 600
    // the result is 0, with 2500 it is 1500. The inner max keeps the upper bound from falling
    // below 0, which std::clamp does not allow.
    r[RoleField::Force] =
        int16_t(std::clamp(int32_t(r[RoleField::Force]) - kArtChangeMp, 0, std::max<int32_t>(r[RoleField::MaxForce], 0)));
    r[RoleField::Stamina] = int16_t(std::clamp(int32_t(r[RoleField::Stamina]) - kArtChangeStamina, 0, 100));
    role->channelRounds = kChannelRounds;

    // Erase first, then grant again from every source below: the old art may still come from the
    // other slot, the crafted gear or the suit, and erasing last would lose it.
    if (previous > 0)
        role->passiveBuffs.erase(previous);
    // Skipping numbers of 0 or below keeps empty slots from creating entries in passiveBuffs.
    const auto gain = [&](int32_t art) {
        if (art > 0)
            role->passiveBuffs[art] = 1;
    };
    gain(r[RoleField::InternalArt]);
    gain(r[RoleField::LightArt]);
    const int16_t* words = gameData.GameStateWords;
    if (r[RoleField::Armour] == kCraftedArmour)
        gain(words[StateWord::craftedArmourInternalArt]);
    if (r[RoleField::Mount] == kCraftedMount)
        gain(words[StateWord::craftedArmourLightArt]);
    // A negative suit number means no suit and must not index the table.
    if (const int suit = getRoleSuit(role->roleNumber); suit >= 0) {
        gain(gameData.SuitTable[suit][SuitField::InternalArt]);
        gain(gameData.SuitTable[suit][SuitField::LightArt]);
    }
    // Run last, so that the totals are worked out from the new art and buffs.
    battleScriptInt(kTotalsScript);
    showBattleMessage(artChangeMessage(role->roleNumber, light, c.art).c_str(), ZYR_COLOR(255, 255, 255, 255));
}
