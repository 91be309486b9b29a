// A temporary folder for one test: made fresh, optionally entered as the
// working folder, and removed with everything in it when the test ends.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// While one lives on a thread, the files that thread reads are the test
// harness's own (a test's look at what the game wrote, a temporary folder
// cleared), not the game's: the check of the gate of the player's files
// (files/player_file_gate.h) passes them by.  The helpers below hold one for
// every read they make; a test reading a player's file with the game's own
// readers opens a pass of the gate instead.
class HarnessReads {
public:
    HarnessReads();
    ~HarnessReads();
    HarnessReads(const HarnessReads&) = delete;
    HarnessReads& operator=(const HarnessReads&) = delete;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes a file below the folder, making the folders on the way.
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    void makeDir(const std::string& relative) const;

private:
    std::string path_;
};

// Enters a folder as the working folder for a scope and returns to the old one.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& folder);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string previous_;
};

// How long a child program may stay silent (or take to reach what a test
// waits for) before it counts as hung and is killed: far above what the
// slowest needs on a machine whose cores other builds hold, where a child
// takes many times as long as on a quiet one.  Only a hung child waits this
// long.
inline constexpr int kChildTimeLimitSeconds = 600;

// Result of a child process run by runProgram.
struct ProgramResult {
    int exitStatus = -1; // -1 when the child did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs a program with an argument vector in a folder, with extra environment
// entries ("NAME=value"), and collects its output.  Never through a shell.
// A child whose leak check crashed at its exit (the sanitizer build on a
// loaded machine) is run again, at most twice.
ProgramResult runProgram(const std::vector<std::string>& argv, const std::string& folder,
                         const std::vector<std::string>& extraEnv = {},
                         int timeoutSeconds = kChildTimeLimitSeconds);
// The same with `input` as the program's standard input (it ends there).
ProgramResult runProgramWithInput(const std::vector<std::string>& argv, const std::string& folder,
                                  const std::string& input, const std::vector<std::string>& extraEnv = {},
                                  int timeoutSeconds = kChildTimeLimitSeconds);

// Bytes of a file, or "" when it cannot be read.
std::string readFileBytes(const std::string& path);

// Every regular file below a folder, by its path relative to the folder, with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& root);
// The same paths without the bytes: for folders too large to hold in memory twice.
std::set<std::string> fileNamesBelow(const std::string& root);
// Whether two files hold the same bytes, read a piece at a time; false when
// either cannot be read.
bool sameFileBytes(const std::string& first, const std::string& second);
