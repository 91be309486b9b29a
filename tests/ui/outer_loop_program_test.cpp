// The program runs its outermost event loop over the screen root until the
// window is closed, and then leaves cleanly.  SDL turns SIGTERM into the same
// quit event as closing the window.
#include "support/temp_dir.h"

#include "files/xml_config.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct RunningProgram {
    pid_t pid = -1;
    int output = -1;
    std::string text;

    // Reads output until `marker` appears or `ms` pass; true when it appeared.
    bool waitFor(const std::string& marker, int ms)
    {
        char buffer[4096];
        for (int waited = 0; waited < ms && text.find(marker) == std::string::npos;) {
            pollfd fd = {output, POLLIN, 0};
            const int ready = poll(&fd, 1, 100);
            if (ready > 0) {
                const ssize_t got = read(output, buffer, sizeof buffer);
                if (got <= 0)
                    return text.find(marker) != std::string::npos;
                text.append(buffer, size_t(got));
            } else if (ready == 0) {
                waited += 100;
            } else if (errno != EINTR) {
                break;
            }
        }
        return text.find(marker) != std::string::npos;
    }

    // Exit status after waiting at most `ms` (then the program is killed): -1 when it did not exit.
    int finish(int ms)
    {
        int status = 0;
        for (int waited = 0; waited < ms; waited += 50) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            usleep(50 * 1000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
};

RunningProgram start(const std::string& folder)
{
    RunningProgram program;
    int fds[2];
    if (pipe(fds) != 0)
        return program;
    program.pid = fork();
    if (program.pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const char* binary = getenv("MIREL_BINARY");
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    program.output = fds[0];
    return program;
}

TEST(OuterLoop, TheProgramWaitsForInputAndQuitsCleanlyWhenTheWindowCloses)
{
    ASSERT_NE(getenv("MIREL_BINARY"), nullptr);
    TempDir data;
    data.write("pak/pak.txt", "");
    {
        CXMLConfig settings(data.file("config.xml"), false);
        settings.setInt("OpenGL", 0, "");
        settings.setInt("FirstTimeRun", 0, "");
        settings.setInt("AutoUpdate", 0, "");
        settings.setInt("Audio", 0, "");
        settings.save();
    }
    RunningProgram program = start(data.path());
    ASSERT_GT(program.pid, 0);
    const bool started = program.waitFor("game init complete", 30000);
    // Still running: the loop waits for input instead of ending.
    usleep(300 * 1000);
    const bool stillRunning = waitpid(program.pid, nullptr, WNOHANG) == 0;
    kill(program.pid, SIGTERM);
    const int status = program.finish(20000);
    program.waitFor("\x01", 200); // the rest of the output
    close(program.output);
    EXPECT_TRUE(started) << program.text;
    EXPECT_TRUE(stillRunning) << program.text;
    EXPECT_EQ(status, 0) << program.text;
    EXPECT_EQ(program.text.find("Exception caught"), std::string::npos) << program.text;
}

} // namespace
