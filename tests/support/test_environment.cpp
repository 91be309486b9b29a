// Every test program runs headless: SDL's dummy video and audio drivers unless
// a test or the caller chose otherwise, and MIREL_BINARY naming the built game
// program for tests that start it as a child process.  Every GoogleTest
// program has the log guard (support/log_guard.h): a warning or an error that
// a test logs without announcing it fails the test.
//
// The leak check of the sanitizer build sees what the system's libraries keep
// for the life of the process, too: the toolkit, the X libraries and the GL
// driver that OpenGL loads.  Those are suppressed by the name of the library
// whose code allocated them, so a leak of our own code is still reported.
#ifdef MIREL_LOG_GUARD
#include "support/log_guard.h"
#endif

#include <cstdlib>

// Allocations that the toolkit, the X libraries and the GL stack (libGL and
// the dispatch libraries, Mesa's GLX and its drivers "<name>_dri.so", the
// compiler they load) keep for the life of the process or leave when they are
// unloaded.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-x11\nleak:libgdk-x11\nleak:libgdk_pixbuf\nleak:libglib\nleak:libgobject\n"
           "leak:libgio\nleak:libpango\nleak:libfontconfig\nleak:libcairo\nleak:libX11\nleak:libxcb\n"
           "leak:libGL.so\nleak:libGLX\nleak:libGLdispatch\nleak:libglapi\nleak:_dri.so\nleak:libgallium\n"
           "leak:libLLVM\nleak:libdrm\n";
}

// Test programs never unload a library.  SDL unloads libGL when it quits,
// and libGL unloads the GL driver when its display closes; a leak report made
// after that can no longer name the library that allocated the block ("in
// <unknown module>"), so no suppression above could match it, and a driver
// that leaks a few bytes per window fails every test that opens one.  Kept
// loaded, its code stays named and its leaks are suppressed by name.  The
// library's own code is not affected: dlopen of a library already loaded
// hands back the same one, as the program itself would see it.
extern "C" int dlclose(void*)
{
    return 0;
}

#ifdef MIREL_LOG_GUARD
// A read of a player's file past its gate (files/player_file_gate.h) is an
// error line here, which fails the test, and the program goes on with the
// next test; the runners, which have no log guard, end instead.
extern "C" int mirelTestProgram()
{
    return 1;
}
#endif

namespace {

struct HeadlessEnvironment {
    HeadlessEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("MIREL_BINARY", MIREL_PROGRAM, 0);
#ifdef MIREL_LOG_GUARD
        installLogGuard();
#endif
    }
};

const HeadlessEnvironment headlessEnvironment;

} // namespace
