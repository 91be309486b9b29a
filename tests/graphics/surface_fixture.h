// Shared set-up of the drawing-surface tests: SDL's video (the dummy driver
// set by CTest) and the fonts library for each test, the software back end
// chosen, no window surface left behind.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "graphics/graph_interface.h"
#include "graphics/graph_sdl.h"
#include "files/settings.h"

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSettingsGlobals();
        OpenGL = 0;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0);
    }

    void TearDown() override
    {
        delete ScreenSurface;
        ScreenSurface = nullptr;
        releaseFontPool();
        TTF_Quit();
        SDL_Quit();
        resetSettingsGlobals();
    }
};

// The bytes of one pixel, as stored.
inline std::array<uint8_t, 4> rawPixel(SDL_Surface* s, int x, int y)
{
    std::array<uint8_t, 4> bytes{};
    SDL_LockSurface(s);
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch +
                       x * s->format->BytesPerPixel;
    for (int i = 0; i < s->format->BytesPerPixel; ++i)
        bytes[i] = p[i];
    SDL_UnlockSurface(s);
    return bytes;
}

inline void putRaw(SDL_Surface* s, int x, int y, std::array<uint8_t, 4> bytes)
{
    SDL_LockSurface(s);
    uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    for (int i = 0; i < s->format->BytesPerPixel; ++i)
        p[i] = bytes[i];
    SDL_UnlockSurface(s);
}

// Components of a colour as a tuple-like array, for readable expectations.
inline std::array<int, 4> rgba(const ZYR_COLOR& c)
{
    return {c.red, c.green, c.blue, c.alpha};
}
