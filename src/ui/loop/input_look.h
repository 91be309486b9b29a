// Looking at the input from work that runs long on the game's thread without
// a pass of the event loop (a replay's seek, the read and check of a large
// replay): the work calls a pause point as it goes, and the pause point looks
// at the input now and then, at a pace that costs the work little.
//
// A look takes the quit requests (the window's close asks the quit question
// as always, the signal ends the game) and takes the presses and pointer
// moves out of the queue (takeEscapeWhileBusy), so that the queue never
// fills; whether an Escape was among them is the work's to act on.
#pragma once

#include <cstdint>

// How often work looks at the input: once kInputLookMs of the game's clock
// have passed since it last looked (or since its first pause point), or once
// it has passed kInputLookPoints pause points without looking, on a clock
// that stands still.
constexpr uint32_t kInputLookMs = 50;
constexpr int32_t kInputLookPoints = 64;

class CInputLook {
public:
    // A pause point at clock time `now`: whether the work looks now.  The
    // first pause point of a stretch only starts its time.
    bool due(uint32_t now);
    // A new stretch of work: its first pause point starts the time again.
    void restart() { started_ = false; }

private:
    bool started_ = false;
    uint32_t lookedAt_ = 0;
    int32_t points_ = 0;
};

// A pause point of long work: when a look is due (on getTicks), takes the
// input as above.  True when an Escape without Alt or Ctrl was pressed.
bool escapeAtPausePoint(CInputLook& look);

// The pause point of the low layers' long work (baseCallouts.pausePoint, a
// player's picture unpacking): when a look is due (on getTicks), takes the
// quit requests as takeQuitRequests does and leaves every other input queued
// for the loop that comes next: the work does not stop for a key.
void quitRequestsAtPausePoint();
