// The player's battle menus: how they are dressed and run, and the texts of
// theirs that are built from the game data.
#pragma once

#include "base/zyr_color.h"

#include <cstdint>
#include <string>

class CObjMenu;

// The fill of the boards the battle puts over its field (the player's
// menus, their tooltips, the battle's help): dark enough that no figure,
// life bar or cell frame shows through the texts on them.
extern const ZYR_COLOR kBattleBoardFill;
// The room left of a battle menu's buttons for their hot-key letters (and
// the art menu's shortcut digits), out of the highlight and the box's border.
constexpr int32_t kBattleKeyColumn = 16;

// A battle menu's board and key column; before its first show.
void dressBattleMenu(CObjMenu& menu);

// A key a battle menu refuses (a digit naming an art the role cannot use
// now): a yellow notice for 2 seconds just under the menu, left-aligned
// with it, so that it covers neither the menu's items nor the acting role's
// card right of the command menu nor the menu's tooltip at the screen's
// foot; where no room is left under the menu, at the notices' usual place.
void showMenuRefusal(const CObjMenu& menu, const char* text);

// Runs a menu of the player's turn modally (dressed as a battle menu),
// Escape allowed: the item chosen,
// -1 on Escape, and -1 when the game's end cut the wait short (its loops
// then return at once: a menu shown again would never wait).
int32_t runBattleMenu(CObjMenu& menu);

// A line of the art menu: name, level and the art's power for the role, with
// the area type's one-character name ("点" for the types above 100).
std::string artMenuLine(int16_t role, int32_t art, int32_t experience);
// The art menu's tooltip of an art: its description; for the novice art the
// silver it asks for.
std::string artMenuTooltip(int32_t art);
