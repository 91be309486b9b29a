// What the screens reach above themselves, filled by the program at start-up
// (game/engine_hooks.cpp) and nowhere else.  What tests set instead is in
// screens/screens_seams.h.
#pragma once

struct ScreensCallouts {
    // The program's full-screen setter (it rebuilds the screen surface and
    // saves FullScreen): 1 on, 0 off, -1 toggle.
    // Empty: the settings' and the text menu's toggle do nothing.
    void (*setFullScreen)(int mode) = nullptr;

    // Every slot empty again.
    void reset() { *this = ScreensCallouts(); }
};

extern ScreensCallouts screensCallouts;
