/*
 * Runs ffmpeg as a child process and reports its failures as BuildError. Two pipes connect the
 * processes: one carries the input from the feed callback, the other tells the builder whether
 * exec worked. runFfmpeg first waits for the exec result, then lets the callback write, closes the
 * pipe so that ffmpeg sees the end of its input, and only then collects the exit status.
 */
#include "ffmpeg_runner.h"

#include "source_reader.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Ignores SIGPIPE for a scope: an encoder that ends early makes the write fail
// instead of ending the builder.
class IgnoredBrokenPipe {
public:
    IgnoredBrokenPipe()
    {
        // The signal setting belongs to the whole process, so the former one is kept and put back
        // by the destructor.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoredBrokenPipe() { sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
    IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;

private:
    struct sigaction previous_ = {};
};

int waitFor(pid_t child)
{
    int status = 0;
    // A signal can interrupt the wait; it is then started again so that the child is still
    // collected.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

TemporaryFiles::~TemporaryFiles()
{
    // The error_code overload does not throw on a failed removal, which matters inside a
    // destructor.
    std::error_code ignored;
    for (const std::string& path : paths_)
        std::filesystem::remove(path, ignored);
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from the first byte not yet
        // written.
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

void runFfmpeg(const std::vector<std::string>& arguments, const std::string& what,
               const std::function<bool(int fd)>& feed)
{
    std::vector<std::string> argv = {"ffmpeg"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Filled only once argv is complete: growing argv could move the strings and leave these
    // pointers dangling.
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);

    int input[2];
    int execFailure[2]; // a failed exec writes its errno here; a successful one closes it
    // O_CLOEXEC keeps the pipe ends out of ffmpeg. If it inherited the write end of its own input,
    // it would never see the end of it.
    if (pipe2(input, O_CLOEXEC) != 0)
        throw BuildError(what + ": no pipe to the encoder: " + strerror(errno));
    if (pipe2(execFailure, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        throw BuildError(what + ": no pipe to the encoder: " + strerror(errno));
    }
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The copy made by dup2 does not carry the close-on-exec flag, so standard input stays
        // open in ffmpeg.
        dup2(input[0], STDIN_FILENO);
        if (devNull >= 0)
            dup2(devNull, STDOUT_FILENO);
        execvp(args[0], args.data());
        const int error = errno;
        const ssize_t ignored = write(execFailure[1], &error, sizeof error);
        (void)ignored;
        // _exit skips the exit handlers and stdio buffers copied from the builder.
        _exit(127);
    }
    close(input[0]);
    // Must be closed here too, or the read below would wait forever after a successful exec.
    close(execFailure[1]);
    if (devNull >= 0)
        close(devNull);
    if (child < 0) {
        close(input[1]);
        close(execFailure[0]);
        throw BuildError(what + ": the encoder cannot be started: " + strerror(errno));
    }

    int error = 0;
    ssize_t got;
    do
        got = read(execFailure[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(execFailure[0]);
    // End of file (0) means exec succeeded; any bytes are the errno of the failed exec.
    if (got > 0) {
        close(input[1]);
        waitFor(child);
        throw BuildError(what + " is made by the ffmpeg program (Debian package ffmpeg, installed by scripts/setup), "
                                "which cannot be started: " +
                         std::string(strerror(error)));
    }

    bool written = true;
    {
        // Set up after the fork, because an ignored signal stays ignored across exec and ffmpeg
        // would inherit it.
        IgnoredBrokenPipe guard;
        try {
            written = feed(input[1]);
        } catch (...) {
            // Closed before the wait, since ffmpeg may still be reading and would not end.
            close(input[1]);
            waitFor(child);
            throw;
        }
        close(input[1]);
    }
    const int status = waitFor(child);
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw BuildError(what + ": ffmpeg failed (" +
                         (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                            : std::string("ended by a signal")) +
                         "); its messages are above");
}
