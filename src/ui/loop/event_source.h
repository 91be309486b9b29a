// The event source and event loop: reads input events, turns them into
// messages of the object tree and routes them; once per pass it ticks the
// timers of draw layer 1; it paces the passes to 8 ms.
//
// One event source exists per running loop: the program runs the outermost
// one and every modal loop of an object runs a fresh one.  Deleting an event
// source sets the stop flag of the loop running on it; that loop dispatches
// nothing more and returns at its next check, never touching the deleted
// source again.  Drawing is not done here: the frame timer draws, ticked like
// any other timer.
#pragma once

#include <SDL.h>

#include <cstdint>

class ZYR_Object;

// The current event of an event source.
struct GameEvent {
    int32_t type = 0;      // MessageType
    int32_t code = 0;      // message code
    int32_t x = 0;         // pointer position in logical coordinates
    int32_t y = 0;
    int32_t key = 0;       // SDL 1.2 key symbol
    int32_t modifiers = 0; // SDL 1.2 modifier state at the time of the event
    int32_t width = 0;     // new window size of a resize
    int32_t height = 0;
};

class CZYREvent {
public:
    CZYREvent();
    // Stops the loop running on this source, if any.
    virtual ~CZYREvent();
    CZYREvent(const CZYREvent&) = delete;
    CZYREvent& operator=(const CZYREvent&) = delete;

    // Reads and translates the next event; 0 when none is pending.
    virtual int32_t pollEvent() = 0;
    // Waits for the next event and translates it.
    virtual int32_t waitEvent() = 0;
    // Queues a press and a release of `key`.
    virtual void pushKey(int32_t key) = 0;

    // The event loop: returns when this source is deleted or the game quits.
    void run();
    // Offers the current event to `target` and its subtree; non-zero = consumed.
    // `stop` is the flag of the running loop (null: none).
    int32_t dispatch(ZYR_Object* target, bool* stop);
    // Ticks every timer of draw layer 1.
    static void tickTimers(uint32_t now);

    GameEvent& event() { return event_; }
    const GameEvent& event() const { return event_; }
    bool isRunning() const { return stopFlag_ != nullptr; }

    // Milliseconds to sleep after a pass that took `elapsed` ms.
    static uint32_t pacingDelay(uint32_t elapsed);
    // Forgets the last button press (tests start from a clean state).
    static void resetClickMemory();

protected:
    GameEvent event_;

private:
    void drainOne(uint32_t now, bool* stop);
    void offerToRootThenFocus(bool* stop);

    bool* stopFlag_ = nullptr;
};

class CEventSDL : public CZYREvent {
public:
    int32_t pollEvent() override;
    int32_t waitEvent() override;
    void pushKey(int32_t key) override;

private:
    // Fills the current event; false for events that make no message.
    bool translate();

    SDL_Event sdlEvent_ = {};
};

// A new event source for a loop (the outermost one or a modal one):
// eventSourceFactory's (ui/ui_seams.h) when one is set, else an SDL event
// source.  Its loop runs until it is deleted or stopped.
CZYREvent* createEventSource();

// Set first thing at shutdown; the event loop and the router stop on it.
extern bool gameQuitting;

// Passes of the event loops so far, the outermost and the modal ones (the
// busy guard watches it).
extern uint64_t eventLoopPasses;

// Takes the quit requests (the window's close button) out of the input queue
// and hands each to `uiCallouts.quitRequest` (ui/ui_callouts.h), leaving every
// other input queued.  The number taken.  SIGTERM or SIGINT
// (`quitSignalReceived`, platform/quit_signal.h) ends the game at once, as a
// normal quit, without a question.
int takeQuitRequests();

// For work on the game's thread that runs long and ignores input while it
// runs (a replay's seek): takes the quit requests as takeQuitRequests does,
// then takes every key press, button press and pointer move out of the input
// queue (the releases stay queued for the loop that comes next, so that no
// key or button is left held), so that the queue never fills while the work
// runs.  True when an Escape without Alt or Ctrl was among the presses taken.
bool takeEscapeWhileBusy();
