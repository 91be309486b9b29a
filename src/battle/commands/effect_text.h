// The floating text that shows what an action does to one role: its number
// changes, the flags that fired and the buffs it gains or loses, one line
// each, as rich text (GBK; byte 0x1B and a palette number set the colour,
// 0x1C 14 the size, '#' ends a line).
#pragma once

#include "battle/roles/action_effect.h"
#include "files/record_layouts.h"
#include "script/velt_collection.h"

#include <cstdint>
#include <string>

// The names of the nine states, timed-buff keys 0-8.
extern const char* const kStateNames[9];

// The text of the effect on a role with that record, charge and timed buffs
// (detailed: stamina, injury and charge lines too), and its line count.
// Adjusted for display only: an MP gain no larger than what MP lacks,
// poison, stamina, injury and charge changes that stay in their ranges, and
// no line for removing a buff the role does not hold; MP costs (a loss of 5,
// or of 50 to 300 in steps of 50) are not shown.
std::string effectDisplayText(const RoleRecord& record, int32_t charge, const VELTCollection& timedBuffs,
                              const RoleActionEffect& effect, bool detailed, int32_t* lines = nullptr);
