// The busy guard: work that runs without returning to the event loop (a
// script loop, an event list that never waits) counts its steps here, so that
// a loop that never ends cannot take the window's close button with it.
//
// After kBusySteps steps with no pass of any event loop the work is busy:
// from then on, every kBusyTakeMs, the quit requests are taken out of the
// input queue and handed to `quitRequestHandler`; every other input stays
// queued for the loop that comes next.  The guard never ends the work: the
// handler decides (the game's quit leaves by its exception; an answer "no"
// lets the work go on, and a loop that may end still ends).  A pass of any
// event loop, the outermost or a modal one, starts the count again.
//
// One guard serves the program, `busyGuard`: nested work (a script called by
// an event, a script calling a script) adds to one count.  The event
// interpreter counts one step per instruction, checks `busy()` before
// writing its trace line and logs once when `step()` reports the threshold;
// the script runner counts one step per loop pass through its hook
// (`scriptLoopPassHook`, filled in game/engine_hooks.cpp).
#pragma once

#include <cstdint>

#include "ui/event_source.h"

// Steps without an event-loop pass after which the work counts as busy.
constexpr uint32_t kBusySteps = 100000;
// How often busy work takes the quit requests, in milliseconds.
constexpr uint32_t kBusyTakeMs = 8;

class CBusyGuard {
public:
    // One step of work.  True once per busy stretch: at the step that reaches
    // kBusySteps without a pass (the quit requests are taken then at once).
    bool step()
    {
        if (seenPasses_ != eventLoopPasses)
            restart();
        if (++steps_ < kBusySteps || (steps_ > kBusySteps && steps_ < kBusySteps + kClockCheckSteps))
            return false;
        return busyStep();
    }

    // Whether the work has gone kBusySteps steps without an event-loop pass.
    bool busy() const { return seenPasses_ == eventLoopPasses && steps_ >= kBusySteps; }

    // Forgets the count (a new stretch of work starts from 0).
    void reset() { restart(); }

private:
    // Busy work reads the clock once in this many steps.
    static constexpr uint32_t kClockCheckSteps = 256;

    void restart();
    bool busyStep();

    uint64_t seenPasses_ = 0;
    uint32_t steps_ = 0;
    uint32_t lastTake_ = 0; // clock time of the last taking of quit requests
};

extern CBusyGuard busyGuard;
