// Other programs, started with an argument vector (never through a shell):
// in the background without waiting, or waited for with their standard
// output collected.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Starts a program (argv[0] is its path or a name looked up on PATH) as a
// separate process with its standard output discarded and returns at once;
// nothing is waited for and no zombie is left.  Returns whether the process
// could be started.
bool runInBackground(const std::vector<std::string>& argv);

// Runs a program and waits for it.  Returns its exit status (127 when it could
// not be executed), 128 + the signal number when a signal ended it, or -1 with
// errno set when no process could be made.
int runAndWait(const std::vector<std::string>& argv);

// Runs a program, waits for it and collects at most `outputLimit` bytes of its
// standard output (the rest is read and dropped); standard error is discarded.
// Returns as runAndWait.
int runForOutput(const std::vector<std::string>& argv, std::string& output, size_t outputLimit = 65536);
