// The scripts' window onto the game: the S system variables bound to game
// values, their binders, and the one-time set-up of the script machinery.
#pragma once

#include "script/velt_variable.h"

#include <cstdint>

// Each binder registers a fresh variable under `name` (which begins with S)
// in systemVariables, replacing an earlier one of that name.
// A number of `width` bytes (1, 2 or 4) at `address`.
CVELTVariable& bindSystemNumber(const char* name, int width, bool readOnly, void* address);
// A collection of the game, used in place.
CVELTVariable& bindSystemCollection(const char* name, VELTCollection* collection, bool readOnly);
// A text field of `bytes` bytes (its 0 byte included).
CVELTVariable& bindSystemString(const char* name, char* text, int bytes, bool readOnly);
// A structure with the given member table.
CVELTVariable& bindSystemStruct(const char* name, const VELTVarTable& members, bool readOnly);

// The system variables of the game (S游戏模式 ... S通用防功).
void bindSystemVariables();

// Once per program run (the first parser reset calls it): the constants,
// the alias file, the system functions and the system variables.  The new
// game should be loaded before, so that the constants see its names.
void initScriptBindings();
// Empties what initScriptBindings fills and lets the next parser reset run
// it again (tests set up a game of their own).
void resetScriptBindings();
