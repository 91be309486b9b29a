/*
 * Reduces the end of a battle to an MD5 and a short summary, stores that summary in a record's
 * reserved bytes and compares it with the end a playback reaches. The digest covers every role and
 * the bag but only tells that two ends differ; the kept roles let the comparison say where. Writer
 * and reader walk the same fixed layout: mark, digest, role count, role entries, then the ending
 * byte at its own offset. Digests must be taken before the game's tables are restored, since they
 * read the live gameData.
 */
#include "battle/replays/replay_digest.h"

#include "base/md5.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_recording.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kEndMark[4] = {'M', 'E', 'N', 'D'};
constexpr size_t kDigestChars = 32;
// Five int16 words in bytes 0 to 9, then team at 10 and alive flag at 11.
constexpr size_t kRoleEndBytes = 12;
constexpr size_t kEndHeadBytes = sizeof kEndMark + kDigestChars + 2;
// The division rounds down, and the ending byte needs at least one byte of the remainder. With 30
// kept roles the head's 38 bytes and 30 * 12 put it at offset 398.
constexpr size_t kKeptRoles = (kReplayReservedBytes - kEndHeadBytes) / kRoleEndBytes;
// The byte after the kept roles: where the live battle ended.
constexpr size_t kEndingByte = kEndHeadBytes + kKeptRoles * kRoleEndBytes;
static_assert(kEndingByte < size_t(kReplayReservedBytes));

std::string describe(const ReplayRoleEnd& role)
{
    return "team " + std::to_string(role.team) + " alive " + std::to_string(role.alive) + " hp " +
           std::to_string(role.hp) + "/" + std::to_string(role.maxHp) + " mp " + std::to_string(role.mp) + "/" +
           std::to_string(role.maxMp);
}

} // namespace

std::string ReplayEndLine::text() const
{
    return "replay: result " + std::to_string(result) + " rounds " + std::to_string(rounds) + " actions " +
           std::to_string(actions) + " commands " + std::to_string(commands) + " state " + state;
}

std::string battleStateDigest(const CObjBattle& field)
{
    MD5 digest;
    for (const CBattleRole* role : field.roles) {
        // Widened to int32_t, the six values form 24 bytes without padding, so no stray bytes
        // reach the hash. Changing their order or type changes every digest and breaks comparison
        // with stored ones.
        const int32_t words[] = {role->roleNumber, role->alive, role->team, role->x, role->y, role->charge};
        digest.update(reinterpret_cast<const char*>(words), sizeof words);
        if (const RoleRecord* record = gameData.role(role->roleNumber))
            digest.update(reinterpret_cast<const char*>(record), sizeof *record);
    }
    digest.update(reinterpret_cast<const char*>(gameData.Bag), sizeof gameData.Bag);
    return digest.finalize().hexdigest();
}

int32_t replayCommandsOf(const CReplayInfo& replay, int32_t actions)
{
    int32_t count = 0;
    // A count past the record's end takes all its turns; zero or a negative one gives 0.
    for (int32_t a = 0; a < actions && size_t(a) < replay.actions.size(); ++a)
        count += int32_t(replay.actions[size_t(a)].attacks.size());
    return count;
}

void takeReplayEndLine(const CObjBattle& field, ReplayEndLine& line)
{
    line.result = field.result;
    line.rounds = field.roundCount;
    line.state = battleStateDigest(field);
    line.taken = true;
    const CReplayInfo* replay = field.replay;
    if (!replay)
        return;
    // The caller must have set the playback flag by now. The cursors are indexes, hence the + 1:
    // at action 2, command 1, after turns of 3 and 2 commands, the line says 3 actions and 5 + 1 +
    // 1 = 7 commands.
    if (line.playback) {
        line.actions = replay->actionCursor + 1;
        line.commands = replayCommandsOf(*replay, replay->actionCursor) + replay->attackCursor + 1;
    } else {
        line.actions = int32_t(replay->actions.size());
        line.commands = replayCommandsOf(*replay, line.actions);
    }
}

ReplayEndState battleEndState(const CObjBattle& field)
{
    ReplayEndState end;
    end.digest = battleStateDigest(field);
    end.roles = int32_t(field.roles.size());
    for (const CBattleRole* role : field.roles) {
        if (end.kept.size() >= kKeptRoles)
            break;
        ReplayRoleEnd kept;
        // An empty slot still gets a zeroed entry, so an entry's index stays the role's place in
        // battle order.
        if (role) {
            kept.role = role->roleNumber;
            kept.team = uint8_t(role->team);
            kept.alive = uint8_t(role->alive != 0);
            if (const RoleRecord* record = gameData.role(role->roleNumber)) {
                kept.hp = (*record)[RoleField::Life];
                kept.maxHp = (*record)[RoleField::MaxLife];
                kept.mp = (*record)[RoleField::Force];
                kept.maxMp = (*record)[RoleField::MaxForce];
            }
        }
        end.kept.push_back(kept);
    }
    if (const CReplayInfo* recording = recordingReplay(&field))
        end.ending = recording->ending;
    return end;
}

void keepEndState(CReplayInfo& replay, const ReplayEndState& end)
{
    uint8_t* at = replay.reserved;
    // Cleared first, so unused role entries and a short digest's tail hold zeros instead of an
    // earlier end's bytes.
    std::memset(at, 0, sizeof replay.reserved);
    std::memcpy(at, kEndMark, sizeof kEndMark);
    at += sizeof kEndMark;
    std::memcpy(at, end.digest.data(), std::min(end.digest.size(), kDigestChars));
    at += kDigestChars;
    const uint16_t roles = uint16_t(std::min<int32_t>(end.roles, 0xFFFF));
    std::memcpy(at, &roles, 2);
    at += 2;
    for (size_t k = 0; k < end.kept.size() && k < kKeptRoles; ++k) {
        const ReplayRoleEnd& role = end.kept[k];
        const int16_t words[] = {role.role, role.hp, role.maxHp, role.mp, role.maxMp};
        std::memcpy(at, words, sizeof words);
        at[10] = role.team;
        at[11] = role.alive;
        at += kRoleEndBytes;
    }
    // Written at its fixed offset, because the cursor stops earlier when fewer roles are kept.
    replay.reserved[kEndingByte] = uint8_t(end.ending);
}

bool keptEndState(const CReplayInfo& replay, ReplayEndState& end)
{
    const uint8_t* at = replay.reserved;
    // Without the mark the caller's end state is left untouched.
    if (std::memcmp(at, kEndMark, sizeof kEndMark) != 0)
        return false;
    at += sizeof kEndMark;
    end.digest.assign(reinterpret_cast<const char*>(at), kDigestChars);
    at += kDigestChars;
    uint16_t roles = 0;
    std::memcpy(&roles, at, 2);
    at += 2;
    end.roles = roles;
    end.kept.clear();
    // The stored count is the whole field's: 40 roles with room for 30 read back as roles 40 and
    // 30 entries.
    for (size_t k = 0; k < roles && k < kKeptRoles; ++k) {
        ReplayRoleEnd role;
        int16_t words[5];
        std::memcpy(words, at, sizeof words);
        role.role = words[0];
        role.hp = words[1];
        role.maxHp = words[2];
        role.mp = words[3];
        role.maxMp = words[4];
        role.team = at[10];
        role.alive = at[11];
        end.kept.push_back(role);
        at += kRoleEndBytes;
    }
    const uint8_t ending = replay.reserved[kEndingByte];
    // A byte above 2 reads as Unknown, so no value outside the enum gets out.
    end.ending = ending <= uint8_t(ReplayEnding::BeforeLastAction) ? ReplayEnding(ending) : ReplayEnding::Unknown;
    return true;
}

std::string endStateDifference(const ReplayEndState& recorded, const ReplayEndState& played)
{
    // Checks run from the coarsest to the finest, and only the first difference is told.
    if (recorded.roles != played.roles)
        return "ends with " + std::to_string(played.roles) + " roles, recorded " + std::to_string(recorded.roles);
    for (size_t k = 0; k < recorded.kept.size() && k < played.kept.size(); ++k) {
        const ReplayRoleEnd& was = recorded.kept[k];
        const ReplayRoleEnd& is = played.kept[k];
        if (was == is)
            continue;
        if (was.role != is.role)
            return "role " + std::to_string(k) + " is number " + std::to_string(is.role) + ", recorded " +
                   std::to_string(was.role);
        return "role " + std::to_string(k) + " (number " + std::to_string(is.role) + ") ends with " + describe(is) +
               ", recorded " + describe(was);
    }
    // Reached when all kept entries match; this still catches differences in cell, charge, other
    // record fields, the bag or roles past the kept ones.
    if (recorded.digest != played.digest)
        return "ends in state " + played.digest + ", recorded " + recorded.digest;
    return {};
}
