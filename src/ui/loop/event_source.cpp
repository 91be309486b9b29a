#include "ui/loop/event_source.h"

#include "graphics/graph_interface.h"
#include "platform/quit_signal.h"
#include "platform/sdl_platform.h"
#include "base/zyr_exception.h"
#include "files/player_file_gate.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/zyr_object.h"
#include "ui/ui_callouts.h"
#include "ui/ui_seams.h"

#include <cstdlib>
#include <iterator>
#include <vector>

bool gameQuitting = false;
uint64_t eventLoopPasses = 0;

CZYREvent* createEventSource()
{
    return eventSourceFactory != nullptr ? eventSourceFactory() : new CEventSDL();
}

namespace {

constexpr uint32_t kPassMs = 8;
constexpr int32_t kClickDistance = 4;
constexpr uint32_t kClickTime = 300;

// Keys delivered to nobody: left and right Alt, Caps Lock, Scroll Lock.
bool isIgnoredKey(int32_t key)
{
    return key == SDLK_LALT || key == SDLK_RALT || key == SDLK_CAPSLOCK || key == SDLK_SCROLLOCK;
}

// The last button press, shared by every event source.
struct ClickMemory {
    int32_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t time = 0;
};
ClickMemory lastPress;

bool isPress(int32_t code)
{
    return code == MOUSE_LDOWN || code == MOUSE_MDOWN || code == MOUSE_RDOWN;
}

bool isRelease(int32_t code)
{
    return code == MOUSE_LUP || code == MOUSE_MUP || code == MOUSE_RUP;
}

// Notes a press, or answers the click code that a release makes (0: none).
int32_t clickFor(const GameEvent& event, uint32_t now)
{
    if (isPress(event.code)) {
        lastPress = {event.code, event.x, event.y, now};
        return 0;
    }
    if (!isRelease(event.code) || lastPress.code == 0)
        return 0;
    const bool near = std::abs(event.x - lastPress.x) <= kClickDistance &&
                      std::abs(event.y - lastPress.y) <= kClickDistance;
    if (!near || now - lastPress.time > kClickTime)
        return 0;
    const bool sameButton = event.code == lastPress.code + 1;
    lastPress.code = 0;
    return sameButton ? event.code + 1 : 0;
}

bool alive(uint32_t id)
{
    return is_object_alive(id);
}

// Routes one event into `target` and its subtree.  Works only on the copy of
// the event, never on the event source, which a handler may delete.
int32_t route(const GameEvent& event, ZYR_Object* target, bool* stop)
{
    if (gameQuitting)
        return 0;
    const bool isRoot = target->getKind() == KIND_SCREEN_ROOT;
    if (!isRoot && (!target->isEnabled() || target->getKind() == KIND_TIMER))
        return 0;
    const uint32_t targetId = target->getId();

    switch (event.type) {
    case MSG_MOUSE: {
        int32_t result = 0;
        // Handlers may delete or move any object: walk a snapshot of the ids.
        for (uint32_t childId : target->childIds()) {
            if (stop && *stop)
                break;
            ZYR_Object* child = get_object_by_id(childId);
            if (!child || child->getParent() != target || !child->isEnabled() || !child->takesRoutedMouse())
                continue;
            result = route(event, child, stop);
            if (!alive(childId) || !alive(targetId))
                return result;
            if (result != 0)
                break;
        }
        if (stop && *stop)
            return result;
        // A handler may have disabled the target meanwhile: it then gets nothing more.
        if (!isRoot && !target->isEnabled())
            return result;
        if (event.code == MOUSE_MOVE) {
            const bool inside = target->hit_test(event.x, event.y);
            const bool wasInside = target->isHovered();
            target->setHovered(inside);
            if (inside != wasInside) {
                MouseMessageData at = {event.x, event.y};
                target->send_message(MSG_MOUSE, inside ? MOUSE_ENTER : MOUSE_LEAVE, &at);
                if (!alive(targetId) || (stop && *stop))
                    return result;
                if (!isRoot && !target->isEnabled())
                    return result;
            }
        }
        if (result != 0)
            return result;
        MouseMessageData at = {event.x, event.y};
        return target->send_message(MSG_MOUSE, event.code, &at);
    }
    case MSG_WINDOW: {
        if (!isRoot && target->getKind() != KIND_WINDOW_LISTENER)
            return 0;
        if (event.code == WINDOW_RESIZE) {
            ZYR_RECT size = {0, 0, event.width, event.height};
            return target->send_message(MSG_WINDOW, event.code, &size);
        }
        return target->send_message(MSG_WINDOW, event.code, nullptr);
    }
    case MSG_KEY: {
        if (!isRoot && !target->isFocused())
            return 1; // swallowed: delivered to nobody
        if (isIgnoredKey(event.key))
            return 0;
        KeyMessageData key = {event.key, event.modifiers};
        return target->send_message(MSG_KEY, event.code, &key);
    }
    default:
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// CZYREvent

CZYREvent::CZYREvent() = default;

CZYREvent::~CZYREvent()
{
    if (stopFlag_) {
        *stopFlag_ = true;
        stopFlag_ = nullptr;
    }
}

uint32_t CZYREvent::pacingDelay(uint32_t elapsed)
{
    if (elapsed == 0)
        return kPassMs - 1;
    return elapsed < kPassMs ? kPassMs - elapsed : 0;
}

void CZYREvent::resetClickMemory()
{
    lastPress = ClickMemory{};
}

void CZYREvent::run()
{
    bool stop = false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    stopFlag_ = &stop; // forgotten on the way out (below) or set by the destructor
#pragma GCC diagnostic pop
    // On the way out, unless the source was deleted (which set `stop`), forget
    // the flag, so that deleting the source later cannot write to this frame.
    struct Forget {
        bool& stop;
        CZYREvent* source;
        ~Forget()
        {
            if (!stop)
                source->stopFlag_ = nullptr;
        }
    } forget{stop, this};

    // A loop run from inside a read of a player's file (a question, the quit
    // question at a pause point) is no part of that read: what it reads
    // passes the gate on its own, and its time is no stretch of the read's.
    PlayerFileReadsSuspended outsideReads;

    // A signal ends the game also while the game is already on its way out
    // (a loop entered while every loop unwinds would otherwise never see it).
    if (quitSignalReceived)
        throwGameQuit();
    while (!gameQuitting) {
        ++eventLoopPasses;
        if (quitSignalReceived)
            throwGameQuit();
        const uint32_t now = getTicks();
        tickTimers(now);
        while (!stop && !gameQuitting && pollEvent())
            drainOne(now, &stop);
        const uint32_t delay = pacingDelay(getTicks() - now);
        if (delay)
            delayMs(delay);
        if (stop)
            return;
    }
}

void CZYREvent::drainOne(uint32_t now, bool* stop)
{
    switch (event_.type) {
    case MSG_KEY:
        offerToRootThenFocus(stop);
        break;
    case MSG_MOUSE: {
        const int32_t releaseCode = event_.code;
        const int32_t click = clickFor(event_, now);
        offerToRootThenFocus(stop);
        if (click == 0 || *stop)
            break;
        event_.code = click;
        offerToRootThenFocus(stop);
        if (!*stop && !gameQuitting)
            event_.code = releaseCode;
        break;
    }
    case MSG_WINDOW:
        if (ScreenRoot)
            dispatch(ScreenRoot, stop);
        break;
    case MSG_QUIT:
        // The question may run loops that delete this source: nothing of it
        // is used after the call.
        if (uiCallouts.quitRequest)
            uiCallouts.quitRequest();
        break;
    default:
        break;
    }
}

void CZYREvent::offerToRootThenFocus(bool* stop)
{
    int32_t result = 0;
    if (ScreenRoot) {
        result = dispatch(ScreenRoot, stop);
        if (*stop)
            return;
    }
    if (result == 0 && currentFocusedObj && currentFocusedObj != ScreenRoot)
        dispatch(currentFocusedObj, stop);
}

int32_t CZYREvent::dispatch(ZYR_Object* target, bool* stop)
{
    if (!target)
        return 0;
    const GameEvent event = event_;
    return route(event, target, stop);
}

void CZYREvent::tickTimers(uint32_t now)
{
    const ListNode* end = &DrawLayer[LAYER_TIMERS].tail;
    const ListNode* node = DrawLayer[LAYER_TIMERS].head.next;
    while (node != end) {
        ZYR_Object* object = static_cast<ZYR_Object*>(node->data);
        CObjTimer* timer = object->getKind() == KIND_TIMER ? dynamic_cast<CObjTimer*>(object) : nullptr;
        if (!timer) {
            node = node->next;
            continue;
        }
        const uint32_t id = timer->getId();
        timer->tick(now);
        // A deleted timer, or one moved out of the layer, makes the walk start again.
        if (!is_object_alive(id) || timer->getLayer() != LAYER_TIMERS)
            node = DrawLayer[LAYER_TIMERS].head.next;
        else
            node = timer->getLayerNode()->next;
    }
}

int takeQuitRequests()
{
    // A look at the input: a read of a player's file in its pass has
    // answered here.
    notePlayerFileInputLook();
    // A signal ends the game without a question, as it does at a loop pass.
    if (quitSignalReceived)
        throwGameQuit();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    SDL_PumpEvents();
    int taken = 0;
    SDL_Event request;
    while (SDL_PeepEvents(&request, 1, SDL_GETEVENT, SDL_QUITMASK) > 0) {
        ++taken;
        if (uiCallouts.quitRequest)
            uiCallouts.quitRequest();
    }
    return taken;
}

bool takeEscapeWhileBusy()
{
    takeQuitRequests();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    bool escape = false;
    SDL_Event taken;
    while (SDL_PeepEvents(&taken, 1, SDL_GETEVENT, SDL_KEYDOWNMASK | SDL_MOUSEBUTTONDOWNMASK | SDL_MOUSEMOTIONMASK) > 0)
        if (taken.type == SDL_KEYDOWN && taken.key.keysym.sym == SDLK_ESCAPE &&
            (int32_t(taken.key.keysym.mod) & (kAltModifiers | kCtrlModifiers)) == 0)
            escape = true;
    return escape;
}

// ---------------------------------------------------------------------------
// CEventSDL

int32_t CEventSDL::pollEvent()
{
    // Events that make no message are read and dropped; keep reading.
    while (SDL_PollEvent(&sdlEvent_)) {
        if (translate())
            return 1;
    }
    return 0;
}

int32_t CEventSDL::waitEvent()
{
    while (SDL_WaitEvent(&sdlEvent_)) {
        if (translate())
            return 1;
    }
    return 0;
}

void CEventSDL::pushKey(int32_t key)
{
    SDL_Event press = {};
    press.type = SDL_KEYDOWN;
    press.key.type = SDL_KEYDOWN;
    press.key.state = SDL_PRESSED;
    press.key.keysym.sym = SDLKey(key);
    SDL_PushEvent(&press);
    SDL_Event release = press;
    release.type = SDL_KEYUP;
    release.key.type = SDL_KEYUP;
    release.key.state = SDL_RELEASED;
    SDL_PushEvent(&release);
}

bool CEventSDL::translate()
{
    GameEvent& e = event_;
    auto setPointer = [&e](int wx, int wy) {
        scaleToScreen(&wx, &wy); // window pixels to the logical screen
        e.x = wx;
        e.y = wy;
    };

    switch (sdlEvent_.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        e.type = MSG_KEY;
        e.code = sdlEvent_.type == SDL_KEYDOWN ? KEY_PRESS : KEY_RELEASE;
        e.key = int32_t(sdlEvent_.key.keysym.sym);
        e.modifiers = int32_t(getModState());
        return true;
    case SDL_MOUSEMOTION:
        e.type = MSG_MOUSE;
        e.code = MOUSE_MOVE;
        setPointer(sdlEvent_.motion.x, sdlEvent_.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Per button (1 left, 2 middle, 3 right; 4 and 5 the wheel, which
        // counts only as it is let go).
        static constexpr int32_t kDown[] = {0, MOUSE_LDOWN, MOUSE_MDOWN, MOUSE_RDOWN};
        static constexpr int32_t kUp[] = {0, MOUSE_LUP, MOUSE_MUP, MOUSE_RUP, MOUSE_WHEELUP,
                                          MOUSE_WHEELDOWN};
        const bool down = sdlEvent_.type == SDL_MOUSEBUTTONDOWN;
        const int button = sdlEvent_.button.button;
        if (button < 1 || button >= (down ? int(std::size(kDown)) : int(std::size(kUp))))
            return false;
        e.type = MSG_MOUSE;
        e.code = down ? kDown[button] : kUp[button];
        setPointer(sdlEvent_.button.x, sdlEvent_.button.y);
        return true;
    }
    case SDL_QUIT:
        e.type = MSG_QUIT;
        e.code = 0;
        return true;
    case SDL_VIDEORESIZE:
        e.type = MSG_WINDOW;
        e.code = WINDOW_RESIZE;
        e.width = sdlEvent_.resize.w;
        e.height = sdlEvent_.resize.h;
        return true;
    default:
        return false;
    }
}
