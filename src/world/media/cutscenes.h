// The opening told when a new game begins and the endings of a playthrough:
// a picture with its story text, piece by piece, and after an ending the
// ending's animation script.
#pragma once

#include <cstdint>

// "resource/open.png", darkened, with the text "mirel/text/start.txt"; returns
// when the player has read it.
void playOpeningIntro();

// Leaves the maps (the place word becomes 4, the ending), shows the pictures
// and texts of ending n (0: four of them, 4 and 5: one, others none), then
// plays "mirel/ani_script/ending_ani.txt".
void playEnding(int32_t n);
