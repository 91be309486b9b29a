// Two small rules used across the game: the facing from one cell towards
// another, and the number of a version text.
#pragma once

// Facing 0 up, 1 right, 2 left, 3 down from (x0, y0) towards (x1, y1); when
// both the column and the row change, the column decides.
int directionBetween(int x0, int y0, int x1, int y1);
// "V3.30" gives 330: characters 1, 3 and 4 taken as digits (a character past
// the end of a short text counts 0); null or "" gives the running version's.
int versionNumber(const char* version);
