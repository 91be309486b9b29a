// Fuzz target of a replay's playback: a payload (read as replay_payload reads
// it) that fits the small game is played back headless on it, every hook and
// rule of the battle a script that does nothing.  A playback ends: played to
// its end, or stopped with its message where its record cannot go on.  It
// must not crash, trip a sanitizer, let an error out of the battle (the
// game's quit aside), leave the game otherwise than it found it, or make no
// progress: its cursors standing still while its waits (the game time the
// headless mode books) pass ten minutes, or for 100,000 pause points.
#include "fuzz_support.h"
#include "replay_fuzz_game.h"

#include "base/headless_mode.h"
#include "base/zyr_exception.h"
#include "battle/battle_script_names.h"
#include "battle/battle_seams.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_check.h"
#include "battle/replays/replay_info.h"
#include "script/script_runner.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {


// A playback standing still this long (in the waits it left out) or this
// many pause points makes no progress.
constexpr uint64_t kStillMs = 10 * 60 * 1000;
constexpr uint64_t kStillPausePoints = 100000;

// Where the playback last moved on.
struct Progress {
    int32_t action = -2;
    int32_t attack = -2;
    uint64_t movedAtMs = 0;
    uint64_t pointsSince = 0;
};
Progress progress;

void watchProgress(CObjBattle& field)
{
    const CReplayInfo* replay = field.replay;
    if (!replay)
        return;
    // The playback is set up and plays.
    fuzz::reached();
    if (replay->actionCursor != progress.action || replay->attackCursor != progress.attack) {
        progress = Progress{replay->actionCursor, replay->attackCursor, nominalWaitMs, 0};
        return;
    }
    if (nominalWaitMs - progress.movedAtMs > kStillMs || ++progress.pointsSince > kStillPausePoints)
        abort();
}

void setUpBattle()
{
    fuzz::enterWorkFolder();
    fuzz::setUpReplayGame();
    mkdir("mirel", 0755);
    mkdir("mirel/velt", 0755);
    // Every script a battle calls: here each does nothing.
    for (const char* name : kBattleScriptNames)
        fuzz::writeFile(std::string("mirel/velt/") + name + ".velt", "; 不做什么\n");
    scriptRoot = "mirel/velt/";
    headlessMode = true;
    playbackPausePointHook = watchProgress;
    fuzz::watchReach("a pause point of the playback");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint64_t digest = [] {
        setUpBattle();
        return fuzz::gameTablesDigest();
    }();

    CReplayInfo replay;
    const uint8_t* cursor = data;
    std::string fault;
    if (replay.parse(cursor, data + size) <= 0 || !replayFitsGame(replay, fault))
        return 0;
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    gameData.battleMode = 1;
    nominalWaitMs = 0;
    progress = Progress{};
    currentBattle = new CObjBattle(&replay);
    try {
        currentBattle->runBattle(false, false);
    } catch (const ZYR_Exception& e) {
        // A playback's errors stop it; only the game's quit leaves the battle.
        if (e.errorNumber() != ERR_GAME_QUIT)
            abort();
    }
    CObjBattle* field = currentBattle;
    currentBattle = nullptr;
    delete field;
    if (fuzz::gameTablesDigest() != digest)
        abort();
    return 0;
}
