// The art table as the battle's rules read it.
#pragma once

#include "files/record_layouts.h"

#include <cstdint>

// The art of that number, or null for a number outside the art table: the
// rules treat such an art as none (a negative number).
const SkillRecord* battleArt(int32_t art);

// SkillRecord field 34 read unsigned.  For ordinary arts it is the damage
// kind (0 扣血, 1 扣内, 2 加血, 3 加内); the novice art 881 keeps its silver
// price there (10000..60000), which read signed would look like a kind.
// Kinds are compared by equality, so art 881 neither harms nor heals.
uint16_t artDamageKind(const SkillRecord& art);

// The art takes HP or MP from the roles it hits (kinds 0 and 1).
inline bool artHarms(const SkillRecord& art)
{
    return artDamageKind(art) == 0 || artDamageKind(art) == 1;
}
// The art gives HP or MP (kinds 2 and 3).
inline bool artHeals(const SkillRecord& art)
{
    return artDamageKind(art) == 2 || artDamageKind(art) == 3;
}
