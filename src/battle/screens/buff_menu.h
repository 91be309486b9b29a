// The list of what currently affects one battle role: team talents and team
// timed buffs of both sides, the role's own passive and timed buffs and
// statuses, its guard art, its formations, the difficulty adjustments of
// enemy NPCs and a few lock-outs; one line each with a name, the rounds
// left and a colour that says whether it helps, and a tooltip.
#pragma once

#include "base/zyr_color.h"

#include <cstdint>
#include <string>
#include <vector>

class CBattleRole;
class CObjMenu;

enum BuffKind : uint8_t {
    BUFF_GUARD_ART = 0,
    BUFF_TIMED = 1,
    BUFF_PASSIVE = 2,
    BUFF_TEAM_TIMED = 3,
    BUFF_TEAM_TALENT = 4,
    BUFF_DIFFICULTY = 5,
    BUFF_FORMATION = 6,
    BUFF_REVIVED = 7,
    BUFF_LOCKOUT = 8,
};

struct BuffEntry {
    int16_t key = 0;
    std::string name;
    int32_t value = 0;
    uint8_t beneficial = 0;
    uint8_t kind = 0;
    int16_t source = -1;
    ZYR_COLOR colour;
};

// a before b: smaller kind, then beneficial, then larger value, then the
// name in byte order.
bool buffEntryLess(const BuffEntry& a, const BuffEntry& b);
// The sorted entries of a role of the running battle (none without one).
std::vector<BuffEntry> collectBuffEntries(const CBattleRole* role);
// The entries as a new menu (owned by the caller), out of every draw layer,
// only looked at; empty for a role without entries or without a battle.
CObjMenu* genBuffMenu(const CBattleRole* role);
