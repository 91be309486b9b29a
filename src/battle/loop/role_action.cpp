// One role's turn: the hooks before and after it, one command per action for
// as many actions as the role is granted, its totals recomputed after each,
// and the turn-based wait carried through (a role that waits keeps its place
// in its sequence of actions and finishes it when it acts again).
#include "base/zyr_color.h"
#include "battle/field/obj_battle.h"

#include "battle/commands/command_dispatch.h"
#include "battle/loop/battle_scripts.h"
#include "battle/battle_seams.h"
#include "base/headless_mode.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_recording.h"
#include "battle/screens/mini_status_page.h"
#include "files/settings.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/mode_switching.h"

namespace {

constexpr const char* kTurnStartHook = "角色行动前的处理";
constexpr const char* kTotalsScript = "计算总属性值";
constexpr const char* kTurnEndHook = "角色行动后的处理";

} // namespace

void CObjBattle::oneRoleAction(int16_t i)
{
    CBattleRole* found = roleAt(i);
    if (result != 0 || !found) {
        // The battle ended before this action (given up while the roles'
        // order was decided): its playback ends here too.
        if (result != 0)
            noteBattleEnding(this, ReplayEnding::BeforeLastAction);
        return;
    }
    if (endsAsRecorded(ReplayEnding::BeforeLastAction))
        return;
    CBattleRole& role = *found;
    const uint32_t id = getId();
    currentActor = i;
    turnArt = -1;
    centreViewOnActor();
    clearActionEffects();
    checkSeekReached();

    if (!role.actsAgain && !role.waiting) {
        waitWhilePaused();
        const VELTCollection table = battleScriptCollection(kTurnStartHook);
        battleScriptOptional(perBattleHook(battleNumber, "before_role_act").c_str());
        if (std::string text = hookTableText(table, kTurnStartHook); !text.empty()) {
            battleLogText = std::move(text);
            showBattleLog(battleLogText.c_str(), ZYR_COLOR(255, 255, 255, 255));
        }
        showActionEffects(true);
        applyActionEffects(-1, false, false);
        battleLog->set_visible(false);
    }

    if (playback) {
        const bool acts = !role.hasActed && role.alive;
        playRecordedTurn(i);
        if (get_object_by_id(id) != this)
            return;
        // As the live turn ended at once when its action ended the battle.
        if (endsAsRecorded(ReplayEnding::AfterLastCommands) || (acts && endTest() != 0))
            return;
    } else if (!role.hasActed && role.alive && role.actionIndex <= role.actsTwice) {
        for (int32_t k = role.actionIndex; k <= role.actsTwice; ++k) {
            role.stepsWalked = 0;
            role.actionIndex = int16_t(k);
            role.hasActed = 0;
            role.turnStartX = int16_t(role.x);
            role.turnStartY = int16_t(role.y);
            role.waiting = 0;
            clearActionEffects();
            if (endTest() != 0) {
                noteBattleEnding(this, ReplayEnding::AfterLastCommands);
                return;
            }
            playOneAction(role);
            if (get_object_by_id(id) != this)
                return;
            recordWalkOutsideCommand(this);
            if (endTest() != 0) {
                noteBattleEnding(this, ReplayEnding::AfterLastCommands);
                return;
            }
            if (role.waiting)
                break;
            {
                // A playback does not run it: what it applies is not recorded.
                const UnrecordedScriptScope unrecorded(this, kTotalsScript);
                battleScriptInt(kTotalsScript, {i});
            }
        }
    }

    if (!role.actsAgain && role.alive) {
        if (role.waiting) {
            role.hasActed = 1;
            return;
        }
        battleScriptInt(kTurnEndHook);
        battleScriptOptional(perBattleHook(battleNumber, "after_role_act").c_str());
        role.stepsWalked = 0;
    }
    if (!role.waiting)
        role.actionIndex = 0;
    role.hasActed = 1;
}

bool CObjBattle::endsAsRecorded(ReplayEnding at)
{
    if (!playback || !replay || playbackState.recordedEnding != at ||
        replay->actionCursor != int32_t(replay->actions.size()) - 1)
        return false;
    if (result == 0)
        result = replay->result;
    return result != 0;
}

void CObjBattle::playRecordedTurn(int16_t i)
{
    checkSeekReached();
    if (!playbackState.seeking) {
        // The page goes at the end of the wait, or with an exception.
        const StatusPageGone pageGone{actorStatusPage};
        if (!showingSkipped()) {
            delete actorStatusPage;
            actorStatusPage = new CObjMiniStatusPage(i, this);
            actorStatusPage->place(0, 1);
        }
        waitForKey(true, 1300 - 100 * BattleSpeed);
    }
    const uint32_t id = getId();
    while (const attack_info* recorded = replay ? replay->nextAttack() : nullptr) {
        checkSeekReached();
        waitWhilePaused();
        attack_info command = *recorded;
        battleRoleAIControl(command);
        if (get_object_by_id(id) != this || currentBattle != this)
            return;
    }
}

void CObjBattle::playOneAction(CBattleRole& role)
{
    const int16_t i = role.battleIndex;
    if (battleCommandSource && battleCommandSource(*this, i))
        return;
    uint8_t controller = role.aiType;
    if (role.team == 0 && !role.isNpc && autoBattleAi != 0)
        controller = autoBattleAi;
    if (controller == 0)
        playerCommandMenu(i);
    else
        runAITurn(i);
}
