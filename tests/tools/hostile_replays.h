// Replay payloads a hostile player may hand round, made from the kept bandit
// payload (tests/fixtures/fuzz/replay_payload/demo_bandits_turns) as bytes,
// so that none of them is ever held as a record here: a crowd of more
// participants than the field has cells, and payloads of a few KB packed
// that unpack to millions of round markers, of turns, or of buffs of one
// effect; and files that are mostly a hole: tiny on disk, as large as a
// replay may be.
#pragma once

#include "battle/loop/round_limits.h"
#include "battle/replays/replay_info.h"
#include "files/compressed_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace hostile_replays {

inline std::string keptBanditPayload()
{
    std::ifstream in(std::string(MIREL_TEST_FIXTURES) + "/fuzz/replay_payload/demo_bandits_turns", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string le32(int32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The kept payload read, and where its action count stands.
struct KeptPayload {
    std::string bytes;
    std::unique_ptr<CReplayInfo> record = std::make_unique<CReplayInfo>();
    size_t actionCountAt = 0;
    size_t stateAt = 0;

    KeptPayload() : bytes(keptBanditPayload())
    {
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
        EXPECT_EQ(record->parse(cursor, cursor + bytes.size()), int32_t(bytes.size())) << record->refusal;
        size_t actions = 0;
        for (const ReplayAction& action : record->actions)
            actions += size_t(action.serializedSize());
        actionCountAt = bytes.size() - actions - 4;
        stateAt = 12 + record->magic.size() + record->version.size() + record->build.size();
    }
    // The payload with `more` bytes of further actions after its own.
    std::string withActions(int32_t more, const std::string& actions) const
    {
        return bytes.substr(0, actionCountAt) + le32(int32_t(record->actions.size()) + more) +
               bytes.substr(actionCountAt + 4) + actions;
    }
};

// The kept record's participants repeated to `count` (roles, teams,
// computer flags, cells and records; the state block's role count to match).
inline void crowd(CReplayInfo& r, int32_t count)
{
    const size_t six = r.participantRoles.size();
    for (size_t k = six; k < size_t(count); ++k) {
        r.participantRoles.push_back(r.participantRoles[k % six]);
        r.participantTeams.push_back(r.participantTeams[k % six]);
        r.participantNpc.push_back(r.participantNpc[k % six]);
        r.participantX.push_back(r.participantX[k % six]);
        r.participantY.push_back(r.participantY[k % six]);
        r.participantRecords.push_back(r.participantRecords[k % six]);
    }
    r.roleCount = count;
}

// The six participants repeated to `count`.
inline std::string crowdPayload(int32_t count)
{
    KeptPayload kept;
    CReplayInfo& r = *kept.record;
    crowd(r, count);
    const std::vector<uint8_t> bytes = r.serialized();
    return std::string(bytes.begin(), bytes.end());
}

// The payload filled up to the 64 MiB a payload may hold with bare actions
// of `actor` after its own (no command, no base state, no list; 17 bytes
// each), the first of them of `firstActor`.
inline std::string filledWithBareActions(const KeptPayload& kept, int16_t firstActor, int16_t actor)
{
    const auto bare = [](int16_t who) {
        std::string action(2, '\0');
        std::memcpy(action.data(), &who, 2);
        return action + std::string("\x01\x00\x00", 3) + le32(0) + le32(0) + le32(0);
    };
    const std::string each = bare(actor);
    const int32_t count = int32_t((kReplayPayloadLimit - int64_t(kept.bytes.size())) / int64_t(each.size()));
    std::string actions = bare(firstActor);
    actions.reserve(size_t(count) * each.size());
    for (int32_t k = 1; k < count; ++k)
        actions += each;
    return kept.withActions(count, actions);
}

// The kept payload recorded at that time: an automatic replay of that age.
inline std::string keptPayloadRecordedAt(int32_t recordedAt)
{
    KeptPayload kept;
    std::memcpy(kept.bytes.data() + kept.stateAt + ReplayStateOffset::RecordedAt, &recordedAt, 4);
    return kept.bytes;
}

// Empty round markers after the recorded actions (3.9 million); with
// `recordedAt`, the recording time set (an automatic replay's age).
inline std::string markersPayload(int32_t recordedAt = 0)
{
    KeptPayload kept;
    if (recordedAt != 0)
        std::memcpy(kept.bytes.data() + kept.stateAt + ReplayStateOffset::RecordedAt, &recordedAt, 4);
    return filledWithBareActions(kept, -1, -1);
}

// Bare turns of the lead after the recorded actions (3.9 million), of a
// turn-based battle of the most rounds it can play: more turns than any
// battle's, in a record larger than the memory a replay may take.
inline std::string turnsPayload()
{
    KeptPayload kept;
    const int32_t rounds = kTurnBasedRounds + 1;
    std::memcpy(kept.bytes.data() + kept.stateAt + ReplayStateOffset::Rounds, &rounds, 4);
    return filledWithBareActions(kept, 0, 0);
}

// One more turn of the lead whose base state is one effect of millions of
// new buffs, up to the 64 MiB a payload may hold (4.19 million).
inline std::string buffsPayload()
{
    KeptPayload kept;
    const int64_t head = 5 + 4 + 4 + RoleActionEffect::kImageBytes + 4;
    const int32_t buffs = int32_t((kReplayPayloadLimit - int64_t(kept.bytes.size()) - head - 4) / 16);
    std::string turn = std::string("\x00\x00\x01\x00\x00", 5) + le32(0) + le32(1);
    turn += std::string(size_t(RoleActionEffect::kImageBytes), '\0');
    turn += le32(buffs);
    turn.reserve(turn.size() + size_t(buffs) * 16 + 4);
    for (int32_t k = 0; k < buffs; ++k) {
        const double key = 9 + k, rounds = 2;
        turn.append(reinterpret_cast<const char*>(&key), 8);
        turn.append(reinterpret_cast<const char*>(&rounds), 8);
    }
    turn += le32(0);
    return kept.withActions(1, turn);
}

// The worst replay every bound of the reader lets through, all counts at
// their bounds at once, made from the kept bandit payload for a game of
// `arts` arts: its build text of 10000 bytes (its version stays the
// program's, the only one the demo plays); a half-real-time battle of the
// most rounds; every item number obtained; a full party; a battle's 142
// participants; every item, art and state-skill number with its record, every
// text number with a text (one of 10000 bytes), four script collections of
// 65536 entries (the recorded arts and numbers no art has); 303 round
// markers spread among the turns; each participant's 1208 turns, in rounds
// of its own turn and three of acting again (so that the playback plays them
// up to the round limit); and, after the recorded turns, one turn of the lead
// with the 9088 commands 142 roles can give, a list after each, and base
// states of an effect of a buff for each state and art followed by
// `fillers` snapshots of the roles (the memory's bound).
inline std::string worstPayload(int32_t arts, int32_t fillers)
{
    KeptPayload kept;
    CReplayInfo& r = *kept.record;
    r.build.resize(kReplayTextLimit, 'x');
    r.battleMode = 2;
    r.rounds = kReplayMostRounds;
    r.tablesIncluded = 1;
    for (int32_t k = INT16_MIN; k <= INT16_MAX; ++k)
        r.itemsObtained.insert(int16_t(k));
    r.team.assign(kTeamSlots, r.team.empty() ? int16_t(0) : r.team[0]);
    crowd(r, kReplayMostParticipants);
    for (int32_t k = INT16_MIN; k <= INT16_MAX; ++k) {
        const int16_t number = int16_t(k);
        r.itemRecords.try_emplace(number);
        r.artRecords.try_emplace(number);
        r.spareTexts1[number] = k == 0 ? std::string(kReplayTextLimit, 't') : std::string();
        r.spareTexts2[number] = std::string();
        r.stateSkillTable.try_emplace(number);
    }
    for (VELTCollection* table : {&r.internalArts, &r.lightArts, &r.stateArts, &r.teamStateArts})
        for (int32_t k = 0; table->size() < size_t(kReplayMostNumbers); ++k)
            (*table)[100000.0 + k] = 1;

    // The recorded turns kept; the rest written as bytes after them.
    int32_t markers = 0;
    std::vector<int32_t> turns(size_t(kReplayMostParticipants), 0);
    for (const ReplayAction& action : r.actions) {
        if (action.actor < 0)
            ++markers;
        else
            ++turns[size_t(action.actor)];
    }
    const auto action = [](int16_t actor, uint8_t again) {
        std::string bytes(5, '\0');
        std::memcpy(bytes.data(), &actor, 2);
        bytes[4] = char(again);
        return bytes;
    };
    std::string actions;
    int32_t added = 0;
    // The lead's turn of every command, list and the base states.
    ReplayAction big(0, 1, 0);
    attack_info rest(0);
    rest.command = CMD_REST;
    rest.moveX = rest.moveY = -1;
    big.attacks.assign(size_t(kReplayCommandsPerTurnAndRole) * kReplayMostParticipants, rest);
    big.damageLists.resize(big.attacks.size());
    RoleActionEffect buffed;
    buffed.init(1);
    for (int32_t key = 0; key < kBuffStates + arts; ++key)
        buffed.newBuffs[key] = 2;
    big.baseStates.push_back(buffed);
    for (int32_t k = 0; k < fillers; ++k) {
        big.baseStates.emplace_back();
        big.baseStates.back().init(int16_t(k % kReplayMostParticipants));
    }
    std::string bigBytes(size_t(big.serializedSize()), '\0');
    uint8_t* at = reinterpret_cast<uint8_t*>(bigBytes.data());
    big.serialize(at);
    actions += bigBytes;
    ++added;
    ++turns[0];
    // The participants' turns, a round of each at a time, the markers spread
    // among them.
    const int32_t most = kReplayTurnsPerRoleAndRound * (kHalfRealTimeRounds + 2);
    const int32_t markersLeft = kHalfRealTimeRounds + 1 + 2 - markers;
    int32_t turnsLeft = 0;
    for (const int32_t taken : turns)
        turnsLeft += most - taken;
    const int32_t markerEvery = turnsLeft / std::max(markersLeft, 1);
    int32_t written = 0, markersWritten = 0;
    const std::string bare = le32(0) + le32(0) + le32(0);
    for (int32_t round = 0; round * kReplayTurnsPerRoleAndRound < most; ++round)
        for (int16_t role = 0; role < kReplayMostParticipants; ++role)
            for (int32_t k = 0; k < kReplayTurnsPerRoleAndRound && turns[size_t(role)] < most; ++k) {
                if (markersWritten < markersLeft && written % markerEvery == 0) {
                    actions += action(-1, 0) + bare;
                    ++markersWritten;
                    ++added;
                }
                actions += action(role, k == 0 ? 0 : 1) + bare;
                ++turns[size_t(role)];
                ++written;
                ++added;
            }
    const std::vector<uint8_t> head = r.serialized();
    const size_t countAt = head.size() - size_t(std::accumulate(r.actions.begin(), r.actions.end(), int64_t(0),
                                                                [](int64_t sum, const ReplayAction& a) {
                                                                    return sum + a.serializedSize();
                                                                })) -
                           4;
    std::string bytes(head.begin(), head.end());
    return bytes.substr(0, countAt) + le32(int32_t(r.actions.size()) + added) + bytes.substr(countAt + 4) + actions;
}

// Writes a payload as the game writes a replay (LZMA-packed, scrambled).
inline void writeReplayDocument(const std::string& payload, const std::string& path)
{
    ASSERT_GT(writeCompressedDocument(payload.data(), int32_t(payload.size()), path.c_str(), true, true), 0) << path;
}

// The largest file a replay may be (the reader opens none past twice the
// payload's bound).
constexpr off_t kHoledReplayBytes = off_t(2 * kReplayPayloadLimit);

// A file of `length` bytes: `head`, then a hole to its end, which takes no
// room on disk.  False when it cannot be written.
inline bool writeHoled(const std::string& path, const std::string& head, off_t length)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, head.data(), head.size()) == ssize_t(head.size()) && ftruncate(fd, length) == 0;
    return close(fd) == 0 && written;
}

// The 24-byte header of a packed, scrambled document that declares the most
// a replay's payload may hold, and nothing after it: with a hole after it, a
// replay whose header a reader once read and unscrambled whole.
inline std::string declaringHeader()
{
    std::string header(compressedFileMagic, sizeof compressedFileMagic);
    header += std::string("\x01\x01", 2);
    return header + le32(int32_t(kReplayPayloadLimit));
}

} // namespace hostile_replays
