// Reading a long replay: a record of 2,000 actions of a half-real-time battle
// of 200 rounds (a turn of three commands with three effects after each,
// every tenth action a round marker; tables included) parsed and checked against the game, next to a memcpy of its
// payload and the decode of its container (the compressed document read from
// a file in the page cache), and the whole load of the file.
//
// Playing the longest demo battle back: battle 803 (the arena bout, 301
// half-real-time rounds, about 600 turns) recorded once with every role led
// by the computer, seeded, at battle speed 4.  BM_ArenaLive runs it live and
// BM_ArenaPlayback plays its record back, both headless; each reports
// "wall_ms", "nominal_ms" (the time its waits would have taken on the
// screen) and "x_real_time", nominal over wall; the aim of the playback is
// at least 100.
//
// The worst replay the reader and the check against the demo let through
// (tests/tools/hostile_replays.h: every count at its bound, its record at the
// 128 MiB a replay may take, 171,839 actions of 142 participants over 301
// half-real-time rounds), each step a player can make of it on the demo,
// headless: the replay panel's list reads its header (BM_WorstList; a
// folder of a thousand of it, BM_WorstFolderOfAThousandListed), a play
// reads it whole and checks it against the game, calling its pause points
// (BM_WorstRead: the longest time between two, when Escape is not heard, the
// unpack included; "whole_unpack_ms" the unpack in one go), the
// playback sets up to its first pause point (BM_WorstToFirstPausePoint),
// a seek from there to its last action runs the battle silently to its end
// (BM_WorstSeekToItsEnd: "turns" played, "longest_step_ms" the longest time
// between two pause points where the playback holds, which bounds the time
// before Escape is heard), and battle_run --verify's whole playback
// (BM_WorstVerify).
//
// The automatic save after a live battle, beside ten long replays: each pass
// reads the game's list of its automatic replays (no replay file is read),
// deletes the oldest and saves the new long replay, so that ten stay, as
// after every battle once the folder is full.  BM_AutoSaveBesideTen reports
// "x_plain_save": its time over a plain save of the same replay, measured in
// the same run.
//
// Replays and folders handed over: the clean-up after a battle beside ten
// replays that are a header and a hole and 100,000 small ones
// (BM_CleanUpBesideHandedReplays), the header read of a replay followed by
// a hole (BM_HeaderOfAHoledReplay), 永久保存 of one (BM_KeepOfAHoledReplay)
// and the replay panel's walk of a folder of a million names
// (BM_WalkOfAMillionNames), each beside what it cost before it was bounded.
#include "game/engine_hooks.h"
#include "files/player_file_gate.h"
#include "battle/battle_seams.h"
#include "../tests/runners/battle_run/battle_commands.h"
#include "base/headless_mode.h"
#include "base/zyr_exception.h"
#include "battle/bindings/battle_variables.h"
#include "battle/loop/enter_battle.h"
#include "bench_timing.h"
#include "demo_builder.h"
#include "files/pak_archive.h"
#include "files/settings.h"
#include "graphics/picture_id.h"
#include "script/script_runner.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/maps/mode_switching.h"
#include "world/records/resource_loader.h"
#include "world/saves/save_game.h"
#include "battle/replays/replay_autosave.h"
#include "battle/replays/replay_check.h"
#include "battle/replays/replay_info.h"
#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/folder_slices.h"
#include "files/folder_walk.h"
#include "files/record_files.h"
#include "hostile_replays.h"
#include "world/records/game_data.h"
#include "screens/replay_panel.h"


#include <benchmark/benchmark.h>

#include <algorithm>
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
    r.battleMode = 2;
    r.result = 1;
    r.rounds = kActions / 10;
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
        ReplayAction action(a % 10 ? int16_t(a % 20) : int16_t(-1), int16_t(a / 10), 0);
        if (a % 10) {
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
        std::string fault;
        if (replay.parse(cursor, payload.data() + payload.size()) <= 0 || !replayFitsGame(replay, fault))
            state.SkipWithError("the long replay is refused");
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
        PlayerFileRead pass(PlayerFileKind::Replay); // what the game wrote, read back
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
        if (replay.loadFromFile(path.c_str()) <= 0)
            state.SkipWithError("the long replay is refused");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample().payload.size()));
}
BENCHMARK(BM_ReplayLoadFromFile)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The longest demo battle, live and played back

constexpr int kArena = 803;

// The demo folder, built once into a temporary folder and entered; its
// resources and new game loaded again on every call (the reading
// benchmarks above fill the tables with a small game of their own).
void enterDemo()
{
    static const bool built = [] {
        std::string root = (fs::temp_directory_path() / "mirel-bench-replay-XXXXXX").string();
        if (!mkdtemp(root.data()))
            abort();
        buildDemoData(MIREL_DEMO_SOURCES, root);
        if (chdir(root.c_str()) != 0)
            abort();
        resetSettingsGlobals();
        PackSet = new CPakArchive();
        PackSet->open("pak/pak.txt");
        pictureTables = PictureTables{&gameData.WorldMapPictures, &gameData.ScenePictures, &gameData.BattlePictures,
                                      &gameData.EffectPictures, nullptr};
        scriptRoot = "mirel/velt/";
        installBattleScripting();
        return true;
    }();
    benchmark::DoNotOptimize(built);
    gameData.reset();
    loadResourceFiles();
    loadGame(0, 1, 1);
    RefreshRate = 60;
    BattleSpeed = 4;
    AutoSaveReplay = 0;
    headlessMode = true;
    gameData.battleMode = 2;
    // The party's lead fights, as battle_run puts the party in.
    gameData.BattleTable[kArena][BattleField::PlayerFirst] = gameData.TeamList[0];
}

// The arena bout live, its record kept when asked; the nominal time added.
void arenaLive(std::unique_ptr<CReplayInfo>* kept)
{
    srand(1);
    battleCommandSource = battle_commands::source({}, false, true);
    CObjBattle* field = new CObjBattle(int16_t(kArena));
    currentBattle = field;
    try {
        field->runBattle(true, false);
    } catch (...) {
        currentBattle = nullptr;
        delete field;
        battleCommandSource = nullptr;
        throw;
    }
    if (kept) {
        kept->reset(field->replay);
        field->replay = nullptr;
    }
    currentBattle = nullptr;
    delete field;
    battleCommandSource = nullptr;
}

// Times `run` once an iteration, each from a freshly loaded demo game, and
// reports its wall and nominal time.
template <typename Run>
void timeBattles(benchmark::State& state, Run run)
{
    double nominal = 0, wall = 0;
    int64_t runs = 0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            enterDemo();
            nominalWaitMs = 0;
            state.ResumeTiming();
            const double start = nowNanoseconds();
            run();
            wall += nowNanoseconds() - start;
            nominal += double(nominalWaitMs);
            ++runs;
        }
    } catch (const ZYR_Exception& e) {
        state.SkipWithError(e.message());
    }
    if (runs == 0)
        return;
    state.counters["rounds"] = lastBattleRounds;
    state.counters["nominal_ms"] = nominal / double(runs);
    state.counters["wall_ms"] = wall / double(runs) / 1e6;
    state.counters["x_real_time"] = nominal * 1e6 / wall;
}

void BM_ArenaLive(benchmark::State& state)
{
    enterDemo();
    timeBattles(state, [] { arenaLive(nullptr); });
}
BENCHMARK(BM_ArenaLive)->Unit(benchmark::kMillisecond);

void BM_ArenaPlayback(benchmark::State& state)
{
    enterDemo();
    std::unique_ptr<CReplayInfo> replay;
    try {
        arenaLive(&replay);
    } catch (const ZYR_Exception& e) {
        state.SkipWithError(e.message());
        return;
    }
    state.counters["actions"] = double(replay->actions.size());
    timeBattles(state, [&replay] {
        std::unique_ptr<CObjBattle> field(new CObjBattle(replay.get()));
        currentBattle = field.get();
        struct NotRunning {
            ~NotRunning() { currentBattle = nullptr; }
        } notRunning;
        field->runBattle(false, false);
    });
}
BENCHMARK(BM_ArenaPlayback)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The worst replay

// The seconds a piece of work takes.
double secondsOf(const std::function<void()>& work)
{
    const double start = nowNanoseconds();
    work();
    return (nowNanoseconds() - start) / 1e9;
}

// The worst replay's file in the demo folder, written once (the demo entered).
const std::string& worstReplayFile()
{
    static const std::string file = [] {
        enterDemo();
        const int32_t arts = int32_t(gameData.skillCount);
        const auto counted = [](const std::string& payload) {
            CReplayInfo replay;
            const uint8_t* cursor = reinterpret_cast<const uint8_t*>(payload.data());
            return replay.parse(cursor, cursor + payload.size()) > 0 ? replay.memoryCounted : int64_t(-1);
        };
        const int64_t without = counted(hostile_replays::worstPayload(arts, 0));
        const int64_t room = kReplayRecordMemoryLimit - without - 8192;
        const std::string worst =
            hostile_replays::worstPayload(arts, int32_t(room / int64_t(sizeof(RoleActionEffect))));
        if (without < 0 || counted(worst) < 0)
            abort();
        makeReplayFolder();
        const std::string path = "replay/worst.zyrrep";
        if (writeCompressedDocument(worst.data(), int32_t(worst.size()), path.c_str(), true, true) <= 0)
            abort();
        return path;
    }();
    return file;
}

// One item of the replay panel's list: the file's header read and checked
// against the game, as the panel lists it.
bool listWorst(const std::string& file)
{
    CReplayInfo replay;
    std::string fault;
    return replay.loadHeaderFromFile(file.c_str()) > 0 && !replay.loaded && replayHeaderFitsGame(replay, fault);
}

void BM_WorstList(benchmark::State& state)
{
    const std::string& file = worstReplayFile();
    for (auto _ : state)
        if (!listWorst(file))
            state.SkipWithError("the worst replay is not listed by its header");
}
BENCHMARK(BM_WorstList)->Unit(benchmark::kMillisecond);

// The panel's listing of a folder of a thousand files of the worst replay
// (links of one file): "per_file_ms" and "longest_file_ms"; the panel lists
// them a slice at a time between passes of its loop, so no pass waits longer
// than its slice's 20 ms and one file.
void BM_WorstFolderOfAThousandListed(benchmark::State& state)
{
    const std::string& file = worstReplayFile();
    constexpr int kFiles = 1000;
    std::vector<std::string> links;
    for (int k = 0; k < kFiles; ++k) {
        links.push_back("replay/link" + std::to_string(k) + ".zyrrep");
        unlink(links.back().c_str());
        if (link(file.c_str(), links.back().c_str()) != 0)
            state.SkipWithError("no link to the worst replay");
    }
    double longest = 0;
    const double mean = meanNanoseconds(state, [&] {
        for (const std::string& path : links) {
            const double start = nowNanoseconds();
            if (!listWorst(path))
                state.SkipWithError("the worst replay is not listed by its header");
            longest = std::max(longest, nowNanoseconds() - start);
        }
    });
    for (const std::string& path : links)
        unlink(path.c_str());
    state.counters["per_file_ms"] = mean / kFiles / 1e6;
    state.counters["longest_file_ms"] = longest / 1e6;
}
BENCHMARK(BM_WorstFolderOfAThousandListed)->Unit(benchmark::kMillisecond)->Iterations(1);

// A play or a keep reads the replay whole and checks it, calling its pause
// point as it goes, where the panel looks at the input: "pause_points" and
// "longest_gap_ms", the longest time between two of them (or from the start
// to the first, or from the last to the end), which bounds the time before
// Escape or the window's close is heard; the decoding of the file comes
// before the first.
void BM_WorstRead(benchmark::State& state)
{
    const std::string& file = worstReplayFile();
    double longest = 0;
    int64_t points = 0;
    for (auto _ : state) {
        CReplayInfo replay;
        double last = nowNanoseconds();
        const auto gap = [&last, &longest] {
            const double now = nowNanoseconds();
            longest = std::max(longest, (now - last) / 1e6);
            last = now;
        };
        replay.readPause = [&gap, &points] {
            gap();
            ++points;
            return true;
        };
        std::string fault;
        if (replay.loadFromFile(file.c_str()) <= 0 || !replayFitsGame(replay, fault))
            state.SkipWithError("the worst replay is refused");
        gap();
    }
    state.counters["pause_points"] = double(points) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["longest_gap_ms"] = longest;
    // The unpack in one go, before the read looked at the input while it
    // unpacked.
    state.counters["whole_unpack_ms"] = secondsOf([&file] {
        char* buffer = nullptr;
        uint32_t declared = 0;
        PlayerFileRead pass(PlayerFileKind::Replay);
        readCompressedDocumentHead(file.c_str(), buffer, uint32_t(kReplayPayloadLimit), UINT32_MAX, declared);
        deleteBuffer(buffer);
    }) * 1e3;
}
BENCHMARK(BM_WorstRead)->Unit(benchmark::kMillisecond);

// Plays the worst replay headless on the demo game entered; `atPausePoint`
// runs at each pause point where the playback could hold.
struct WorstPlayback {
    static inline std::function<void(CObjBattle&)> atPausePoint;
    int64_t turns = 0;

    explicit WorstPlayback(CReplayInfo& replay)
    {
        gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
        std::unique_ptr<CObjBattle> field(new CObjBattle(&replay));
        currentBattle = field.get();
        struct NotRunning {
            ~NotRunning()
            {
                currentBattle = nullptr;
                playbackPausePointHook = nullptr;
            }
        } notRunning;
        playbackPausePointHook = [](CObjBattle& f) {
            if (atPausePoint)
                atPausePoint(f);
        };
        field->runBattle(false, false);
        turns = replay.actionCursor + 1;
    }
};

// A fresh demo game, outside the time measured.
void enterDemoUntimed(benchmark::State& state)
{
    state.PauseTiming();
    enterDemo();
    state.ResumeTiming();
}

void BM_WorstToFirstPausePoint(benchmark::State& state)
{
    CReplayInfo replay;
    if (replay.loadFromFile(worstReplayFile().c_str()) <= 0) {
        state.SkipWithError("the worst replay is refused");
        return;
    }
    for (auto _ : state) {
        enterDemoUntimed(state);
        // The game's quit, which a playback lets out, leaves it there.
        WorstPlayback::atPausePoint = [](CObjBattle&) { throw ZYR_Exception(ERR_GAME_QUIT, "bench"); };
        try {
            WorstPlayback playback(replay);
        } catch (const ZYR_Exception&) {
        }
        WorstPlayback::atPausePoint = nullptr;
    }
}
BENCHMARK(BM_WorstToFirstPausePoint)->Unit(benchmark::kMillisecond);

void BM_WorstSeekToItsEnd(benchmark::State& state)
{
    CReplayInfo replay;
    if (replay.loadFromFile(worstReplayFile().c_str()) <= 0) {
        state.SkipWithError("the worst replay is refused");
        return;
    }
    double longest = 0;
    int64_t turns = 0;
    for (auto _ : state) {
        enterDemoUntimed(state);
        double last = 0;
        bool asked = false;
        WorstPlayback::atPausePoint = [&](CObjBattle& f) {
            const double now = nowNanoseconds();
            if (!asked) {
                asked = true;
                f.seekReplay(int32_t(f.replay->actions.size()) - 1, -1);
            } else if (f.playbackState.seeking) {
                longest = std::max(longest, now - last);
            }
            last = now;
        };
        turns = WorstPlayback(replay).turns;
        WorstPlayback::atPausePoint = nullptr;
    }
    state.counters["turns"] = double(turns);
    state.counters["longest_step_ms"] = longest / 1e6;
}
BENCHMARK(BM_WorstSeekToItsEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WorstVerify(benchmark::State& state)
{
    CReplayInfo replay;
    if (replay.loadFromFile(worstReplayFile().c_str()) <= 0) {
        state.SkipWithError("the worst replay is refused");
        return;
    }
    int64_t turns = 0;
    for (auto _ : state) {
        enterDemoUntimed(state);
        turns = WorstPlayback(replay).turns;
    }
    state.counters["turns"] = double(turns);
}
BENCHMARK(BM_WorstVerify)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// The automatic save beside ten long replays

// What a live battle's end does with its record (CObjBattle::autoSaveReplay
// without the field): the clean-up, the save and the game's list.
void autoSave(CReplayInfo& replay, int32_t recordedAt)
{
    replay.recordedAt = recordedAt;
    scanAutoReplays();
    pruneAutoReplays(time(nullptr));
    const std::string stem = autoReplayStem(recordedAt);
    replay.saveToFile((stem + ".zyrrep").c_str());
    recordAutoReplay(stem, recordedAt);
}

// A folder of the benchmark's own, the working folder while it lives.
struct BenchFolder {
    fs::path folder = fs::temp_directory_path() / ("bench_replays_" + std::to_string(getpid()));
    fs::path previous = fs::current_path();
    BenchFolder()
    {
        fs::create_directories(folder);
        fs::current_path(folder);
        makeReplayFolder();
    }
    ~BenchFolder()
    {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

void BM_AutoSaveBesideTen(benchmark::State& state)
{
    const BenchFolder inside;
    std::unique_ptr<CReplayInfo> replay = longReplay();
    int32_t recordedAt = 1000;
    for (int k = 0; k < 10; ++k)
        autoSave(*replay, recordedAt++);
    double autoSaves = 0, plainSaves = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        autoSaves += secondsOf([&] { autoSave(*replay, recordedAt++); });
        state.PauseTiming();
        plainSaves += secondsOf([&] { replay->saveToFile("plain.zyrrep"); });
        ++passes;
        state.ResumeTiming();
    }
    if (passes > 0 && plainSaves > 0) {
        state.counters["x_plain_save"] = autoSaves / plainSaves;
        state.counters["autosave_ms"] = autoSaves / double(passes) * 1e3;
    }
}
BENCHMARK(BM_AutoSaveBesideTen)->Unit(benchmark::kMillisecond)->Iterations(4);

// ---------------------------------------------------------------------------
// Replays and folders handed over

// `count` names "PREFIX<k>.zyrrep" in replay/, hard links of copies of one
// file (a file takes 60000 names at most).
void linkNames(const std::string& file, const std::string& prefix, int count)
{
    std::string source;
    for (int k = 0; k < count; ++k) {
        const std::string name = "replay/" + prefix + std::to_string(k) + ".zyrrep";
        if (k % 60000 == 0) {
            fs::copy_file(file, name);
            source = name;
        } else if (link(source.c_str(), name.c_str()) != 0) {
            abort();
        }
    }
}

// The clean-up after a battle beside the game's nine automatic replays, ten
// handed ones of the largest size a replay may have (a header and a hole)
// and 100,000 small ones, each pass as a battle's end: "cleanup_ms"; and,
// once, the header read each of those files cost the clean-up that read
// them ("header_reads_s": the whole file read and unscrambled).
void BM_CleanUpBesideHandedReplays(benchmark::State& state)
{
    const BenchFolder inside;
    std::unique_ptr<CReplayInfo> replay = longReplay();
    int32_t recordedAt = 1000;
    for (int k = 0; k < 9; ++k)
        autoSave(*replay, recordedAt++);
    for (int k = 0; k < 10; ++k)
        if (!hostile_replays::writeHoled("replay/auto_hole" + std::to_string(k) + ".zyrrep",
                                         hostile_replays::declaringHeader(), hostile_replays::kHoledReplayBytes))
            abort();
    writeCompressedDocument("small", 5, "small.zyrrep", true, true);
    linkNames("small.zyrrep", "auto_small", 100000);
    double cleanUps = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        cleanUps += secondsOf([&] { autoSave(*replay, recordedAt++); });
        ++passes;
    }
    state.counters["cleanup_ms"] = cleanUps / double(std::max<int64_t>(passes, 1)) * 1e3;
    const double headerReads = secondsOf([] {
        for (const std::string& path : listPlayerFolder(PlayerFileKind::ReplayFolder, "replay", false)) {
            if (path.find("/auto_") == std::string::npos)
                continue;
            char* buffer = nullptr;
            uint32_t declared = 0;
            PlayerFileRead pass(PlayerFileKind::Replay);
            readCompressedDocumentHead(path.c_str(), buffer, uint32_t(kReplayPayloadLimit),
                                       uint32_t(kReplayHeaderMostBytes), declared);
            deleteBuffer(buffer);
        }
    });
    state.counters["header_reads_s"] = headerReads;
}
BENCHMARK(BM_CleanUpBesideHandedReplays)->Unit(benchmark::kMillisecond)->Iterations(3);

// The kept bandit fight as the game writes a replay, followed by a hole to
// the largest size a replay may have.
void writeHoledKeptReplay(const std::string& path)
{
    const std::string kept = hostile_replays::keptBanditPayload();
    writeCompressedDocument(kept.data(), int32_t(kept.size()), "kept.document", true, true);
    char* bytes = nullptr;
    int32_t length = 0;
    readWholeFile("kept.document", bytes, &length);
    hostile_replays::writeHoled(path, std::string(bytes, size_t(length)), hostile_replays::kHoledReplayBytes);
    deleteBuffer(bytes);
}

// The header read of a replay of the largest size that is the header of a
// packed document and a hole (Arg 0), and of the kept bandit fight followed
// by such a hole (Arg 1), as the replay panel lists them; "whole_file_ms"
// what a read of the whole file and its unscrambling cost the list before.
void BM_HeaderOfAHoledReplay(benchmark::State& state)
{
    const BenchFolder inside;
    const std::string path = "replay/holed.zyrrep";
    if (state.range(0) == 0) {
        hostile_replays::writeHoled(path, hostile_replays::declaringHeader(), hostile_replays::kHoledReplayBytes);
    } else {
        writeHoledKeptReplay(path);
    }
    for (auto _ : state) {
        CReplayInfo header;
        header.loadHeaderFromFile(path.c_str());
    }
    state.counters["whole_file_ms"] = secondsOf([&] {
        char* buffer = nullptr;
        uint32_t declared = 0;
        PlayerFileRead pass(PlayerFileKind::Replay);
        readCompressedDocumentHead(path.c_str(), buffer, uint32_t(kReplayPayloadLimit),
                                   uint32_t(kReplayHeaderMostBytes), declared);
        deleteBuffer(buffer);
    }) * 1e3;
}
BENCHMARK(BM_HeaderOfAHoledReplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 永久保存 of the kept bandit fight followed by a hole to the largest size a
// replay may have: the whole read that the copy is made of, refused where the
// document ends; "copied_ms" what the copy of the whole file cost before.
void BM_KeepOfAHoledReplay(benchmark::State& state)
{
    const BenchFolder inside;
    const std::string path = "replay/holed.zyrrep";
    writeHoledKeptReplay(path);
    int32_t length = 0;
    size_t taken = 0;
    for (auto _ : state) {
        CReplayInfo whole;
        whole.loadFromFile(path.c_str(), nullptr, [&taken](const char*, size_t size) { taken += size; });
    }
    state.counters["copied_ms"] = secondsOf([&] {
        char* copy = nullptr;
        readPlayerFile(PlayerFileKind::Replay, path.c_str(), copy, &length);
        writeFileAtomically("replay/rep1.zyrrep", copy, size_t(length));
        deleteBuffer(copy);
    }) * 1e3;
}
BENCHMARK(BM_KeepOfAHoledReplay)->Unit(benchmark::kMillisecond);

// The replay panel's walk of a folder of a million names (hard links of a few
// files of the kept bandit fight), a slice of kReplayWalkSliceEntries
// entries at a time as the panel walks it when the clock stands still:
// "slices", "longest_slice_ms" (the longest time the walk holds a pass of the
// panel's loop) and "walk_ms"; "whole_walk_ms" the walk of the whole folder
// in one go, which held the panel before its first slice.
void BM_WalkOfAMillionNames(benchmark::State& state)
{
    const BenchFolder inside;
    const std::string kept = hostile_replays::keptBanditPayload();
    writeCompressedDocument(kept.data(), int32_t(kept.size()), "kept.zyrrep", true, true);
    linkNames("kept.zyrrep", "m", 1000000);
    double longest = 0;
    int64_t slices = 0;
    const double walk = meanNanoseconds(state, [&] {
        FolderSliceWalk folderWalk("replay", true);
        std::vector<std::string> found;
        bool over = false;
        slices = 0;
        while (!over) {
            const double start = nowNanoseconds();
            PlayerFileRead pass(PlayerFileKind::ReplayFolder);
            over = folderWalk.step(kReplayWalkSliceEntries, [&found](std::string&& path) {
                found.push_back(std::move(path));
                std::push_heap(found.begin(), found.end());
                if (found.size() > kReplayListMostFiles) {
                    std::pop_heap(found.begin(), found.end());
                    found.pop_back();
                }
            });
            longest = std::max(longest, nowNanoseconds() - start);
            ++slices;
        }
    });
    state.counters["slices"] = double(slices);
    state.counters["longest_slice_ms"] = longest / 1e6;
    state.counters["walk_ms"] = walk / 1e6;
    state.counters["whole_walk_ms"] = secondsOf([] {
        benchmark::DoNotOptimize(listPlayerFolder(PlayerFileKind::ReplayFolder, "replay", true));
    }) * 1e3;
}
BENCHMARK(BM_WalkOfAMillionNames)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
