// Pausing, resuming, stopping and seeking a playback, the pause points where
// the battle holds and rewinds, the rebuild of the recorded roles, and the
// player's game kept aside while a replay plays.
#include "battle/replays/replay_control.h"

#include "base/headless_mode.h"
#include "battle/battle_seams.h"
#include "base/log.h"
#include "base/zyr_exception.h"
#include "battle/field/obj_battle.h"
#include "battle/screens/mini_status_page.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/map_state.h"
#include "world/maps/mode_switching.h"
#include "world/rules/companions.h"

#include <algorithm>
#include <cstring>

PlaybackBarCalls playbackBarCalls;

namespace {

constexpr int32_t kStatusMs = 2000;
// Seeks this far or farther show a hint first.
constexpr int32_t kLongSeek = 30;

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
    replaySeeking = false;
    animationPause = false;
    messagePause = false;
}

// ---------------------------------------------------------------------------
// Pause points

bool CObjBattle::takePendingRewind()
{
    if (!playback || !rewindPending)
        return false;
    rewindPending = false;
    rewindReplay();
    return true;
}

void CObjBattle::checkSeekReached()
{
    if (!playback)
        return;
    takePendingRewind();
    if (!seeking || !replay)
        return;
    if (replay->actionCursor > seekAction ||
        (replay->actionCursor == seekAction && replay->attackCursor >= seekAttack))
        stopSeeking();
}

void CObjBattle::stopSeeking()
{
    replaySeeking = false;
    seeking = false;
    seekAction = 0;
    seekAttack = 0;
    // A seek made while paused ends paused.
    if (playback && !replayPlaying) {
        animationPause = true;
        messagePause = true;
    }
    if (battleLog)
        battleLog->set_visible(false);
    invalidate();
}

void CObjBattle::waitWhilePaused()
{
    if (!playback)
        return;
    takePendingRewind();
    if (playbackPausePointHook)
        playbackPausePointHook(*this);
    takePendingRewind();
    if (replayPlaying || seeking)
        return;
    if (headlessMode) {
        // Nobody can press play.
        resumePlayback();
        return;
    }
    delete pauseHolder;
    pauseHolder = new ZYR_Object(KIND_HOLDER, nullptr);
    const uint32_t id = getId();
    pauseHolder->run_modal_loop();
    if (!is_object_alive(id))
        return;
    delete pauseHolder;
    pauseHolder = nullptr;
    takePendingRewind();
}

// ---------------------------------------------------------------------------
// The controls

void CObjBattle::pausePlayback()
{
    if (!playback)
        return;
    replayPlaying = false;
    animationPause = true;
    messagePause = true;
    freeView = true;
    pausedInspect = true;
    delete frozenScreen;
    frozenScreen = nullptr;
    frozenScreenShown = false;
    showStatusMessage(kStatusMs, "%s", "Replay暂停");
}

void CObjBattle::endPauseWait()
{
    if (pauseHolder)
        pauseHolder->end_modal_loop();
}

void CObjBattle::resumePlayback()
{
    if (!playback)
        return;
    replayPlaying = true;
    animationPause = false;
    messagePause = false;
    freeView = false;
    pausedInspect = false;
    uiState = BATTLE_UI_IDLE;
    // The holder is deleted by the wait it holds, once its loop has ended.
    endPauseWait();
    delete actorStatusPage;
    actorStatusPage = nullptr;
    delete cursorStatusPage;
    cursorStatusPage = nullptr;
    showStatusMessage(kStatusMs, "%s", "Replay恢复");
}

void CObjBattle::endPlayback()
{
    if (!playback)
        return;
    if (askYesNo("确定要结束录像？", 8, 1) == 0) // yes
        stopPlayback();
}

void CObjBattle::stopPlayback()
{
    if (!playback)
        return;
    result = 1;
    // Everything waiting ends; the battle unwinds at its next pause point.
    replaySeeking = true;
    animationPause = false;
    messagePause = false;
    rewindPending = true;
    endPauseWait();
}

void CObjBattle::seekReplay(int32_t action, int32_t attack)
{
    if (!playback || !replay)
        return;
    if (action >= kLongSeek) {
        battleLogText = "快进快退要消耗较长时间，请耐心等待...";
        if (battleLog && !showingSkipped()) {
            const ZYR_COLOR white(255, 255, 255, 255);
            battleLog->showText(battleLogText.c_str(), &white, nullptr);
            battleLog->set_visible(true);
            forceRedraw();
        }
    }
    replaySeeking = true;
    seeking = true;
    seekAction = std::clamp(action, 0, std::max(int32_t(replay->actions.size()) - 1, 0));
    seekAttack = std::max(attack, -1);
    animationPause = false;
    messagePause = false;
    rewindPending = true;
    endPauseWait();
}

void CObjBattle::rewindReplay()
{
    removeAllRoles();
    extraActions.clear();
    for (VELTCollection& table : teamTalents)
        table.clear();
    for (VELTCollection& table : teamTimedBuffs)
        table.clear();
    rolesInArea.clear();
    tickThreshold = 0;

    // Every pass starts from the game the first one found, the field's
    // picture too where a script changed its map.
    if (playbackBackup) {
        const std::vector<uint16_t> shown =
            mapLayers ? std::vector<uint16_t>(mapLayers, mapLayers + 2 * kBattleCells) : std::vector<uint16_t>();
        playbackBackup->writeBackCopies();
        for (int32_t cell = 0; cell < int32_t(shown.size()); ++cell)
            if (shown[size_t(cell)] != mapLayers[cell])
                repaintTile(cell / kBattleCells, cell % kBattleCells % kBattleGridSize,
                            cell % kBattleCells / kBattleGridSize, shown[size_t(cell)] / 2, mapLayers[cell] / 2);
    }
    if (replay) {
        const size_t count = std::min({replay->participantRoles.size(), replay->participantTeams.size(),
                                       replay->participantNpc.size(), replay->participantX.size(),
                                       replay->participantY.size()});
        for (size_t p = 0; p < count; ++p)
            addRole(replay->participantRoles[p], replay->participantTeams[p] != 0, replay->participantX[p],
                    replay->participantY[p], replay->participantNpc[p] != 0, false);
    }
    if (const CBattleRole* first = roleAt(0)) {
        viewX = first->x;
        viewY = first->y;
    }
    deleteEffectAnimations();
    walkingRole = -1;
    delete actorStatusPage;
    actorStatusPage = nullptr;
    delete cursorStatusPage;
    cursorStatusPage = nullptr;
    stopWalk();
    if (replay)
        replay->rewind();
    if (playbackStarting)
        return;
    throw ZYR_Exception(ERR_REPLAY_REWIND, "Replay rewind");
}
