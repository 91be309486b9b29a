// Fuzz target of the replay payload: any bytes parsed as a record, then
// checked against a small game.  A payload is refused or read; a read one
// written again reads back to the same record and the same bytes.  Nothing
// may change the game, crash, trip a sanitizer or allocate more than the
// input can hold.
#include "fuzz_support.h"
#include "files/player_file_gate.h"
#include "replay_fuzz_game.h"

#include "battle/replays/replay_check.h"
#include "battle/replays/replay_info.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint64_t digest = [] {
        fuzz::enterWorkFolder();
        fuzz::setUpReplayGame();
        fuzz::watchReach("a record that fits the small game");
        return fuzz::gameTablesDigest();
    }();
    // The reader answers within its kind's time budget, or the input is slow.
    const fuzz::InputTimeLimit limit(playerFileBudgetMs(PlayerFileKind::Replay));

    CReplayInfo replay;
    const uint8_t* cursor = data;
    const int32_t consumed = replay.parse(cursor, data + size);
    if (cursor < data || cursor > data + size)
        abort();
    if (consumed > 0) {
        if (!replay.loaded || size_t(consumed) > size)
            abort();
        std::string fault;
        if (replayFitsGame(replay, fault))
            fuzz::reached();
        const std::vector<uint8_t> written = replay.serialized();
        if (written.size() != size_t(replay.estimateSize()))
            abort();
        CReplayInfo again;
        const uint8_t* at = written.data();
        if (again.parse(at, written.data() + written.size()) != int32_t(written.size()) ||
            !again.sameContents(replay) || again.serialized() != written)
            abort();
    } else if (replay.loaded) {
        abort();
    }
    if (fuzz::gameTablesDigest() != digest)
        abort();
    return 0;
}
