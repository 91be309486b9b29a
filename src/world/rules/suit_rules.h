// Bonuses from what a role wears and knows: the suit its three worn items
// complete, the combinations that raise an art (the worn weapon, the equipped
// internal and light arts, the suit's attached arts), an art's power for the
// role, the role's total light skill, the talents that multiply worn items'
// bonuses, and the suits an item belongs to.
#pragma once

#include "script/velt_variable.h"

// The first of the 300 suit rows (also beyond `suitCount`) whose three items
// are the role's weapon, armour and mount; -1 for none (0 is a suit).
int getRoleSuit(int role);
// The same for any three items worn together (the suit a change would make).
int findSuit(int weapon, int armour, int mount);
// 2 x bonus of every weapon row of (weapon, art) (item 431 also counts the
// rows of `craftedItem`) and of every art row of (internal, art) and (light,
// art); 0 for an art below 1.
int sumComboBonuses(int art, int weapon, int internalArt, int lightArt);
// The combinations of the role's weapon and equipped arts, and of its suit's
// attached arts (those the role has not equipped already).
int getSkillComboPower(int role, int art);
// The art's power for the role: the art's power, its combinations, a fifth of
// it more for the role's specialised art, 1000 more for talent 875 with item
// 37 on a damaging art.
int getRoleSkillPower(int role, int art);
// Light skill with the worn items' and the suit's light-skill bonuses.
int getRoleTotalLightSkill(int role);
// Factor 1, 1.5, 2, 2.5 or 3 by which the role's talents and its suit's talent
// raise the bonuses of the item worn in equipment slot 0..2.
double getTalentMultiplier(int role, int slot);
// The suit rows below `suitCount` that contain the item (keys, value 0).
VELTCollection findSuitsOfItem(int item);
