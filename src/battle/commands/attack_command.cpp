// Command 1 as a whole (the hooks around it, the script's or the art's own
// way of doing it, the attacks and their hits), the counter-attack, and the
// state part of an action's presentation with its two texts.
#include "base/zyr_color.h"
#include "battle/commands/command_dispatch.h"
#include "battle/commands/hit_texts.h"
#include "battle/field/attack_area.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_scripts.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_recording.h"
#include "battle/rules/art_records.h"
#include "base/replay_flags.h"
#include "world/bindings/script_skills.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kBeforeAttackHook = "每次进攻前的处理";
constexpr const char* kAfterAttackHook = "每次进攻后的处理";
constexpr const char* kArtUseHook = "使用武功时的处理";
constexpr int16_t kTopLevelIndex = 9;
constexpr int32_t kMostHits = 3;
// A pre-emptive counter-attacker with this passive buff picks its own art.
constexpr double kOwnCounterArtBuff = 785;

// The kind "使用武功时的处理" is told: 3 burst, 2 guard, 1 secret, 0 plain.
int32_t moveKind(const attack_info& c)
{
    return c.kindBurst ? 3 : c.kindGuard ? 2 : c.kindSecret ? 1 : 0;
}

std::vector<int32_t> hookArguments(const attack_info& c)
{
    // The level goes to the scripts counted from 1: index 9 is sent as 10.
    return {c.actor, c.command, c.art, c.level + 1, c.targetX, c.targetY};
}

} // namespace

void CObjBattle::writeOwnRecord(const attack_info& command)
{
    CReplayInfo* record = recordingReplay(this);
    // Does nothing while no record is being made or the running command has no entry; the copy
    // stops before byte 49, which keeps its stored value.
    if (attack_info* own = record ? record->attackAt(record->runningPosition()) : nullptr)
        std::memcpy(static_cast<void*>(own), &command, 49);
}

void CObjBattle::commandAttack(attack_info c)
{
    CBattleRole* actor = roleAt(c.actor);
    if (!actor || !actor->alive)
        return;
    const SkillRecord* art = c.art > 0 ? battleArt(c.art) : nullptr;
    // Light arts and status skills act on the actor's own cell, whatever target the command came
    // with.
    if ((art && (*art)[SkillField::Kind] == ArtKind::Light) || gameData.statusSkillSet.find(c.art)) {
        c.targetX = int16_t(actor->x);
        c.targetY = int16_t(actor->y);
    }
    // A counter-attack skips these two hooks and the two at the end.
    if (!c.counter) {
        battleScriptInt(kBeforeAttackHook, hookArguments(c));
        battleScriptOptional(perBattleHook(battleNumber, "before_attack").c_str(), hookArguments(c));
    }
    // A non-empty answer means the script has carried out the art itself. Costs are still charged
    // and effects applied, but no hits follow, nor the after-attack hooks or follow-ups. The
    // special-skill branch ends early too, without charging costs here.
    const VELTCollection taken =
        battleScriptCollection(kArtUseHook, {c.actor, c.art, c.level + 1, c.targetX, c.targetY, moveKind(c)});
    if (!taken.empty()) {
        chargeAttackCosts(c);
        showActionEffects(false);
        applyActionEffects(c.actor, true, true);
        return;
    }
    if (isSpecialSkill(c.art)) {
        runArtScript(c);
        showActionEffects(false);
        applyActionEffects(c.actor, true, true);
        return;
    }

    int32_t count = c.attacksTwice == 2 ? 2 : 1;
    // A burst is cut to one attack, and askDoubleAttack sees hits and attacksTwice already 0.
    if (c.kindBurst) {
        c.hits = 0;
        c.attacksTwice = 0;
        count = 1;
    }
    // Clamped to the byte's range before the cast, so that 256 cannot wrap to 0.
    c.hits = uint8_t(std::clamp(askDoubleAttack(c), 0, 255));
    bool recorded = false;
    for (int32_t j = 0; j < count; ++j) {
        if (endTest() != 0 || !roleAt(c.actor)->alive)
            break;
        if (c.attacksTwice == 2)
            c.attackIndex = uint8_t(j);
        // Zero stands for a plain attack and still gives one hit, while c.hits stays 0 because
        // attackHit tests that for the great move. An answer of 7 becomes three hits; with two
        // attacks that makes up to six.
        const int32_t hits = c.hits == 0 ? 1 : std::min<int32_t>(c.hits, kMostHits);
        c.hits = uint8_t(std::min<int32_t>(c.hits, kMostHits));
        if (playback)
            continue; // the recorded hits follow as records of their own
        // The command's record gets the decided number of hits once, before the first hit is
        // dispatched and adds records of its own.
        if (!recorded) {
            writeOwnRecord(c);
            recorded = true;
        }
        for (int32_t i = 0; i < hits && roleAt(c.actor)->alive; ++i) {
            c.hitIndex = uint8_t(i);
            c.extraArea = uint8_t(roleAt(c.actor)->extraAttackArea);
            // Sends the dispatcher to attackHit; with 0 it would come back into commandAttack.
            c.singleHit = 1;
            attack_info hit = c;
            battleRoleAIControl(hit);
            // A hit can end the battle, so no member is touched after this test fails.
            if (currentBattle != this)
                return;
        }
    }
    if (!c.counter) {
        battleScriptInt(kAfterAttackHook, hookArguments(c));
        battleScriptOptional(perBattleHook(battleNumber, "after_attack").c_str(), hookArguments(c));
    }
    if (roleAt(c.actor)->alive)
        launchFollowUps(c);
}

// Turns a hit round: its receiver becomes the actor and its actor the target, with the same
// command and, as a rule, the same art. singleHit stays 0, so the counter passes through
// commandAttack as a whole attack, where its nonzero counter field skips the before and after
// hooks.
void CObjBattle::counterAttack(attack_info hit, bool preemptive)
{
    if (hit.receiver < 0)
        return;
    attack_info counter(hit.receiver);
    counter.counter = preemptive ? 2 : 1;
    counter.level = kTopLevelIndex;
    counter.command = hit.command;
    counter.art = hit.art;
    const CBattleRole* struck = roleAt(hit.actor);
    if (!struck || !struck->alive)
        return;
    counter.targetX = int16_t(struck->x);
    counter.targetY = int16_t(struck->y);
    // The constructor filled in the actor's own cell; -1 says outright that nobody walks.
    counter.moveX = counter.moveY = -1;
    counter.receiver = struck->battleIndex;
    const CBattleRole* self = roleAt(hit.receiver);
    if (!self || !self->alive)
        return;
    counter.extraArea = uint8_t(self->extraAttackArea);
    if (preemptive && self->passiveBuffs.count(kOwnCounterArtBuff)) {
        counter.art = -1;
        // A nonzero result drops the counter-attack.
        if (chooseArtAgainst(counter, struck->x, struck->y) != 0)
            return;
    }
    battleRoleAIControl(counter);
}

void CObjBattle::showArtBanner(const attack_info& c)
{
    if (replaySeeking || (playback && playbackState.seeking))
        return;
    std::string text = artBannerText(c);
    if (text.empty())
        return;
    battleLogText = std::move(text);
    showBattleLog(battleLogText.c_str(), ZYR_COLOR(255, 255, 255, 255));
}

std::string CObjBattle::showHitFlags(const attack_info& c)
{
    std::string text = hitFlagsText(c);
    if (!text.empty())
        showBattleMessage(text.c_str(), ZYR_COLOR(255, 255, 255, 255));
    return text;
}
