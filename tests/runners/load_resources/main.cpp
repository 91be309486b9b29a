// load_resources <data folder>: loads the start-up resource files there and
// prints the record counts; exits 0 after a load, 1 after an error.
#include "base/log.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "world/records/game_data.h"
#include "world/records/resource_loader.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || chdir(argv[1]) != 0) {
        fprintf(stderr, "usage: load_resources <data folder>\n");
        return 2;
    }
    openChineseConverters();
    try {
        loadResourceFiles();
    } catch (ZYR_Exception& e) {
        writeLog("%s\n", e.message());
        return 1;
    }
    printf("talk texts %d, battles %d, items %u, suits %d, companions %d\n", gameData.TalkTexts.count,
           gameData.battleCount, gameData.itemCount, gameData.suitCount, gameData.companionCount);
    releaseGameData();
    return 0;
}
