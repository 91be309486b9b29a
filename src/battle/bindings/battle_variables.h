// The thirteen S variables through which the rule scripts see the running
// battle: the round, the actor, the number of roles, the battle state, three
// switches, the living roles, both sides' team talents and timed buffs, and
// the roles inside the current area.  A battle binds them to its field
// (CObjBattle::bindBattleVariables); outside a battle they are bound to quiet
// storage of their own, so that they read 0 and empty tables and a write
// changes nothing of the game.
#pragma once

class CObjBattle;

// Binds the thirteen names to the quiet storage, emptied first.  At start-up,
// after the script bindings, and whenever the field they are bound to goes.
void bindIdleBattleVariables();

// The field the variables are bound to; null while they are idle.
const CObjBattle* battleVariablesField();
