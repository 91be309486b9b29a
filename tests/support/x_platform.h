// The platform started for an OpenGL window on the X server of the test
// command (SDL's x11 driver: the dummy driver has no OpenGL).
#pragma once

#include "base/zyr_exception.h"
#include "files/settings.h"
#include "platform/sdl_platform.h"
#include "support/test_gaps.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Starts the platform on the X server.  An X server that resets when its last
// client leaves (the test command's does not) refuses the connections that
// come meanwhile; that alone is tried again, anything else fails the test
// with its message.
inline void startPlatformOnX()
{
    for (int attempt = 1;; ++attempt) {
        try {
            initPlatform();
            return;
        } catch (ZYR_Exception& e) {
            if (e.errorNumber() != ERR_SDL || attempt == 3)
                FAIL() << e.errorNumber() << ": " << e.message();
        }
    }
}

// OpenGL on, audio off, SDL's x11 driver, then the platform; without a
// display skipped, or failed under the test command (the caller returns when
// IsSkipped()).
inline void startOpenGlPlatformOnX()
{
    if (requireDisplay().empty())
        return;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    OpenGL = 1;
    Audio = 0;
    startPlatformOnX();
}
