// One hit of an attack, and the damage a hit sends back.  The rules are the
// scripts' (the queries of the rule scripts); this fixes the order in which
// they are asked and what each answer does.
#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_scripts.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_recording.h"
#include "battle/rules/art_records.h"
#include "base/log.h"
#include "script/velt_variable.h"
#include "world/maps/mode_switching.h"
#include "ui/objects/zyr_object.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr const char* kGreatMoveQuery = "是否触发附带的大绝";
constexpr int16_t kTopLevelIndex = 9;
// While they last, a counter-attack hits its whole area.
constexpr double kWideCounterBuffs[] = {905, 885};
// Keys of the damage table.
constexpr double kCounterKey = 0;
constexpr double kReflectKey = 1;
constexpr double kNeighbourKey = 2;
constexpr double kReflectMoreKey = 3;
constexpr int32_t kMostReflected = 255;
// Around the receiver, in the order a neighbour is looked for.
constexpr int kNeighbourOffsets[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1}};

bool counterHitsWholeArea(const CBattleRole& actor)
{
    return std::any_of(std::begin(kWideCounterBuffs), std::end(kWideCounterBuffs),
                       [&](double buff) { return actor.timedBuffs.count(buff) != 0; });
}

int32_t hpOf(const CBattleRole& role)
{
    // A role without a record counts as having no life, so standing() rejects it.
    const RoleRecord* record = gameData.role(role.roleNumber);
    return record ? (*record)[RoleField::Life] : 0;
}

bool standing(const CBattleRole* role)
{
    return role && role->alive && hpOf(*role) > 0;
}

bool insideMask(const CBattleRole& role, const uint8_t* mask)
{
    return onBattleGrid(role.x, role.y) && mask[battleCell(role.x, role.y)];
}

// An entry of the damage table rounded (halves away from zero), 0 when absent.
int32_t tableEntry(const VELTCollection& table, double key)
{
    const double* value = table.find(key);
    // The clamp keeps the conversion to int32_t defined and leaves room to add two entries: 1e9 +
    // 1e9 still fits. An entry of 2.5 gives 3, one of -2.5 gives -3.
    return value ? int32_t(std::clamp(roundHalfAway(*value), -1e9, 1e9)) : 0;
}

void raiseCharge(CBattleRole& role)
{
    int16_t& change = role.actionEffect.chargeChange;
    change = int16_t(std::min(change + 1, int32_t(INT16_MAX)));
}

} // namespace

// Plays one hit in fixed phases: pre-emptive counters, outcome flags, damage and reflections,
// costs, effects, counters, then a great move. The order matters because a counter is dispatched
// like a command and its own hit clears the pending effects, so counters run either before this
// hit gathers its effects or after it has applied them.
void CObjBattle::attackHit(attack_info c)
{
    if (playback) {
        // As the live hit, whose actor had fallen, applied nothing.
        if (!standing(roleAt(c.actor)))
            return;
        showHitFlags(c);
        playActionAnimation(c, -1, -1);
        showActionEffects(false);
        applyActionEffects(c.actor, true, true);
        return;
    }
    CBattleRole* actor = roleAt(c.actor);
    // Settled here together with onlyReceiver, since the loops below reuse c.receiver for the role
    // being asked about.
    const bool oneReceiver = c.counter && !(actor && counterHitsWholeArea(*actor));
    const int16_t onlyReceiver = c.receiver;
    if (!standing(actor))
        return;
    if (c.counter || c.reflected || c.greatMove)
        c.level = kTopLevelIndex;
    clearActionEffects();
    uint8_t mask[kBattleCells];
    computeCommandArea(c, mask);

    // Gathered first and carried out later, so that the asking is finished before a counter
    // changes the field.
    std::vector<int16_t> preemptive;
    for (size_t i = 0; i < roles.size(); ++i) {
        const CBattleRole* role = roles[i];
        if (!standing(role) || !insideMask(*role, mask) || role->team == actor->team)
            continue;
        c.receiver = int16_t(i);
        if (askPreemptiveCounter(c))
            preemptive.push_back(int16_t(i));
    }
    if (!preemptive.empty()) {
        // In the record the hit follows the counters it provoked.
        CReplayInfo* record = recordingReplay(this);
        const int32_t own = record ? record->runningPosition() : -1;
        bool moved = false;
        attack_info kept;
        if (own >= 0) {
            // The hit's record is moved only while it is the last one, as dropLastAttack would
            // otherwise remove another command's.
            if (own == int32_t(record->actions.back().attacks.size()) - 1 && record->attackAt(own)) {
                kept = *record->attackAt(own);
                record->dropLastAttack();
                moved = true;
            } else {
                logWarning("Warning: the hit of battle role %d keeps its place before its pre-emptive counters; "
                           "other records follow it.\n",
                           int(c.actor));
            }
        }
        const uint32_t id = getId();
        for (int16_t index : preemptive)
            if (standing(roleAt(index))) {
                c.receiver = index;
                counterAttack(c, true);
            }
        // The id is looked up before a member is read, as the counters may have destroyed this
        // battle. If they felled the actor, the hit stops here and its dropped record is not put
        // back.
        if (get_object_by_id(id) != this || currentBattle != this || !actor->alive)
            return;
        // With the hit at 4 and counters recorded at 4 and 5, the kept copy goes in at 6; the
        // running dispatch must point there, or writeOwnRecord would overwrite a counter's record.
        if (moved && recordingReplay(this) == record)
            record->moveRunningDispatch(record->recordAttack(kept));
    }

    if (askCritical(c)) {
        // Together with the raise below, a critical hit adds 2 to the charge change, a plain one 1
        // and a counter none.
        if (!c.counter)
            raiseCharge(*actor);
        c.critical = 1;
    }
    if (askReverseMeridians(c))
        c.reverseMeridian = 1;
    if (askSacredFire(c))
        c.holyFlame = 1;
    if (askIgnoreEquipment(c))
        c.ignoreArmour = 1;
    showHitFlags(c);
    playActionAnimation(c, -1, -1);

    std::vector<int16_t> counters;
    if (const SkillRecord* art = battleArt(c.art)) {
        const bool harms = artHarms(*art), heals = artHeals(*art);
        for (size_t i = 0; i < roles.size(); ++i) {
            const CBattleRole* role = roles[i];
            if ((oneReceiver && int16_t(i) != onlyReceiver) || !standing(role) || !insideMask(*role, mask))
                continue;
            const bool sameTeam = role->team == actor->team;
            // A harming art reaches the other team, a healing art the actor's own, the actor
            // included if its cell is in the mask; an art that does both reaches both.
            if (!(harms && !sameTeam) && !(heals && sameTeam))
                continue;
            c.receiver = int16_t(i);
            const VELTCollection table = computeDamageTable(c, false);
            if (!roles[i]->actionEffect.dodged) {
                const int32_t back = tableEntry(table, kReflectKey) + tableEntry(table, kReflectMoreKey);
                if (back > 0)
                    reflectDamage(c, back);
                const int32_t aside = tableEntry(table, kNeighbourKey);
                if (aside > 0)
                    reflectToNeighbour(c, aside);
            }
            // Noted here and struck after the effects are applied, when the receiver must still be
            // standing.
            if (tableEntry(table, kCounterKey) != 0 && !c.greatMove && standing(roles[i]))
                counters.push_back(int16_t(i));
        }
    }

    chargeAttackCosts(c);
    if (!c.counter)
        raiseCharge(*actor);
    // Written once the flags are final, as playback shows them from the record.
    writeOwnRecord(c);
    showActionEffects(false);
    applyActionEffects(c.actor, true, true);
    if (currentBattle != this)
        return;

    // Counters, great moves, guard and secret arts are not answered here, so one counter does not
    // call forth another.
    if (!c.counter && !c.greatMove && !c.kindGuard && !c.kindSecret)
        for (int16_t index : counters)
            if (standing(roleAt(index))) {
                c.receiver = index;
                counterAttack(c, false);
            }

    // With attacksTwice at 2 the first attack (attackIndex 0) is passed over and the second may
    // trigger the move; hits of 2 or 3 rule it out.
    const bool greatMoveTried = c.hits == 0 && actor->alive && !c.kindGuard && !c.kindSecret && !c.assist &&
                                !c.greatMove && !c.reflected && !c.counter && c.command == CMD_ATTACK &&
                                (c.attacksTwice == 0 || c.attackIndex != 0) && c.art > 0;
    if (!greatMoveTried)
        return;
    // Rows are asked in table order: an answer of 0 or less goes on to the next, and the first
    // positive one ends the search, even when its art is missing.
    for (uint32_t j = 0; j < gameData.skillCount; ++j) {
        if (gameData.SkillTable[j][SkillField::TriggerArt] != c.art)
            continue;
        int32_t move = 0;
        {
            // Playback does not ask: what the script applies is not recorded.
            const UnrecordedScriptScope unrecorded(this, kGreatMoveQuery);
            move = battleScriptInt(kGreatMoveQuery, {c.actor, c.art, int32_t(j)});
        }
        if (move <= 0)
            continue;
        if (!battleArt(move)) {
            logWarning("Warning: battle role %d would follow with great move %d, which is not in the art table.\n",
                       int(c.actor), move);
            return;
        }
        attack_info great(c.actor);
        great.command = CMD_ATTACK;
        great.art = int16_t(move);
        great.level = kTopLevelIndex;
        // Marks the new attack so that its hits provoke neither counters afterwards nor a further
        // great move.
        great.greatMove = 1;
        great.targetX = int16_t(actor->x);
        great.targetY = int16_t(actor->y);
        battleRoleAIControl(great);
        return;
    }
}

void CObjBattle::reflectDamage(attack_info c, int32_t amount)
{
    if (amount <= 0 || c.counter || c.reflected)
        return;
    // Capped because the field is one byte: 300 becomes 255, and 256 would otherwise wrap to 0 and
    // read as not reflected.
    c.reflected = uint8_t(std::min(amount, kMostReflected));
    // From here the role that was hit is the actor and the attacker the receiver; the first hit's
    // flags are cleared so that they do not carry over into the damage sent back.
    std::swap(c.actor, c.receiver);
    c.hitIndex = c.attackIndex = c.reserved28 = 0;
    c.critical = c.hits = c.fullStrike = c.reverseMeridian = c.holyFlame = c.attacksTwice = 0;
    c.item = 0;
    c.counter = 0;
    computeDamageTable(c, false);
}

void CObjBattle::reflectToNeighbour(attack_info c, int32_t amount)
{
    if (amount <= 0 || c.counter || c.reflected)
        return;
    const CBattleRole* receiver = roleAt(c.receiver);
    if (!receiver || !onBattleGrid(receiver->x, receiver->y))
        return;
    for (const auto& offset : kNeighbourOffsets) {
        const int32_t x = receiver->x + offset[0], y = receiver->y + offset[1];
        if (!onBattleGrid(x, y))
            continue;
        const int16_t index = cellRoles[battleCell(x, y)];
        const CBattleRole* role = roleAt(index);
        if (!role || index == c.actor || index == c.receiver || !role->alive || role->team == receiver->team)
            continue;
        // reflectDamage swaps the two: if role 2 hits 5 and 7 stands beside 5, the actor becomes 7
        // here, and after the swap 5 acts on 7. The first suitable neighbour ends the search.
        c.actor = index;
        reflectDamage(c, amount);
        return;
    }
}
