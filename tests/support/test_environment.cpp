// Every test program runs headless: SDL's dummy video and audio drivers unless
// a test or the caller chose otherwise, and MIREL_BINARY naming the built game
// program for tests that start it as a child process.
#include <cstdlib>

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
