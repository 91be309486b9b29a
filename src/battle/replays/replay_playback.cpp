// The record's side of a playback: the cursors over the recorded turns and
// commands, the recorded effects at the cursors and their loading into the
// roles, the sets of effects read one apply at a time, and the rewind.
#include "battle/replays/replay_info.h"

#include "base/log.h"
#include "battle/field/obj_battle.h"
#include "ui/message_services.h"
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
        if (!role) {
            replay.logStrayRole("an effect", snapshot.battleIndex);
            continue;
        }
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

void CReplayInfo::logStrayRole(const char* what, int32_t battleIndex)
{
    if (strayRoleLogged)
        return;
    strayRoleLogged = true;
    logWarning("Replay of battle %d: %s names battle role %d, who is not on the field; it is skipped (logged once).\n",
               int(battleNumber), what, int(battleIndex));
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

ReplayAction::EffectList* CReplayInfo::getDamage()
{
    if (actionCursor < 0 || size_t(actionCursor) >= actions.size()) {
        logWarning("Warning: 错误地使用了CReplayInfo::getDamage函数。");
        return nullptr;
    }
    ReplayAction& action = actions[size_t(actionCursor)];
    if (attackCursor < 0)
        return &action.baseStates;
    if (size_t(attackCursor) < action.damageLists.size())
        return &action.damageLists[size_t(attackCursor)];
    logWarning("Warning: Replay中attack数目多于damage数目。");
    showStatusMessage(kWarningMs, "%s", "录像有错误，请将replay发送给作者。");
    return nullptr;
}

int32_t CReplayInfo::applyRecordedDamage()
{
    const ReplayAction::EffectList* list = getDamage();
    if (!list)
        return 0;
    return loadSnapshots(*this, std::span<const RoleActionEffect>(*list));
}

// ---------------------------------------------------------------------------
// Sets

ReplayPlace CReplayInfo::playbackPlace() const
{
    if (actionCursor < 0)
        return {0, -1};
    return {actionCursor, attackCursor < 0 ? -1 : attackCursor};
}

std::span<const RoleActionEffect> CReplayInfo::comingSet() const
{
    const ReplayPlace place = playbackPlace();
    if (place.action < 0 || size_t(place.action) >= actions.size())
        return {};
    const ReplayAction& action = actions[size_t(place.action)];
    const ReplayAction::EffectList* list = nullptr;
    if (place.list < 0)
        list = &action.baseStates;
    else if (size_t(place.list) < action.damageLists.size())
        list = &action.damageLists[size_t(place.list)];
    if (!list)
        return {};
    const auto read = setsRead.find(place);
    int32_t wanted = read == setsRead.end() ? 0 : read->second;
    size_t begin = 0;
    for (size_t i = 0; i < list->size(); ++i) {
        if (!isSetSeparator((*list)[i]))
            continue;
        if (wanted == 0)
            return std::span<const RoleActionEffect>(list->data() + begin, i - begin);
        --wanted;
        begin = i + 1;
    }
    if (wanted > 0)
        return {};
    return std::span<const RoleActionEffect>(list->data() + begin, list->size() - begin);
}

int32_t CReplayInfo::loadComingSet(bool consume)
{
    const std::span<const RoleActionEffect> set = comingSet();
    const int32_t loaded = loadSnapshots(*this, set);
    if (consume)
        ++setsRead[playbackPlace()];
    return loaded;
}

const RoleActionEffect* CReplayInfo::comingEffectOf(int32_t battleIndex) const
{
    for (const RoleActionEffect& snapshot : comingSet())
        if (snapshot.battleIndex == battleIndex && !isSetSeparator(snapshot))
            return &snapshot;
    return nullptr;
}
