// A test that cannot run on this machine (no X server, a missing package)
// reports itself skipped, with what it needs.  The test command installs
// every package and starts an X server, and sets MIREL_NO_SKIP: there such a
// gap fails the test instead, so that CI never passes with a part untested.
// A developer's machine without them may still skip.
//
// Both leave the test through a fatal failure or a skip: the caller returns
// when `IsSkipped() || HasFatalFailure()`, or calls them from SetUp.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline bool gapsMustFail()
{
    const char* noSkip = std::getenv("MIREL_NO_SKIP");
    return noSkip && *noSkip && std::string(noSkip) != "0";
}

// Skips, or fails under MIREL_NO_SKIP, for a reason the machine gives.
inline void cannotRunHere(const std::string& what)
{
    if (gapsMustFail())
        FAIL() << what << " (MIREL_NO_SKIP is set: the test command provides it)";
    GTEST_SKIP() << what;
}

// The X server's display, or "" after cannotRunHere when none is set.
inline std::string requireDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        return display;
    cannotRunHere("no X display");
    return "";
}
