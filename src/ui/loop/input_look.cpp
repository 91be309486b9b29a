#include "ui/loop/input_look.h"

#include "platform/sdl_platform.h"
#include "ui/loop/event_source.h"

bool CInputLook::due(uint32_t now)
{
    if (!started_) {
        started_ = true;
        lookedAt_ = now;
        points_ = 0;
        return false;
    }
    if (++points_ < kInputLookPoints && now - lookedAt_ < kInputLookMs)
        return false;
    lookedAt_ = now;
    points_ = 0;
    return true;
}

bool escapeAtPausePoint(CInputLook& look)
{
    return look.due(getTicks()) && takeEscapeWhileBusy();
}

void quitRequestsAtPausePoint()
{
    // One look for all such work: its first pause point after a while looks
    // at once.
    static CInputLook look;
    if (look.due(getTicks()))
        takeQuitRequests();
}
