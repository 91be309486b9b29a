// The battle loop: the battle's hooks, the rounds of the turn-based mode and
// the turns of the half-real-time mode, the round limits, the end test and
// the result that the battle reports.
#include "base/zyr_color.h"
#include "battle/field/obj_battle.h"

#include "base/headless_mode.h"
#include "base/log.h"
#include "battle/loop/battle_scripts.h"
#include "battle/loop/round_limits.h"
#include "battle/loop/battle_trace.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_recording.h"
#include "battle/screens/battle_menus.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "script/velt_variable.h"
#include "ui/dialogs/obj_help_dialog.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/map_state.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kBattleStartHook = "每场战斗开始前的处理";
constexpr const char* kRoundStartHook = "每回合前的处理";
constexpr const char* kRoundEndHook = "每回合后的处理";
constexpr const char* kBattleEndHook = "每场战斗结束后的处理";

// Half-real-time choices in a row that find nobody able to act before the
// battle is given up as lost.
constexpr int32_t kIdleChoiceLimit = 100;
constexpr const char* kRoundLimitText = "战斗回合数超过最大限制，战斗失败";
constexpr size_t kResultTextBytes = 1000;

// The help or tip of a text file, behind its settings key (default 1).  In
// the headless mode its text goes to the log instead.
void showBattleTip(const char* file, const char* caption, const char* key)
{
    // A run without settings, or with the key at 0, logs nothing; a file that gives no text still
    // logs its heading with an empty body.
    if (headlessMode) {
        if (!UserConfig || UserConfig->getInt(key, 1, "") == 0)
            return;
        char* text = nullptr;
        int32_t length = 0;
        readWholeFile(file, text, &length);
        // The text is copied by its length before the buffer is freed below.
        const std::string shown(text ? text : "", text ? size_t(length) : 0);
        deleteBuffer(text);
        writeLog("Battle help %s:\n%s\n", file, shown.c_str());
        return;
    }
    CObjHelpDlg dialog(nullptr, caption, key, 1);
    dialog.loadText(file);
    dialog.fill = kBattleBoardFill;
    dialog.runIfEnabled(true);
}

// The message boxes of the battle's end take the box's own colour.
const ZYR_COLOR kBoxColour;

// Narrows a round count for the int16 fields: 40000 becomes 32767, where a plain cast would turn
// negative.
int16_t saturatedRound(int32_t value)
{
    return int16_t(std::min(value, int32_t(INT16_MAX)));
}

} // namespace

// Looks for a living role on each side. Victory is tested first, so a battle in which both sides
// have fallen counts as won. While both sides stand, `result` is left alone, so a result set
// elsewhere is kept and returned.
int32_t CObjBattle::endTest()
{
    bool team0 = false;
    bool team1 = false;
    for (const CBattleRole* role : roles) {
        if (!role || !role->alive)
            continue;
        team0 = team0 || role->team == 0;
        team1 = team1 || role->team == 1;
    }
    if (roles.empty() || !team1)
        result = 1;
    else if (!team0)
        result = 2;
    return result;
}

// Runs the whole battle until `result` is set, then reports it through endBattleLoop. runBattle
// calls it again after a replay rewind, so it must be able to start afresh each time.
void CObjBattle::runBattleLoop()
{
    // Counters and masks left by a run that a rewind cut short would otherwise carry over into the
    // next one.
    roundCount = 0;
    result = 0;
    idleChoices = 0;
    std::fill(std::begin(areaMask), std::end(areaMask), uint8_t(0));
    battleScriptInt(kBattleStartHook);
    battleScriptOptional(perBattleHook(battleNumber, "before_battle").c_str());
    const bool halfRealTime = gameData.battleMode == 2;
    if (halfRealTime) {
        showProgress = true;
    } else if (playback && replay) {
        // The first round's marker: the round starts below.
        replay->nextAction();
        showPlaybackPosition();
    }
    checkSeekReached();
    if (!playback) {
        makeSnapshotPicture();
        showBattleTip("mirel/text/battle_help.txt", "&A进入战斗时自动显示本帮助", "ShowHelpWhenBattle");
    } else if (playbackState.playbackStarting) {
        // Cleared before the dialog, so a loop restarted by a rewind doesn't show the help a
        // second time.
        playbackState.playbackStarting = false;
        showBattleTip("mirel/text/replay_help.txt", "&A进入 replay 时自动显示本帮助", "ShowHelpWhenReplay");
    }
    writeLog("battle starts\n");

    while (result == 0) {
        extraActions.clear();
        waitWhilePaused();
        // Half-real-time battles have no common round start; there playRoundActions raises
        // `roundCount` from the actors' own rounds.
        if (!halfRealTime)
            startRound();
        playRoundActions();
        // Tested after the actions and strictly: with a limit of 50, round 50 passes and the loss
        // comes after the actions of round 51.
        const bool overLimit = roundCount > roundLimitOfMode(gameData.battleMode);
        const bool nobodyActs = halfRealTime && idleChoices >= kIdleChoiceLimit;
        if (nobodyActs)
            logWarning("Battle %d: no role could act in %d choices in a row; the battle is lost.\n", int(battleNumber),
                     idleChoices);
        if (overLimit || nobodyActs) {
            showNoticeMessage(kRoundLimitText, &kBoxColour, 0, TIP_BATTLE);
            result = 2;
        }
        // A decided battle skips the round-end hooks and goes straight to the end of the loop.
        if (!halfRealTime && result == 0) {
            // The next round's marker comes first, so that what the round-end
            // hooks apply is recorded in it.
            if (CReplayInfo* recording = recordingReplay(this))
                recording->newRoundMarker(roundCount + 1);
            battleScriptInt(kRoundEndHook);
            battleScriptOptional(perBattleHook(battleNumber, "after_round").c_str());
        }
    }
    // A stopped playback unwinds here, before the end hooks.
    takePendingRewind();
    endBattleLoop();
}

// Opens a turn-based round: the count and the roles' flags first, then the marker, then the hooks,
// so that what the hooks do falls under the new round's number.
void CObjBattle::startRound()
{
    ++roundCount;
    for (CBattleRole* role : roles) {
        role->hasActed = 0;
        role->ownRounds = saturatedRound(roundCount);
    }
    traceBattle("round %d", roundCount);
    // The round's marker, unless the round before recorded it already.
    if (CReplayInfo* recording = recordingReplay(this)) {
        // A marker is an action with actor -1. After round 4 the loop has already recorded marker
        // 5, so round 5 finds it here and adds none; round 1 has no such predecessor.
        const ReplayAction* last = recording->actions.empty() ? nullptr : &recording->actions.back();
        if (!last || last->actor != -1 || last->round != int16_t(roundCount))
            recording->newRoundMarker(roundCount);
    }
    const VELTCollection table = battleScriptCollection(kRoundStartHook);
    battleScriptOptional(perBattleHook(battleNumber, "before_round").c_str());
    if (std::string text = hookTableText(table, kRoundStartHook); !text.empty()) {
        battleLogText = std::move(text);
        showBattleLog(battleLogText.c_str(), ZYR_COLOR(255, 255, 255, 255));
    }
    // The effects are shown before they are applied, and the log line stays up until both are
    // done.
    showActionEffects(false);
    applyActionEffects(-1, false, false);
    battleLog->set_visible(false);
}

// Lets one actor after another play until the battle is decided, nextActor gives a negative index,
// or the round cap is passed. In the turn-based mode a negative index ends the round; in the
// half-real-time mode runBattleLoop simply calls this again, and `idleChoices` keeps counting
// across those calls.
void CObjBattle::playRoundActions()
{
    const bool halfRealTime = gameData.battleMode == 2;
    for (;;) {
        checkSeekReached();
        const int16_t i = nextActor();
        if (CBattleRole* role = roleAt(i)) {
            idleChoices = 0;
            if (halfRealTime) {
                // An extra turn belongs to the round the role is already in, so it isn't counted
                // again.
                if (!role->actsAgain)
                    role->ownRounds = saturatedRound(role->ownRounds + 1);
                // The battle's round is the highest own round so far: with roles at 3 and 5 it is
                // 5, and stays 5 when the slower one reaches 4.
                roundCount = std::max(roundCount, int32_t(role->ownRounds));
                if (roundCount > kHalfRealTimeRounds)
                    break;
            }
            traceBattle("actor %d round %d", int(i), roundCount);
            // Recorded before the turn, so that the turn's commands follow their actor.
            if (CReplayInfo* recording = recordingReplay(this))
                recording->newAction(i);
            // oneRoleAction plays commands only while this is 0. It is set again below because
            // that method has early returns that leave it unset.
            role->hasActed = 0;
            oneRoleAction(i);
            role->hasActed = 1;
            // Cleared only after the turn, since oneRoleAction reads it to skip the turn's hooks.
            role->actsAgain = 0;
        } else if (halfRealTime) {
            ++idleChoices;
        }
        if (endTest() != 0 || roundCount > kHalfRealTimeRounds || i < 0)
            break;
    }
}

// Runs the end hooks, then stores the rounds and the result; enterBattle takes `lastBattleResult`
// 1 as the win.
void CObjBattle::endBattleLoop()
{
    battleScriptInt(kBattleEndHook);
    battleScriptOptional(perBattleHook(battleNumber, "after_battle").c_str());

    const bool wasPlayback = playback;
    // Off only while the result is stored and shown. It is put back below because runBattle still
    // needs it to decide whether the battle leaves anything in the game.
    playback = false;
    lastBattleRounds = roundCount;
    char text[kResultTextBytes];
    if (result == 1) {
        lastBattleResult = 1;
        std::snprintf(text, sizeof text, "战斗胜利，共经过 %d 回合。", roundCount);
    } else {
        lastBattleResult = 2;
        std::snprintf(text, sizeof text, "战斗失败，共经过 %d 回合。", roundCount);
    }
    traceBattle("result %d rounds %d", lastBattleResult, roundCount);
    showTimedMessage(text, &kBoxColour, 0, TIP_BATTLE);
    playback = wasPlayback;
    if (!playback)
        showBattleTip("mirel/text/battle_end_tip.txt", "&A战斗结束后自动显示本消息", "ShowTipWhenBattleEnd");
}

// Turns a hook's table of art numbers and counts into one line: a count of 3 gives "name*3#", a
// count of 0 or less just "name#".
std::string CObjBattle::hookTableText(const VELTCollection& table, const char* hook) const
{
    std::string text;
    for (const VELTCollection::Entry& entry : table) {
        // The range is checked on the double, before the cast, since casting a value outside int
        // is undefined; such values look up -1 instead.
        const double art = roundHalfAway(entry.first);
        if (!gameData.skill(art >= 0 && art < double(gameData.skillCount) ? int(art) : -1)) {
            logWarning("Battle %d: %s names art %g, which is not in the art table; the entry is left out.\n",
                     int(battleNumber), hook, art);
            continue;
        }
        // Capped for the same reason: 5e9 becomes 2147483647.
        const double count = std::min(roundHalfAway(entry.second), double(INT32_MAX));
        text += getSkillName(int(art));
        if (count > 0)
            text += "*" + std::to_string(int32_t(count));
        text += "#";
    }
    return text;
}
