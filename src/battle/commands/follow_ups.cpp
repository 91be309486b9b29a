// Follow-up attacks: companions standing around the enemy an attack struck
// join in, each with an attack of its own marked as an assist.  Who follows
// whom is the program's own table of role numbers.
#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/rules/item_use.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

constexpr int16_t kGroup[] = {180, 181, 182, 183};
// A group attacker needs this many partners of the group.
constexpr size_t kGroupPartners = 2;
// Each pair works in both directions, but row order matters: the first row with a partner present
// wins. Role 56 is thus joined by 236 rather than 101 when both stand around the target.
constexpr int16_t kFollowUpPairs[21][2] = {
    {124, 125}, {92, 154},  {74, 230},   {225, 226}, {63, 146},   {56, 236},  {56, 101},
    {76, 577},  {332, 351}, {235, 350},  {30, 175},  {47, 225},   {56, 63},   {56, 78},
    {83, 91},   {90, 145},  {86, 144},   {231, 1943}, {328, 1341}, {102, 349}, {1939, 1940},
};
// Unlike the pairs, this works one way: 136 joins an attack by 229, but not the reverse.
constexpr int16_t kCoupleActor = 229;
constexpr int16_t kCouplePartner = 136;
constexpr int16_t kLead = 0;
constexpr int16_t kLeadBladePartner = 77;
constexpr int16_t kLeadSwordPartner = 59;
constexpr int16_t kLeadWeaponPartner = 161;
constexpr int16_t kTopLevelIndex = 9;

bool inGroup(int16_t number)
{
    return std::find(std::begin(kGroup), std::end(kGroup), number) != std::end(kGroup);
}

// The item of the weapon a role wears, or null.
const ItemRecord* weaponOf(int16_t roleNumber)
{
    // Null covers both a missing role and whatever wornItem answers null for, so callers need only
    // one test.
    const RoleRecord* role = gameData.role(roleNumber);
    return role ? wornItem((*role)[RoleField::Weapon]) : nullptr;
}

// Both weapons require the skill of that item field.
bool bothNeed(const ItemRecord& a, const ItemRecord& b, int field)
{
    return a[field] > 0 && b[field] > 0;
}

// Whether a partner of the lead follows up, by the weapons both wear; a lead
// or partner without a weapon never does.
bool leadPartnerFollows(int16_t partner)
{
    const ItemRecord* lead = weaponOf(kLead);
    const ItemRecord* other = weaponOf(partner);
    if (!lead || !other)
        return false;
    switch (partner) {
    case kLeadBladePartner:
        return bothNeed(*lead, *other, ItemField::NeedBlade);
    case kLeadSwordPartner:
        return bothNeed(*lead, *other, ItemField::NeedSword);
    case kLeadWeaponPartner:
        return bothNeed(*lead, *other, ItemField::NeedBlade) || bothNeed(*lead, *other, ItemField::NeedFist);
    default:
        return false;
    }
}

template <class Wanted>
std::vector<const CBattleRole*> partnersWhere(const std::vector<const CBattleRole*>& around, Wanted wanted)
{
    std::vector<const CBattleRole*> found;
    for (const CBattleRole* role : around)
        if (wanted(role->roleNumber))
            found.push_back(role);
    return found;
}

} // namespace

// Gathers the actor's living teammates from the eight cells around the struck enemy, then tries
// the rules in turn: group, pairs, couple, lead. The first rule that finds partners decides, and
// each partner gets its own attack through the dispatcher.
void CObjBattle::launchFollowUps(const attack_info& c)
{
    // Follow-ups are dispatched with assist set, so this test keeps them from launching follow-ups
    // of their own. Playback launches none, since a live battle records each dispatched command.
    if (c.assist || c.counter || playback)
        return;
    const CBattleRole* actor = roleAt(c.actor);
    if (!actor || !onBattleGrid(actor->x, actor->y))
        return;
    const int32_t tx = c.targetX, ty = c.targetY;
    // Only a strike on one of the eight neighbouring cells draws companions: from (5,5), a target
    // at (6,6) qualifies, while (7,5) or the actor's own cell does not.
    if (std::abs(actor->x - tx) > 1 || std::abs(actor->y - ty) > 1 || (actor->x == tx && actor->y == ty))
        return;
    const CBattleRole* target = livingRoleOn(tx, ty);
    if (!target || target->team == actor->team)
        return;

    std::vector<const CBattleRole*> around;
    for (int32_t x = tx - 1; x <= tx + 1; ++x)
        for (int32_t y = ty - 1; y <= ty + 1; ++y) {
            // Skips the target's own cell and, for a target at the edge, cells outside the grid.
            if ((x == tx && y == ty) || !containsCell(x, y))
                continue;
            const CBattleRole* role = livingRoleOn(x, y);
            if (role && role != actor && role->team == actor->team)
                around.push_back(role);
        }

    const int16_t self = actor->roleNumber;
    std::vector<const CBattleRole*> partners;
    if (inGroup(self)) {
        // The actor does not count as its own partner, so three of the group must take part; with
        // just one partner the list is cleared and the later rules are tried.
        partners = partnersWhere(around, [&](int16_t n) { return inGroup(n) && n != self; });
        if (partners.size() < kGroupPartners)
            partners.clear();
    }
    if (partners.empty())
        for (const auto& pair : kFollowUpPairs) {
            if (pair[0] != self && pair[1] != self)
                continue;
            // The actor may be either half of the pair, so both numbers are accepted and its own
            // is ruled out.
            partners = partnersWhere(around, [&](int16_t n) { return (n == pair[0] || n == pair[1]) && n != self; });
            if (!partners.empty())
                break;
        }
    if (partners.empty() && self == kCoupleActor)
        partners = partnersWhere(around, [](int16_t n) { return n == kCouplePartner; });
    if (partners.empty() && self == kLead)
        partners = partnersWhere(around, [](int16_t n) { return leadPartnerFollows(n); });

    // Indexes are kept instead of role pointers because each dispatch below runs a whole command,
    // which may change the field before the next partner's turn.
    std::vector<int16_t> indexes;
    for (const CBattleRole* partner : partners)
        indexes.push_back(partner->battleIndex);
    for (int16_t index : indexes) {
        // An earlier follow-up may have ended this battle, so this is tested before any member is
        // used.
        if (currentBattle != this)
            return;
        attack_info followUp(index);
        followUp.command = CMD_ATTACK;
        followUp.assist = 1;
        // A nonzero answer means this partner has no attack to make; the remaining partners still
        // get their turn.
        if (chooseArtAgainst(followUp, tx, ty) != 0)
            continue;
        followUp.level = kTopLevelIndex;
        // A move-to cell of -1,-1 lies off the grid, so the dispatcher runs the attack without
        // walking the partner first.
        followUp.moveX = followUp.moveY = -1;
        battleRoleAIControl(followUp);
    }
}
