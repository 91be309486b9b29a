// The new-game-plus profile "save/profile2": what the player carries from one
// playthrough to the next (unlocked playthroughs, and per cycle the companions'
// values, a snapshot of the role table, the best difficulty; per difficulty
// the roles met).  One file for every save slot; every load reads it again.
//
// The profile carries the version that wrote it.  While `RemindIncompatible`
// is on, an unrecognised, newer or too old profile shows its message or
// question once; after the first the setting is off for the rest of the run.
// A profile that cannot be read is set aside as "save/profile2.bad", so the
// next write does not destroy the only copy.
#pragma once

#include <cstdint>

extern const char kCycleProfilePath[];   // "save/profile2"

// Fills the profile members of `gameData` from the file: 0 when they now hold
// its values or the defaults (no file, an empty one, a too old one); 1 when it
// was refused (unrecognised, damaged, or newer and declined) and the members
// are unchanged.  A profile that unlocks fewer than one playthrough reads as
// one (logged).
int32_t readCycleProfile();
// Writes the members as the profile (compressed when `compressSaves` is set,
// scrambled) through a temporary file.  0; 1 when it cannot be written (logged,
// the old file kept).
int32_t writeCycleProfile();
// The defaults: one playthrough unlocked, every cycle's lists empty, every
// best difficulty 0, five empty sets of roles met.
void setCycleProfileDefaults();
