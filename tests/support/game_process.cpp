#include "support/game_process.h"

#include "files/xml_config.h"
#include "support/data_folder_builder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads what is there within `ms`; false at the end of the output.
bool readSome(int fd, std::string& text, int ms)
{
    pollfd watch = {fd, POLLIN, 0};
    const int ready = poll(&watch, 1, ms);
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0)
        return true;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    text.append(buffer, size_t(got));
    return true;
}

} // namespace

GameRun runGameUntil(const std::string& folder, const std::string& marker, int timeoutSeconds, int settleMs,
                     int quitSignal, unsigned long fileSizeLimit)
{
    GameRun run;
    const char* binary = getenv("MIREL_BINARY");
    int fds[2];
    if (!binary || pipe(fds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (fileSizeLimit != 0) {
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_DFL);
        }
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);

    bool open = true;
    for (int waited = 0; open && waited < timeoutSeconds * 1000; waited += 100) {
        if (run.output.find(marker) != std::string::npos)
            break;
        open = readSome(fds[0], run.output, 100);
    }
    run.reachedMarker = run.output.find(marker) != std::string::npos;
    for (int waited = 0; open && waited < settleMs; waited += 50)
        open = readSome(fds[0], run.output, 50);

    int status = 0;
    run.stillRunning = waitpid(pid, &status, WNOHANG) == 0;
    if (run.stillRunning) {
        kill(pid, quitSignal);
        bool ended = false;
        for (int waited = 0; waited < timeoutSeconds * 1000; waited += 50) {
            if (open)
                open = readSome(fds[0], run.output, 50);
            else
                usleep(50 * 1000);
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    for (int waited = 0; open && waited < 5000; waited += 100)
        open = readSome(fds[0], run.output, 100);
    close(fds[0]);
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}

void writeStartableDataFolder(const std::string& root, const std::vector<std::pair<std::string, int>>& settings)
{
    writeDataFolder(root, DataFolderContent::small());
    datafolder::writeFile(root + "/pak/pak.txt", "");
    // The script the game runs once it has started (its name is GBK on disk).
    datafolder::writeFile(root + "/mirel/velt/游戏开始后的处理.velt", "$结果 <-- 0\n");
    CXMLConfig config(root + "/config.xml", false);
    for (const char* key : {"OpenGL", "FirstTimeRun", "AutoUpdate", "Audio"})
        config.setInt(key, 0, "");
    for (const auto& [key, value] : settings)
        config.setInt(key.c_str(), value, "");
    config.save();
}
