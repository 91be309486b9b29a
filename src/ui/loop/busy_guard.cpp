#include "ui/loop/busy_guard.h"

#include "platform/quit_signal.h"
#include "platform/sdl_platform.h"

#include <algorithm>

CBusyGuard busyGuard;

void CBusyGuard::restart()
{
    seenPasses_ = eventLoopPasses;
    steps_ = 0;
    taking_ = false;
}

bool CBusyGuard::step()
{
    // SIGTERM or SIGINT ends the work at its next step, whatever the clock
    // says (a clock that stands still while the work runs, as a test's does,
    // would otherwise never reach the next look).
    if (quitSignalReceived)
        takeQuitRequests();
    if (seenPasses_ != eventLoopPasses)
        restart();
    const uint32_t now = getTicks();
    // The stretch's time runs from its first step; a clock that went back (a
    // replaced one) starts it anew.
    if (steps_ == 0 || int32_t(now - workStart_) < 0)
        workStart_ = now;
    const bool reached = steps_ < kBusySteps && ++steps_ == kBusySteps;
    if (steps_ < kBusySteps && now - workStart_ < kBusyMs)
        return false;
    if (!reached && taking_ && now - lastTake_ < kBusyTakeMs)
        return false;
    taking_ = true;
    lastTake_ = now;
    // The handler may ask its question in a modal loop (a pass: the count
    // starts again) or leave by an exception.
    takeQuitRequests();
    return reached;
}

void CBusyGuard::wait(uint32_t ms)
{
    const uint32_t start = getTicks();
    // Slices asked for count as well as the clock: a clock that does not
    // move with the delays still ends the wait.
    uint32_t asked = 0;
    for (;;) {
        const uint32_t done = std::max(asked, getTicks() - start);
        if (done >= ms)
            break;
        const uint32_t slice = std::min(kBusyTakeMs, ms - done);
        delayMs(slice);
        asked += slice;
        takeQuitRequests();
    }
    // Waiting is no work: the stretch's time moves on with the wait.
    if (seenPasses_ == eventLoopPasses && steps_ > 0)
        workStart_ += getTicks() - start;
}
