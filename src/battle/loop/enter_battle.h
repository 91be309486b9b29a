// Starting a battle from the game: the event instructions (through the
// callout the program fills, world/events/event_callouts.h) and the arena.
#pragma once

// Builds the field of the battle as `currentBattle`, runs it to its end
// (CObjBattle::runBattle) and deletes it again; true when the player won
// (`lastBattleResult` 1).  A field left over from before is deleted first.
// The field goes and `currentBattle` is null again on every way out, also
// when an exception passes through.
bool enterBattle(int battle, int noExperience, int noAllies);
