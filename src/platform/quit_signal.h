// The quit signals: SIGTERM and SIGINT end the game as a normal quit in every
// state.  The program's handlers (installQuitSignalHandlers, game/startup.h)
// only set the flag; every wait looks at it while it waits: the event loops
// and the busy guard at each pass, the desktop's dialogs while they are open,
// the video player at each picture.
#pragma once

#include <csignal>

// Set by the program's SIGTERM and SIGINT handlers: the running wait ends the
// game as a normal quit (the game-quit exception, base/zyr_exception.h).
extern volatile std::sig_atomic_t quitSignalReceived;
