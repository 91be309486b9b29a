// Every test program runs headless: SDL's dummy video and audio drivers unless
// a test or the caller chose otherwise, and MIREL_BINARY naming the built game
// program for tests that start it as a child process.
#include <cstdlib>

// The toolkit and the X libraries keep process-wide caches for the life of the
// process (the dialogs, the OpenGL windows on the X server).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-x11\nleak:libgdk-x11\nleak:libgdk_pixbuf\nleak:libglib\nleak:libgobject\n"
           "leak:libgio\nleak:libpango\nleak:libfontconfig\nleak:libcairo\nleak:libX11\n";
}

namespace {

struct HeadlessEnvironment {
    HeadlessEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("MIREL_BINARY", MIREL_PROGRAM, 0);
    }
};

const HeadlessEnvironment headlessEnvironment;

} // namespace
