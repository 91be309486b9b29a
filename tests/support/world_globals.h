// The one reset of the world layer's globals, for every fixture of the world,
// battle and screens tests: call it where the test starts and again where it
// ends, so that no test leaves world state to the next.
#pragma once

// Puts the world's globals back to their program-start state: the game data
// (record tables, texts, bag, party, state words, maps, profile), the event
// interpreter's variables, running event and callouts, the maps' shared
// state and the lead figure's picture bases, the script bindings, the hooks
// the program fills at start-up, and the battles' headless mode with its
// ledger (the battle layer's own globals are reset by the battle tests'
// resetBattleGlobals, tests/battle/battle_fixture.h, which calls this).  Objects are not deleted (whoever made
// one deletes it; the widget harness deletes what is left): the pointers to
// the shown maps and the battle are only forgotten.
//
// The game data's palette is the program's one palette, so this clears it
// too: a fixture built on the widget test calls it before WidgetTest::SetUp
// (which sets the test palette) and before WidgetTest::TearDown.
void resetWorldGlobals();
