// Fuzz target of whole replay files: the input's first byte chooses how the
// rest becomes "replay/x.zyrrep": 0 as the file's bytes, 1 as a payload the
// game's writer stores plainly, 2 compressed and scrambled as the game saves.
// The file is loaded and checked against a small game; a loaded one is saved
// and loaded again to the same record.  Nothing may change the game, crash,
// trip a sanitizer or allocate more than the input can hold.
#include "fuzz_support.h"
#include "files/player_file_gate.h"
#include "replay_fuzz_game.h"

#include "battle/replays/replay_check.h"
#include "battle/replays/replay_info.h"
#include "files/compressed_file.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint64_t digest = [] {
        fuzz::enterWorkFolder();
        fuzz::setUpReplayGame();
        mkdir("replay", 0755);
        fuzz::watchReach("a record that fits the small game");
        return fuzz::gameTablesDigest();
    }();
    // The reader answers within its kind's time budget, or the input is slow.
    const fuzz::InputTimeLimit limit(playerFileBudgetMs(PlayerFileKind::Replay));

    fuzz::InputParts input(data, size);
    const uint8_t mode = input.byte() % 3;
    const std::string rest = input.rest();
    if (mode == 0)
        fuzz::writeFile("replay/x.zyrrep", rest);
    else if (writeCompressedDocument(rest.data(), int32_t(rest.size()), "replay/x.zyrrep", mode == 2, mode == 2) < 0)
        return 0;

    CReplayInfo replay;
    const int32_t loaded = replay.loadFromFile("replay/x.zyrrep");
    if ((loaded > 0) != replay.loaded)
        abort();
    if (loaded > 0) {
        std::string fault;
        if (replayFitsGame(replay, fault))
            fuzz::reached();
        replay.saveToFile("replay/y.zyrrep");
        CReplayInfo again;
        if (again.loadFromFile("replay/y.zyrrep") != replay.estimateSize() || !again.sameContents(replay))
            abort();
    }
    if (fuzz::gameTablesDigest() != digest)
        abort();
    return 0;
}
