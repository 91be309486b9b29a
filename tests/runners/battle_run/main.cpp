// battle_run --data FOLDER --battle N [--mode 1|2] [--speed S] [--seed S] [--fighters MASK]
//            [--commands FILE] [--strike] [--ai]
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
// Exit status 0; 1 when the field cannot be built or the battle stops with an
// exception (printed as "exception: CODE MESSAGE").
#include "battle_commands.h"
#include "battle_report.h"

#include "base/headless_mode.h"
#include "base/zyr_exception.h"
#include "battle/bindings/battle_bindings.h"
#include "battle/bindings/battle_variables.h"
#include "battle/field/attack_area.h"
#include "battle/loop/battle_trace.h"
#include "battle/loop/enter_battle.h"
#include "files/settings.h"
#include "devtools/tools_startup.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "world/maps/mode_switching.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/records/game_data.h"
#include "world/saves/save_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <ctime>
#include <unistd.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: battle_run --data FOLDER --battle N [--mode 1|2] [--speed S] [--seed S] "
                         "[--fighters MASK] [--commands FILE] [--strike] [--ai]\n"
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

// Each role as the battle ends: "role I: number R NAME team T cell X Y alive A
// hp H/MH mp M/MM".
void printRoleStates(const CObjBattle& field)
{
    for (const CBattleRole* role : field.roles) {
        const RoleRecord* record = gameData.role(role->roleNumber);
        if (!record)
            continue;
        const std::string name(record->textOf(RoleField::Name, kRoleNameBytes));
        std::printf("role %d: number %d %s team %d cell %d %d alive %d hp %d/%d mp %d/%d\n", int(role->battleIndex),
                    int(role->roleNumber), gbkToUtf8Escaped(name.c_str()).c_str(), int(role->team), role->x,
                    role->y, int(role->alive), (*record)[RoleField::Life], (*record)[RoleField::MaxLife],
                    (*record)[RoleField::Force], (*record)[RoleField::MaxForce]);
    }
}

int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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
};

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
    battleTraceSink = [](const std::string& line) {
        std::printf("%s\n", gbkToUtf8Escaped(line.c_str()).c_str());
        if (line.rfind("result ", 0) == 0 && currentBattle)
            printRoleStates(*currentBattle);
        std::fflush(stdout);
    };
    srand(options.seed);
    const int64_t started = monotonicMs();
    int status = 0;
    try {
        enterBattle(options.battle, 0, alone ? 1 : 0);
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

// The scripts' set-up as the program makes it.
void setUpScripts()
{
    initScriptBindings();
    bindIdleBattleVariables();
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
    if (!data || (battle < 0 && run.battle < 0) || (run.mode != 1 && run.mode != 2))
        return usage();
    if (chdir(data) != 0) {
        std::fprintf(stderr, "battle_run: cannot enter %s\n", data);
        return 2;
    }
    scriptRoot = "mirel/velt/";
    startToolServices();
    scriptSetUpHook = setUpScripts;
    // The battle's script functions and role tables, as the program hands
    // them down at start-up.
    registerBattleScriptFunctions();
    battleRoleMembers = battleRoleMemberTable;
    const int status = run.battle >= 0 ? runBattle(run) : setUp(battle, seed, fighters);
    currentBattle = nullptr;
    stopToolServices();
    return status;
}
