// The event interpreter on a 10,000-instruction list that never waits (tests,
// scene-event writes, arithmetic of the extended instruction, skips): with the
// trace going to the log file, with the trace stopped by the busy guard, the
// same trace lines written by writeLog alone, and a bare loop that only
// decodes opcodes and counts.
#include "base/log.h"
#include "files/record_files.h"
#include "ui/loop/busy_guard.h"
#include "world/events/event_interpreter.h"
#include "world/records/game_data.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kInstructions = 10000;

// Four instructions run per block; the skip jumps over the pass after it.
std::vector<int16_t> eventList()
{
    const std::vector<int16_t> block = {16, 0, 0, 0,             // in the party? (jump 0)
                                        26, 1, 1, 1, 0, 0,       // add to a scene event
                                        50, 3, 0, 0, 4, 5, 1, 0, // x[4] := x[5] + 1
                                        61, 0, 0, 57};           // skip one word
    std::vector<int16_t> words;
    for (int i = 0; i < kInstructions / 4; ++i)
        words.insert(words.end(), block.begin(), block.end());
    words.push_back(-1);
    return words;
}

// The game data of the run: the list as event 0, one role in the party, and
// the log going to "output.log" in a temporary folder.
class EventBench {
public:
    EventBench()
    {
        folder_ = std::filesystem::temp_directory_path() / ("mirel_bench_events_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        gameData.reset();
        gameData.allocateRecordTables(1, 1, 2, 1, 1);
        gameData.TeamList[0] = 0;
        gameData.playthrough = 1;
        gameData.recomputeDerivedValues();
        words_ = eventList();
        std::string index(4, '\0'), data(reinterpret_cast<const char*>(words_.data()), 2 * words_.size());
        const int32_t end = int32_t(data.size());
        index.assign(reinterpret_cast<const char*>(&end), 4);
        splitIdxGrp(reinterpret_cast<const uint8_t*>(index.data()), 4,
                    reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), gameData.EventScripts,
                    "bench.idx", "bench.grp");
        logToFile = true;
        openLogFile();
    }
    ~EventBench()
    {
        closeLogFile();
        logToFile = false;
        gameData.reset();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder_);
    }
    const std::vector<int16_t>& words() const { return words_; }

private:
    std::filesystem::path folder_;
    std::vector<int16_t> words_;
};

void BM_EventListTraced(benchmark::State& state)
{
    EventBench bench;
    for (auto _ : state) {
        busyGuard.reset();
        runEvent(0, 0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstructions);
}
BENCHMARK(BM_EventListTraced)->Unit(benchmark::kMillisecond);

void BM_EventListGuardStoppedTrace(benchmark::State& state)
{
    EventBench bench;
    busyGuard.reset();
    for (uint32_t i = 0; i < kBusySteps; ++i)
        busyGuard.step();
    for (auto _ : state)
        runEvent(0, 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstructions);
    busyGuard.reset();
}
BENCHMARK(BM_EventListGuardStoppedTrace)->Unit(benchmark::kMillisecond);

// The trace lines alone, formatted and written as the interpreter does.
void BM_TraceLinesByWriteLogAlone(benchmark::State& state)
{
    EventBench bench;
    const std::vector<int16_t>& words = bench.words();
    for (auto _ : state) {
        for (size_t at = 0; words[at] >= 0;) {
            const int16_t* instruction = &words[at];
            const int n = instructionTable[instruction[0]].parameterCount;
            char line[192];
            int used = std::snprintf(line, sizeof line, "Instruction %d is called. Parameter length = %d, para: ",
                                     instruction[0], n);
            for (int k = 1; k <= n; ++k)
                used += std::snprintf(line + used, sizeof line - size_t(used), "%d ", instruction[k]);
            writeLog("%s\n", line);
            at += size_t(1 + n) + (instruction[0] == 61 ? 1 : 0);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstructions);
}
BENCHMARK(BM_TraceLinesByWriteLogAlone)->Unit(benchmark::kMillisecond);

// Decoding only: opcode and parameter count over the words.
void BM_BareOpcodeDecoding(benchmark::State& state)
{
    const std::vector<int16_t> words = eventList();
    for (auto _ : state) {
        int64_t count = 0;
        for (size_t at = 0; words[at] >= 0; ++count) {
            const int n = instructionTable[words[at]].parameterCount;
            at += size_t(1 + n) + (words[at] == 61 ? 1 : 0);
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstructions);
}
BENCHMARK(BM_BareOpcodeDecoding)->Unit(benchmark::kMicrosecond);

} // namespace
