// Reading a long replay: a record of 2,000 actions (a turn of three commands
// with three effects after each, every fifth action a round marker; tables
// included) parsed and checked against the game, next to a memcpy of its
// payload and the decode of its container (the compressed document read from
// a file in the page cache), and the whole load of the file.
//
// The automatic save after a live battle, beside ten long replays: each pass
// scans the folder "replay" (every automatic replay loaded for its recording
// time), deletes the oldest with its thumbnail and saves the new long replay,
// so that ten stay, as after every battle once the folder is full.
// BM_AutoSaveBesideTen reports "x_plain_save": its time over a plain save of
// the same replay, measured in the same run.
#include "battle/replays/replay_autosave.h"
#include "battle/replays/replay_check.h"
#include "battle/replays/replay_info.h"
#include "files/compressed_file.h"
#include "files/record_files.h"
#include "world/records/game_data.h"

#include "bench_timing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kActions = 2000;

void setUpGame()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    gameData.reset();
    gameData.allocateRecordTables(300, kItemNumbers, 1, 1000, 1);
    gameData.BattleTable = reinterpret_cast<BattleRecord*>(new uint8_t[2 * sizeof(BattleRecord)]());
    gameData.battleCount = 1;
    static const std::string map(2 * 64 * 64 * 2, '\x02');
    const int32_t end = int32_t(map.size());
    splitIdxGrp(reinterpret_cast<const uint8_t*>(&end), 4, reinterpret_cast<const uint8_t*>(map.data()),
                uint32_t(map.size()), gameData.BattleFieldMaps, "resource/warfld.idx", "resource/warfld.grp");
}

std::unique_ptr<CReplayInfo> longReplay()
{
    auto replay = std::make_unique<CReplayInfo>();
    CReplayInfo& r = *replay;
    r.version = "V3.30";
    r.build = "Build20121125";
    r.tablesIncluded = 1;
    r.battleMode = 1;
    r.result = 1;
    r.rounds = kActions / 5;
    r.roleCount = 20;
    for (int k = 0; k < 20; ++k) {
        r.participantRoles.push_back(int16_t(k * 10));
        r.participantTeams.push_back(uint8_t(k % 2));
        r.participantNpc.push_back(uint8_t(k % 2));
        r.participantX.push_back(int16_t(k));
        r.participantY.push_back(int16_t(k));
        r.participantRecords.emplace_back();
        r.itemRecords[int16_t(k)] = ItemRecord{};
        r.artRecords[int16_t(k * 3)] = SkillRecord{};
    }
    for (int a = 0; a < kActions; ++a) {
        ReplayAction action(a % 5 ? int16_t(a % 20) : int16_t(-1), int16_t(a / 5), 0);
        if (a % 5) {
            for (int k = 0; k < 3; ++k) {
                attack_info command(int16_t(a % 20));
                command.command = CMD_ATTACK;
                command.art = int16_t(a % 900);
                command.receiver = int16_t((a + 1) % 20);
                action.attacks.push_back(command);
                action.damageLists.emplace_back();
                for (int e = 0; e < 3; ++e) {
                    RoleActionEffect effect;
                    effect.init(int16_t((a + e) % 20));
                    effect.hpChange = int16_t(-a % 300);
                    if (e == 0)
                        effect.newBuffs[3] = 2;
                    action.damageLists.back().push_back(effect);
                }
            }
        }
        r.actions.push_back(std::move(action));
    }
    return replay;
}

struct Sample {
    std::vector<uint8_t> payload;
    std::string path;
    Sample()
    {
        setUpGame();
        payload = longReplay()->serialized();
        path = (fs::temp_directory_path() / ("bench_replay_" + std::to_string(getpid()) + ".zyrrep")).string();
        writeCompressedDocument(payload.data(), int32_t(payload.size()), path.c_str(), true, true);
    }
    ~Sample() { fs::remove(path); }
};

Sample& sample()
{
    static Sample s;
    return s;
}

void BM_ReplayParseAndCheck(benchmark::State& state)
{
    const std::vector<uint8_t>& payload = sample().payload;
    for (auto _ : state) {
        CReplayInfo replay;
        const uint8_t* cursor = payload.data();
        benchmark::DoNotOptimize(replay.parse(cursor, payload.data() + payload.size()));
        std::string fault;
        benchmark::DoNotOptimize(replayFitsGame(replay, fault));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_ReplayParseAndCheck)->Unit(benchmark::kMillisecond);

void BM_ReplayPayloadMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& payload = sample().payload;
    std::vector<uint8_t> copy(payload.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), payload.data(), payload.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_ReplayPayloadMemcpy)->Unit(benchmark::kMillisecond);

void BM_ReplayContainerDecode(benchmark::State& state)
{
    const std::string& path = sample().path;
    for (auto _ : state) {
        char* buffer = nullptr;
        benchmark::DoNotOptimize(readCompressedDocument(path.c_str(), buffer));
        deleteBuffer(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample().payload.size()));
}
BENCHMARK(BM_ReplayContainerDecode)->Unit(benchmark::kMillisecond);

void BM_ReplayLoadFromFile(benchmark::State& state)
{
    const std::string& path = sample().path;
    for (auto _ : state) {
        CReplayInfo replay;
        benchmark::DoNotOptimize(replay.loadFromFile(path.c_str()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample().payload.size()));
}
BENCHMARK(BM_ReplayLoadFromFile)->Unit(benchmark::kMillisecond);

double secondsOf(const std::function<void()>& work)
{
    const double start = nowNanoseconds();
    work();
    return (nowNanoseconds() - start) / 1e9;
}

void BM_AutoSaveBesideTen(benchmark::State& state)
{
    setUpGame();
    const fs::path folder = fs::temp_directory_path() / ("bench_autosave_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    std::unique_ptr<CReplayInfo> replay = longReplay();
    makeReplayFolder();
    int32_t recordedAt = 1000;
    for (int k = 0; k < 10; ++k) {
        replay->recordedAt = recordedAt++;
        replay->saveToFile(("replay/auto_long" + std::to_string(k) + ".zyrrep").c_str());
    }
    double autoSaves = 0, plainSaves = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        replay->recordedAt = recordedAt++;
        autoSaves += secondsOf([&] {
            scanAutoReplays();
            pruneAutoReplays();
            replay->saveToFile((autoReplayStem(recordedAt) + ".zyrrep").c_str());
        });
        state.PauseTiming();
        plainSaves += secondsOf([&] { replay->saveToFile("plain.zyrrep"); });
        ++passes;
        state.ResumeTiming();
    }
    fs::current_path(previous);
    fs::remove_all(folder);
    if (passes > 0 && plainSaves > 0) {
        state.counters["x_plain_save"] = autoSaves / plainSaves;
        state.counters["autosave_ms"] = autoSaves / double(passes) * 1e3;
    }
}
BENCHMARK(BM_AutoSaveBesideTen)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
