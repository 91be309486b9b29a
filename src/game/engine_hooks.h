// The callouts of the lower layers, filled in one place.
#pragma once

// Hands every lower layer the services it reaches through its callouts
// (base, platform, script, ui, world, battle and screens): the message box,
// the picture tables, the screen's sizes, the cache clearing at platform
// close, the full-screen exit of the input dialog, the busy guard that script
// loops count their passes with, the scripts' battle functions, and the
// panels, menus and screens that the events, maps and battle menus open.
// gameMain calls it first; tests that run the program's pieces call it too.
void installEngineHooks();

// The scripts' part alone: the set-up of the game's bindings at the first
// parser reset, and the battle's system functions, map tiles and role
// tables.  installEngineHooks does it; the script runner on a data folder,
// the battle runner and the benchmarks call it alone, so that a script sees
// the same functions and variables in each.
void installBattleScripting();

// Closing the window asks the quit question from now on; the start-up calls
// it once the screen's boxes exist.
void installQuitQuestion();

// The developer tools' console: message boxes print there.
void installToolHooks();
