// The ffmpeg program (Debian's package ffmpeg), which encodes the demo's video
// and music from what the builder draws and plays: started with fork/exec and
// an argument vector, fed through a pipe on its standard input.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs "ffmpeg" (looked up on PATH) with `arguments` (those after the program
// name).  `feed` writes the input to the pipe it is given (with writeAll) and
// returns false when a write failed; the pipe is closed after it.  ffmpeg's
// standard output goes to /dev/null, its messages to the builder's standard
// error.  Throws BuildError naming `what` (the file being made) when ffmpeg
// cannot be started, when the feed failed, or when ffmpeg fails.
void runFfmpeg(const std::vector<std::string>& arguments, const std::string& what,
               const std::function<bool(int fd)>& feed);

// Writes all the bytes to the descriptor; false when a write failed.
bool writeAll(int fd, const std::string& bytes);

// Removes the encoder's temporary files on every way out of a scope.
class TemporaryFiles {
public:
    explicit TemporaryFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    ~TemporaryFiles();
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

private:
    std::vector<std::string> paths_;
};
