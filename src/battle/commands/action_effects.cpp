// Showing and applying the roles' pending effects: every command and rule
// script books what an action does into the roles' pending effects, and
// these two finish the action.  Sums are made in 32 bits and clamped to each
// value's range, so nothing wraps.
#include "base/zyr_color.h"
#include "battle/commands/command_dispatch.h"
#include "battle/commands/effect_text.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_scripts.h"
#include "battle/loop/battle_trace.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_recording.h"
#include "battle/rules/art_records.h"
#include "base/headless_mode.h"
#include "base/log.h"
#include "files/settings.h"
#include "graphics/picture_id.h"
#include "script/velt_variable.h"
#include "ui/loop/obj_animation.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/events/dialogue.h"
#include "world/maps/mode_switching.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/rules/bag.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kDeathHook = "有人死亡时的处理";
// A maximum stays at 1 or more, so the clamp of life or force from 0 up to it has a valid range.
constexpr int32_t kLeastMaxValue = 1;
constexpr int32_t kMostMaxValue = 9999;
constexpr int32_t kFullCharge = 10;
constexpr int32_t kMostInjury = 99;
constexpr int32_t kMostStamina = 100;
constexpr int32_t kMostPoison = 99;
// Slots count from 0, so 1 is the second slot.
constexpr int16_t kSecondArtSlot = 1;
constexpr int16_t kTopExperience = 900;
constexpr int32_t kTheftDialogueMs = 1000;
constexpr int32_t kStates = kBuffStates;

// Each step of BattleSpeed takes 200 ms off: at 5 the text stays 1601 ms, at 13 only 1 ms.
int32_t effectTextMs()
{
    return 2601 - 200 * BattleSpeed;
}
// At BattleSpeed 5 the fade takes 2000 - 750 = 1250 ms.
int32_t deathFadeMs()
{
    return 2000 - 150 * BattleSpeed;
}

// The limits must fit 16 bits and low must not exceed high. With limits 0 and 99, 95 + 10 gives 99
// and 5 - 20 gives 0.
int16_t clampedSum(int32_t value, int32_t change, int32_t low, int32_t high)
{
    return int16_t(std::clamp(value + change, low, high));
}

// A timed-buff key: a state 0-8 or an art of the table.
bool buffKeyKnown(double key)
{
    // A key below kStates is taken as a state and not looked up as an art; a negative key fails
    // both tests.
    return (key >= 0 && key < kStates) || (key >= kStates && battleArt(int32_t(key)));
}

// The story dialogue that tells of a theft (the lead-in, then the art's
// name), with the role's portrait.
void theftDialogue(const char* leadIn, int16_t art, int16_t roleNumber)
{
    std::string text = leadIn;
    text += artName(art);
    CObjMsgBox box(nullptr);
    runDialogue(box, text.c_str(), roleNumber, 0, kTheftDialogueMs);
}

// Waits for the first of the animations (all started together), then
// deletes them all.
void waitForFirstAndDelete(std::vector<ZYR_Object*>& animations)
{
    if (animations.empty())
        return;
    // The caller gives all of them one duration, so the first one's end stands for the others'.
    // The cast is unchecked: the list may hold nothing but CObjAnimation.
    static_cast<CObjAnimation*>(animations.front())->waitUntilDone();
    for (ZYR_Object* animation : animations)
        delete animation;
    animations.clear();
}

} // namespace

bool CObjBattle::effectsPending() const
{
    for (const CBattleRole* role : roles)
        if (role && !role->actionEffect.isEmpty())
            return true;
    return false;
}

// The field owns these animations; emptying the list lets a second call pass without deleting
// anything twice.
void CObjBattle::deleteEffectAnimations()
{
    for (ZYR_Object* animation : effectAnimations)
        delete animation;
    effectAnimations.clear();
}

// ---------------------------------------------------------------------------
// Showing

void CObjBattle::showActionEffects(bool detailed)
{
    // Seeking skips the showing only: in a playback applyActionEffects loads its set itself and
    // does not rely on this call.
    if (replaySeeking)
        return;
    if (playback) {
        // The set the coming apply loads, and nothing the scripts booked.
        clearActionEffects();
        if (replay)
            replay->loadComingSet(false);
        waitWhilePaused();
    }
    deleteEffectAnimations();
    const int32_t duration = effectTextMs();
    const ZYR_RECT screen{0, 0, 640, 480};
    bool shown = false;
    // Goes by grid cell, not by role list: a role that stands in no cell gets no text, though its
    // effect is still applied.
    for (int32_t y = 0; y < kBattleGridSize; ++y)
        for (int32_t x = 0; x < kBattleGridSize; ++x) {
            const CBattleRole* role = roleAt(cellRoles[battleCell(x, y)]);
            if (!role || role->actionEffect.isEmpty())
                continue;
            const RoleRecord* record = gameData.role(role->roleNumber);
            if (!record)
                continue;
            int32_t lines = 0;
            const std::string text = effectDisplayText(*record, role->charge, role->timedBuffs, role->actionEffect,
                                                       detailed, &lines);
            if (text.empty())
                continue;
            ZYR_RECT box = pictureRect(findPicture(role->pictureNumber()));
            const GridPoint at = tileToScreen(x, y, viewX, viewY);
            // The box starts from the role's picture and grows with the text: three lines raise it
            // by 33 and make it 105 high.
            box.x += at.x + 5;
            box.y += at.y - 11 * lines;
            box.w = 250;
            box.h = 35 * lines;
            // A text wholly off the screen is not placed and does not count as shown, so it causes
            // no wait.
            if (!rectsOverlap(&box, &screen))
                continue;
            shown = true;
            if (headlessMode)
                continue;
            auto* animation = new CObjAnimation(text.c_str(), box, duration);
            effectAnimations.push_back(animation);
            animation->start();
        }
    if (headlessMode) {
        // One wait for all texts together, because with a screen they would run side by side.
        if (shown)
            addNominalWait(duration);
        return;
    }
    if (effectAnimations.empty())
        return;
    // The field may be deleted during the wait, so its id is kept in a local and looked up before
    // any member is touched again.
    const uint32_t id = getId();
    static_cast<CObjAnimation*>(effectAnimations.front())->waitUntilDone();
    if (get_object_by_id(id) == this)
        deleteEffectAnimations();
}

// ---------------------------------------------------------------------------
// Applying

void CObjBattle::applyActionEffects(int16_t actor, bool reactions, bool deaths)
{
    // Recorded before anything is applied, so the record holds the changes as booked, not as
    // clamped. Playback then runs them through the same steps below.
    if (!playback) {
        recordAppliedEffects(this);
    } else {
        // One apply, one set: the next one recorded where this apply looks.
        clearActionEffects();
        if (replay)
            replay->loadComingSet(true);
    }

    // Holds the roles with a positive charge change, even where the charge was already full. It is
    // gathered now because the pending effects are cleared before it is used.
    std::vector<int16_t> chargeRaised;
    for (size_t i = 0; i < roles.size(); ++i) {
        CBattleRole* role = roles[i];
        if (!role)
            continue;
        if (role->actionEffect.chargeChange > 0)
            chargeRaised.push_back(int16_t(i));
        if (!role->actionEffect.isEmpty())
            applyOneEffect(*role);
    }

    // Deaths are judged in a second pass, once every role's effect is in. The loss handed on is
    // the booked one: a change of -120 gives 120 even if the role had 30 life left.
    std::vector<std::pair<int16_t, int32_t>> fallen;
    for (size_t i = 0; i < roles.size(); ++i) {
        CBattleRole* role = roles[i];
        RoleRecord* record = role ? gameData.role(role->roleNumber) : nullptr;
        if (!record || !role->alive || (*record)[RoleField::Life] >= 1)
            continue;
        // Without deaths a role that would fall is left with 1 life.
        if (deaths)
            fallen.emplace_back(int16_t(i), -int32_t(role->actionEffect.hpChange));
        else
            (*record)[RoleField::Life] = 1;
    }
    // Must come before settleDeaths: its scripts may book new effects, and clearing later would
    // lose them.
    clearActionEffects();
    settleDeaths(fallen, actor);

    if (playback)
        return;
    // Looks for effects booked since the clearing above, as by the death scripts. One command is
    // sent for the whole field, so the loop stops at the first living role that has any.
    for (const CBattleRole* role : roles)
        if (role && role->alive && !role->actionEffect.isEmpty()) {
            attack_info effects(-1);
            effects.command = CMD_APPLY_EFFECTS;
            battleRoleAIControl(effects);
            break;
        }
    if (reactions)
        tryFullChargeMoves(chargeRaised);
}

// Applies one role's booked changes in a fixed order: buffs, maxima, current values, change of
// side, instant death, transformation, thefts. The booked effect itself stays in place, as the
// caller still reads the life change from it and clears it later.
void CObjBattle::applyOneEffect(CBattleRole& role)
{
    RoleRecord* record = gameData.role(role.roleNumber);
    if (!record)
        return;
    const RoleActionEffect& e = role.actionEffect;
    // Buffs of unknown keys are told once for the effect, with their number.
    int32_t unknownBuffs = 0;
    double firstUnknown = 0;
    for (const auto& entry : e.newBuffs) {
        // Script tables hold doubles, so key and rounds are made whole first: 2.5 rounds become 3,
        // while 0.4 becomes 0 and removes the buff.
        const double key = roundHalfAway(entry.first);
        const double rounds = roundHalfAway(entry.second);
        if (!buffKeyKnown(key)) {
            if (unknownBuffs++ == 0)
                firstUnknown = key;
            continue;
        }
        if (rounds > 0) {
            // Rounds do not add up, the longer one stays: 3 held and 2 new leave 3, 3 held and 5
            // new give 5.
            double* held = role.timedBuffs.find(key);
            if (!held || *held < rounds)
                role.timedBuffs[key] = rounds;
        } else {
            role.timedBuffs.erase(key);
        }
    }
    if (unknownBuffs == 1)
        logWarning("Warning: battle role %d gains buff %g, neither a state nor an art; it is left out.\n",
                   int(role.battleIndex), firstUnknown);
    else if (unknownBuffs > 1)
        logWarning("Warning: battle role %d gains %d buffs that are neither a state nor an art (the first %g); "
                   "they are left out.\n",
                   int(role.battleIndex), unknownBuffs, firstUnknown);

    RoleRecord& r = *record;
    // The maxima come first because life and force are clamped to the new ones. With a maximum of
    // 500 lowered by 200, a role at 450 life drops to 300 without any damage.
    const int16_t maxHp = clampedSum(r[RoleField::MaxLife], e.maxHpChange, kLeastMaxValue, kMostMaxValue);
    const int16_t maxMp = clampedSum(r[RoleField::MaxForce], e.maxMpChange, kLeastMaxValue, kMostMaxValue);
    r[RoleField::MaxLife] = maxHp;
    r[RoleField::MaxForce] = maxMp;
    role.charge = clampedSum(role.charge, e.chargeChange, 0, kFullCharge);
    r[RoleField::Life] = clampedSum(r[RoleField::Life], e.hpChange, 0, maxHp);
    r[RoleField::Force] = clampedSum(r[RoleField::Force], e.mpChange, 0, maxMp);
    r[RoleField::Injury] = clampedSum(r[RoleField::Injury], e.injuryChange, 0, kMostInjury);
    r[RoleField::Stamina] = clampedSum(r[RoleField::Stamina], e.staminaChange, 0, kMostStamina);
    r[RoleField::Poisoned] = clampedSum(r[RoleField::Poisoned], e.poisonChange, 0, kMostPoison);

    if (e.soulCaptured) {
        // Swaps sides 0 and 1. On side 1 the role becomes an NPC with AI type 1; on side 0 both
        // values return to 0.
        role.team = int8_t(1 - role.team);
        role.isNpc = role.aiType = role.team == 1 ? 1 : 0;
    }
    // Set after the life sum, so healing in the same effect cannot save the role.
    if (e.instantlyKilled)
        r[RoleField::Life] = 0;
    if (e.transformedInto != 0) {
        if (!gameData.role(e.transformedInto) || currentBattle != this) {
            logWarning("Warning: battle role %d turns into role %d, who is not in the role table; it stays.\n",
                       int(role.battleIndex), int(e.transformedInto));
        } else {
            // The change goes through the accessor of the script variable, as if a script had
            // assigned the role number. The accessor gets the battle index but no field, hence the
            // test above that this is the current battle.
            CVELTVariable id;
            id.name = "角色ID";
            id.accessorArgument = role.battleIndex;
            CVELTVariable wanted;
            wanted.number = e.transformedInto;
            battleRoleIdAccessor(id, &wanted, nullptr);
        }
    }
    // A transformed role's thefts go to the role it has become.
    RoleRecord* now = gameData.role(role.roleNumber);
    if (e.stolenArt != 0) {
        if (e.stolenArt < 0 || !battleArt(e.stolenArt)) {
            logWarning("Warning: battle role %d steals art %d, which is not in the art table.\n",
                       int(role.battleIndex), int(e.stolenArt));
        } else if (now) {
            (*now)[RoleField::ArtFirst + kSecondArtSlot] = e.stolenArt;
            (*now)[RoleField::ArtExperienceFirst + kSecondArtSlot] = kTopExperience;
            (*now)[RoleField::SpecialisedArt] = e.stolenArt;
            theftDialogue("成功。第二格及专精武功变为 ", e.stolenArt, role.roleNumber);
        }
    }
    // The record is looked up once more below, since the dialogue of a stolen art may have run in
    // between.
    if (e.stolenTalent != 0) {
        if (e.stolenTalent < 0 || !battleArt(e.stolenTalent)) {
            logWarning("Warning: battle role %d steals talent %d, which is not in the art table.\n",
                       int(role.battleIndex), int(e.stolenTalent));
        } else if ((now = gameData.role(role.roleNumber))) {
            (*now)[RoleField::Talent] = e.stolenTalent;
            theftDialogue("成功。天赋变为 ", e.stolenTalent, role.roleNumber);
        }
    }
    if (e.stolenItem != 0) {
        if (!gameData.item(e.stolenItem)) {
            logWarning("Warning: battle role %d loses item %d, which is not in the item table.\n",
                       int(role.battleIndex), int(e.stolenItem));
        } else {
            // Here the role is the one robbed, unlike the art and talent above, which it gains: it
            // loses the item and the bag receives one.
            npcLoseItem(role.roleNumber, e.stolenItem);
            gainOrLoseItem(e.stolenItem, 1);
            char text[64];
            std::snprintf(text, sizeof text, "成功偷得1个 %s", std::string(itemName(e.stolenItem)).c_str());
            showBattleMessage(text, ZYR_COLOR(255, 255, 255, 255));
        }
    }
    if (e.gainsTwoActions)
        role.actsTwice = 1;
}

// Works in two passes. The first runs the death scripts, which may bring a role back; the second
// takes those still dead off the field, so no sprite is removed for a role that its own scripts
// revived.
void CObjBattle::settleDeaths(const std::vector<std::pair<int16_t, int32_t>>& fallen, int16_t actor)
{
    if (fallen.empty())
        return;
    // Scripts may end the battle and delete the field, so after each one the id is checked before
    // a member is used.
    const uint32_t id = getId();
    const std::string dieHook = perBattleHook(battleNumber, "when_someone_die");
    std::vector<int16_t> dead;
    for (const auto& [index, lost] : fallen) {
        CBattleRole* role = roleAt(index);
        // Marked dead and taken out of the living table before the hook, so the script sees the
        // role as fallen and can revive it by setting the flag.
        role->alive = 0;
        aliveRoles.erase(double(index));
        battleScriptInt(kDeathHook, {index, lost});
        if (get_object_by_id(id) != this)
            return;
        // The battle's own hook runs only if the general one left the role dead.
        if (!roleAt(index)->alive)
            battleScriptOptional(dieHook.c_str(), {index, lost});
        if (get_object_by_id(id) != this)
            return;
        if (!roleAt(index)->alive)
            dead.push_back(index);
        else
            aliveRoles[double(index)] = 0;
    }

    std::vector<ZYR_Object*> fades;
    bool faded = false;
    for (int16_t index : dead) {
        CBattleRole* role = roleAt(index);
        // Set again, because scripts for roles further down the list ran after this one was found
        // dead.
        role->alive = 0;
        traceBattle("death %d", int(index));
        placeRoleSprite(index, false, nullptr);
        const bool placed = onBattleGrid(role->x, role->y);
        GridPoint at{};
        if (placed) {
            int16_t& cell = cellRoles[battleCell(role->x, role->y)];
            // The cell is emptied only if it still names this role; another may stand there by
            // now.
            if (cell == index)
                cell = -1;
            // Taken now, since the position is reset to -1, -1 just below and the fade needs the
            // old place.
            at = tileToScreen(role->x, role->y, viewX, viewY);
        }
        role->setPosition(-1, -1);
        // An actor of -1 names no role, so nobody is credited; felling one's own side does not
        // count either. The count stops at the 16-bit limit instead of wrapping.
        if (CBattleRole* killer = roleAt(actor); killer && killer->team != role->team)
            killer->kills = int16_t(std::min(killer->kills + 1, int32_t(INT16_MAX)));
        // A seek still makes every change of state above and leaves out only the fade.
        if (!placed || replaySeeking)
            continue;
        faded = true;
        if (headlessMode)
            continue;
        auto* fade = new CObjAnimation(role->pictureNumber(), at.x, at.y, deathFadeMs(), true);
        fades.push_back(fade);
        fade->start();
    }
    if (headlessMode) {
        if (faded)
            addNominalWait(deathFadeMs());
        return;
    }
    // Waited for last, when all the dead are already off the grid, so several deaths cost one fade
    // time.
    waitForFirstAndDelete(fades);
}
