// From process start to the title menu running its loop on the demo data,
// and the resident memory at that moment, beside a bare SDL start (video and
// timer, the 640 x 480 window, the fonts library) measured the same way.
// Each sample is a new process: for the title this program started again
// with a child argument, so that loading the libraries and the program's
// static data counts as it does when a player starts the game, and no page is
// shared with the benchmark's own process; for the bare start a program that
// links SDL only (support/bare_sdl_start.cpp).  The time is taken by the
// parent from before the fork to the child's report on file descriptor 3.
// The demo folder is MIREL_DEMO_DATA or the build's "demo" (cmake --build
// <build> --target demo).
#include "game/startup.h"
#include "screens/start_menu.h"
#include "script/script_bridge.h"
#include "script/script_files.h"
#include "script/script_runner.h"
#include "ui/loop/obj_timer.h"
#include "world/saves/save_game.h"

#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kTitleChildArgument = "--title-child";
constexpr int kReportFd = 3;

struct Report {
    long residentBytes = 0;
};

long residentBytes()
{
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

[[noreturn]] void report()
{
    Report r{residentBytes()};
    if (write(kReportFd, &r, sizeof r) != ssize_t(sizeof r))
        _exit(3);
    _exit(0);
}

std::string demoFolder()
{
    const char* given = getenv("MIREL_DEMO_DATA");
    return given && *given ? given : MIREL_DEMO_DIR;
}

int32_t reportWhenTheMenuRuns(CObjTimer*, uint32_t)
{
    if (StartMenu && StartMenu->getNestedLoop())
        report();
    return 0;
}

[[noreturn]] void titleChild()
{
    if (chdir(demoFolder().c_str()) != 0)
        _exit(2);
    scriptRoot = "mirel/velt/";
    initGame();
    loadGame(0, 1, 1);
    checkAllScriptSyntax();
    callScriptInt("游戏开始后的处理", 0);
    // Escape ends the opening animation at once, as a player in a hurry does.
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&escape);
    new CObjTimer(1, reportWhenTheMenuRuns);
    runTitleScreen();
    _exit(4);
}

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One sample: seconds from the fork to the report, and the report.
bool sample(char* const argv[], double& seconds, Report& got)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (fds[1] != kReportFd) {
            dup2(fds[1], kReportFd);
            close(fds[1]);
        }
        execv(argv[0], argv);
        _exit(5);
    }
    close(fds[1]);
    const ssize_t n = read(fds[0], &got, sizeof got);
    seconds = now() - start;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n == ssize_t(sizeof got);
}

void run(benchmark::State& state, char* const argv[])
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    double residentTotal = 0;
    for (auto _ : state) {
        double seconds = 0;
        Report r;
        if (!sample(argv, seconds, r)) {
            state.SkipWithError("the child ended without its report (is the demo data built?)");
            return;
        }
        state.SetIterationTime(seconds);
        residentTotal += double(r.residentBytes);
    }
    state.counters["resident_MiB"] = residentTotal / double(state.iterations()) / (1024.0 * 1024.0);
}

void BM_StartToTitleMenu(benchmark::State& state)
{
    char* const argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(kTitleChildArgument), nullptr};
    run(state, argv);
}
BENCHMARK(BM_StartToTitleMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BareSdlStart(benchmark::State& state)
{
    char* const argv[] = {const_cast<char*>(MIREL_BARE_SDL_START), nullptr};
    run(state, argv);
}
BENCHMARK(BM_BareSdlStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], kTitleChildArgument) == 0)
        titleChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
