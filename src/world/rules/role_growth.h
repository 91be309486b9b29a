// How a role's record grows: level-ups, the caps of its attributes, a full
// restore, arts learnt at the top level, art levels and practised marks, the
// battle hot keys of arts, and the message that lists what changed.
//
// Scripts pass any number: every operation ignores a role or art number
// outside its table (nothing is read or written outside a table) and answers
// 0 then.  Growth is computed in 32 bits and saturates at the int16 range of
// the record's fields before the caps apply, so no value wraps.
#pragma once

#include "files/record_layouts.h"

#include <string>

// Clamps fields 17..60 of the role to their caps (negatives become 0), then
// HP and MP to their maxima.  Companions have 9999 for attack, light skill,
// defence and the five weapon skills where others have `attributeCap`.
void limitRoleData(int role);
// One level up; the lead may advance its talent (a story dialogue says so).
void levelUpRole(int role);
// Level-ups until the role reaches `level` (-1: `levelCap`).
void levelUpRoleTo(int role, int level);
// levelUpRoleTo, then the message of what changed.
void raiseRoleToLevel(int role, int level);
// levelUpRoleTo, and the text of what changed (describeRoleChanges) for the
// caller to show where it wants it; empty when the role was not raised (no
// such role, or at `level` already).
std::string raiseRoleAndDescribe(int role, int level);

// The text of the changes between two records of one role: the level, the 23
// attributes, the MP nature, the double attack and the arts learnt, or "...
// 的属性没有任何变化" when nothing changed.  Rich text, the whole list.
std::string describeRoleChanges(const RoleRecord& before, const RoleRecord& after);
// Shows describeRoleChanges in white for `timeoutMs` (0: until a key).
void showRoleChanges(const RoleRecord& before, const RoleRecord& after, int timeoutMs);
// The story text of the lead's talent advancing to `art`.
std::string talentAdvanceText(int art);

// HP and MP to their maxima, stamina 100, no poison, no injury.
void restoreRole(int role);
// Learns the art at level 10 (stored experience 900) in its slot or the first
// free one: 1 done, 0 no free slot (or no such role or art).
int addSkill(int role, int art);
// Level 1..10 of a learnt art; 0 when the role does not know it.
int getRoleSkillLevel(int role, int art);
// 10 when the role's practised set in `RelationTable` holds the number, else 0.
int practisedSkillLevel(int role, int number);
// With level > 0, adds the number to the role's practised set.
void markSkillPractised(int role, int number, int level);
// Battle hot key 1..3 := art slot `slot` (-1 clears the key).
void setRoleSkillHotkey(int role, int slot, int hotkey);
// The learned-art slot (counted from 0) that hot key `hotkey` (1..3) of the
// record names, or -1.  The key's field holds the slot counted from 1; 0 and
// below name none, and so does a slot past the game's art slots.  The slot
// may be empty: the caller looks at the art in it.
int shortcutSlot(const RoleRecord& record, int hotkey);
// Talents are the arts 780..879 and 967..976.
bool isTalent(int art);
