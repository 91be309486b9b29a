// The state of a playback: its start and finish around the battle, the
// transitions of its controls, and the player's game kept aside while a
// replay plays.
#include "battle/replays/playback_state.h"

#include "base/log.h"
#include "base/replay_flags.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_check.h"
#include "battle/replays/replay_digest.h"
#include "battle/replays/replay_info.h"
#include "battle/screens/playback_ctrl.h"
#include "files/record_layouts.h"
#include "files/save_format.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// What a playback keeps of the player's game: the role, item and art tables,
// the bag, the party, the companions at home and the battle maps (which a
// script's tile change alters in place) as copies, the rest of the game state
// as a record of its own, the battle mode as the game holds it (a record keeps
// only the two modes a battle plays, and a game that never chose one holds 0)
// and the last battle's result.  Written back when the playback ends, however
// it ends; the copies also before each rewind.
struct PlaybackBackup {
    std::vector<RoleRecord> roles;
    std::vector<ItemRecord> items;
    std::vector<SkillRecord> arts;
    BagSlot bag[kBagSlots] = {};
    int16_t team[kTeamSlots] = {};
    int16_t home[kCompanionSlots] = {};
    int32_t teamCount = 0;
    int32_t homeCount = 0;
    int32_t lastResult = 0;
    int32_t lastRounds = 0;
    int32_t battleMode = 0;
    // The bytes of each loaded battle map; empty for a map not loaded.
    std::vector<std::vector<uint8_t>> battleMaps;
    CReplayInfo snapshot;

    // Takes the copies and the snapshot (the field must be currentBattle).
    void take();
    // Writes the copies back.
    void writeBackCopies() const;
    // The snapshot, then the copies and the last result.
    void restoreAll() const;
};

namespace {

constexpr int32_t kPlaybackBarX = 5, kPlaybackBarY = 399;

template <typename Record>
void copyTable(std::vector<Record>& copy, const Record* table, uint32_t count)
{
    copy.assign(table, table ? table + count : table);
}

template <typename Record>
void writeTable(const std::vector<Record>& copy, Record* table, uint32_t count)
{
    if (table)
        std::copy_n(copy.begin(), std::min<size_t>(copy.size(), count), table);
}

// Frame animations and the time-outs of timed messages hold while paused.
void holdAnimationsAndMessages(bool paused)
{
    animationPause = paused;
    messagePause = paused;
}

} // namespace

// ---------------------------------------------------------------------------
// The player's game

void PlaybackBackup::take()
{
    copyTable(roles, gameData.RoleTable, gameData.roleCount);
    copyTable(items, gameData.ItemTable, gameData.itemCount);
    copyTable(arts, gameData.SkillTable, gameData.skillCount);
    std::memcpy(bag, gameData.Bag, sizeof bag);
    std::memcpy(team, gameData.TeamList, sizeof team);
    std::memcpy(home, gameData.HomeCompanionList, sizeof home);
    teamCount = gameData.teamMemberCount;
    homeCount = gameData.homeCompanionCount;
    lastResult = lastBattleResult;
    lastRounds = lastBattleRounds;
    battleMode = gameData.battleMode;
    const IdxGrpPair& maps = gameData.BattleFieldMaps;
    battleMaps.assign(size_t(std::max(maps.count, 0)), {});
    for (int32_t map = 0; map < maps.count; ++map)
        if (battleMapLoaded(map))
            battleMaps[size_t(map)].assign(maps.entries[map], maps.entries[map] + kBattleMapBytes);
    snapshot.snapshotGameState();
}

void PlaybackBackup::writeBackCopies() const
{
    writeTable(roles, gameData.RoleTable, gameData.roleCount);
    writeTable(items, gameData.ItemTable, gameData.itemCount);
    writeTable(arts, gameData.SkillTable, gameData.skillCount);
    std::memcpy(gameData.Bag, bag, sizeof bag);
    std::memcpy(gameData.TeamList, team, sizeof team);
    std::memcpy(gameData.HomeCompanionList, home, sizeof home);
    gameData.teamMemberCount = teamCount;
    gameData.homeCompanionCount = homeCount;
    const IdxGrpPair& maps = gameData.BattleFieldMaps;
    for (int32_t map = 0; map < maps.count && size_t(map) < battleMaps.size(); ++map) {
        const std::vector<uint8_t>& kept = battleMaps[size_t(map)];
        if (!kept.empty() && battleMapLoaded(map) && std::memcmp(maps.entries[map], kept.data(), kept.size()) != 0)
            std::memcpy(maps.entries[map], kept.data(), kept.size());
    }
}

void PlaybackBackup::restoreAll() const
{
    snapshot.restoreGameState();
    writeBackCopies();
    gameData.battleMode = battleMode;
    lastBattleResult = lastResult;
    lastBattleRounds = lastRounds;
}

// ---------------------------------------------------------------------------
// Start and finish

PlaybackState::PlaybackState() = default;

PlaybackState::~PlaybackState()
{
    giveGameBack();
}

bool PlaybackState::start(CObjBattle& field)
{
    CReplayInfo* const replay = field.replay;
    std::string fault;
    if (!replay || !replayFitsGame(*replay, fault)) {
        logWarning("Battle replay of battle %d is not played: %s.\n", int(field.battleNumber),
                   replay ? fault.c_str() : "no replay");
        return false;
    }
    CObjBattle* const running = currentBattle;
    currentBattle = &field;
    backup = std::make_unique<PlaybackBackup>();
    backup->take();
    currentBattle = running;
    replay->rewind();
    recordedActions = int32_t(replay->actions.size());
    recordedRounds = replay->rounds;
    ReplayEndState end;
    recordedEnding = keptEndState(*replay, end) ? end.ending : ReplayEnding::Unknown;
    field.adjustNpc = replay->adjustNpc;
    delete playbackBar;
    playbackBar = makePlaybackBar(field, recordedActions);
    playbackStarting = true;
    rewindPending = false;
    seeking = false;
    field.pausePlayback();
    return true;
}

void PlaybackState::finish(CObjBattle& field)
{
    if (!running())
        return;
    if (field.replay)
        field.replay->tellFurtherMissingSets();
    // The replay stays its caller's.
    field.replay = nullptr;
    giveGameBack();
}

void PlaybackState::giveGameBack()
{
    if (!backup)
        return;
    backup->restoreAll();
    backup.reset();
    stopHolding();
    rewindPending = false;
    playbackStarting = false;
}

void PlaybackState::stopHolding()
{
    replaySeeking = false;
    seeking = false;
    holdAnimationsAndMessages(false);
}

void PlaybackState::writeBackGame() const
{
    if (backup)
        backup->writeBackCopies();
}

// ---------------------------------------------------------------------------
// The controls

void PlaybackState::pause()
{
    replayPlaying = false;
    holdAnimationsAndMessages(true);
}

void PlaybackState::resume()
{
    replayPlaying = true;
    holdAnimationsAndMessages(false);
    // The holder is deleted by the wait it holds, once its loop has ended.
    endPauseWait();
}

void PlaybackState::stop()
{
    askForRewind();
}

void PlaybackState::seek(int32_t action, int32_t attack, int32_t actionCount)
{
    seeking = true;
    seekLook.restart();
    seekAction = std::clamp(action, 0, std::max(actionCount - 1, 0));
    seekAttack = std::max(attack, -1);
    askForRewind();
}

void PlaybackState::askForRewind()
{
    // Everything waiting ends; the battle rewinds at its next pause point.
    replaySeeking = true;
    holdAnimationsAndMessages(false);
    rewindPending = true;
    endPauseWait();
}

void PlaybackState::stopSeeking()
{
    replaySeeking = false;
    seeking = false;
    seekAction = 0;
    seekAttack = 0;
    // A seek made while paused ends paused.
    if (!replayPlaying)
        holdAnimationsAndMessages(true);
}

bool PlaybackState::seekReached(int32_t actionCursor, int32_t attackCursor) const
{
    return seeking && (actionCursor > seekAction || (actionCursor == seekAction && attackCursor >= seekAttack));
}

bool PlaybackState::seekLookDue(uint32_t now)
{
    if (!seeking)
        return false;
    return seekLook.due(now);
}

bool PlaybackState::takeRewind()
{
    if (!rewindPending)
        return false;
    rewindPending = false;
    return true;
}

void PlaybackState::endPauseWait()
{
    if (pauseHolder)
        pauseHolder->end_modal_loop();
}
