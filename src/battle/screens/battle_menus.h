// The texts of the player's battle menus that are built from the game data.
#pragma once

#include <cstdint>
#include <string>

// A line of the art menu: name, level and the art's power for the role, with
// the area type's one-character name ("点" for the types above 100).
std::string artMenuLine(int16_t role, int32_t art, int32_t experience);
// The art menu's tooltip of an art: its description; for the novice art the
// silver it asks for.
std::string artMenuTooltip(int32_t art);
