// CGraphSDLGL: the window surface when the OpenGL setting is on.
//
// The game still draws in software into a 640 x 480 frame surface; this back
// end uploads the frame as one texture and draws it as one quad stretched
// over a resizable window of any size.  `width` and `height` stay 640 x 480;
// the window's size is kept in `windowWidth` and `windowHeight` and in the
// WindowWidth and WindowHeight settings.
#pragma once

#include <cstdint>

#include "graphics/graph_sdl.h"

class CGraphSDLGL : public CGraphSDL {
public:
    CGraphSDLGL();
    ~CGraphSDLGL() override;

    void present() override;
    // Sets the video mode again at w x h (the window, the drawable and SDL's
    // mouse range take that size) and resizes the view; a size below 1 is
    // ignored.  The full-screen argument is not used.
    void setWindowSize(int w, int h, int8_t fullScreen) override;
    int getWindowWidth() override;
    int getWindowHeight() override;
    void createScreen(int w, int h, uint8_t fullScreen) override;

    // Viewport and projection for a w x h window, a fresh texture, and the
    // size kept in the settings (saved when both exceed 10 pixels).
    void setupView(int w, int h);
    // A texture holding the surface's pixels; also sets the texture format.
    uint32_t createTexture(SDL_Surface* surface);

    SDL_Surface* windowSurface = nullptr; // SDL's video surface, never freed here
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    uint32_t textureId = 0;               // 0: no texture
    uint32_t textureFormat = 0;
    uint8_t textureBytesPerPixel = 0;
};
