// CObjTimer: an interval timer living in draw layer 1 of the object tree.  The
// event loop ticks every object of that layer once per pass.  A timer either
// calls a function or sends MSG_TIMER TIMER_TICK (data: the timer) to a target
// object; it fires at most once per tick and keeps its phase, skipping the
// intervals it missed.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjTimer;

// Called at each elapsed interval with the timer and the time given to tick.
using TimerCallback = int32_t (*)(CObjTimer* timer, uint32_t time);

class CObjTimer : public ZYR_Object {
public:
    // Disabled, interval 0, no callback and no target.
    CObjTimer();
    // Enabled, calling `callback` every `interval` ms from now.
    CObjTimer(uint32_t interval, TimerCallback callback);
    // Enabled, sending tick messages to `target` every `interval` ms from now.
    CObjTimer(uint32_t interval, ZYR_Object* target);
    ~CObjTimer() override;

    // One check of the timer at `now` (0 = read the clock).  A callback or a
    // target may delete the timer: nothing here touches it after the call out.
    void tick(uint32_t now);
    // Changes the interval in place and restarts the phase now, so that the
    // next tick falls one new interval from now, as on a freshly made timer.
    // Safe inside the timer's own tick.
    void setInterval(uint32_t interval);

    uint32_t getInterval() const { return interval_; }
    uint32_t getStart() const { return start_; }
    ZYR_Object* getTarget() const { return target_; }
    uint32_t getTargetId() const { return targetId_; }
    TimerCallback getCallback() const { return callback_; }

private:
    TimerCallback callback_ = nullptr;
    uint32_t start_ = 0;
    ZYR_Object* target_ = nullptr;
    uint32_t interval_ = 0;
    uint32_t targetId_ = 0xFFFFFFFFu;
};
