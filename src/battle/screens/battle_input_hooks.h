// What the battle's menus and the screen root share about the player's input
// over the field.
#pragma once

class CObjBattle;

// The one test of whether the player may give a battle up: in turn-based mode
// after round 20, in half-real-time mode once any role of the field (of
// either side, dead or alive) has had more than 20 rounds of its own.
bool battleMayBeGivenUp(const CObjBattle& battle);
