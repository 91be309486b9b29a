// battle_run --data FOLDER --battle N [--mode 1|2] [--speed S] [--seed S] [--fighters MASK]
//            [--commands FILE] [--strike] [--ai] [--record FILE]
// battle_run --data FOLDER --verify FILE... [--speed S] [--quiet] [--memory]
// battle_run --data FOLDER --setup N [--seed S] [--fighters MASK]
// battle_run [--data FOLDER] --area TYPE SIZE DIR EXTRA X Y
//
// Battles without a screen.  With --battle the runner loads the start-up
// files and the new game of the data folder and runs battle N in the
// headless mode as an event starts it, to its end: turn-based (mode 1, the
// default) or half-real-time (2), at battle speed S (4 by default), the
// random numbers seeded with S (1 by default).  The roles act by the lines
// of the commands file, then (or without one) each steps one cell towards
// the nearest enemy and rests (tests/runners/battle_run/battle_commands.h);
// with --strike a role next to an enemy strikes it with its first art
// instead; with --ai the computer plays every role (the party in automatic
// mode 2) once the commands file is used up.  It prints the battle's trace as it runs (UTF-8; see
// battle/loop/battle_trace.h), each role's HP and MP when the battle ends,
// and a last line "battle: result R rounds N nominal MS ms wall MS ms": the
// time the waits it left out would have taken at the battle speed, and the
// time it took.
//
// With --setup the runner loads the
// start-up files and the new game of the data folder, builds the field of
// battle N and fills it as a battle starts (setupRoles), with the random
// numbers seeded with S (1 by default), then prints each role and the grid
// (tests/runners/battle_run/battle_report.h).  Where the battle lets the
// player choose the fighters, MASK chooses them instead of the menu (bit k:
// party slot k; the whole party by default), and they take the player cells
// in party order as the menu's choice does; a mask of nobody lets the battle
// go on without the party.
//
// With --area the runner prints the attack area of the type, size,
// direction and extra around the cell (X, Y) of a 64 x 64 grid.
//
// With --record the player's roles are led by the computer (automatic mode
// 2) and the battle's replay is saved to FILE; with --verify each replay file
// is played back headless.  Both print "replay: result R rounds N actions A
// commands C state MD5" (battle/replays/replay_digest.h; map_run prints it
// for every live battle of the game), so a recording and its playback print
// the same line; --verify then prints "verify FILE: ok" or what went wrong,
// and exits 1 when a file is refused, logs a warning or error, throws, stops
// before its end (an error of the playback, logged), leaves actions
// unplayed, ends with another result or round count than recorded or
// leaves the game otherwise than it found it (its role, item and art records,
// bag, team, state words, battle table and settings); each warning or error
// a playback logs is printed as "log: TEXT" before its line; with --quiet the
// trace of the playbacks is left out (their end and lines are printed), and
// with --memory a line "memory FILE: added at peak N KiB" follows each
// verdict: the most the runner held at once above what it held before it
// read the file, while it read and played it, as the tests' AllocationPeak
// counts it (tests/support/allocation_peak.h; -1 in a build without a
// sanitizer to count with).  A verify
// writes nothing into the data folder (its settings file is read only).
//
// Exit status 0; 1 when the field cannot be built or the battle stops with an
// exception (printed as "exception: CODE MESSAGE").  Nobody gives this runner
// input: where the game waits for some (the choice of fighters of a battle
// whose player slots name nobody who can fight, a question), it prints
// "stuck: the game waits for input (focus K)" and ends with status 1.
//
// Verify holds a playback against its record, effect by effect and at the
// end: a refused file is named with the reason; a file whose playback
// applies at some place of the played turns another number of sets of
// effects than the record holds there, or ends with a role or the state
// digest otherwise than the record kept at its end (records made by this
// program keep it), is not "ok" either.
#include "game/engine_hooks.h"
#include "battle/battle_seams.h"
#include "support/allocation_peak.h"
#include "battle_commands.h"
#include "battle_report.h"

#include "base/headless_mode.h"
#include "base/zyr_exception.h"
#include "battle/bindings/battle_variables.h"
#include "battle/field/attack_area.h"
#include "battle/loop/battle_trace.h"
#include "base/base_seams.h"
#include "base/log.h"
#include "base/md5.h"
#include "base/product.h"
#include "battle/loop/enter_battle.h"
#include "battle/replays/replay_check.h"
#include "battle/replays/replay_digest.h"
#include "battle/replays/replay_info.h"
#include "files/settings.h"
#include "devtools/tools_startup.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "ui/loop/event_source.h"
#include "ui/objects/zyr_object.h"
#include "ui/ui_seams.h"
#include "world/maps/mode_switching.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/records/game_data.h"
#include "world/saves/save_game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <ctime>
#include <unistd.h>

namespace {

// The event source of every loop the game runs here.  The headless battle
// waits for nothing (boxes, walks and waits return at once, the
// half-real-time wait ticks in a plain loop), so a loop that runs passes is
// a wait for input nobody gives: after a second of them the runner says so
// and ends.
class NoInputSource : public CZYREvent {
public:
    int32_t pollEvent() override
    {
        if (++passes_ > kPasses) {
            std::printf("stuck: the game waits for input (focus %d)\n",
                        currentFocusedObj ? int(currentFocusedObj->getKind()) : -1);
            std::fflush(stdout);
            _exit(1);
        }
        return 0;
    }
    int32_t waitEvent() override { return pollEvent(); }
    void pushKey(int32_t) override {}

private:
    static constexpr int kPasses = 125; // 8 ms each
    int passes_ = 0;
};

int usage()
{
    std::fprintf(stderr, "usage: battle_run --data FOLDER --battle N [--mode 1|2] [--speed S] [--seed S] "
                         "[--fighters MASK] [--commands FILE] [--strike] [--ai] [--record FILE]\n"
                         "       battle_run --data FOLDER --verify FILE... [--speed S] [--quiet] [--memory]\n"
                         "       battle_run --data FOLDER --setup N [--seed S] [--fighters MASK]\n"
                         "       battle_run [--data FOLDER] --area TYPE SIZE DIR EXTRA X Y\n");
    return 2;
}

// The fighters of the mask in the player slots of a record, as the choice
// puts them; false when the mask names nobody (nobody of the party fights).
bool putFighters(BattleRecord& record, uint32_t mask)
{
    for (int i = 0; i < kBattlePlayerSlots; ++i)
        if (record[BattleField::PlayerFirst + i] >= 0)
            return true;
    int j = 0;
    for (int k = 0; k < gameData.teamCapacity && k < kTeamSlots; ++k)
        if ((mask & (1u << k)) && gameData.TeamList[k] >= 0)
            record[BattleField::PlayerFirst + j++] = gameData.TeamList[k];
    return j > 0;
}

void putFighters(CObjBattle& field, uint32_t mask)
{
    if (!putFighters(field.record, mask))
        field.noAllies = true;
}

int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The game a playback must leave as it found it, part by part: every role,
// item and art record, the battle table, the bag, the team, the state words,
// the game's values a replay writes, the items obtained, the version texts
// and the last battle's outcome.  Each part's MD5 under its name.
std::vector<std::pair<std::string, std::string>> gameStateParts()
{
    std::vector<std::pair<std::string, std::string>> parts;
    const auto add = [&parts](const char* name, const void* bytes, size_t size) {
        MD5 digest;
        if (bytes && size > 0)
            digest.update(static_cast<const char*>(bytes), size);
        parts.emplace_back(name, digest.finalize().hexdigest());
    };
    add("roles", gameData.RoleTable, sizeof(RoleRecord) * gameData.roleCount);
    add("items", gameData.ItemTable, sizeof(ItemRecord) * gameData.itemCount);
    add("arts", gameData.SkillTable, sizeof(SkillRecord) * gameData.skillCount);
    add("battles", gameData.BattleTable, gameData.battleCount > 0 ? sizeof(BattleRecord) * size_t(gameData.battleCount) : 0);
    add("bag", gameData.Bag, sizeof gameData.Bag);
    add("team", gameData.TeamList, sizeof gameData.TeamList);
    add("state words", gameData.GameStateWords, sizeof gameData.GameStateWords);
    const int32_t values[] = {gameData.teamMemberCount, gameData.battleMode, int32_t(gameData.playthrough),
                              gameData.difficulty, gameData.knowledgeCap, gameData.playthroughBonus};
    add("game values", values, sizeof values);
    const std::vector<int16_t> obtained(gameData.ItemsObtained.thisPlaythrough.begin(),
                                        gameData.ItemsObtained.thisPlaythrough.end());
    add("items obtained", obtained.data(), obtained.size() * sizeof(int16_t));
    const std::string version = GameVersion + '\n' + GameBuild;
    add("version", version.data(), version.size());
    const int32_t outcome[] = {lastBattleResult, lastBattleRounds};
    add("last battle", outcome, sizeof outcome);
    return parts;
}

// The names of the parts that differ, comma-separated; "" when none does.
std::string changedParts(const std::vector<std::pair<std::string, std::string>>& before,
                         const std::vector<std::pair<std::string, std::string>>& after)
{
    std::string changed;
    for (size_t k = 0; k < before.size() && k < after.size(); ++k)
        if (before[k].second != after[k].second)
            changed += (changed.empty() ? "" : ", ") + before[k].first;
    return changed;
}

struct BattleOptions {
    int battle = -1;
    int mode = 1;
    int speed = 4;
    unsigned seed = 1;
    uint32_t fighters = 0xFFFFFFFFu;
    std::string commands;
    bool strike = false;
    bool computer = false;
    std::string record;              // --record FILE
    std::vector<std::string> verify; // --verify FILE...
};

ReplayEndLine* replayLine = nullptr;
ReplayEndState* endState = nullptr;
// --quiet and --memory of a verify.
bool quietTrace = false;
bool memoryLines = false;

// The trace as the runner prints it; the replay line and the end state taken
// at the result.
void printTrace(const std::string& line)
{
    if (!quietTrace)
        std::printf("%s\n", gbkToUtf8Escaped(line.c_str()).c_str());
    if (line.rfind("result ", 0) == 0 && currentBattle) {
        battle_report::printRoleStates(*currentBattle);
        if (replayLine)
            takeReplayEndLine(*currentBattle, *replayLine);
        if (endState)
            *endState = battleEndState(*currentBattle);
    }
    std::fflush(stdout);
}

// The first place of the played turns where the playback applied another
// number of sets of effects than the record holds there (a list holds one
// set more than its separators; an empty or missing list none or one empty
// set), as "action A, list L: applied N sets of effects, recorded M"; "" when
// every place matches.
std::string effectSetDifference(const CReplayInfo& replay, int32_t playedActions)
{
    const auto applied = [&replay](ReplayPlace place) {
        const auto found = replay.setsRead.find(place);
        return found == replay.setsRead.end() ? 0 : found->second;
    };
    const auto say = [](ReplayPlace place, int32_t sets, int32_t recorded) {
        return "action " + std::to_string(place.action) + ", list " + std::to_string(place.list) + ": applied " +
               std::to_string(sets) + " sets of effects, recorded " + std::to_string(recorded);
    };
    for (int32_t a = 0; a < playedActions && size_t(a) < replay.actions.size(); ++a) {
        const ReplayAction& action = replay.actions[size_t(a)];
        for (int32_t l = -1; l < int32_t(action.damageLists.size()); ++l) {
            const ReplayAction::EffectList& list = l < 0 ? action.baseStates : action.damageLists[size_t(l)];
            const ReplayPlace place{a, l};
            const int32_t sets = applied(place);
            if (list.empty()) {
                if (sets > 1)
                    return say(place, sets, 1);
                continue;
            }
            const int32_t recorded =
                1 + int32_t(std::count_if(list.begin(), list.end(), [](const RoleActionEffect& e) { return isSetSeparator(e); }));
            if (sets != recorded)
                return say(place, sets, recorded);
        }
    }
    for (const auto& [place, sets] : replay.setsRead) {
        const bool listed = place.action >= 0 && size_t(place.action) < replay.actions.size() &&
                            place.list < int32_t(replay.actions[size_t(place.action)].damageLists.size());
        if (!listed && sets > 1)
            return say(place, sets, 0);
    }
    return {};
}

// The live battle as an event starts it, its record kept and saved.
int recordBattle(const BattleOptions& options, bool alone)
{
    ReplayEndLine line;
    replayLine = &line;
    struct FieldGone {
        ~FieldGone()
        {
            replayLine = nullptr;
            CObjBattle* field = currentBattle;
            currentBattle = nullptr;
            delete field;
        }
    } gone;
    currentBattle = new CObjBattle(int16_t(options.battle));
    currentBattle->runBattle(false, alone);
    CReplayInfo* replay = currentBattle->replay;
    if (!replay || !line.taken) {
        std::printf("exception: the battle left no record\n");
        return 1;
    }
    int writeError = 0;
    if (replay->saveToFile(options.record.c_str(), nullptr, &writeError) != 0) {
        std::printf("exception: the record was not written to %s: %s\n", options.record.c_str(),
                    writeError != 0 ? std::strerror(writeError) : "refused (see the log)");
        return 1;
    }
    std::printf("%s\n", line.text().c_str());
    return 0;
}

// Each file played back headless; 1 when one is refused, warns, throws,
// leaves actions unplayed or ends unlike its record.
int verifyReplays(const std::vector<std::string>& files, int speed)
{
    if (loadGame(0, 1, 1) != 0) {
        std::printf("exception: the new game does not load\n");
        return 1;
    }
    BattleSpeed = speed;
    headlessMode = true;
    nominalWaitMs = 0;
    battleTraceSink = printTrace;
    int status = 0;
    for (const std::string& file : files) {
        const AllocationPeak peak;
        std::vector<std::string> warnings;
        const LogSink previous = setLogSink([&warnings](LogLevel level, const std::string& text) {
            if (level != LogLevel::Info)
                warnings.push_back(text);
        });
        std::unique_ptr<CReplayInfo> replay(new CReplayInfo());
        ReplayEndLine line;
        line.playback = true;
        replayLine = &line;
        ReplayEndState playedEnd;
        endState = &playedEnd;
        std::string fault;
        bool played = false;
        std::vector<std::pair<std::string, std::string>> before;
        try {
            if (replay->loadFromFile(file.c_str()) == 0) {
                fault = "refused: " + replay->refusal;
            } else if (!replayFitsGame(*replay, fault)) {
                fault = "refused: " + fault;
            } else {
                gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
                // A played game has its battle mode chosen (the new game's
                // options); the new game loaded here has none yet, which a
                // playback's backup keeps as turn-based.
                if (gameData.battleMode != 2)
                    gameData.battleMode = 1;
                before = gameStateParts();
                currentBattle = new CObjBattle(replay.get());
                currentBattle->runBattle(false, false);
                played = true;
            }
        } catch (const ZYR_Exception& e) {
            fault = "exception: " + std::to_string(e.errorNumber()) + " " + gbkToUtf8Escaped(e.message());
        }
        CObjBattle* field = currentBattle;
        currentBattle = nullptr;
        delete field;
        replayLine = nullptr;
        endState = nullptr;
        setLogSink(previous);
        for (const std::string& text : warnings) {
            const std::string shown = gbkToUtf8Escaped(text.c_str());
            std::printf("log: %s%s", shown.c_str(), shown.empty() || shown.back() != '\n' ? "\n" : "");
        }
        if (played && line.taken) {
            std::printf("%s\n", line.text().c_str());
            const int32_t actions = int32_t(replay->actions.size());
            if (!warnings.empty())
                fault = std::to_string(warnings.size()) + " warnings or errors in the log";
            else if (line.actions != actions)
                fault = "played " + std::to_string(line.actions) + " of " + std::to_string(actions) + " actions";
            else if (line.result != replay->result || line.rounds != replay->rounds)
                fault = "ended with result " + std::to_string(line.result) + " after " + std::to_string(line.rounds) +
                        " rounds, recorded " + std::to_string(replay->result) + " after " +
                        std::to_string(replay->rounds);
            else if (const std::string sets = effectSetDifference(*replay, line.actions); !sets.empty())
                fault = sets;
            else if (ReplayEndState recorded; keptEndState(*replay, recorded))
                if (const std::string end = endStateDifference(recorded, playedEnd); !end.empty())
                    fault = end;
        } else if (played) {
            fault = "the playback stopped before its end";
        }
        if (const std::string changed = played ? changedParts(before, gameStateParts()) : ""; fault.empty() && !changed.empty())
            fault = "the game around the playback is not as it was: " + changed;
        if (!fault.empty()) {
            std::printf("verify %s: %s\n", file.c_str(), fault.c_str());
            status = 1;
        } else {
            std::printf("verify %s: ok\n", file.c_str());
        }
        if (memoryLines) {
            replay.reset();
            const int64_t added = peak.addedBytes();
            std::printf("memory %s: added at peak %lld KiB\n", file.c_str(),
                        static_cast<long long>(added < 0 ? -1 : added / 1024));
        }
        std::fflush(stdout);
    }
    battleTraceSink = nullptr;
    headlessMode = false;
    return status;
}

int runBattle(const BattleOptions& options)
{
    std::deque<battle_commands::Line> lines;
    std::string error;
    if (!options.commands.empty() && !battle_commands::readFile(options.commands, lines, error)) {
        std::fprintf(stderr, "battle_run: %s\n", error.c_str());
        return 2;
    }
    if (loadGame(0, 1, 1) != 0) {
        std::printf("exception: the new game does not load\n");
        return 1;
    }
    gameData.battleMode = options.mode;
    BattleSpeed = options.speed;
    bool alone = false;
    if (options.battle >= 0 && options.battle < gameData.battleCount)
        alone = !putFighters(gameData.BattleTable[options.battle], options.fighters);
    headlessMode = true;
    nominalWaitMs = 0;
    battleCommandSource = battle_commands::source(std::move(lines), options.strike, options.computer);
    battleTraceSink = printTrace;
    srand(options.seed);
    const int64_t started = monotonicMs();
    int status = 0;
    try {
        if (!options.record.empty()) {
            // The runner saves the record itself, to the named file; the
            // game's automatic save would take it first.
            AutoSaveReplay = 0;
            status = recordBattle(options, alone);
        } else {
            enterBattle(options.battle, 0, alone ? 1 : 0);
        }
        std::printf("battle: result %d rounds %d nominal %llu ms wall %lld ms\n", lastBattleResult, lastBattleRounds,
                    static_cast<unsigned long long>(nominalWaitMs), static_cast<long long>(monotonicMs() - started));
    } catch (const ZYR_Exception& e) {
        std::printf("exception: %d %s\n", e.errorNumber(), gbkToUtf8Escaped(e.message()).c_str());
        status = 1;
    }
    std::fflush(stdout);
    battleTraceSink = nullptr;
    battleCommandSource = nullptr;
    headlessMode = false;
    return status;
}

int setUp(int battle, unsigned seed, uint32_t fighters)
{
    if (loadGame(0, 1, 1) != 0) {
        std::printf("exception: the new game does not load\n");
        return 1;
    }
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    try {
        std::unique_ptr<CObjBattle> field(new CObjBattle(int16_t(battle)));
        currentBattle = field.get();
        putFighters(*field, fighters);
        srand(seed);
        field->setupRoles();
        battle_report::printRoles(*field, "setup");
        battle_report::printGrid(*field);
    } catch (const ZYR_Exception& e) {
        currentBattle = nullptr;
        std::printf("exception: %d %s\n", e.errorNumber(), e.message());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* data = nullptr;
    int battle = -1;
    unsigned seed = 1;
    uint32_t fighters = 0xFFFFFFFFu;
    BattleOptions run;
    bool area = false;
    int areaArguments[6] = {};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (word == "--setup" && i + 1 < argc) {
            battle = std::atoi(argv[++i]);
        } else if (word == "--battle" && i + 1 < argc) {
            run.battle = std::atoi(argv[++i]);
        } else if (word == "--mode" && i + 1 < argc) {
            run.mode = std::atoi(argv[++i]);
        } else if (word == "--speed" && i + 1 < argc) {
            run.speed = std::atoi(argv[++i]);
        } else if (word == "--commands" && i + 1 < argc) {
            run.commands = argv[++i];
        } else if (word == "--strike") {
            run.strike = true;
        } else if (word == "--ai") {
            run.computer = true;
        } else if (word == "--record" && i + 1 < argc) {
            run.record = argv[++i];
            run.computer = true;
        } else if (word == "--verify" && i + 1 < argc) {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                run.verify.push_back(argv[++i]);
        } else if (word == "--quiet") {
            quietTrace = true;
        } else if (word == "--memory") {
            memoryLines = true;
        } else if (word == "--seed" && i + 1 < argc) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (word == "--fighters" && i + 1 < argc) {
            fighters = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        } else if (word == "--area" && i + 6 < argc) {
            area = true;
            for (int& a : areaArguments)
                a = std::atoi(argv[++i]);
        } else {
            return usage();
        }
    }
    if (area) {
        uint8_t mask[kBattleCells];
        markAreaCells(nullptr, areaArguments[4], areaArguments[5], areaArguments[0], areaArguments[1],
                      areaArguments[2], uint8_t(areaArguments[3]), mask);
        battle_report::printMask(mask);
        return 0;
    }
    run.seed = seed;
    run.fighters = fighters;
    if (!data || (battle < 0 && run.battle < 0 && run.verify.empty()) || (run.mode != 1 && run.mode != 2))
        return usage();
    // Replay files are named from where the runner was started.
    const auto absolute = [](std::string& path) {
        if (!path.empty() && path[0] != '/')
            path = std::filesystem::absolute(path).string();
    };
    absolute(run.record);
    for (std::string& file : run.verify)
        absolute(file);
    if (chdir(data) != 0) {
        std::fprintf(stderr, "battle_run: cannot enter %s\n", data);
        return 2;
    }
    scriptRoot = "mirel/velt/";
    eventSourceFactory = [] { return static_cast<CZYREvent*>(new NoInputSource()); };
    // A check writes nothing into the data folder: the settings the playback
    // reads with their defaults (the replay's help) stay out of its file.
    userConfigReadOnly = !run.verify.empty();
    startToolServices();
    // The scripts' set-up, the battle's script functions and role tables, as
    // the program hands them down at start-up.
    installBattleScripting();
    const int status = !run.verify.empty() ? verifyReplays(run.verify, run.speed)
                       : run.battle >= 0   ? runBattle(run)
                                           : setUp(battle, seed, fighters);
    currentBattle = nullptr;
    stopToolServices();
    return status;
}
