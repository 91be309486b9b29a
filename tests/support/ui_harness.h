// The test harness of the object tree and the event loop.
//
// UiHarness gives a test a clean object tree (registry, layers, focus chain,
// all layers shown), a fake clock behind getTicks/delayMs, a fake key and mouse
// state behind isKeyDown/getModState/getMouseState, and input injection that
// pushes real SDL events and sets the state that SDL 1.2 does not update for
// pushed events.  A watchdog ends any event loop that outlives its test: once
// the fake time since arming passes the limit, or real time passes 20 s, every
// getTicks and delayMs throws WatchdogExpired, which leaves any loop.
// Everything is put back when the harness goes out of scope.
//
// Typical use: declare the harness first (it must outlive the test's objects),
// queue the input, then run a loop.
//     UiHarness ui;
//     FakeObject* root = ui.makeScreenRoot();
//     ui.tapKey(SDLK_RETURN);
//     ui.runUntilIdle();        // one outermost loop until the queue is empty
// A modal widget is tested the same way: queue the keys that close it, then
// call its run_modal_loop() (or whatever runs it) directly; if it never ends,
// the watchdog throws out of it.
#pragma once

#include "platform/sdl_platform.h"
#include "platform/platform_seams.h"
#include "ui/loop/event_source.h"
#include "ui/objects/ui_messages.h"
#include "ui/objects/zyr_object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Thrown by the fake clock once the watchdog has expired.
class WatchdogExpired : public std::runtime_error {
public:
    WatchdogExpired() : std::runtime_error("watchdog: an event loop outlived its test") {}
};

// The fake clock: moves only when told, or by the time a delay asks for.
class HarnessClock : public ManualClock {
public:
    uint32_t ticks() override;
    void delay(uint32_t ms) override;

    // Ends loops after `fakeMs` more fake milliseconds (0: never by fake time),
    // or once the process has used a minute of processor time.
    void armWatchdog(uint32_t fakeMs);
    bool expired() const { return expired_; }
    // Every delay asked for, in order.
    std::vector<uint32_t> delays;

private:
    void check();

    uint32_t armedAt_ = 0;
    uint32_t limit_ = 0;
    bool expired_ = false;
    int64_t processStartMs_ = 0; // the process's processor time at arming
};

// One delivered message, as a fake object records it: "label type/code a,b"
// where a, b are the key and modifiers, the pointer position, or 0, 0.
struct MessageRecord {
    std::string label;
    int32_t type;
    int32_t code;
    int32_t a;
    int32_t b;

    std::string text() const;
};

// A test object: enabled and visible from construction, recording what its
// handler receives into a shared journal, and answering through `onMessage`
// (when unset: the base handler's answer).  `onMessage` may delete its own
// object and still use its captures afterwards.
class FakeObject : public ZYR_Object {
public:
    using Handler = std::function<int32_t(FakeObject& self, int32_t type, int32_t code, void* data)>;

    // Holds the handler so that a call in progress keeps it alive.
    class HandlerSlot {
    public:
        HandlerSlot& operator=(Handler handler)
        {
            held_ = handler ? std::make_shared<Handler>(std::move(handler)) : nullptr;
            return *this;
        }
        HandlerSlot& operator=(std::nullptr_t)
        {
            held_.reset();
            return *this;
        }
        explicit operator bool() const { return held_ != nullptr; }
        std::shared_ptr<Handler> get() const { return held_; }

    private:
        std::shared_ptr<Handler> held_;
    };

    FakeObject(std::string label, uint32_t kind = KIND_HOLDER, ZYR_Object* parent = nullptr,
               std::vector<MessageRecord>* journal = nullptr);

    int32_t handle_message(int32_t type, int32_t code, void* data) override;
    int32_t baseHandle(int32_t type, int32_t code, void* data)
    {
        return ZYR_Object::handle_message(type, code, data);
    }

    // Forgets the handler and the journal (the harness does this before cleaning up).
    void silence()
    {
        onMessage = nullptr;
        journal_ = nullptr;
        recordNotices = false;
    }

    const std::string label;
    HandlerSlot onMessage;
    bool recordNotices = false;

private:
    std::vector<MessageRecord>* journal_;
};

// The texts of the journal's records, optionally only of one message type.
std::vector<std::string> journalTexts(const std::vector<MessageRecord>& journal, int32_t type = 0);

class UiHarness {
public:
    // Fake time starts at `startTicks`; the watchdog is armed for 60 s of fake time.
    explicit UiHarness(uint32_t startTicks = 1000);
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    HarnessClock& clock() { return clock_; }
    ManualInput& input() { return input_; }
    void advance(uint32_t ms) { clock_.advance(ms); }

    // A kind-100 screen root (640 x 480, enabled, visible, focused), installed as ScreenRoot.
    FakeObject* makeScreenRoot(std::vector<MessageRecord>* journal = nullptr);

    // Input injection.  The key, modifier and mouse state are set at once, as
    // if the queued input had already happened.  The modifier state is that of
    // the modifier keys held, plus `mods` of the last key pressed.
    void pressKey(int key, SDLMod mods = KMOD_NONE);
    void releaseKey(int key);
    void tapKey(int key, SDLMod mods = KMOD_NONE);
    void moveMouse(int x, int y);
    // Buttons 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down.
    void pressButton(int button, int x, int y);
    void releaseButton(int button, int x, int y);
    void clickButton(int button, int x, int y);
    void turnWheel(bool up, int x, int y);
    void closeWindow();
    void resizeWindow(int w, int h);
    // Number of SDL events waiting.
    int pendingEvents() const;

    // Runs an outermost loop in a fresh event source until the queue is empty at
    // the start of a pass (at least one pass).  Returns the number of passes.
    int runUntilIdle();
    // Runs an outermost loop in a fresh event source until `done` answers true,
    // asked at the start of every pass but the first.  Returns the number of passes.
    int runUntil(const std::function<bool()>& done);
    // The event source of the loop runUntilIdle is running (null outside it).
    CEventSDL* currentLoop() const { return loop_; }

private:
    void push(SDL_Event& event);

    HarnessClock clock_;
    ManualInput input_;
    CEventSDL* loop_ = nullptr;
    int passes_ = 0;
    void (*savedQuitHandler_)() = nullptr;
};
