// velt_run [--data FOLDER | --blank-game] SCRIPT_ROOT NAME [ARG...]: runs the
// script NAME below SCRIPT_ROOT through the script runner with the arguments
// as 参数1, 参数2, ... and prints everything it logged, then its result.
// Exit status 0 unless the runner cannot start.
//
// Scripts see a game through the bindings: with --data, the start-up files of
// that folder (packs, settings, script archive, resource files; SCRIPT_ROOT is
// taken inside it) and its new game, with the battle's script functions and
// variables as the game installs them (outside a battle); with --blank-game, a minimal game of one
// role whose fields are all 0, 20 art slots, zeroed formations and suits and
// empty game collections.  Without either, scripts run over no game at all.
#include "game/engine_hooks.h"
#include "velt_run_core.h"
#include "script/script_callouts.h"

#include "devtools/tools_startup.h"
#include "files/file_services.h"
#include "script/velt_builtins.h"
#include "world/records/game_data.h"
#include "world/bindings/script_bindings.h"
#include "world/saves/save_game.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

void makeBlankGame()
{
    gameData.reset();
    gameData.allocateRecordTables(1, 0, 0, 0, 0);
    gameData.TeamList[0] = 0;
    gameData.recomputeDerivedValues();
    gameData.maxArtsPerRole = 20;
    memset(gameData.FormationTable, 0, sizeof gameData.FormationTable);
    memset(gameData.SuitTable, 0, sizeof gameData.SuitTable);
}

void loadNewGame()
{
    try {
        loadGame(0, 1, 1);
    } catch (ZYR_Exception& e) {
        writeLog("velt_run: loading the new game: %s\n", e.message());
    }
}

int usage()
{
    fprintf(stderr, "usage: velt_run [--data FOLDER | --blank-game] SCRIPT_ROOT NAME [ARG...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // As the game: under a file size limit a write past it fails with EFBIG
    // and takes its error path, rather than ending the runner by the signal.
    signal(SIGXFSZ, SIG_IGN);
    int first = 1;
    bool withData = false;
    if (argc > 1 && strcmp(argv[1], "--blank-game") == 0) {
        makeBlankGame();
        scriptCallouts.setUp = initScriptBindings;
        first = 2;
    } else if (argc > 2 && strcmp(argv[1], "--data") == 0) {
        if (chdir(argv[2]) != 0) {
            fprintf(stderr, "velt_run: cannot enter %s\n", argv[2]);
            return 2;
        }
        startToolServices();
        // The scripts see what the game's scripts see, the battle's
        // functions and variables too.
        installBattleScripting();
        withData = true;
        first = 3;
    }
    if (argc < first + 2)
        return usage();
    scriptRoot = argv[first];
    if (scriptRoot.empty() || scriptRoot.back() != '/')
        scriptRoot += '/';
    // The folder's new game, loaded as the game loads it: before the first
    // parser reset, whose bindings name its roles, items and arts.
    if (withData && fileExists(kNewGameArchivePath))
        loadNewGame();
    std::vector<std::string> arguments(argv + first + 2, argv + argc);
    velt_run::runScriptCase(argv[first + 1], arguments);
    clearParserCache();
    if (withData)
        stopToolServices();
    else
        gameData.reset();
    return 0;
}
