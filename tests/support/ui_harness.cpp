/*
 * Gives a test its own object tree, clock and input by swapping process-wide globals in the
 * UiHarness constructor and resetting them in its destructor, so only one harness can sensibly
 * live at a time. The input methods first change the fake key and mouse state, then queue a
 * matching SDL event. runUntil drives a real event loop over that queue, with a timer aimed at a
 * FakeObject to ask whether to stop. Code that reads the time or delays passes through
 * HarnessClock, whose WatchdogExpired exception unwinds a loop that does not end.
 */
#include "support/ui_harness.h"

#include "platform/platform_seams.h"
#include "platform/quit_signal.h"
#include "ui/loop/event_source.h"
#include "ui/loop/obj_timer.h"
#include "ui/ui_callouts.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Fake milliseconds: a harness started at the default 1000 still answers at 61000 and throws at
// 61001.
constexpr uint32_t kDefaultWatchdogMs = 60000;
// A loop that asks for the time again and again without a delay moves no fake
// time: it ends once the process has run this long on its processors.  The
// process's own time, not the time on the wall, which a machine whose cores
// other builds hold stretches many times over (a test of 3 s took 22 there).
constexpr int64_t kProcessTimeLimitMs = 60000;

// The processor time of the process (all its threads; a forked child counts
// from its fork).
int64_t processMs()
{
    timespec used = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    // Widened before multiplying; 2 s and 345,678,901 ns give 2345.
    return int64_t(used.tv_sec) * 1000 + int64_t(used.tv_nsec) / 1000000;
}

SDLMod modifierBit(int key)
{
    switch (key) {
    case SDLK_LSHIFT: return KMOD_LSHIFT;
    case SDLK_RSHIFT: return KMOD_RSHIFT;
    case SDLK_LCTRL: return KMOD_LCTRL;
    case SDLK_RCTRL: return KMOD_RCTRL;
    case SDLK_LALT: return KMOD_LALT;
    case SDLK_RALT: return KMOD_RALT;
    default: return KMOD_NONE;
    }
}

// The modifier bits of the modifier keys held in `input`.
SDLMod heldModifiers(const ManualInput& input)
{
    int mods = KMOD_NONE;
    for (int key : {SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT, SDLK_RALT}) {
        if (input.keys[key])
            mods |= modifierBit(key);
    }
    return SDLMod(mods);
}

void flushSdlEvents()
{
    // The SDL queue belongs to the process, so events left by one test would otherwise reach the
    // next.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

} // namespace

// ---------------------------------------------------------------------------
// HarnessClock

void HarnessClock::check()
{
    // Expiry sticks until armWatchdog runs again, so a loop that swallows the exception meets it
    // at its next call.
    if (expired_)
        throw WatchdogExpired();
    // The unsigned difference stays right when the tick count wraps: armed at 0xFFFFFF00 and read
    // at 0x100, it is 512. The base class's ticks is named outright because the override would
    // call check again without end. A limit of 0 switches off only this test, not the
    // processor-time one.
    const bool fakeLimit = limit_ != 0 && ManualClock::ticks() - armedAt_ > limit_;
    const bool processLimit = processMs() - processStartMs_ > kProcessTimeLimitMs;
    if (fakeLimit || processLimit) {
        expired_ = true;
        throw WatchdogExpired();
    }
}

uint32_t HarnessClock::ticks()
{
    check();
    return ManualClock::ticks();
}

void HarnessClock::delay(uint32_t ms)
{
    // Recorded and applied before the check, so the delay that crosses the limit is in the list
    // and is itself the call that throws.
    delays.push_back(ms);
    ManualClock::delay(ms);
    check();
}

void HarnessClock::armWatchdog(uint32_t fakeMs)
{
    armedAt_ = ManualClock::ticks();
    limit_ = fakeMs;
    expired_ = false;
    processStartMs_ = processMs();
}

// ---------------------------------------------------------------------------
// FakeObject and the journal

std::string MessageRecord::text() const
{
    // A longer text is cut to 159 characters by snprintf.
    char buffer[160];
    snprintf(buffer, sizeof buffer, "%s %d/%d %d,%d", label.c_str(), type, code, a, b);
    return buffer;
}

std::vector<std::string> journalTexts(const std::vector<MessageRecord>& journal, int32_t type)
{
    std::vector<std::string> texts;
    for (const MessageRecord& record : journal) {
        // Type 0 stands for no filter, so records whose own type is 0 cannot be picked out alone.
        if (type == 0 || record.type == type)
            texts.push_back(record.text());
    }
    return texts;
}

// The journal is borrowed, not owned: it must outlive the object's last message, or silence() must
// come first.
FakeObject::FakeObject(std::string name, uint32_t kind, ZYR_Object* parent,
                       std::vector<MessageRecord>* journal)
    : ZYR_Object(kind, parent), label(std::move(name)), journal_(journal)
{
    set_enabled(true);
    set_visible(true);
}

int32_t FakeObject::handle_message(int32_t type, int32_t code, void* data)
{
    // Recorded before the handler runs, so messages that the handler sends to others sharing the
    // journal come after this one, and the record is kept even if the handler deletes this object.
    if (journal_ && (type != MSG_NOTICE || recordNotices)) {
        MessageRecord record{label, type, code, 0, 0};
        if ((type == MSG_KEY || type == MSG_MOUSE) && data) {
            const int32_t* pair = static_cast<const int32_t*>(data);
            record.a = pair[0];
            record.b = pair[1];
        }
        journal_->push_back(record);
    }
    if (onMessage) {
        // Held for the call: the handler's captures outlive a deletion of this object.
        const std::shared_ptr<Handler> handler = onMessage.get();
        // No member may be touched after this call, since the handler may have deleted the object.
        return (*handler)(*this, type, code, data);
    }
    return ZYR_Object::handle_message(type, code, data);
}

// ---------------------------------------------------------------------------
// UiHarness

UiHarness::UiHarness(uint32_t startTicks)
{
    // Has to precede SDL_Init, which picks the driver; the 0 keeps a value that is already set.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0)
        throw std::runtime_error(std::string("SDL video cannot start: ") + SDL_GetError());
    flushSdlEvents();

    // Set before arming, because armWatchdog measures from the current fake time.
    clock_.set(startTicks);
    clock_.armWatchdog(kDefaultWatchdogMs);
    setPlatformClock(&clock_);
    setPlatformInput(&input_);

    delete_all_objects();
    init_object_manager();
    // Cleared so that neither pointer goes on naming an object just deleted.
    ScreenRoot = nullptr;
    currentFocusedObj = nullptr;
    for (uint8_t& shown : layerShown)
        shown = 1;
    redrawNeeded = false;
    gameQuitting = false;
    CZYREvent::resetClickMemory();
    quitSignalReceived = 0;
    // Kept so that a test may put in its own quit handler; the destructor restores this one.
    savedQuitHandler_ = uiCallouts.quitRequest;
}

UiHarness::~UiHarness()
{
    // The handlers of the fakes may refer to the test's locals, which are gone
    // by now: silence every object before deleting them all.
    for (auto& [id, object] : ObjectRegistry) {
        object->set_message_hook(nullptr);
        if (auto* fake = dynamic_cast<FakeObject*>(object))
            fake->silence();
    }
    delete_all_objects();
    init_object_manager();
    ScreenRoot = nullptr;
    currentFocusedObj = nullptr;
    redrawNeeded = false;
    gameQuitting = false;
    CZYREvent::resetClickMemory();
    uiCallouts.quitRequest = savedQuitHandler_;
    quitSignalReceived = 0;
    flushSdlEvents();
    // The clock and input are members of this harness and die with it, so the platform must let go
    // of them here.
    setPlatformClock(nullptr);
    setPlatformInput(nullptr);
}

FakeObject* UiHarness::makeScreenRoot(std::vector<MessageRecord>* journal)
{
    // Not for the caller to delete: the harness's destructor clears it away with all other
    // objects.
    auto* root = new FakeObject("root", KIND_SCREEN_ROOT, nullptr, journal);
    root->set_size(640, 480);
    ScreenRoot = root;
    return root;
}

void UiHarness::push(SDL_Event& event)
{
    // SDL copies the event into its queue, so callers can pass a local.
    if (SDL_PushEvent(&event) != 0)
        throw std::runtime_error("the SDL event queue is full");
}

void UiHarness::pressKey(int key, SDLMod mods)
{
    input_.press(key);
    // Computed after the press, so a modifier key counts itself. The extra `mods` last only until
    // the next key call: pressing a key with KMOD_LCTRL and releasing it sends a key-up without
    // that bit unless left Ctrl is held.
    input_.mods = SDLMod(heldModifiers(input_) | mods);
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLKey(key);
    event.key.keysym.mod = input_.mods;
    push(event);
}

void UiHarness::releaseKey(int key)
{
    input_.release(key);
    input_.mods = heldModifiers(input_);
    SDL_Event event = {};
    event.type = SDL_KEYUP;
    event.key.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    event.key.keysym.sym = SDLKey(key);
    event.key.keysym.mod = input_.mods;
    push(event);
}

void UiHarness::tapKey(int key, SDLMod mods)
{
    pressKey(key, mods);
    releaseKey(key);
}

void UiHarness::moveMouse(int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.state = input_.buttons;
    // Taken before the stored position is overwritten: from 100,50 to 90,70 gives -10 and 20.
    event.motion.xrel = Sint16(x - input_.mouseX);
    event.motion.yrel = Sint16(y - input_.mouseY);
    event.motion.x = Uint16(x);
    event.motion.y = Uint16(y);
    input_.mouseX = x;
    input_.mouseY = y;
    push(event);
}

void UiHarness::pressButton(int button, int x, int y)
{
    // SDL_BUTTON turns a number into a bit: button 3 is 4, so left and right held together make 5.
    input_.buttons = uint8_t(input_.buttons | SDL_BUTTON(button));
    input_.mouseX = x;
    input_.mouseY = y;
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = Uint8(button);
    event.button.state = SDL_PRESSED;
    event.button.x = Uint16(x);
    event.button.y = Uint16(y);
    push(event);
}

void UiHarness::releaseButton(int button, int x, int y)
{
    input_.buttons = uint8_t(input_.buttons & ~SDL_BUTTON(button));
    input_.mouseX = x;
    input_.mouseY = y;
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.type = SDL_MOUSEBUTTONUP;
    event.button.button = Uint8(button);
    event.button.state = SDL_RELEASED;
    event.button.x = Uint16(x);
    event.button.y = Uint16(y);
    push(event);
}

void UiHarness::clickButton(int button, int x, int y)
{
    pressButton(button, x, y);
    releaseButton(button, x, y);
}

void UiHarness::turnWheel(bool up, int x, int y)
{
    // SDL 1.2 reports a wheel step as a press and release of a button.
    clickButton(up ? SDL_BUTTON_WHEELUP : SDL_BUTTON_WHEELDOWN, x, y);
}

void UiHarness::closeWindow()
{
    SDL_Event event = {};
    event.type = SDL_QUIT;
    push(event);
}

void UiHarness::resizeWindow(int w, int h)
{
    SDL_Event event = {};
    event.type = SDL_VIDEORESIZE;
    event.resize.type = SDL_VIDEORESIZE;
    event.resize.w = w;
    event.resize.h = h;
    push(event);
}

int UiHarness::pendingEvents() const
{
    // Pumping first brings in input the system still holds; peeking leaves the events queued for
    // the loop.
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

int UiHarness::runUntilIdle()
{
    return runUntil([this] { return pendingEvents() == 0; });
}

int UiHarness::runUntil(const std::function<bool()>& done)
{
    passes_ = 0;
    auto* stopper = new FakeObject("loop-stopper", KIND_HOLDER);
    // Ids are kept because code under test may delete these objects during the loop; cleanUp then
    // looks them up instead of deleting a stale pointer.
    const uint32_t stopperId = stopper->getId();
    auto* timer = new CObjTimer(1, stopper);
    const uint32_t timerId = timer->getId();
    loop_ = new CEventSDL;
    stopper->onMessage = [this, &done](FakeObject&, int32_t type, int32_t, void*) {
        if (type != MSG_TIMER)
            return 0;
        ++passes_;
        if (loop_ && done()) {
            // Deleting the event source ends the run. loop_ is cleared first, so cleanUp does not
            // delete it again and later timer messages do not ask `done` again.
            CEventSDL* loop = loop_;
            loop_ = nullptr;
            delete loop;
        }
        return 1;
    };
    auto cleanUp = [&] {
        if (ZYR_Object* t = get_object_by_id(timerId))
            delete t;
        if (ZYR_Object* s = get_object_by_id(stopperId))
            delete s;
        CEventSDL* loop = loop_;
        loop_ = nullptr;
        delete loop;
    };
    try {
        loop_->run();
    } catch (...) {
        // Also reached by WatchdogExpired: the stopper captures `done` and this call's state, so
        // it must not outlive the call.
        cleanUp();
        throw;
    }
    cleanUp();
    // If `done` is true when first asked, passes_ is 1 and the result is 2.
    return passes_ + 1; // the first pass makes no check
}
