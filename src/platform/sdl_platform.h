// The platform layer: sets up and closes SDL, SDL_ttf and SDL_mixer for the
// whole program and wraps SDL's time, key and mouse state.  Screens, widgets
// and game code use these functions instead of SDL for these tasks.
//
// Tests replace the clock and the input state (platform/platform_seams.h),
// so that code built on them can be driven without real time passing and
// without a keyboard: SDL events pushed by a program do not change SDL's key
// and mouse state.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

// The logical screen every game coordinate refers to.
constexpr int kLogicalScreenWidth = 640;
constexpr int kLogicalScreenHeight = 480;

// Sets up SDL (timer, video, and audio when `Audio` is on), the OpenGL
// attributes when `OpenGL` is on, SDL_ttf, the mixer, the saved volumes and the
// two simplified/traditional converters.  Throws ZYR_Exception 9 (SDL) or 13
// (fonts library).  A mixer that cannot open (no sound device) makes this run
// silent: logged, `Audio` := 0 in memory (config.xml keeps it), and every
// music, sound and video sound call does nothing.
void initPlatform();
// The reverse: stops the music, closes the mixer, quits SDL_ttf and SDL and
// closes the converters.
void closePlatform();

// A file opened for SDL's loaders (fonts, sounds, music) with close-on-exec,
// as every file the program opens: a program it starts (the desktop's opener,
// the updater) never inherits it.  Closed with the stream; null when the file
// does not open or is no regular file (a FIFO or a device is never waited on).
SDL_RWops* openFileStream(const char* path);

// Milliseconds since SDL was set up (or the replacement clock's time).
uint32_t getTicks();
// Sleeps for `ms` milliseconds (or advances the replacement clock).
void delayMs(uint32_t ms);
// Key repeat: delay before the first repeat and the interval after it, in ms.
void enableKeyRepeat(int delayMs, int intervalMs);
// The current key modifiers.
SDLMod getModState();
// 1 while the key (an SDL key symbol) is held, else 0.
int isKeyDown(int key);
// SDL's mouse button mask; the pointer position, scaled to the logical screen,
// goes to x and y (either may be null).
uint8_t getMouseState(int* x, int* y);

// Scales a position in window pixels to the logical screen: x * surface width
// / window width of the ScreenSurface (its sizes come through
// `platformCallouts.screenSizes`), likewise for y, unsigned and rounded down.  Before the
// ScreenSurface exists, SDL's window is scaled to 640 x 480.
// The factor is 1 when the window is the logical screen or no window exists.
// The event loop uses it for pointer events.
void scaleToScreen(int* x, int* y);
// The same for one coordinate with explicit sizes; a window size of 0 or less
// leaves the value unchanged.
int scaleCoordinate(int value, int logicalSize, int windowSize);
