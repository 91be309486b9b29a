// What the platform reaches above itself, filled by the program at start-up
// (game/engine_hooks.cpp) and nowhere else.  Each slot left empty has a plain
// default, written beside it.
#pragma once

struct PlatformCallouts {
    // Called by closePlatform after the mixer and before SDL goes, so that the
    // surfaces kept by the layers above (the picture caches) are freed while
    // SDL still runs.  Empty: nothing is freed there.
    void (*closing)() = nullptr;

    // The sizes scaleToScreen works with once the screen surface exists: its
    // logical size and the size of the window it is shown in; false while
    // there is no screen surface.  Empty: SDL's window scaled to 640 x 480.
    bool (*screenSizes)(int* logicalWidth, int* logicalHeight, int* windowWidth, int* windowHeight) = nullptr;

    // Leaves full screen before the input window opens (the window could not
    // be seen over a full-screen game): the game's full-screen setter.
    // Empty: the dialog opens as things are.
    void (*leaveFullScreen)() = nullptr;

    // Every slot empty again.
    void reset() { *this = PlatformCallouts(); }
};

extern PlatformCallouts platformCallouts;
