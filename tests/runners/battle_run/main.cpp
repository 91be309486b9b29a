// battle_run --data FOLDER --setup N [--seed S] [--fighters MASK]
// battle_run [--data FOLDER] --area TYPE SIZE DIR EXTRA X Y
//
// Headless looks at the battle field.  With --setup the runner loads the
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
// Exit status 0; 1 when the field cannot be built (the exception is printed).
#include "battle_report.h"

#include "base/zyr_exception.h"
#include "battle/field/attack_area.h"
#include "devtools/tools_startup.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "world/maps/mode_switching.h"
#include "world/bindings/script_bindings.h"
#include "world/records/game_data.h"
#include "world/saves/save_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: battle_run --data FOLDER --setup N [--seed S] [--fighters MASK]\n"
                         "       battle_run [--data FOLDER] --area TYPE SIZE DIR EXTRA X Y\n");
    return 2;
}

// The fighters of the mask in the player slots, as the choice puts them.
// A mask that names nobody lets nobody of the party fight.
void putFighters(CObjBattle& field, uint32_t mask)
{
    for (int i = 0; i < kBattlePlayerSlots; ++i)
        if (field.record[BattleField::PlayerFirst + i] >= 0)
            return;
    int j = 0;
    for (int k = 0; k < gameData.teamCapacity && k < kTeamSlots; ++k)
        if ((mask & (1u << k)) && gameData.TeamList[k] >= 0)
            field.record[BattleField::PlayerFirst + j++] = gameData.TeamList[k];
    if (j == 0)
        field.noAllies = true;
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
    bool area = false;
    int areaArguments[6] = {};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (word == "--setup" && i + 1 < argc) {
            battle = std::atoi(argv[++i]);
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
    if (!data || battle < 0)
        return usage();
    if (chdir(data) != 0) {
        std::fprintf(stderr, "battle_run: cannot enter %s\n", data);
        return 2;
    }
    scriptRoot = "mirel/velt/";
    startToolServices();
    scriptSetUpHook = initScriptBindings;
    const int status = setUp(battle, seed, fighters);
    currentBattle = nullptr;
    stopToolServices();
    return status;
}
