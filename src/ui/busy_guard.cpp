#include "ui/busy_guard.h"

#include "platform/sdl_platform.h"

CBusyGuard busyGuard;

void CBusyGuard::restart()
{
    seenPasses_ = eventLoopPasses;
    steps_ = 0;
}

bool CBusyGuard::busyStep()
{
    const bool reached = steps_ == kBusySteps;
    steps_ = kBusySteps; // counts on towards the next look at the clock
    const uint32_t now = getTicks();
    if (!reached && now - lastTake_ < kBusyTakeMs)
        return false;
    lastTake_ = now;
    // The handler may ask its question in a modal loop (a pass: the count
    // starts again) or leave by an exception.
    takeQuitRequests();
    return reached;
}
