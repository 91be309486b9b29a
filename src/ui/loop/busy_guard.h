// The busy guard: work that runs without returning to the event loop (a
// script loop, an event list that never waits) counts its steps and its time
// here, so that a loop that never ends cannot take the window's close button
// with it.
//
// After kBusySteps steps with no pass of any event loop the work is busy (the
// event interpreter stops its trace then).  Once it is busy, or once it has
// worked kBusyMs milliseconds without a pass (steps that each take long), the
// quit requests are taken out of the input queue every kBusyTakeMs and handed
// to `uiCallouts.quitRequest`; every other input stays queued for the loop that
// comes next.  The guard never ends the work: the handler decides (the game's
// quit leaves by its exception; an answer "no" lets the work go on, and a
// loop that may end still ends).  The signal flag (SIGTERM, SIGINT) is
// looked at on every step and ends the work at once.  A pass of any event loop, the outermost or
// a modal one, starts the count again.
//
// Long waits of the work (the event lists' delays) wait through `wait`, in
// slices that take the quit requests and the signal flag as they go; the
// time waited is no work.
//
// One guard serves the program, `busyGuard`: nested work (a script called by
// an event, a script calling a script) adds to one count.  The event
// interpreter counts one step per instruction, checks `busy()` before
// writing its trace line and logs once when `step()` reports the threshold;
// the script runner counts one step per loop pass through its hook
// (`scriptCallouts.loopPass`, filled in game/engine_hooks.cpp).
#pragma once

#include <cstdint>

#include "ui/loop/event_source.h"
#include "ui/ui_callouts.h"
#include "script/script_callouts.h"

// Steps without an event-loop pass after which the work counts as busy.
constexpr uint32_t kBusySteps = 100000;
// Milliseconds of work (its waits not counted) without an event-loop pass
// after which the quit requests are taken, busy or not.
constexpr uint32_t kBusyMs = 1000;
// How often busy or long work, and waits, take the quit requests, in milliseconds.
constexpr uint32_t kBusyTakeMs = 8;

class CBusyGuard {
public:
    // One step of work.  True once per busy stretch: at the step that reaches
    // kBusySteps without a pass (the quit requests are taken then at once).
    bool step();

    // Whether the work has gone kBusySteps steps without an event-loop pass.
    bool busy() const { return seenPasses_ == eventLoopPasses && steps_ >= kBusySteps; }

    // Forgets the count (a new stretch of work starts from 0).
    void reset() { restart(); }

    // Waits `ms` milliseconds (getTicks/delayMs) in slices of at most
    // kBusyTakeMs, taking the quit requests and the signal flag after each
    // (takeQuitRequests: the game's quit leaves by its exception).
    void wait(uint32_t ms);

private:
    void restart();

    uint64_t seenPasses_ = 0;
    uint32_t steps_ = 0;
    uint32_t workStart_ = 0; // clock time of the stretch's first step, moved on by its waits
    uint32_t lastTake_ = 0;  // clock time of the last taking of quit requests
    bool taking_ = false;    // the stretch has begun to take them
};

extern CBusyGuard busyGuard;
