#include "platform/sdl_platform.h"

#include "platform/audio.h"
#include "base/log.h"
#include "files/regular_file.h"
#include "files/settings.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "platform/platform_callouts.h"
#include "platform/platform_seams.h"

#include <SDL/SDL_ttf.h>

namespace {

// SDL's clock and input state, used when no replacement is installed.
class SdlClock : public PlatformClock {
public:
    uint32_t ticks() override { return SDL_GetTicks(); }
    void delay(uint32_t ms) override { SDL_Delay(ms); }
};

class SdlInput : public PlatformInput {
public:
    int keyDown(int key) override
    {
        // SDL's array lives as long as SDL; fetched once and kept.
        if (!keyState_)
            keyState_ = SDL_GetKeyState(&keyCount_);
        if (!keyState_ || key < 0 || key >= keyCount_)
            return 0;
        return keyState_[key];
    }
    SDLMod modState() override { return SDL_GetModState(); }
    uint8_t mouseState(int* x, int* y) override { return SDL_GetMouseState(x, y); }

private:
    Uint8* keyState_ = nullptr;
    int keyCount_ = 0;
};

SdlClock sdlClock;
SdlInput sdlInput;
PlatformClock* activeClock = &sdlClock;
PlatformInput* activeInput = &sdlInput;

} // namespace


void initPlatform()
{
    Uint32 subsystems = SDL_INIT_TIMER | SDL_INIT_VIDEO;
    if (Audio)
        subsystems |= SDL_INIT_AUDIO;
    if (SDL_Init(subsystems) < 0)
        throw ZYR_Exception(ERR_SDL, "Couldn't initialize SDL: %s\n", SDL_GetError());

    // Before any video mode is made.
    if (OpenGL) {
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 32);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 8);
    }

    if (TTF_Init() < 0) {
        ZYR_Exception failure(ERR_TTF, "Couldn't initialize TTF: %s\n", SDL_GetError());
        SDL_Quit();
        throw failure;
    }

    if (Audio && !openMixer()) {
        // No sound device here (a server, a machine without a sound card):
        // this run is silent and plays on.  Only the running game's setting
        // goes off; config.xml keeps it for the next run.
        logWarning("The mixer cannot be opened (%s); this run is silent.\n", SDL_GetError());
        Audio = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // The stored volumes, applied to the mixer (nothing is written back).
    setMusicVolume(MusicVolume);
    setSoundVolume(SoundVolume);

    openChineseConverters();
}

void closePlatform()
{
    stopMusic();
    closeMixer();
    // The cached surfaces go before SDL does.
    if (platformCallouts.closing)
        platformCallouts.closing();
    TTF_Quit();
    SDL_Quit();
    closeChineseConverters();
}

SDL_RWops* openFileStream(const char* path)
{
    FILE* file = openRegularFileStream(path);
    if (!file)
        return nullptr;
    SDL_RWops* stream = SDL_RWFromFP(file, 1);
    if (!stream)
        fclose(file);
    return stream;
}

void setPlatformClock(PlatformClock* clock)
{
    activeClock = clock ? clock : &sdlClock;
}

void setPlatformInput(PlatformInput* input)
{
    activeInput = input ? input : &sdlInput;
}

uint32_t getTicks()
{
    return activeClock->ticks();
}

void delayMs(uint32_t ms)
{
    activeClock->delay(ms);
}

void enableKeyRepeat(int delayMs, int intervalMs)
{
    SDL_EnableKeyRepeat(delayMs, intervalMs);
}

SDLMod getModState()
{
    return activeInput->modState();
}

int isKeyDown(int key)
{
    return activeInput->keyDown(key);
}

int scaleCoordinate(int value, int logicalSize, int windowSize)
{
    if (windowSize <= 0 || logicalSize <= 0 || value < 0)
        return value;
    uint64_t scaled = uint64_t(unsigned(value)) * unsigned(logicalSize) / unsigned(windowSize);
    return int(scaled);
}

void scaleToScreen(int* x, int* y)
{
    int logicalWidth = kLogicalScreenWidth;
    int logicalHeight = kLogicalScreenHeight;
    int windowWidth = 0;
    int windowHeight = 0;
    // The screen surface's sizes when it exists: the OpenGL back end
    // stretches its logical screen over a window of any size; the software
    // back end's window is the surface itself.
    const bool screenKnown =
        platformCallouts.screenSizes && platformCallouts.screenSizes(&logicalWidth, &logicalHeight, &windowWidth, &windowHeight);
    if (!screenKnown) {
        logicalWidth = kLogicalScreenWidth;
        logicalHeight = kLogicalScreenHeight;
        windowWidth = 0;
        windowHeight = 0;
        // A window made before the screen surface exists.
        if (SDL_Surface* window = SDL_GetVideoSurface()) {
            windowWidth = window->w;
            windowHeight = window->h;
        }
    }
    if (x)
        *x = scaleCoordinate(*x, logicalWidth, windowWidth);
    if (y)
        *y = scaleCoordinate(*y, logicalHeight, windowHeight);
}

uint8_t getMouseState(int* x, int* y)
{
    int windowX = 0;
    int windowY = 0;
    uint8_t buttons = activeInput->mouseState(&windowX, &windowY);
    scaleToScreen(&windowX, &windowY);
    if (x)
        *x = windowX;
    if (y)
        *y = windowY;
    return buttons;
}
