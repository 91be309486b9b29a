/*
 * Runs periodic timers from the timer layer: each tick compares the clock with the phase start,
 * moves the start on and then makes at most one call out, to the callback if there is one,
 * otherwise to the target.
 */
#include "ui/loop/obj_timer.h"

#include "platform/sdl_platform.h"

CObjTimer::CObjTimer() : ZYR_Object(KIND_TIMER, nullptr)
{
    put_obj_to_layer(LAYER_TIMERS);
}

CObjTimer::CObjTimer(uint32_t interval, TimerCallback callback)
    : ZYR_Object(KIND_TIMER, nullptr), callback_(callback), interval_(interval)
{
    put_obj_to_layer(LAYER_TIMERS);
    set_enabled(true);
    start_ = getTicks();
}

CObjTimer::CObjTimer(uint32_t interval, ZYR_Object* target)
    : ZYR_Object(KIND_TIMER, nullptr), target_(target), interval_(interval)
{
    put_obj_to_layer(LAYER_TIMERS);
    if (target)
        targetId_ = target->getId();
    set_enabled(true);
    start_ = getTicks();
}

CObjTimer::~CObjTimer() = default;

void CObjTimer::setInterval(uint32_t interval)
{
    interval_ = interval;
    start_ = getTicks();
}

void CObjTimer::tick(uint32_t now)
{
    if (!isEnabled() || interval_ == 0)
        return;
    const uint32_t t = now != 0 ? now : getTicks();
    // Signed: a timer made during this pass starts after the pass's time, and
    // the clock wraps after 49 days.
    const int32_t elapsed = int32_t(t - start_);
    if (elapsed < 0 || uint32_t(elapsed) < interval_)
        return;
    // Adding whole intervals keeps the phase: start 1000, interval 100 and time 1350 give 1300, so
    // the next tick is due at 1400.
    start_ += interval_ * (uint32_t(elapsed) / interval_);

    if (callback_) {
        callback_(this, now);
        return;
    }
    if (!target_)
        return;
    // Ids can come round again after a wrap, so the pointer must match too before it is used.
    if (get_object_by_id(targetId_) == target_)
        target_->send_message(MSG_TIMER, TIMER_TICK, this);
    else
        set_enabled(false);
}
