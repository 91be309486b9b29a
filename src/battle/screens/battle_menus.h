// The texts of the player's battle menus that are built from the game data.
#pragma once

#include <cstdint>
#include <string>

class CObjMenu;

// Runs a menu of the player's turn modally, Escape allowed: the item chosen,
// -1 on Escape, and -1 when the game's end cut the wait short (its loops
// then return at once: a menu shown again would never wait).
int32_t runBattleMenu(CObjMenu& menu);

// A line of the art menu: name, level and the art's power for the role, with
// the area type's one-character name ("点" for the types above 100).
std::string artMenuLine(int16_t role, int32_t art, int32_t experience);
// The art menu's tooltip of an art: its description; for the novice art the
// silver it asks for.
std::string artMenuTooltip(int32_t art);
