// Replay payloads a hostile player may hand round, made from the kept bandit
// payload (tests/fixtures/fuzz/replay_payload/demo_bandits_turns) as bytes,
// so that none of them is ever held as a record here: a crowd of more
// participants than the field has cells, and payloads of a few KB packed
// that unpack to millions of round markers, of turns, or of buffs of one
// effect.
#pragma once

#include "battle/loop/round_limits.h"
#include "battle/replays/replay_info.h"
#include "files/compressed_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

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

// The six participants repeated to `count` (roles, teams, computer flags,
// cells and records; the state block's role count to match).
inline std::string crowdPayload(int32_t count)
{
    KeptPayload kept;
    CReplayInfo& r = *kept.record;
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

// Writes a payload as the game writes a replay (LZMA-packed, scrambled).
inline void writeReplayDocument(const std::string& payload, const std::string& path)
{
    ASSERT_GT(writeCompressedDocument(payload.data(), int32_t(payload.size()), path.c_str(), true, true), 0) << path;
}

} // namespace hostile_replays
