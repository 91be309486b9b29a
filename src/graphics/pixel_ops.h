// Pixel-level drawing shared by the software surfaces: one blended pixel, and
// the blit that applies an alpha factor and the dark and bright modes.
#pragma once

#include <cstdint>

struct SDL_Surface;
struct SDL_Rect;

// Writes one pixel with blending.  The caller holds the lock and keeps x and
// y inside the surface.
//  - the window surface: colour bytes found through the format's shifts,
//    old x (255 - a) / 255 + new x a / 255 unless a is 255;
//  - 3 bytes: stored as it comes when a is 255 or the pixel is black (the
//    colour key), otherwise blended as on the window;
//  - 4 bytes: a = 0 leaves the pixel; over alpha 0 or with a = 255 the mapped
//    value is stored; otherwise the two are composed (new alpha
//    255 - (255 - da)(255 - a) / 255);
//  - 1 and 2 bytes: the mapped value (no blending).
void drawPixelWithoutLock(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                          SDL_Surface* target);

// Blits source (or its part) to target at the target rectangle's x and y (or
// 0, 0).  With an alpha below 255 or a dark (1) or bright (2) mode, a 32-bit
// copy is drawn whose colour-key pixels are transparent, whose colours are
// c / 4 + c / 2 (dark) or min(c + c / 2, 255) (bright) and whose alpha is
// scaled by alpha / 255.  Onto a target with surface alpha each pixel is
// composed with drawPixelWithoutLock; otherwise SDL blits.  A source's colour
// key counts in every case unless its alpha channel is in use, so a keyed
// picture leaves its holes untouched on surfaces with alpha too.
void SDLBlitWithAlphaMode(SDL_Surface* source, const SDL_Rect* sourceRect, SDL_Surface* target,
                          const SDL_Rect* targetRect, uint8_t alpha, uint8_t mode);

// Whether the SDL surface is the one the window surface draws into.
bool isWindowSDLSurface(const SDL_Surface* surface);
