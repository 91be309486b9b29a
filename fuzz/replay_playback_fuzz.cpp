// Fuzz target of a replay's playback: a payload (read as replay_payload reads
// it) that fits the small game is played back headless on it, every hook and
// rule of the battle a script that does nothing, and sought through as the
// playback bar seeks.  The bytes after the payload say where: each three a
// seek, made at the pause point that many (the first byte) after the
// playback started or the seek before ended, to the action of the next two
// (an int16, limited as the bar's seeks are); without them the playback
// seeks forward to its last action at its first pause point, and back to its
// middle once that seek has ended.  At most four seeks, each made once.  A
// playback ends: played to its end, or stopped with its message where its
// record cannot go on.  It must not crash, trip a sanitizer, let an error
// out of the battle (the game's quit aside), leave the game otherwise than
// it found it, or make no progress: its cursors standing still while its
// waits (the game time the headless mode books) pass ten minutes, or for
// 100,000 pause points.  An input reaches the code the target watches once
// a pause point of a seek passes.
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

constexpr size_t kMostSeeks = 4;

// Where the playback last moved on.
struct Progress {
    int32_t action = -2;
    int32_t attack = -2;
    uint64_t movedAtMs = 0;
    uint64_t pointsSince = 0;
};
Progress progress;

// The seeks to make: at which pause point after the last (or the start) and
// to which action; the next one and the pause points counted towards it.
struct Seek {
    uint32_t after = 0;
    int32_t action = 0;
};
struct SeekPlan {
    Seek seeks[kMostSeeks];
    size_t count = 0;
    size_t next = 0;
    uint32_t points = 0;
};
SeekPlan plan;

SeekPlan seekPlan(const uint8_t* data, size_t size, int32_t actions)
{
    SeekPlan made;
    fuzz::InputParts parts(data, size);
    while (parts.remaining() > 0 && made.count < kMostSeeks) {
        const uint8_t after = parts.byte();
        made.seeks[made.count++] = Seek{after, int16_t(parts.le16())};
    }
    if (made.count == 0) {
        made.seeks[made.count++] = Seek{0, actions};
        made.seeks[made.count++] = Seek{0, actions / 2};
    }
    return made;
}

void watchProgress(CObjBattle& field)
{
    const CReplayInfo* replay = field.replay;
    if (!replay)
        return;
    if (field.playbackState.seeking) {
        // A pause point of a seek's pass.
        fuzz::reached();
    } else if (plan.next < plan.count && plan.points++ >= plan.seeks[plan.next].after) {
        plan.points = 0;
        field.seekReplay(plan.seeks[plan.next++].action, -1);
    }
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
    fuzz::watchReach("a seek of the playback");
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
    const int32_t consumed = replay.parse(cursor, data + size);
    if (consumed <= 0 || !replayFitsGame(replay, fault))
        return 0;
    plan = seekPlan(data + consumed, size - size_t(consumed), int32_t(replay.actions.size()));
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
