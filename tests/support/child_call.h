// Runs a call that might block for ever (an open of a FIFO, a read of a
// device) in a child process, so that the test cannot hang on it.
#pragma once

#include <functional>
#include <string>

// Forks; the child runs `call` and leaves with its result (0 .. 254) as its
// exit status, 255 when it threw.  A watchdog alarm ends the child after `watchdogSeconds`, a
// bound only a call that blocks ever reaches.  Returns the child's exit
// status, or -1 when it ended otherwise (the watchdog, a crash) or could not
// be started.
int callInChild(const std::function<int()>& call, unsigned watchdogSeconds = 120);

// Makes a FIFO at `path`; false when it cannot.
bool makeFifo(const std::string& path);
