// The command source: what plays a role's action in place of the player's
// command menu and the computer.  The game leaves it empty; tests, the
// runners and the benchmark give it, so that a battle can be played to its
// end by a script of commands instead of the menus and the computer's turn.
#pragma once

#include <cstdint>
#include <functional>

class CObjBattle;

// Plays one action of the role of battle index `actor` on the field as the
// menu or the computer would: it may walk the role (CObjBattle::walkRoleTo)
// and ends by dispatching one command (battleRoleAIControl).  False when it
// has no command for this action: the menu or the computer then decides.
using BattleCommandSource = std::function<bool(CObjBattle& field, int16_t actor)>;

extern BattleCommandSource battleCommandSource;
