// What tests and the runners set in the platform, and nothing else: the game
// runs on SDL's clock and state and the toolkit's dialogs.  What the platform
// reaches above itself is in platform/platform_callouts.h, filled by the
// program.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// ---- The clock and the input state ---------------------------------------

// Source of time for getTicks and delayMs.
class PlatformClock {
public:
    virtual ~PlatformClock() = default;
    virtual uint32_t ticks() = 0;
    virtual void delay(uint32_t ms) = 0;
};

// Source of key, modifier and mouse state for isKeyDown, getModState and
// getMouseState.  Mouse positions are in window pixels, as SDL gives them.
class PlatformInput {
public:
    virtual ~PlatformInput() = default;
    virtual int keyDown(int key) = 0;
    virtual SDLMod modState() = 0;
    virtual uint8_t mouseState(int* x, int* y) = 0;
};

// Installs a clock (not owned); null goes back to SDL's clock.
void setPlatformClock(PlatformClock* clock);
// Installs an input source (not owned); null goes back to SDL's state.
void setPlatformInput(PlatformInput* input);

// A clock that only moves when told: delay advances it by the time asked for.
class ManualClock : public PlatformClock {
public:
    explicit ManualClock(uint32_t start = 0) : now_(start) {}
    uint32_t ticks() override { return now_; }
    void delay(uint32_t ms) override { now_ += ms; }
    void advance(uint32_t ms) { now_ += ms; }
    void set(uint32_t now) { now_ = now; }

private:
    uint32_t now_;
};

// Input state set directly: keys held, modifiers, pointer and buttons.
class ManualInput : public PlatformInput {
public:
    int keyDown(int key) override { return key >= 0 && key < SDLK_LAST ? keys[key] : 0; }
    SDLMod modState() override { return mods; }
    uint8_t mouseState(int* x, int* y) override
    {
        if (x)
            *x = mouseX;
        if (y)
            *y = mouseY;
        return buttons;
    }
    void press(int key) { if (key >= 0 && key < SDLK_LAST) keys[key] = 1; }
    void release(int key) { if (key >= 0 && key < SDLK_LAST) keys[key] = 0; }

    uint8_t keys[SDLK_LAST] = {};
    SDLMod mods = KMOD_NONE;
    int mouseX = 0;
    int mouseY = 0;
    uint8_t buttons = 0;
};

// ---- The desktop's dialogs -------------------------------------------------
// With a hook installed, the dialogs call it instead of the toolkit, with the
// texts as the toolkit would receive them (UTF-8, already converted to
// traditional characters when `Language` is 1).  An empty hook restores the
// real dialog.

// Receives the message text and the title.
using SystemMessageHook = std::function<void(const std::string& text, const std::string& title)>;
// Receives the prompt and the initial text; returns the entered text (UTF-8),
// or nothing for a cancelled dialog.
using InputTextHook =
    std::function<std::optional<std::string>(const std::string& prompt, const std::string& initial)>;

void setSystemMessageHook(SystemMessageHook hook);
void setInputTextHook(InputTextHook hook);
