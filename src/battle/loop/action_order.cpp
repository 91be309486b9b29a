// Who acts next.  Turn-based: every living role once a round, greatest action
// value first, then the roles that waited.  Half-real-time: every living
// role's time slice grows on each tick of the field's tick timer by its
// action value, and the first to reach the threshold acts.  The action values
// come from the script "计算行动值", asked before every choice.
#include "battle/loop/action_order.h"

#include "base/headless_mode.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_scripts.h"
#include "battle/replays/replay_info.h"
#include "battle/screens/playback_ctrl.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr const char* kActionValueScript = "计算行动值";

// The progress bar and its markers.
constexpr int32_t kBarX = 30;
constexpr int32_t kBarY = 385;
constexpr int32_t kBarLength = 475;
constexpr int32_t kTeam0MarkerY = kProgressBandTop;
constexpr int32_t kTeam1MarkerY = 415;
constexpr int32_t kHeadOffsetX = 3;
constexpr int32_t kTeam0HeadY = 358;
constexpr int32_t kTeam1HeadY = 443;

// Adds in 64 bits and clamps, so INT32_MAX + 1 stays INT32_MAX. A time slice that wrapped to a
// negative number would throw its role to the back of the race.
int32_t saturatedSum(int32_t a, int32_t b)
{
    return int32_t(std::clamp(int64_t(a) + b, int64_t(INT32_MIN), int64_t(INT32_MAX)));
}

} // namespace

// Strictly greater, so equal values compare false both ways, as the sort requires. Indexes are
// looked up in currentBattle without a null check, so it must be the battle whose roles are being
// sorted.
bool compareActionValue(int16_t a, int16_t b)
{
    return currentBattle->roleAt(a)->actionValue > currentBattle->roleAt(b)->actionValue;
}

bool compareTimeSlice(int16_t a, int16_t b)
{
    return currentBattle->roleAt(a)->timeSlice < currentBattle->roleAt(b)->timeSlice;
}

// Returns the battle index of the role to act, or -1 when there is none to give. Playback takes
// the recorded actor instead of choosing one.
int16_t CObjBattle::nextActor()
{
    battleScriptInt(kActionValueScript);
    if (playback)
        return nextRecordedActor();
    // The order is rebuilt on every call, so an action value that changes in mid-round moves the
    // roles that have not acted yet.
    actionOrder.resize(roles.size());
    std::iota(actionOrder.begin(), actionOrder.end(), int16_t(0));

    if (gameData.battleMode != 2) {
        // Equal values keep the order of their battle indexes.
        std::stable_sort(actionOrder.begin(), actionOrder.end(), compareActionValue);
        for (int16_t i : actionOrder)
            if (!roles[size_t(i)]->hasActed && roles[size_t(i)]->alive)
                return i;
        // Reached only when no living role is left that has not acted. Entries whose index has no
        // role are dropped.
        while (!extraActions.empty()) {
            const int16_t i = extraActions.front();
            extraActions.pop_front();
            if (CBattleRole* role = roleAt(i)) {
                role->actsAgain = 1;
                return i;
            }
        }
        return -1;
    }

    // Set once and kept while positive. With RefreshRate 60 and a greatest action value of 100 it
    // is 18000, so at BattleSpeed 0 that role needs 180 ticks of 100 each.
    if (tickThreshold <= 0) {
        int32_t greatest = 0;
        for (const CBattleRole* role : roles)
            greatest = std::max(greatest, int32_t(role->actionValue));
        tickThreshold = int32_t(std::min(int64_t(RefreshRate) * 3 * greatest, int64_t(INT32_MAX)));
        if (tickThreshold <= 0)
            return -1;
    }
    // Waiting would never end.
    if (!someRoleCanReachThreshold())
        return -1;
    // Must be set before the wait starts: halfRealTimeTick ends the wait by setting the state back
    // to idle.
    uiState = BATTLE_UI_TICK_WAIT;
    // drawProgressBar draws nothing while this is false, so whatever freezeView draws leaves out
    // the bar and its moving markers.
    showProgress = false;
    freezeView();
    showProgress = true;
    invalidate();
    // Without a display the ticks are run directly, each counted as a nominal wait: 16 ms at a
    // RefreshRate of 60.
    if (headlessMode) {
        const int64_t tickMs = 1000 / std::max(RefreshRate, 1);
        do
            addNominalWait(tickMs);
        while (!halfRealTimeTick());
    } else {
        // The modal loop may return for other reasons, so only the state change counts as a
        // choice.
        while (uiState == BATTLE_UI_TICK_WAIT) {
            // The battle can be destroyed inside the modal loop. The id is taken beforehand, and
            // after a failed check no member may be touched, not even to unfreeze the view.
            const uint32_t id = getId();
            run_modal_loop();
            if (!is_object_alive(id))
                return -1;
        }
    }
    unfreezeView();
    return int16_t(tickActor);
}

int16_t CObjBattle::nextRecordedActor()
{
    const ReplayAction* action = replay ? replay->nextAction() : nullptr;
    showPlaybackPosition();
    if (!action) {
        result = replay ? replay->result : 1;
        // Half-real-time: the live battle counted the turn that went over
        // the limit, which it never played and so never recorded.
        if (replay && gameData.battleMode == 2)
            roundCount = std::max(roundCount, replay->rounds);
        return -1;
    }
    if (action->actor < 0)
        return -1;
    // The turn as it was recorded: acting again or not, never waiting.
    CBattleRole* role = roleAt(action->actor);
    // An index without a role must not get past this point, as the role is written to next.
    if (!role)
        replay->throwStrayRole("", action->actor);
    role->actsAgain = action->actsAgain;
    role->waiting = 0;
    return action->actor;
}

void CObjBattle::showPlaybackPosition()
{
    if (playbackState.playbackBar && replay)
        playbackState.playbackBar->showPosition(std::max(replay->actionCursor, int32_t(0)));
}

// BattleSpeed 8 doubles the growth: 100 * (8 * 0.125 + 1) = 200. Fractions are cut off, and the
// clamp comes before the cast because converting an out-of-range double is undefined.
int32_t CObjBattle::timeSliceGrowth(int32_t actionValue)
{
    const double growth = double(actionValue) * (double(BattleSpeed) * 0.125 + 1.0);
    return int32_t(std::clamp(growth, double(INT32_MIN), double(INT32_MAX)));
}

bool CObjBattle::someRoleCanReachThreshold() const
{
    for (const CBattleRole* role : roles) {
        if (!role->alive)
            continue;
        // A role that has acted counts as zero because the next tick resets its slice.
        const int32_t slice = role->hasActed ? 0 : role->timeSlice;
        if (slice >= tickThreshold || timeSliceGrowth(role->actionValue) > 0)
            return true;
    }
    return false;
}

// Looks for an actor first and lets the slices grow only if there is none, so they stand still on
// the tick that makes the choice.
bool CObjBattle::halfRealTimeTick()
{
    int32_t best = -1;
    int32_t pick = -1;
    for (size_t i = 0; i < roles.size(); ++i) {
        CBattleRole& role = *roles[i];
        if (!role.alive)
            continue;
        // The previous actor starts again from zero here, losing any excess over the threshold,
        // and cannot be picked on this same tick.
        if (role.hasActed) {
            role.hasActed = 0;
            role.timeSlice = 0;
        } else if (role.timeSlice >= tickThreshold && role.timeSlice > best) {
            // The largest slice wins, not the first one found. On a tie the lower battle index
            // stays.
            best = role.timeSlice;
            pick = int32_t(i);
        }
    }
    if (pick >= 0) {
        tickActor = pick;
        uiState = BATTLE_UI_IDLE;
        roles[size_t(pick)]->hasActed = 0;
        end_modal_loop();
        invalidate();
        return true;
    }
    for (CBattleRole* role : roles)
        if (role->alive)
            role->timeSlice = saturatedSum(role->timeSlice, timeSliceGrowth(role->actionValue));
    invalidate();
    return false;
}

// Half of the threshold gives 475 / 2 + 30 = 267. The product is taken in 64 bits, and slices
// beyond the threshold stop at the right end, 505.
int32_t CObjBattle::progressBarX(int32_t slice, int32_t threshold)
{
    if (threshold <= 0)
        return kBarX;
    return int32_t(std::min(int64_t(slice) * kBarLength / threshold + kBarX, int64_t(kBarX + kBarLength)));
}

void CObjBattle::drawProgressBar()
{
    CGraphInterface* screen = ScreenSurface;
    if (tickThreshold <= 0 || !showProgress || !screen)
        return;
    if (progressBarPicture)
        progressBarPicture->blitTo(screen, kBarX, kBarY);
    std::vector<int16_t> order(roles.size());
    std::iota(order.begin(), order.end(), int16_t(0));
    // Roles nearer the threshold are drawn later, on top.
    std::stable_sort(order.begin(), order.end(), compareTimeSlice);
    for (int16_t i : order) {
        const CBattleRole& role = *roles[size_t(i)];
        if (!role.alive)
            continue;
        const int32_t x = progressBarX(role.timeSlice, tickThreshold);
        CGraphInterface* marker = role.team == 0 ? team0MarkerPicture : team1MarkerPicture;
        if (marker)
            marker->blitTo(screen, x, role.team == 0 ? kTeam0MarkerY : kTeam1MarkerY);
        if (role.headIcon)
            role.headIcon->blitTo(screen, x + kHeadOffsetX, role.team == 0 ? kTeam0HeadY : kTeam1HeadY);
    }
}
