// Labels that turn numeric record values into words, the names of numbered
// records, and the description builders of items and arts.  Every label passes
// through LocalizeText as a UiText (digits included); names are game texts.
// A record number outside its table names nothing (an empty text).
#pragma once

#include "wide_text.h"

#include <cstdint>

WideText SexText(long value);
// Context 0 a role's nature, 1 an item's required nature, 2 an item's change.
WideText ForceNatureText(long value, int context);
WideText EquipTypeText(long value);
WideText SkillTypeText(long value);
WideText DoubleAttackText(long value);
WideText StateText(long value);
WideText DamageTypeText(long value);
WideText AreaShapeText(long value);

// Names of numbered records (decoded game texts); empty outside the table.
WideText RoleName(long role);
WideText ItemName(long item);
WideText ItemDescription(long item);
WideText ArtName(long art);

// The first item whose art taught (field 25) is `art`, or -1.
int32_t FindBookOfSkill(long art);
// The grade of a book: by the kind of the art it teaches.
WideText BookGradeText(long item);
// What an item requires, and what it gives ("、" between the parts).
WideText ItemRequirementText(long item);
WideText ItemEffectText(long item);
// An art's area, poison and damage, and the state it adds or removes.
WideText SkillEffectText(long art);
WideText SkillStateText(long art);
