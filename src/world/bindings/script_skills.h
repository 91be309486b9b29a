// Martial arts as the scripts see them: whether an art behaves specially,
// and its rich-text description; and the party-member chooser, which asks
// the script 是否能使用某物品 about each member.
#pragma once

#include <cstdint>

// True when the art is a status, light or internal art (the collections
// S所有状态技能, S所有轻功, S所有内功) or has a script of its own
// ("skill/skill%04d").
bool isSpecialSkill(int art);

// The art's description as rich text (byte 27 and a palette number select a
// colour, '#' breaks the line), with the comprehension lines and the
// equipment effect when asked.  Null for an art outside the table.  The
// text lives in one buffer of 2000 bytes that the next call overwrites; a
// description that does not fit stops at a character or colour boundary.
// A talk number of the art outside the talk texts is script error 4104.
const char* describeSkill(int art, bool withComprehension, bool withEquipmentEffect);

// The party-member chooser: a menu of the team members' names at (x, y)
// (270 for a negative x, 60 for a negative y), 100 wide, at most 12 rows at
// a time.  With an item (0 or more) a member for whom the script
// 是否能使用某物品 gives a reason is shown disabled, the reason as its tooltip.
// Item -2 leaves the lead out.  The team slot chosen; a negative number on
// Escape (or when nobody can be offered); 0 for an empty team.
int32_t chooseTeamMember(int32_t item, int32_t x, int32_t y);
