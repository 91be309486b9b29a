// The demo's whole main road as CI plays it: the map runner (its --title
// mode, headless, on the fake clock) plays the key scripts of
// tests/tools/playthrough/ from a new game through the saved slot to the
// ending, on a fresh copy of the built demo folder each time.  The wall time
// is set against the game time the road covers (the runner's "game time"
// line, the clock from the title menu to the last step): "game_s" the game
// seconds played, "game_per_wall" how many seconds of game one second of
// wall time plays (above 1: faster than a player sees it).  The runner is a
// child process, started and shut down each start as a player would; in the
// sanitizer build both figures are that build's.  The demo folder is
// MIREL_DEMO_DATA or the build's "demo" (cmake --build <build> --target demo).
#include "bench_timing.h"
#include "playthrough_road.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string demoFolder()
{
    const char* given = std::getenv("MIREL_DEMO_DATA");
    return given && *given ? given : MIREL_DEMO_DIR;
}

// The game milliseconds of a run's "game time: MS ms" line; -1 without one.
long gameMilliseconds(const std::string& output)
{
    const std::string key = "\ngame time: ";
    const size_t at = output.find(key);
    return at == std::string::npos ? -1 : std::atol(output.c_str() + at + key.size());
}

void BM_PlaythroughMainRoad(benchmark::State& state)
{
    const std::vector<PlaythroughStart> road = playthroughRoad("bandit_fight.txt");
    double gameSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir folder;
        std::filesystem::copy(demoFolder(), folder.path(), std::filesystem::copy_options::recursive);
        setPlaythroughSettings(folder.path(), {{"FirstTimeRun", 0}, {"AutoUpdate", 0}, {"Audio", 0}, {"OpenGL", 0}});
        state.ResumeTiming();
        for (const PlaythroughStart& start : road) {
            const double began = nowNanoseconds();
            const ProgramResult run =
                playThroughStart(folder.path(), start, {}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
            wallSeconds += (nowNanoseconds() - began) / 1e9;
            const long game = gameMilliseconds(run.output);
            if (run.exitStatus != 0 || game < 0 || run.output.find("\ndone\n") == std::string::npos) {
                state.SkipWithError((start.script + " did not play to its end").c_str());
                return;
            }
            gameSeconds += double(game) / 1000.0;
        }
    }
    state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["wall_s"] = benchmark::Counter(wallSeconds, benchmark::Counter::kAvgIterations);
    state.counters["game_per_wall"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
}
BENCHMARK(BM_PlaythroughMainRoad)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
