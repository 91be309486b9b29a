// The screen root's message hook: it sees every input before the focused
// object.  It handles the global hot keys, the window's close and resize
// messages and the mode switches (world/mode_switching.h).
#pragma once

#include <cstdint>

// Installed on ScreenRoot by initGame.  Non-zero when the message was consumed.
int32_t onScreenRootMessage(int32_t type, int32_t code, void* data);

// The window was resized to width x height: with KeepScreenRatio the size
// keeps 4:3 (the longer side shrinks), the window size settings take it and
// are saved, and the screen surface is resized keeping its full-screen state.
// A side below 1 (a minimised window) is ignored.
void resizeWindow(int32_t width, int32_t height);
