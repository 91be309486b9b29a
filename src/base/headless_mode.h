// The headless mode: a battle (and whatever its scripts show) runs without
// being seen or heard, as fast as the machine goes.  Tests, the runners and
// the benchmarks set it; the game never does.
//
// It changes time, never outcome: scripts run in the same order, draw the
// same random numbers and give the same results as in a shown battle.  Only
// drawing, sound and waiting are left out: boxes and waits return at once,
// walks arrive at once, and the half-real-time wait ticks in a plain loop.
// Every timed wait left out adds its length (as the wait would have lasted at
// the battle speed of that moment) to the ledger of nominal time, so that a
// run can say how long it would have taken on the screen.
#pragma once

#include "base/replay_flags.h"

#include <cstdint>

// True while nothing is to be shown, heard or waited for.
extern bool headlessMode;

// Milliseconds the waits left out in the headless mode would have lasted.
extern uint64_t nominalWaitMs;

// Adds a wait of that many milliseconds to the ledger (nothing for 0 or less).
void addNominalWait(int64_t ms);

// Nothing is shown or waited for: a replay seeks or the headless mode runs.
inline bool showingSkipped()
{
    return replaySeeking || headlessMode;
}
