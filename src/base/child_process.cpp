/*
 * Starts other programs with fork and execvp and turns what waitpid reports into one exit number.
 * Each entry point builds the argument array before it forks, so the child only has to arrange
 * descriptors and call exec. The descriptors opened here are close-on-exec, so a started program
 * keeps only the copies that dup2 made. Output streams are flushed before each first fork, else
 * text still buffered could be written by both processes.
 */
#include "base/child_process.h"

#include "base/log.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pointers lead into the strings of `argv`, which must outlive the result unchanged; execvp
// finds the end by the null.
std::vector<char*> argumentVector(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    return args;
}

int waitForChild(pid_t child)
{
    int status = 0;
    // A signal may interrupt the wait before the child has ended, so EINTR waits again; another
    // failure gives -1, which exitCode passes on.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// The exit status of a waited-for child, 128 + the signal that ended it, or -1.
int exitCode(int status)
{
    if (status < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by signal 9 gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

ssize_t readRetrying(int fd, void* buffer, size_t size)
{
    ssize_t got;
    do
        got = read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

int runAndWait(const std::vector<std::string>& argv)
{
    if (argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char*> args = argumentVector(argv);
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        execvp(args[0], args.data());
        // _exit leaves out the exit handlers and stream buffers that the child inherited from its
        // parent.
        _exit(127);
    }
    return exitCode(waitForChild(child));
}

bool runInBackground(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    std::vector<char*> args = argumentVector(argv);
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it.
    int execFailure[2];
    if (devNull < 0 || pipe2(execFailure, O_CLOEXEC) != 0) {
        if (devNull >= 0)
            close(devNull);
        return false;
    }
    fflush(nullptr);
    // Fork twice: the middle process ends at once and is reaped here, so the
    // program is adopted by the system and never waited for.
    pid_t child = fork();
    if (child == 0) {
        pid_t program = fork();
        if (program == 0) {
            // The copy made by dup2 is not close-on-exec, so it survives the exec while `devNull`
            // itself closes.
            dup2(devNull, STDOUT_FILENO);
            execvp(args[0], args.data());
            int error = errno;
            ssize_t ignored = write(execFailure[1], &error, sizeof error);
            (void)ignored;
            _exit(127);
        }
        _exit(program < 0 ? 1 : 0);
    }
    close(devNull);
    // The parent's write end has to close before the read below, which would otherwise never meet
    // the end of the pipe.
    close(execFailure[1]);
    bool started = false;
    if (child > 0) {
        int status = waitForChild(child);
        int error = 0;
        ssize_t got = readRetrying(execFailure[0], &error, sizeof error);
        // An empty read means that the exec closed the pipe without an error number; the middle
        // process must also have managed its fork.
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
    }
    close(execFailure[0]);
    if (!started)
        logError("Cannot start %s in the background.\n", argv[0].c_str());
    return started;
}

int runForOutput(const std::vector<std::string>& argv, std::string& output, size_t outputLimit)
{
    output.clear();
    if (argv.empty())
        return -1;
    std::vector<char*> args = argumentVector(argv);
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int pipeEnds[2];
    if (devNull < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        if (devNull >= 0)
            close(devNull);
        return -1;
    }
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(devNull);
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = readRetrying(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        // `output` never grows past the limit, so this cannot wrap: with a limit of 10, pieces of
        // 8 and 5 bytes add 8 and 2. At 0 the loop still reads on, since a full pipe would block
        // the child and the wait below would not end.
        size_t room = outputLimit - output.size();
        output.append(buffer, std::min(size_t(got), room));
    }
    close(pipeEnds[0]);
    return exitCode(waitForChild(child));
}
