// The pictures of a role's picture buttons on the party and status screens,
// and the chooser of the internal or light art a role keeps equipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGraphInterface;

// The two states of the role's portrait button: the left and right halves of
// "resource/Button/Qpng/%d.png" (a portrait number p above 10000 takes
// "%di.png" of p % 10000 when it exists).  1 and two new surfaces (the
// caller's), or 0 and two empty slots.
int32_t loadRoleQPortraits(int32_t role, CGraphInterface* out[2]);

// The three states of the role's small head: the top, middle and bottom thirds
// of "resource/button/samllhead/%d.png" (above 10000 "%di.png" of the whole
// number first; portraits 0 and 528 have their own pictures).  1 and three
// new surfaces, or 0 and three empty slots; a picture too short for three
// strips gives 0.
int32_t loadRoleSmallHeads(int32_t role, CGraphInterface* out[3]);

// One item of the chooser of the equipped art.
struct EquipSkillItem {
    std::string text;    // the art's name
    std::string tooltip; // rich text: the equip effect, then the use effect
    int16_t art;         // stored in the role's field 26 + kind; -1 for "(空)"
};

// An art's equip and use effects as a tooltip: colour 5 "装备效果：" and the
// talk text of its field 11, colour 207 "使用效果：" and that of field 12, each
// only when its number is above 0, each ended by '#'.  "" for no art.
std::string equipSkillTooltip(int32_t art);

// The items the chooser of the role's equipped internal (kind 0) or light
// (kind 1) art offers: each learnt art of that kind (art kind 5 + kind) with
// an equip-effect text, in slot order, then "(空)".  Arts outside the art
// table are left out; a talk number outside the texts gives an empty text.
std::vector<EquipSkillItem> equippableSkills(int32_t role, int32_t kind);

// The chooser itself: a menu of equippableSkills at (x, y + 30) under the
// title "选择内功" or "选择轻功" at (x, y) (x below 1: 270; y below 1: the
// title at 50 and the menu at 80), the tooltip in (40, 385, 560, 90).  On a
// choice the role's equipped art of the kind (field 26 + kind) becomes the
// art chosen, -1 for "(空)", and the answer is true; Escape changes nothing.
// A role outside the table or a kind other than 0 and 1 shows nothing.
bool chooseEquippedSkill(int32_t role, int32_t kind, int32_t x, int32_t y);
