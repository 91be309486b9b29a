// The record's side of a playback: the cursors over the recorded turns and
// commands, the recorded effects at the cursors and their loading into the
// roles, the sets of effects read one apply at a time, and the rewind.
#include "battle/replays/replay_info.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "battle/field/obj_battle.h"
#include "ui/widgets/message_services.h"
#include "world/maps/mode_switching.h"

namespace {

constexpr int32_t kWarningMs = 3000;

// Replaces the pending effects of the roles the snapshots name.
int32_t loadSnapshots(CReplayInfo& replay, std::span<const RoleActionEffect> snapshots)
{
    CObjBattle* field = currentBattle;
    for (const RoleActionEffect& snapshot : snapshots) {
        if (isSetSeparator(snapshot))
            continue;
        CBattleRole* role = field ? field->roleAt(snapshot.battleIndex) : nullptr;
        if (!role)
            replay.throwStrayRole("的效果", snapshot.battleIndex);
        role->actionEffect = snapshot;
    }
    return int32_t(snapshots.size());
}

} // namespace

void CReplayInfo::resetCursors()
{
    actionCursor = -1;
    attackCursor = -1;
    currentAction = nullptr;
    currentAttack = nullptr;
    currentDamageList = nullptr;
    setsRead.clear();
}

void CReplayInfo::rewind()
{
    resetCursors();
    restoreGameState();
}

void CReplayInfo::throwStrayRole(const char* what, int32_t battleIndex) const
{
    throw ZYR_Exception(ERR_INDEX, "录像第%d个行动%s属于战场上没有的人物（战场ID %d）。", int(actionCursor) + 1, what,
                        int(battleIndex));
}

ReplayAction* CReplayInfo::nextAction()
{
    if (int64_t(actionCursor) >= int64_t(actions.size()) - 1)
        return nullptr;
    actionCursor = actionCursor < 0 ? 0 : actionCursor + 1;
    attackCursor = -1;
    currentAction = &actions[size_t(actionCursor)];
    return currentAction;
}

attack_info* CReplayInfo::nextAttack()
{
    currentAttack = nullptr;
    currentDamageList = nullptr;
    if (actionCursor < 0 || size_t(actionCursor) >= actions.size())
        return nullptr;
    ReplayAction& action = actions[size_t(actionCursor)];
    if (int64_t(attackCursor) >= int64_t(action.attacks.size()) - 1)
        return nullptr;
    attackCursor = attackCursor < 0 ? 0 : attackCursor + 1;
    currentAttack = &action.attacks[size_t(attackCursor)];
    if (size_t(attackCursor) < action.damageLists.size())
        currentDamageList = &action.damageLists[size_t(attackCursor)];
    return currentAttack;
}

// ---------------------------------------------------------------------------
// Sets

ReplayPlace CReplayInfo::playbackPlace() const
{
    if (actionCursor < 0)
        return {0, -1};
    return {actionCursor, attackCursor < 0 ? -1 : attackCursor};
}

namespace {

// The list a place names, or null (no such turn, or a command without one).
const ReplayAction::EffectList* listAt(const std::vector<ReplayAction>& actions, ReplayPlace place)
{
    if (place.action < 0 || size_t(place.action) >= actions.size())
        return nullptr;
    const ReplayAction& action = actions[size_t(place.action)];
    if (place.list < 0)
        return &action.baseStates;
    if (size_t(place.list) < action.damageLists.size())
        return &action.damageLists[size_t(place.list)];
    return nullptr;
}

// Where set `wanted` (from 0) of a list begins and ends; false when the list
// holds fewer sets.
bool setBounds(const ReplayAction::EffectList& list, int32_t wanted, size_t& begin, size_t& end)
{
    begin = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!isSetSeparator(list[i]))
            continue;
        if (wanted == 0) {
            end = i;
            return true;
        }
        --wanted;
        begin = i + 1;
    }
    end = list.size();
    return wanted == 0;
}

} // namespace

std::span<const RoleActionEffect> CReplayInfo::comingSet() const
{
    const ReplayPlace place = playbackPlace();
    const ReplayAction::EffectList* list = listAt(actions, place);
    if (!list)
        return {};
    const auto read = setsRead.find(place);
    size_t begin = 0, end = 0;
    if (!setBounds(*list, read == setsRead.end() ? 0 : read->second, begin, end))
        return {};
    return std::span<const RoleActionEffect>(list->data() + begin, end - begin);
}

bool CReplayInfo::comingSetRecorded() const
{
    const ReplayPlace place = playbackPlace();
    if (place.list < 0 || place.action < 0 || size_t(place.action) >= actions.size())
        return true;
    const ReplayAction::EffectList* list = listAt(actions, place);
    if (!list)
        return false;
    const auto read = setsRead.find(place);
    size_t begin = 0, end = 0;
    return setBounds(*list, read == setsRead.end() ? 0 : read->second, begin, end);
}

int32_t CReplayInfo::loadComingSet(bool consume)
{
    const ReplayPlace place = playbackPlace();
    int32_t loaded = 0;
    if (comingSetRecorded()) {
        loaded = loadSnapshots(*this, comingSet());
    } else if (missingSetsReported.insert(place).second && missingSetsTold == 0) {
        // A crafted record may lack thousands of sets: the first is told at
        // once, the rest by their number at the end (tellFurtherMissingSets).
        missingSetsTold = 1;
        logWarning("Warning: Replay中attack数目多于damage数目。\n");
        showStatusMessage(kWarningMs, "%s", "录像有错误，请将replay发送给作者。");
    }
    if (consume)
        ++setsRead[place];
    return loaded;
}

void CReplayInfo::tellFurtherMissingSets()
{
    if (missingSetsReported.size() <= missingSetsTold)
        return;
    logWarning("Warning: Replay中另有%d处attack数目多于damage数目。\n",
               int(missingSetsReported.size() - missingSetsTold));
    missingSetsTold = missingSetsReported.size();
}

const RoleActionEffect* CReplayInfo::comingEffectOf(int32_t battleIndex) const
{
    for (const RoleActionEffect& snapshot : comingSet())
        if (snapshot.battleIndex == battleIndex && !isSetSeparator(snapshot))
            return &snapshot;
    return nullptr;
}
