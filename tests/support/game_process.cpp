/*
 * Runs a program as a child with its output on a pipe, and builds the data folders such a child
 * can start on. A run passes through startChild, readUntil and endChild in that order, all filling
 * one GameRun. The `open` flag goes along with it: once a read has found the end of the pipe,
 * nobody reads from it again. The folder writers work separately, and writeStartableDataFolder
 * puts their pieces together, from the start-up files to the settings.
 */
#include "support/game_process.h"

#include "files/xml_config.h"
#include "support/data_folder_builder.h"
#include "files/file_scrambler.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "files/save_format.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <memory>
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
    // A signal that interrupts poll is no end of output, so the caller may go on reading; other
    // poll errors count as the end.
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0)
        return true;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // read gives 0 once every write end of the pipe is closed.
    if (got <= 0)
        return false;
    text.append(buffer, size_t(got));
    return true;
}

} // namespace

GameRun runGameUntil(const std::string& folder, const std::string& marker, int timeoutSeconds, int settleMs,
                     int quitSignal, unsigned long fileSizeLimit)
{
    // Without MIREL_BINARY nothing is started, and the caller gets the same default GameRun as
    // after a failed start: no output, exitStatus -1.
    const char* binary = getenv("MIREL_BINARY");
    if (!binary)
        return GameRun();
    return runProgramUntil({binary}, folder, marker, timeoutSeconds, settleMs, quitSignal, fileSizeLimit);
}

namespace {

// A started child: its process number and the read end of its output.
struct Child {
    // Stays -1 when no child was started; callers check this before they read or wait.
    pid_t pid = -1;
    int output = -1;
};

Child startChild(const std::vector<std::string>& argv, const std::string& folder,
                 const std::vector<std::string>& environment, unsigned long fileSizeLimit)
{
    Child child;
    int fds[2];
    if (argv.empty() || pipe(fds) != 0)
        return child;
    // execv wants a null-terminated array of char pointers. These point into argv's own strings,
    // so argv must stay unchanged until the fork.
    std::vector<char*> words;
    for (const std::string& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return child;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        // The folder is entered before execv, so a relative program path is looked up from
        // `folder`. _exit leaves without running the exit handlers or flushing the buffers copied
        // from the parent.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        // The last argument 0 keeps a driver already set in the inherited environment, while the
        // entries below overwrite with 1.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        for (const std::string& entry : environment) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c"; an entry without '=' is
            // skipped.
            const size_t equals = entry.find('=');
            if (equals != std::string::npos)
                setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        }
        if (fileSizeLimit != 0) {
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            // An ignored signal stays ignored across execv, so the default action is put back in
            // case the parent ignores SIGXFSZ.
            signal(SIGXFSZ, SIG_DFL);
        }
        execv(words[0], words.data());
        // Reached only when execv fails.
        _exit(127);
    }
    // If the parent kept this write end, its own reads would never see the end of the output.
    close(fds[1]);
    child.pid = pid;
    child.output = fds[0];
    return child;
}

// Reads the child's output until `ready` answers true (asked every 100 ms),
// the output ends or `timeoutSeconds` pass.  False when the output ended.
bool readUntil(const Child& child, GameRun& run, const std::function<bool(pid_t, const std::string&)>& ready,
               int timeoutSeconds)
{
    bool open = true;
    for (int waited = 0; open && waited < timeoutSeconds * 1000; waited += 100) {
        if (ready(child.pid, run.output))
            break;
        open = readSome(child.output, run.output, 100);
    }
    return open;
}

// Sends the signal to a child still running, collects the rest of its output
// and its exit status.
void endChild(const Child& child, GameRun& run, bool open, int quitSignal, int timeoutSeconds)
{
    int status = 0;
    // A child that has already ended is collected here, with its status, and gets no signal.
    run.stillRunning = waitpid(child.pid, &status, WNOHANG) == 0;
    if (run.stillRunning) {
        kill(child.pid, quitSignal);
        bool ended = false;
        for (int waited = 0; waited < timeoutSeconds * 1000; waited += 50) {
            // Reading goes on during the wait because a child blocked on a full pipe could not
            // exit. Once the output has ended, the sleep keeps this loop from spinning.
            if (open)
                open = readSome(child.output, run.output, 50);
            else
                usleep(50 * 1000);
            if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            // SIGKILL cannot be caught, so the blocking wait that follows collects the child;
            // exitStatus then stays -1.
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
        }
    }
    // Takes what the ended child left in the pipe. The count bounds this, since a process the
    // child started may still hold the write end open.
    for (int waited = 0; open && waited < 5000; waited += 100)
        open = readSome(child.output, run.output, 100);
    close(child.output);
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
}

} // namespace

GameRun runProgramUntil(const std::vector<std::string>& argv, const std::string& folder, const std::string& marker,
                        int timeoutSeconds, int settleMs, int quitSignal, unsigned long fileSizeLimit)
{
    GameRun run;
    const Child child = startChild(argv, folder, {}, fileSizeLimit);
    if (child.pid < 0)
        return run;
    // Searches the whole output each time, so a marker split over two reads is still found.
    bool open = readUntil(
        child, run, [&marker](pid_t, const std::string& output) { return output.find(marker) != std::string::npos; },
        timeoutSeconds);
    // Searched again, because the last read before the time limit is not followed by another
    // question to the lambda.
    run.reachedMarker = run.output.find(marker) != std::string::npos;
    for (int waited = 0; open && waited < settleMs; waited += 50)
        open = readSome(child.output, run.output, 50);
    endChild(child, run, open, quitSignal, timeoutSeconds);
    return run;
}

GameRun runProgramWhen(const std::vector<std::string>& argv, const std::string& folder,
                       const std::vector<std::string>& environment,
                       const std::function<bool(pid_t child, const std::string& output)>& ready, int quitSignal,
                       int timeoutSeconds)
{
    GameRun run;
    const Child child = startChild(argv, folder, environment, 0);
    if (child.pid < 0)
        return run;
    // Keeps the latest answer of `ready`, and stays false if it was never asked.
    bool readyAtLast = false;
    const bool open = readUntil(
        child, run,
        [&](pid_t pid, const std::string& output) { return readyAtLast = ready(pid, output); }, timeoutSeconds);
    run.reachedMarker = readyAtLast;
    endChild(child, run, open, quitSignal, timeoutSeconds);
    return run;
}

void writeNewGameArchive(const std::string& root, uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills,
                         uint32_t shops)
{
    RecordSetImage image;
    const int16_t words[kStateWords] = {};
    buildSaveHeader(words, image.header);
    for (BagSlot& slot : image.bag)
        slot = {-1, 0};
    image.roles.resize(roles);
    image.items.resize(items);
    image.scenes.resize(scenes);
    image.skills.resize(skills);
    image.shops.resize(shops);
    // -1 marks a free place, since 0 is a valid role number; the fill must come before the lead is
    // put in place 0.
    std::fill(std::begin(image.team), std::end(image.team), int16_t(-1));
    image.team[0] = 0;
    image.playthrough = 1;
    std::vector<uint8_t> records = encodeRecordSet(image);
    // Scrambles in place, so it must come before the bytes are copied into the archive entry.
    scrambleBuffer(records.data(), records.size());
    // No scene layers: the new game's scenes are empty.
    datafolder::writeArchive(root + "/resource/mirel_save0.zx",
                             {{"save/Ranger.grp", std::string(records.begin(), records.end())},
                              {"save/alldef.grp", std::string(kSceneEventTableBytes, '\0')},
                              {"save/allsin.grp", std::string()}},
                             true);
}

void writeSolidPicture(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::unique_ptr<CGraphInterface> s(createSurface(width, height, 0));
    s->fillRect(0, 0, width, height, r, g, b, 255);
    if (s->savePNG(path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path);
}

void writeTitlePictures(const std::string& root)
{
    writeSolidPicture(root + "/resource/open.png", 640, 480, 20, 30, 60);
    for (const char* key : {"newgame", "loadgame", "playreplay", "authors", "quitgame", "teammember", "kongfubook",
                            "equipment", "achievement"}) {
        // The two looks differ in colour, so a screen shows which one is drawn; "newgame" gives
        // newgame_a.png and newgame_b.png.
        writeSolidPicture(root + "/resource/start_ui/" + key + "_a.png", 80, 40, 90, 70, 40);
        writeSolidPicture(root + "/resource/start_ui/" + key + "_b.png", 80, 40, 240, 200, 120);
    }
}

void writeStartableDataFolder(const std::string& root, const std::vector<std::pair<std::string, int>>& settings)
{
    writeDataFolder(root, DataFolderContent::small());
    datafolder::writeFile(root + "/pak/pak.txt", "");
    // The script the game runs once it has started and the one it runs after
    // every load (their names are GBK on disk), and no other names for scripts.
    datafolder::writeFile(root + "/mirel/velt/alias.velt", "");
    datafolder::writeFile(root + "/mirel/velt/游戏开始后的处理.velt", "$结果 <-- 0\n");
    datafolder::writeFile(root + "/mirel/velt/加载存档后的处理.velt", "$结果 <-- 0\n");
    // 3 roles, 4 items, 2 scenes, 5 skills and 1 shop: change these together with the section
    // index in DataFolderContent::small().
    writeNewGameArchive(root, 3, 4, 2, 5, 1);
    writeTitlePictures(root);
    CXMLConfig config(root + "/config.xml", false);
    for (const char* key : {"OpenGL", "FirstTimeRun", "AutoUpdate", "Audio"})
        config.setInt(key, 0, "");
    // Set after the defaults, so a caller's {"Audio", 1} replaces the 0 above.
    for (const auto& [key, value] : settings)
        config.setInt(key.c_str(), value, "");
    config.save();
}
