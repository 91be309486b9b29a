// What the battle hands the lower layers, which cannot see the field: the
// script system functions of the battle, the running map's tiles for the
// tile functions, the battle roles' member tables for "S战场角色资料" and
// "S角色受伤资料", and the view the widgets follow.  The program hands them
// down at start-up (installBattleScripting, game/engine_hooks.cpp).
#pragma once

#include "script/velt_variable.h"
#include "world/world_callouts.h"

struct BattleView;

// The battle's part of the world's callouts: its system functions by their
// names in the world's table (the rows there without code), the running
// battle's map and tile change for the tile functions, and the battle roles'
// member tables (battleRoleMemberTable).
BattleScriptCallouts battleScriptCallouts();

// The scripts' bindings as the game makes them at the first parser reset:
// the world's (constants, aliases, system functions and variables), then
// the battle's variables bound to their storage outside a battle (the
// world's bindings cannot name the battle's members).
void setUpGameScriptBindings();

// The state table (or with `effects` the effect table) of the running
// battle's role with that battle index; null when there is none.
const VELTVarTable* battleRoleMemberTable(int battleId, bool effects);

// True while a battle field runs in the battle place: its view centre, and
// whether a replay is being played back.
bool runningBattleView(BattleView* view);
