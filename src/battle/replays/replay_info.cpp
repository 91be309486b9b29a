// The record of one battle: construction, the recording calls a live battle
// makes, the positions of the running dispatches, the sets of effects, and
// the version comparisons of the files.
#include "battle/replays/replay_info.h"

#include "base/log.h"
#include "base/product.h"
#include "battle/field/obj_battle.h"
#include "patch/patch_config.h"
#include "world/maps/mode_switching.h"

#include <cstring>
#include <ctime>

// Builds a battle's log as a list of actions, each holding attack records, base states and lists
// of effect snapshots. newAction or newRoundMarker opens an action, and the recording calls that
// follow write into the last one, so the order of calls decides where data lands. Effect sets that
// arrive before any action wait in earlySets. Several sets can share one list, parted by
// separators, while setCounts keeps their number per action and list. Two records can be compared
// as a whole, and version strings are checked against the limits for playback.
bool replayKeepsTables = true;
const char kReplayMagic[] = "MIRELReplayFile";

// Sizes are tested before the loops, which lets both loops index the other action with the same i.
// Attacks are compared as raw bytes, so every byte within kBytes counts, while effects go through
// sameEffect.
bool ReplayAction::operator==(const ReplayAction& other) const
{
    const auto sameList = [](const EffectList& a, const EffectList& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameEffect(a[i], b[i]))
                return false;
        return true;
    };
    if (actor != other.actor || round != other.round || actsAgain != other.actsAgain ||
        attacks.size() != other.attacks.size() || damageLists.size() != other.damageLists.size() ||
        !sameList(baseStates, other.baseStates))
        return false;
    for (size_t i = 0; i < attacks.size(); ++i)
        if (std::memcmp(&attacks[i], &other.attacks[i], attack_info::kBytes) != 0)
            return false;
    for (size_t i = 0; i < damageLists.size(); ++i)
        if (!sameList(damageLists[i], other.damageLists[i]))
            return false;
    return true;
}

// Recognises the divider that appendSet puts between two sets. Real snapshots stay distinct from
// it because snapshotPendingEffects skips empty effects.
bool isSetSeparator(const RoleActionEffect& snapshot)
{
    return snapshot.battleIndex == -1 && snapshot.isEmpty();
}

CReplayInfo::CReplayInfo() : magic(kReplayMagic), recordedAt(int32_t(time(nullptr)))
{
    rewind();
}

// Takes the pointer by reference so that the caller's own variable becomes null. A null pointer is
// accepted, but other copies of the pointer are left dangling.
void deleteReplay(CReplayInfo*& replay)
{
    delete replay;
    replay = nullptr;
}

// ---------------------------------------------------------------------------
// Recording

int32_t CReplayInfo::newAction(int16_t battleIndex)
{
    walkOutsideCommand = {};
    ending = ReplayEnding::Unknown;
    // A negative index stands for no actor and becomes a round marker, with round 0 when no battle
    // is attached.
    if (battleIndex < 0)
        return newRoundMarker(currentBattle ? currentBattle->roundCount : 0);
    int16_t round = 0;
    uint8_t again = 0;
    if (const CBattleRole* role = currentBattle ? currentBattle->roleAt(battleIndex) : nullptr) {
        round = role->ownRounds;
        again = uint8_t(role->actsAgain);
    }
    actions.emplace_back(battleIndex, round, again);
    // Passing the waiting sets through appendSet gives them the same separators and counts as sets
    // recorded directly. List -1 in a place means the base states.
    if (actions.size() == 1 && !earlySets.empty()) {
        // Sets applied before the first action open its base states.
        for (const ReplayAction::EffectList& set : earlySets)
            appendSet({0, -1}, actions[0].baseStates, set);
        earlySets.clear();
    }
    // This is the number of actions, so the new action's index is one less; recordAttack, in
    // contrast, returns a zero-based position.
    return int32_t(actions.size());
}

int32_t CReplayInfo::newRoundMarker(int32_t round)
{
    ending = ReplayEnding::Unknown;
    // The round keeps only its low 16 bits: 70000 would be stored as 4464.
    actions.emplace_back(int16_t(-1), int16_t(uint16_t(uint32_t(round))), uint8_t(0));
    if (actions.size() == 1 && !earlySets.empty()) {
        for (const ReplayAction::EffectList& set : earlySets)
            appendSet({0, -1}, actions[0].baseStates, set);
        earlySets.clear();
    }
    return int32_t(actions.size());
}

// Adds the attack to the last action and returns its zero-based position there, or -1 when no
// action is open.
int32_t CReplayInfo::recordAttack(const attack_info& record)
{
    if (actions.empty())
        return -1;
    attack_info copy(-1);
    // The last of the kBytes bytes is not taken from the caller, and reserved49 is cleared,
    // because operator== compares these records byte by byte.
    std::memcpy(static_cast<void*>(&copy), &record, attack_info::kBytes - 1);
    copy.reserved49 = 0;
    std::vector<attack_info>& attacks = actions.back().attacks;
    attacks.push_back(copy);
    return int32_t(attacks.size()) - 1;
}

// Looks only in the last action. The pointer leads into a vector, so a later recordAttack or
// dropLastAttack can invalidate it.
attack_info* CReplayInfo::attackAt(int32_t position)
{
    if (actions.empty() || position < 0 || size_t(position) >= actions.back().attacks.size())
        return nullptr;
    return &actions.back().attacks[size_t(position)];
}

void CReplayInfo::dropLastAttack()
{
    if (actions.empty() || actions.back().attacks.empty())
        return;
    ReplayAction& action = actions.back();
    action.attacks.pop_back();
    while (action.damageLists.size() > action.attacks.size())
        action.damageLists.pop_back();
    // The sets counted at the lists that went.
    const int32_t last = int32_t(actions.size()) - 1;
    // With three attacks, dropping one leaves two, and counts from {last, 2} onward are erased.
    // The base states' count at {last, -1} sorts lower and stays. A stale count would make
    // appendSet open a fresh list with a separator.
    for (auto at = setCounts.lower_bound({last, int32_t(action.attacks.size())});
         at != setCounts.end() && at->first.action == last;)
        at = setCounts.erase(at);
}

// Appends to out without clearing it and returns how many effects were added. The roles keep their
// pending effects.
int32_t CReplayInfo::snapshotPendingEffects(ReplayAction::EffectList& out) const
{
    int32_t taken = 0;
    if (!currentBattle)
        return 0;
    for (int32_t i = 0; i < currentBattle->roleCount; ++i) {
        const CBattleRole* role = currentBattle->roleAt(i);
        if (!role || role->actionEffect.isEmpty())
            continue;
        out.push_back(role->actionEffect);
        out.back().reservedAfterImage = 0;
        ++taken;
    }
    return taken;
}

// ---------------------------------------------------------------------------
// Sets of effects

void CReplayInfo::appendSet(ReplayPlace place, ReplayAction::EffectList& list, const ReplayAction::EffectList& set)
{
    // The count decides on the separator, not the list's size, so empty sets keep their place.
    // Sets of two and three effects give 2 + 1 + 3 = 6 entries; an empty set followed by one of
    // two gives a separator and two entries.
    int32_t& count = setCounts[place];
    if (count > 0) {
        RoleActionEffect separator;
        separator.init(-1);
        list.push_back(separator);
    }
    list.insert(list.end(), set.begin(), set.end());
    ++count;
}

int32_t CReplayInfo::recordEffectSet()
{
    ReplayAction::EffectList set;
    const int32_t taken = snapshotPendingEffects(set);
    if (actions.empty()) {
        earlySets.push_back(std::move(set));
        return taken;
    }
    ReplayAction& action = actions.back();
    const int32_t n = int32_t(action.attacks.size());
    int32_t list = runningPosition();
    // With three attacks, a running position of 1 selects list 1, while -1 or 3 falls back to the
    // last attack, list 2. With no attacks the result is -1, the base states.
    if (list < 0 || list >= n)
        list = n - 1;
    const ReplayPlace place{int32_t(actions.size()) - 1, list};
    if (list < 0) {
        appendSet(place, action.baseStates, set);
    } else {
        // Lists skipped over are created empty, which keeps each list's index equal to its
        // attack's index.
        if (action.damageLists.size() <= size_t(list))
            action.damageLists.resize(size_t(list) + 1);
        appendSet(place, action.damageLists[size_t(list)], set);
    }
    return taken;
}

// Uses find rather than operator[], so asking about an unknown place adds no entry.
int32_t CReplayInfo::setsAt(ReplayPlace place) const
{
    const auto found = setCounts.find(place);
    return found == setCounts.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------
// Comparing

bool CReplayInfo::sameContents(const CReplayInfo& other) const
{
    // Both state blocks are written out first so that the state they hold can be compared in one
    // step.
    uint8_t mine[kReplayStateBytes];
    uint8_t theirs[kReplayStateBytes];
    writeStateBlock(mine);
    other.writeStateBlock(theirs);
    const auto sameRecords = [](const auto& a, const auto& b) {
        // The size test comes first so that memcmp stays within both buffers, and empty vectors
        // never hand it their data pointers.
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
    };
    const auto sameMap = [](const auto& a, const auto& b) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i->first != j->first || std::memcmp(&i->second, &j->second, sizeof i->second) != 0)
                return false;
        return true;
    };
    const auto sameCollection = [](const VELTCollection& a, const VELTCollection& b) {
        if (a.size() != b.size())
            return false;
        auto j = b.begin();
        for (const VELTCollection::Entry& entry : a) {
            if (std::memcmp(&entry, &*j, sizeof entry) != 0)
                return false;
            ++j;
        }
        return true;
    };
    bool same = magic == other.magic && version == other.version && build == other.build &&
                std::memcmp(mine, theirs, sizeof mine) == 0 && itemsObtained == other.itemsObtained &&
                team == other.team && participantRoles == other.participantRoles &&
                participantTeams == other.participantTeams && participantNpc == other.participantNpc &&
                participantX == other.participantX && participantY == other.participantY &&
                sameRecords(participantRecords, other.participantRecords) &&
                std::memcmp(&listTables, &other.listTables, sizeof listTables) == 0 &&
                sameMap(itemRecords, other.itemRecords) && sameMap(artRecords, other.artRecords) &&
                spareTexts1 == other.spareTexts1 && spareTexts2 == other.spareTexts2 &&
                sameCollection(internalArts, other.internalArts) && sameCollection(lightArts, other.lightArts) &&
                sameCollection(stateArts, other.stateArts) && sameCollection(teamStateArts, other.teamStateArts) &&
                actions == other.actions && stateSkillTable.size() == other.stateSkillTable.size();
    // Only j's map end goes unchecked; same starts true only if both tables have equal sizes, so j
    // cannot run past it.
    for (auto i = stateSkillTable.begin(), j = other.stateSkillTable.begin(); same && i != stateSkillTable.end();
         ++i, ++j)
        same = i->first == j->first && i->second.art == j->second.art &&
               i->second.firstValue == j->second.firstValue && i->second.ownSideValue == j->second.ownSideValue &&
               i->second.otherSideValue == j->second.otherSideValue;
    return same;
}

// ---------------------------------------------------------------------------
// Versions

bool replayVersionIsNewer(const std::string& version)
{
    return isLaterVersion(version, kReleaseVersion);
}

// The arguments are swapped compared with replayVersionIsNewer: here the oldest accepted version
// must be later than the file's. An empty ReplayCompatibleVersion turns the check off.
bool replayVersionIsTooOld(const std::string& version)
{
    return !ReplayCompatibleVersion.empty() && isLaterVersion(ReplayCompatibleVersion, version);
}
