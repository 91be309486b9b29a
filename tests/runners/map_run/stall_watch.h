// The runner's watch for a game that stops answering: the game's clock moves
// only with the passes of its loops, so a loop that never passes back (a spin,
// a computation that does not end) leaves the steps where they are while the
// process burns processor time.  The watch counts on the process's processor
// time, never on the wall: a busy machine does not set it off.
#pragma once

#include <cstdint>
#include <string>

// Starts the watch: when `note_pass` has not been called for `seconds` of the
// process's processor time (checked every `seconds`, so after between one and
// two such spans), the watch prints "stalled: no pass of the game's loops in
// S s of processor time (WHERE)" with WHERE from `where`, then the stack the
// process stands on (where a sanitizer can print it), and ends the process
// with status 1.  `where` runs in a signal handler of a process about to end.
void startStallWatch(double seconds, std::string (*where)());

// A pass of the game's loops: the steps can go on.
void notePass();

// Starts the watch on memory: in the allocation that takes what the game
// holds past `megabytes` MiB (counted on the sanitizers' allocation hooks,
// support/allocation_peak.h), the watch prints "memory: the game holds N MiB,
// past the ceiling of M MiB (WHERE)" and the stack of that allocation, and
// ends the process with status 1.  In a build without a sanitizer to count
// with, the process's address space is limited instead to what it holds now
// and `megabytes` more, and an allocation past it fails as the game's own.
void startMemoryWatch(double megabytes, std::string (*where)());
