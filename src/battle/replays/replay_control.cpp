// Pausing, resuming, stopping and seeking a playback, the pause points where
// the battle holds and rewinds, and the rebuild of the recorded roles.
#include "battle/replays/playback_state.h"

#include "base/headless_mode.h"
#include "battle/battle_seams.h"
#include "base/log.h"
#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_info.h"
#include "battle/screens/mini_status_page.h"
#include "graphics/rich_text.h"
#include "platform/sdl_platform.h"
#include "ui/loop/event_source.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kStatusMs = 2000;
// Seeks this far or farther show a hint first.
constexpr int32_t kLongSeek = 30;
// The box of a playback stopped by an error, before the error's text.
constexpr const char* kScriptStopText = "录像中的脚本出错，播放停止：";
constexpr const char* kPlaybackStopText = "录像播放出错，播放停止：";

} // namespace

// ---------------------------------------------------------------------------
// Pause points

bool CObjBattle::takePendingRewind()
{
    if (!playback || !playbackState.takeRewind())
        return false;
    // A stop or seek restarts the loop also from the first pass's pause
    // points before the replay's help is shown (the battle-start hook's
    // effects): only the set-up's rewind returns.  The help is not shown
    // then, so that a seek runs to its action without waiting for a key.
    playbackState.playbackStarting = false;
    rewindReplay();
    return true;
}

bool CObjBattle::stopSeekOnEscape()
{
    if (!playback || !playbackState.seekLookDue(getTicks()) || !takeEscapeWhileBusy())
        return false;
    // The seek stops where it has come, the field is shown again, and the
    // playback's stop question comes; a stop rewinds at once, else the
    // playback goes on from here, paused when it was.
    stopSeeking();
    endPlayback(0);
    takePendingRewind();
    return true;
}

void CObjBattle::checkSeekReached()
{
    if (!playback)
        return;
    takePendingRewind();
    if (stopSeekOnEscape())
        return;
    if (replay && playbackState.seekReached(replay->actionCursor, replay->attackCursor))
        stopSeeking();
}

void CObjBattle::stopSeeking()
{
    if (playback)
        playbackState.stopSeeking();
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
    stopSeekOnEscape();
    if (playbackState.replayPlaying || playbackState.seeking)
        return;
    if (headlessMode) {
        // Nobody can press play.
        resumePlayback();
        return;
    }
    ZYR_Object*& holder = playbackState.pauseHolder;
    delete holder;
    holder = new ZYR_Object(KIND_HOLDER, nullptr);
    const uint32_t id = getId();
    holder->run_modal_loop();
    if (!is_object_alive(id))
        return;
    delete holder;
    holder = nullptr;
    takePendingRewind();
}

// ---------------------------------------------------------------------------
// The controls

void CObjBattle::pausePlayback()
{
    if (!playback)
        return;
    playbackState.pause();
    freeView = true;
    pausedInspect = true;
    delete frozenScreen;
    frozenScreen = nullptr;
    frozenScreenShown = false;
    showStatusMessage(kStatusMs, "%s", "Replay暂停");
}

void CObjBattle::resumePlayback()
{
    if (!playback)
        return;
    playbackState.resume();
    freeView = false;
    pausedInspect = false;
    uiState = BATTLE_UI_IDLE;
    delete actorStatusPage;
    actorStatusPage = nullptr;
    delete cursorStatusPage;
    cursorStatusPage = nullptr;
    showStatusMessage(kStatusMs, "%s", "Replay恢复");
}

void CObjBattle::endPlayback(int32_t defaultAnswer)
{
    if (!playback)
        return;
    if (askYesNo("确定要结束录像？", 8, defaultAnswer) == 0) // yes
        stopPlayback();
}

void CObjBattle::stopPlayback()
{
    if (!playback)
        return;
    result = 1;
    // The battle unwinds at its next pause point.
    playbackState.stop();
}

void CObjBattle::stopPlaybackOnError(const std::string& fault, bool scriptError)
{
    playbackState.stopHolding();
    result = 1;
    logWarning("Battle replay of battle %d stops%s: %s\n", int(battleNumber), scriptError ? " on a script error" : "",
               fault.c_str());
    // The error's own text as it is (a '#' in it is no line break), whole,
    // in a box of its size that a key closes.
    const std::string text =
        std::string(scriptError ? kScriptStopText : kPlaybackStopText) + "#" + richTextLiteral(fault.c_str());
    showTimedMessage(text.c_str(), &colorWhite, 0, 0);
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
    playbackState.seek(action, attack, int32_t(replay->actions.size()));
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
    if (playbackState.running()) {
        const std::vector<uint16_t> shown =
            mapLayers ? std::vector<uint16_t>(mapLayers, mapLayers + 2 * kBattleCells) : std::vector<uint16_t>();
        playbackState.writeBackGame();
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
    if (playbackState.playbackStarting)
        return;
    throw ZYR_Exception(ERR_REPLAY_REWIND, "Replay rewind");
}
