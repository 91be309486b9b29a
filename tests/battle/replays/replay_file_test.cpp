// The replay file: the payload's size and layout, the round trip, every
// refusal of the reader, the file on disk, and an independent reader and
// writer (tests/battle/replays/replay_payload.py) against ours both ways.
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_sample.h"

#include "base/product.h"
#include "files/compressed_file.h"
#include "patch/patch_config.h"
#include "support/allocation_peak.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "tools/hostile_replays.h"
#include "world/rules_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kScript = std::string(MIREL_SOURCE_DIR) + "/tests/battle/replays/replay_payload.py";

std::string asText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

int32_t parseBytes(CReplayInfo& replay, const std::string& bytes)
{
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
    return replay.parse(cursor, cursor + bytes.size());
}

// Where the state block starts in a payload of this record.
size_t stateOffset(const CReplayInfo& replay)
{
    return 12 + replay.magic.size() + replay.version.size() + replay.build.size();
}

void putLe32(std::string& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

class ReplayFile : public ::testing::Test, protected SmallGame {
protected:
    void TearDown() override { ReplayCompatibleVersion.clear(); }
};

TEST_F(ReplayFile, WrittenAndReadBackGivesTheSameRecordAndTheSameBytes)
{
    for (bool tables : {false, true})
        for (int actions : {0, 1, 5}) {
            SCOPED_TRACE(testing::Message() << "tables " << tables << " actions " << actions);
            const auto replay = sampleReplay(tables, actions);
            const std::string bytes = asText(replay->serialized());
            EXPECT_EQ(bytes.size(), size_t(replay->estimateSize()));
            CReplayInfo back;
            ASSERT_EQ(parseBytes(back, bytes), int32_t(bytes.size())) << back.refusal;
            EXPECT_TRUE(back.loaded);
            EXPECT_TRUE(back.sameContents(*replay));
            const std::string again = asText(back.serialized());
            EXPECT_EQ(again, bytes) << "first difference at " << firstDifferingOffset(again, bytes);
        }
}

TEST_F(ReplayFile, SizesFollowTheLayout)
{
    CReplayInfo empty;
    empty.version = "V3.30";
    EXPECT_EQ(empty.estimateSize(), 5244 + 15 + 5);
    EXPECT_EQ(empty.serialized().size(), 5264u);

    RoleActionEffect effect;
    effect.init(2);
    EXPECT_EQ(effect.serializedSize(), 61);
    effect.newBuffs[1] = 2;
    effect.newBuffs[3] = 4;
    EXPECT_EQ(effect.serializedSize(), 93);
    std::vector<uint8_t> bytes(93, 0xEE);
    uint8_t* cursor = bytes.data();
    effect.serialize(cursor);
    EXPECT_EQ(cursor, bytes.data() + 93);
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + 57, 4);
    EXPECT_EQ(count, 2);
}

TEST_F(ReplayFile, ARecordWithoutTablesHasTheActionCountRightAfterTheParticipants)
{
    const auto replay = sampleReplay(false, 3);
    const std::string bytes = asText(replay->serialized());
    // Three obtained items, two party members, two participants.
    const size_t actionCount = stateOffset(*replay) + kReplayStateBytes + 4 + 6 + 4 + 4 + 4 + 4 + 4 + 2 + 4 + 2 +
                               4 + 4 + 4 + 4 + 4 + 2 * 322;
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + actionCount, 4);
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(uint8_t(bytes[stateOffset(*replay)]), 0);
}

TEST_F(ReplayFile, StateBlockFieldsLieAtTheirOffsets)
{
    const auto replay = sampleReplay(true, 0);
    const std::string bytes = asText(replay->serialized());
    const char* block = bytes.data() + stateOffset(*replay);
    const auto i32 = [&](int at) {
        int32_t v = 0;
        std::memcpy(&v, block + at, 4);
        return v;
    };
    const auto i16 = [&](int at) {
        int16_t v = 0;
        std::memcpy(&v, block + at, 2);
        return v;
    };
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(i32(4), 1700000000);
    EXPECT_EQ(block[8], 1);
    EXPECT_EQ(i32(12), 2);
    EXPECT_EQ(i32(16), 3);
    EXPECT_EQ(i32(20), 230);
    EXPECT_EQ(i32(24), 30);
    EXPECT_EQ(i16(28), 1);
    EXPECT_EQ(i16(30), 1);
    EXPECT_EQ(block[32], 1);
    EXPECT_EQ(i32(36), 2);
    EXPECT_EQ(i32(40), 4);
    EXPECT_EQ(i32(44), 1);
    EXPECT_EQ(i16(48), 10);
    EXPECT_EQ(i16(50), 1);
    EXPECT_EQ(i16(48 + 4 * 3), -1);
    EXPECT_EQ(i16(3920), 15);
    EXPECT_EQ(i16(3922), 16);
    EXPECT_EQ(i16(3924), 17);
    EXPECT_EQ(i16(3926 + 2 * 6), 5);
    EXPECT_EQ(std::string(block + 4796, 400), std::string(400, '\0'));
    for (int at : {1, 2, 3, 9, 10, 11, 33, 34, 35})
        EXPECT_EQ(block[at], 0) << at;
}

TEST_F(ReplayFile, CommandsKeepBytesUpTo48AndStoreByte49AsZero)
{
    auto replay = sampleReplay(false, 2);
    attack_info& command = replay->actions[1].attacks[0];
    command.reserved49 = 0x5A;
    command.reserved39[9] = 0; // byte 48
    const std::string bytes = asText(replay->serialized());
    CReplayInfo back;
    ASSERT_GT(parseBytes(back, bytes), 0);
    const attack_info& read = back.actions[1].attacks[0];
    EXPECT_EQ(read.reserved49, 0);
    EXPECT_EQ(read.reserved39[9], 0);
    EXPECT_EQ(std::memcmp(&read, &command, 49), 0);
}

// Versions: the program's own, longer texts and higher digits newer, the
// four-character prefix older; the compatible minimum refuses older ones.
TEST_F(ReplayFile, VersionsCompareByteWise)
{
    struct Case {
        const char* version;
        const char* minimum;
        bool accepted;
        bool newer;
    } cases[] = {
        {"V3.30", "", true, false},      {"V3.30a", "", false, true},    {"V3.31", "", false, true},
        {"V3.3", "", true, false},       {"V3.3", "V3.30", false, false}, {"V3.30", "V3.30", true, false},
        {"V2.99", "V3.00", false, false}, {"", "", true, false},          {"W", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version + std::string(" min ") + c.minimum);
        ReplayCompatibleVersion = c.minimum;
        auto replay = sampleReplay(false, 1);
        replay->version = c.version;
        replay->rounds = 9;
        const std::string bytes = asText(replay->serialized());
        CReplayInfo back;
        EXPECT_EQ(parseBytes(back, bytes) > 0, c.accepted) << back.refusal;
        EXPECT_EQ(back.newerVersion, c.newer);
        EXPECT_EQ(back.loaded, c.accepted);
        if (c.newer) {
            EXPECT_EQ(back.rounds, 9); // the state block stays for the panel
        }
    }
    EXPECT_EQ(std::string(kReleaseVersion), "V3.30");
}

// One row per refusal of the reader, each on a whole payload with one
// change; nothing of the game changes.
TEST_F(ReplayFile, RefusesWhatItsBytesCannotHold)
{
    const auto replay = sampleReplay(true, 3);
    const std::string good = asText(replay->serialized());
    const size_t state = stateOffset(*replay);
    const size_t participants = state + kReplayStateBytes; // the obtained items' count
    struct Row {
        const char* name;
        std::function<void(std::string&)> change;
        const char* refusal;
    };
    const Row rows[] = {
        {"magic of 31 bytes", [](std::string& b) { putLe32(b, 0, 31); }, "not a replay (magic)"},
        {"another magic", [](std::string& b) { b[4] = 'X'; }, "not a replay (magic)"},
        {"magic longer than the payload", [](std::string& b) { b.resize(10); }, "not a replay (magic)"},
        {"version of 20000 bytes", [](std::string& b) { putLe32(b, 19, 20000); }, nullptr},
        {"negative version length",
         [](std::string& b) {
             putLe32(b, 19, -1);
             b.resize(5000);
         },
         "ends inside its version texts"},
        {"state block cut", [&](std::string& b) { b.resize(state + 100); }, "ends inside its state block"},
        {"mode 0", [&](std::string& b) { b[state + 8] = 0; }, "battle mode outside 1..2"},
        {"mode 3", [&](std::string& b) { b[state + 8] = 3; }, "battle mode outside 1..2"},
        {"result 0", [&](std::string& b) { putLe32(b, state + 44, 0); }, "result outside 1..2"},
        {"result 3", [&](std::string& b) { putLe32(b, state + 44, 3); }, "result outside 1..2"},
        {"negative count", [&](std::string& b) { putLe32(b, participants, -1); }, "ends inside its obtained items"},
        {"huge count", [&](std::string& b) { putLe32(b, participants, 0x7FFFFFFF); },
         "more items obtained than there are item numbers"},
        {"count the bytes cannot hold", [&](std::string& b) { putLe32(b, participants, 60000); },
         "ends inside its obtained items"},
        {"role count unlike the participants", [&](std::string& b) { putLe32(b, state + 36, 3); },
         "participant lists unlike each other or the role count"},
        {"one team fewer",
         [&](std::string& b) {
             // Teams: count 2 at the offset after items (3), team (2), roles (2).
             const size_t teams = participants + 4 + 6 + 4 + 4 + 4 + 4;
             putLe32(b, teams, 1);
         },
         nullptr},
        {"tables cut", [&](std::string& b) { b.resize(participants + 200 + 700 + 1000); }, nullptr},
        {"actions cut", [&](std::string& b) { b.resize(b.size() - 3); }, "ends inside its actions"},
        {"huge action count",
         [&](std::string& b) {
             const size_t actions = good.size() - size_t(replay->actions[0].serializedSize() +
                                                         replay->actions[1].serializedSize() +
                                                         replay->actions[2].serializedSize()) -
                                    4;
             putLe32(b, actions, 0x40000000);
         },
         "ends inside its actions"},
    };
    const std::string tablesBefore = recordTables();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes = good;
        row.change(bytes);
        CReplayInfo back;
        EXPECT_EQ(parseBytes(back, bytes), 0);
        EXPECT_FALSE(back.loaded);
        if (row.refusal)
            EXPECT_EQ(back.refusal, row.refusal);
        else
            EXPECT_FALSE(back.refusal.empty());
        EXPECT_TRUE(recordTables() == tablesBefore);
    }
}

// A payload may count more than its bytes seem to allow once unpacked (a
// few KB of a packed file unpack to 64 MiB): what no battle can record is
// refused, whatever bytes follow.
TEST_F(ReplayFile, CountsPastWhatABattleCanRecordAreRefused)
{
    // Participant k of a record of n, copied from the sample's first two.
    const auto crowd = [](int32_t n) {
        return [n](CReplayInfo& r) {
            for (int32_t k = 2; k < n; ++k) {
                r.participantRoles.push_back(r.participantRoles[size_t(k % 2)]);
                r.participantTeams.push_back(r.participantTeams[size_t(k % 2)]);
                r.participantNpc.push_back(r.participantNpc[size_t(k % 2)]);
                r.participantX.push_back(int16_t(k % 64));
                r.participantY.push_back(int16_t(k / 64));
                r.participantRecords.push_back(r.participantRecords[size_t(k % 2)]);
            }
            r.roleCount = n;
        };
    };
    const auto turns = [](int32_t n, int16_t actor) {
        return [n, actor](CReplayInfo& r) {
            r.actions.clear();
            for (int32_t k = 0; k < n; ++k)
                r.actions.emplace_back(actor, int16_t(1), uint8_t(0));
        };
    };
    const auto halfRealTime = [](int32_t rounds, std::function<void(CReplayInfo&)> then) {
        return [rounds, then](CReplayInfo& r) {
            r.battleMode = 2;
            r.rounds = rounds;
            then(r);
        };
    };
    // A turn of role `actor` (after the sample's own) giving n commands.
    const auto commands = [](int32_t n, int16_t actor) {
        return [n, actor](CReplayInfo& r) {
            r.actions.emplace_back(actor, int16_t(1), uint8_t(0));
            r.actions.back().attacks.assign(size_t(n), attack_info(actor));
        };
    };
    struct Row {
        const char* name;
        std::function<void(CReplayInfo&)> change;
        std::string refusal; // "" read
    };
    const Row rows[] = {
        {"every role slot of a battle", crowd(kReplayMostParticipants), ""},
        {"one participant more", crowd(kReplayMostParticipants + 1),
         "more participants than the 142 role slots of a battle"},
        {"a party of 31", [](CReplayInfo& r) { r.team.assign(31, 3); }, "a party of more than its 30 slots"},
        {"rounds -1", [](CReplayInfo& r) { r.rounds = -1; }, "rounds outside 0..32767"},
        {"rounds 32768", [](CReplayInfo& r) { r.rounds = 32768; }, "rounds outside 0..32767"},
        // A turn-based battle is lost after round 151; a half-real-time one
        // counts a role's rounds, which scripts may write.
        {"151 turn-based rounds", [](CReplayInfo& r) { r.rounds = 151; }, ""},
        {"152 turn-based rounds", [](CReplayInfo& r) { r.rounds = 152; },
         "more rounds than the 151 a turn-based battle plays"},
        {"32767 half-real-time rounds", halfRealTime(32767, [](CReplayInfo&) {}), ""},
        // 4 rounds: a marker each and two more.
        {"6 round markers", turns(6, -1), ""},
        {"7 round markers", turns(7, -1), "more round markers than its 4 rounds have"},
        {"7 markers of battle index -2", turns(7, -2), "more round markers than its 4 rounds have"},
        // A role takes 4 turns in each of 4 rounds and one more.
        {"20 turns of a role", turns(20, 1), ""},
        {"21 turns of a role", turns(21, 1), "more turns of battle role 1 than the 20 a role takes in its 4 rounds"},
        {"21 turns of a role that joined", turns(21, 9),
         "more turns of battle role 9 than the 20 a role takes in its 4 rounds"},
        // A half-real-time role's turns end once its rounds pass 300,
        // whatever count the record gives.
        {"1208 half-real-time turns of a role", halfRealTime(32767, turns(1208, 0)), ""},
        {"1209 half-real-time turns of a role", halfRealTime(32767, turns(1209, 0)),
         "more turns of battle role 0 than the 1208 a role takes in its 301 rounds"},
        {"45 turns of a role in 10 half-real-time rounds", halfRealTime(10, turns(45, 0)),
         "more turns of battle role 0 than the 44 a role takes in its 10 rounds"},
        // Two roles give 64 commands each in a turn; a role that joined as
        // battle index 9 makes ten.
        {"128 commands of a turn", commands(128, 1), ""},
        {"129 commands of a turn", commands(129, 1), "a turn of more commands than the 128 its 2 roles can give"},
        {"640 commands of a turn of a role that joined", commands(640, 9), ""},
        {"641 commands of a turn of a role that joined", commands(641, 9),
         "a turn of more commands than the 640 its 10 roles can give"},
        {"129 commands of a round marker", commands(129, -1),
         "a turn of more commands than the 128 its 2 roles can give"},
        {"a list after no command", [](CReplayInfo& r) { r.actions[1].damageLists.resize(4); },
         "a turn with more lists of effects than commands"},
        {"an effect of 32768 buffs",
         [](CReplayInfo& r) {
             for (int32_t k = 0; k < kMostBuffKeys; ++k)
                 r.actions[0].baseStates[0].newBuffs[k] = 1;
         },
         ""},
        {"an effect of 32769 buffs",
         [](CReplayInfo& r) {
             for (int32_t k = 0; k <= kMostBuffKeys; ++k)
                 r.actions[0].baseStates[0].newBuffs[k] = 1;
         },
         "an effect with more new buffs than the 9 states and 32768 arts"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto replay = sampleReplay(true, 5);
        row.change(*replay);
        CReplayInfo back;
        const int32_t read = parseBytes(back, asText(replay->serialized()));
        EXPECT_EQ(read > 0, row.refusal.empty()) << back.refusal;
        EXPECT_EQ(back.refusal, row.refusal);
        EXPECT_EQ(back.loaded, row.refusal.empty());
        if (!row.refusal.empty()) {
            // Nothing of a refused record is kept.
            EXPECT_TRUE(back.participantRoles.empty() && back.actions.empty() && back.itemRecords.empty());
        }
    }
}

// The memory a record takes is counted as the reader sets it aside, so that
// its limit is the peak of the heap while it is read: a record at the limit
// (here 4 MiB) holds no more on the heap than it counted, at no moment while
// it is read; with one snapshot more it is refused, its room never set aside.
// Its lists, sets, collections and texts are all read into room of their
// exact size (before, counted lists grew by doubling past their count).
TEST_F(ReplayFile, ARecordAtItsMemoryLimitHoldsNoMoreThanItCounted)
{
    constexpr int64_t kLimit = int64_t(4) << 20;
    const auto payload = [](int32_t snapshots) {
        const auto replay = sampleReplay(true, 3);
        for (int16_t k = 0; k < 3000; ++k)
            replay->itemsObtained.insert(k);
        replay->spareTexts2[7] = std::string(1000, 'x');
        ReplayAction& turn = replay->actions[1];
        turn.attacks.resize(128, turn.attacks[0]);
        turn.damageLists.resize(128);
        RoleActionEffect effect;
        effect.init(1);
        for (int buff = 0; buff < 12; ++buff)
            effect.newBuffs[10 + buff] = 2;
        turn.baseStates.assign(size_t(snapshots), effect);
        return asText(replay->serialized());
    };
    const auto counted = [&](int32_t snapshots) {
        CReplayInfo back;
        const std::string bytes = payload(snapshots);
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
        return back.parse(cursor, cursor + bytes.size(), kLimit) > 0 ? back.memoryCounted : int64_t(-1);
    };
    // The most snapshots the limit lets through: what two counts take
    // gives what each more takes, the list's room rounded to pages.
    const int64_t atThousand = counted(1000), atTwoThousand = counted(2000);
    ASSERT_GT(atThousand, 0);
    int32_t most = int32_t(2000 + (kLimit - atTwoThousand) / ((atTwoThousand - atThousand) / 1000));
    while (counted(most) < 0)
        --most;
    while (counted(most + 1) > 0)
        ++most;

    for (const int32_t snapshots : {most, most + 1}) {
        SCOPED_TRACE(snapshots);
        const std::string bytes = payload(snapshots);
        CReplayInfo back;
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
        const AllocationPeak peak;
        const bool read = back.parse(cursor, cursor + bytes.size(), kLimit) > 0;
        const int64_t added = peak.addedBytes();
        EXPECT_EQ(read, snapshots == most) << back.refusal;
        if (read) {
            EXPECT_LE(back.memoryCounted, kLimit);
        } else {
            EXPECT_EQ(back.refusal, "its record would take more than the 4 MiB of memory a replay may use");
            EXPECT_EQ(back.memoryCounted, 0);
        }
        if (!AllocationPeak::available())
            continue;
        if (read) {
            EXPECT_LE(added, back.memoryCounted);
            // Counted with the heap's rounding, not far past what is held.
            EXPECT_GE(added, back.memoryCounted * 3 / 4);
        } else {
            EXPECT_LE(added, kLimit);
        }
    }
}

// What a list of replays reads: the header of a file alone, small or large
// (a cost that stays small whatever its turns hold), also of one whose turns
// are cut short, which the whole read refuses.
TEST_F(ReplayFile, AListReadsTheHeaderOfAFileAlone)
{
    TempDir dir;
    ScopedChdir inside(dir.path());
    const auto small = sampleReplay(true, 5);
    small->saveToFile("small.zyrrep");
    // Texts of megabytes.
    const auto large = sampleReplay(true, 5);
    for (int16_t k = 0; k <= 1000; ++k)
        large->spareTexts1[k] = std::string(kReplayTextLimit, 't');
    large->saveToFile("large.zyrrep");
    // Its turns cut short: the header still reads.
    std::string bytes = asText(large->serialized());
    bytes.resize(bytes.size() - 10);
    ASSERT_GT(writeCompressedDocument(bytes.data(), int32_t(bytes.size()), "cut.zyrrep", true, true), 0);

    for (const char* name : {"small.zyrrep", "large.zyrrep", "cut.zyrrep"}) {
        SCOPED_TRACE(name);
        CReplayInfo header;
        EXPECT_GT(header.loadHeaderFromFile(name), 0);
        EXPECT_FALSE(header.loaded);
        EXPECT_TRUE(header.headerRead);
        EXPECT_EQ(header.recordedAt, large->recordedAt);
        EXPECT_EQ(header.roleCount, 2);
        EXPECT_EQ(header.rounds, 4);
        EXPECT_EQ(header.participantRecords.size(), 2u);
        EXPECT_EQ(header.team, large->team);
        EXPECT_TRUE(header.actions.empty() && header.itemRecords.empty());
    }
    CReplayInfo whole;
    EXPECT_EQ(whole.loadFromFile("small.zyrrep"), small->estimateSize());
    EXPECT_TRUE(whole.sameContents(*small));
    EXPECT_EQ(whole.loadFromFile("large.zyrrep"), large->estimateSize());
    ExpectLogged refused("Replay cut.zyrrep is refused: ends inside its actions.");
    EXPECT_EQ(whole.loadFromFile("cut.zyrrep"), 0);
    EXPECT_FALSE(whole.loaded || whole.headerRead);
}

// A replay that is a link (handed beside the listed ones, or put in the
// place of one since the list was read) is not read: neither its header nor
// its whole, and no byte of what it leads to is handed on to be kept.
TEST_F(ReplayFile, AReplayThatIsALinkIsNotReadAndHandsOnNoByte)
{
    TempDir dir;
    ScopedChdir inside(dir.path());
    dir.makeDir("replay");
    const auto replay = sampleReplay(true, 5);
    replay->saveToFile("elsewhere.zyrrep");
    ASSERT_EQ(symlink("../elsewhere.zyrrep", "replay/linked.zyrrep"), 0);
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "header");
        ExpectLogged notFollowed("The player's file replay/linked.zyrrep is a symbolic link; it is not followed.");
        ExpectLogged refused("Replay replay/linked.zyrrep is refused");
        size_t taken = 0;
        CReplayInfo read;
        const int32_t size = whole ? read.loadFromFile("replay/linked.zyrrep", nullptr,
                                                       [&taken](const char*, size_t n) { taken += n; })
                                   : read.loadHeaderFromFile("replay/linked.zyrrep");
        EXPECT_EQ(size, 0);
        EXPECT_FALSE(read.loaded || read.headerRead);
        EXPECT_EQ(taken, 0u);
    }
    CReplayInfo byItsName;
    EXPECT_EQ(byItsName.loadFromFile("elsewhere.zyrrep"), replay->estimateSize());
}

// A read calls its pause point after every 4096 elements of the payload
// (here a collection of 65536 entries and the rest: at least 16 calls); a
// pause point that says stop ends the read there, refused as stopped, and
// the file's reader tells it as a trace, not as a fault.
TEST_F(ReplayFile, AReadCallsItsPausePointAsItGoesAndStopsWhereItSaysSo)
{
    const auto replay = sampleReplay(true, 5);
    for (int32_t k = 0; replay->internalArts.size() < size_t(kReplayMostNumbers); ++k)
        replay->internalArts[100000.0 + k] = 1;
    const std::string bytes = asText(replay->serialized());
    struct Row {
        int stopAt; // 0: never
        bool read;
    } rows[] = {{0, true}, {1, false}, {16, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stopAt);
        CReplayInfo back;
        int calls = 0;
        back.readPause = [&] { return ++calls != row.stopAt; };
        EXPECT_EQ(parseBytes(back, bytes) > 0, row.read);
        EXPECT_EQ(back.stopped, !row.read);
        if (row.read) {
            EXPECT_GE(calls, 16);
            EXPECT_TRUE(back.sameContents(*replay));
        } else {
            EXPECT_EQ(calls, row.stopAt);
            EXPECT_EQ(back.refusal, "its read was stopped");
            EXPECT_TRUE(back.internalArts.empty());
        }
    }

    TempDir folder;
    const std::string path = folder.file("long.zyrrep");
    ASSERT_EQ(replay->saveToFile(path.c_str()), 0);
    CReplayInfo back;
    back.readPause = [] { return false; };
    LoggedSince logged;
    EXPECT_EQ(back.loadFromFile(path.c_str()), 0);
    EXPECT_EQ(logged.consoleText(), "The read of replay " + path + " was stopped.\n");
    back.readPause = nullptr;
    EXPECT_GT(back.loadFromFile(path.c_str()), 0);
    EXPECT_FALSE(back.stopped);
}

// The unpack of a file looks at the input too: a payload of 8 MiB packed
// into a few bytes calls the pause point as it is unpacked, before anything
// of it is parsed, and stops there when told to.
TEST_F(ReplayFile, TheUnpackOfAFileCallsThePausePointToo)
{
    TempDir dir;
    const std::string zeros(size_t(8) << 20, '\0');
    const std::string path = dir.file("zeros.zyrrep");
    ASSERT_GT(writeCompressedDocument(zeros.data(), int32_t(zeros.size()), path.c_str(), true, true), 0);
    CReplayInfo back;
    int calls = 0;
    back.readPause = [&calls] { return ++calls < 0; };
    {
        LoggedSince logged;
        EXPECT_EQ(back.loadFromFile(path.c_str()), 0);
        EXPECT_EQ(logged.consoleText(), "The read of replay " + path + " was stopped.\n");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(back.stopped);
    // Unpacked whole, it is no replay.
    calls = 0;
    back.readPause = [&calls] { return ++calls > 0; };
    ExpectLogged refused("Replay " + path + " is refused: not a replay (magic).");
    EXPECT_EQ(back.loadFromFile(path.c_str()), 0);
    EXPECT_EQ(calls, 8 * 16 - 1);
    EXPECT_FALSE(back.stopped);
}

// A replay file that holds more than its document (one byte after it, or a
// hole to the largest size a replay may be) is listed by its header, read
// from the disk no further than the header needs, and refused when it is
// read whole, as soon as its document ends: only a file that is its document
// alone is read whole, and what the read took of it is the file's whole.  A
// header and a hole is refused by its header.
TEST_F(ReplayFile, AFileHoldingMoreThanItsDocumentIsListedAndRefusedWhole)
{
    TempDir dir;
    ScopedChdir inside(dir.path());
    const auto replay = sampleReplay(true, 5);
    ASSERT_EQ(replay->saveToFile("kept.zyrrep"), 0);
    const std::string document = dir.read("kept.zyrrep");
    dir.write("more.zyrrep", document + std::string(2, '\0'));
    ASSERT_TRUE(hostile_replays::writeHoled("holed.zyrrep", document, hostile_replays::kHoledReplayBytes));
    ASSERT_TRUE(hostile_replays::writeHoled("declared.zyrrep", hostile_replays::declaringHeader(),
                                            hostile_replays::kHoledReplayBytes));
    const int64_t kSmall = int64_t(16) << 20;

    for (const char* name : {"kept.zyrrep", "more.zyrrep", "holed.zyrrep"}) {
        SCOPED_TRACE(name);
        const AllocationPeak peak;
        CReplayInfo header;
        EXPECT_GT(header.loadHeaderFromFile(name), 0);
        EXPECT_EQ(header.roleCount, 2);
        if (AllocationPeak::available()) {
            EXPECT_LT(peak.addedBytes(), kSmall);
        }
    }
    {
        ExpectLogged refused("Replay declared.zyrrep is refused: its compressed document cannot be read");
        ExpectLogged damaged("declared.zyrrep");
        ExpectLogged notDecoded("数据解压时出错。");
        const AllocationPeak peak;
        CReplayInfo header;
        EXPECT_EQ(header.loadHeaderFromFile("declared.zyrrep"), 0);
        if (AllocationPeak::available()) {
            EXPECT_LT(peak.addedBytes(), kSmall);
        }
    }

    std::string taken;
    const auto took = [&taken](const char* bytes, size_t size) { taken.append(bytes, size); };
    CReplayInfo whole;
    EXPECT_EQ(whole.loadFromFile("kept.zyrrep", nullptr, took), replay->estimateSize());
    EXPECT_TRUE(taken == document);
    ExpectLogged holdsMore("已损坏：文档之后还有多余的数据。");
    for (const char* name : {"more.zyrrep", "holed.zyrrep"}) {
        SCOPED_TRACE(name);
        ExpectLogged refused(std::string("Replay ") + name + " is refused: its file holds more than its document.");
        const AllocationPeak peak;
        EXPECT_EQ(whole.loadFromFile(name, nullptr, took), 0);
        EXPECT_FALSE(whole.loaded);
        if (AllocationPeak::available()) {
            EXPECT_LT(peak.addedBytes(), kSmall);
        }
    }
}

TEST_F(ReplayFile, EveryCutOfAPayloadIsRefused)
{
    const std::string good = asText(sampleReplay(true, 4)->serialized());
    for (size_t cut = 0; cut < good.size(); cut += cut < 5300 ? 1 : 13) {
        CReplayInfo back;
        ASSERT_EQ(parseBytes(back, good.substr(0, cut)), 0) << cut;
    }
}

TEST_F(ReplayFile, APayloadAbove64MiBIsRefusedUnread)
{
    std::string bytes(size_t(kReplayPayloadLimit) + 1, '\0');
    const std::string good = asText(sampleReplay(false, 0)->serialized());
    bytes.replace(0, good.size(), good);
    CReplayInfo back;
    EXPECT_EQ(parseBytes(back, bytes), 0);
    EXPECT_EQ(back.refusal, "larger than 64 MiB");
    EXPECT_TRUE(back.version.empty());
}

TEST_F(ReplayFile, SavedFilesLoadBackAndRefusedOnesAreNotLoaded)
{
    TempDir dir;
    ScopedChdir inside(dir.path());
    const auto replay = sampleReplay(true, 3);
    bool sizeFault = true;
    EXPECT_EQ(replay->saveToFile("rep0.zyrrep", &sizeFault), 0);
    EXPECT_FALSE(sizeFault);
    CReplayInfo back;
    sizeFault = true;
    EXPECT_EQ(back.loadFromFile("rep0.zyrrep", &sizeFault), replay->estimateSize());
    EXPECT_FALSE(sizeFault);
    EXPECT_TRUE(back.loaded);
    EXPECT_TRUE(back.sameContents(*replay));

    // Saving again replaces the file whole.
    const auto other = sampleReplay(false, 1);
    EXPECT_EQ(other->saveToFile("rep0.zyrrep"), 0);
    CReplayInfo second;
    EXPECT_GT(second.loadFromFile("rep0.zyrrep"), 0);
    EXPECT_TRUE(second.sameContents(*other));

    {
        ExpectLogged refused("Replay newer.zyrrep is refused: newer version.");
        auto newer = sampleReplay(false, 1);
        newer->version = "V3.40";
        newer->saveToFile("newer.zyrrep");
        CReplayInfo read;
        EXPECT_EQ(read.loadFromFile("newer.zyrrep"), 0);
        EXPECT_FALSE(read.loaded);
        EXPECT_TRUE(read.newerVersion);
    }
    {
        ExpectLogged missing("missing.zyrrep");
        CReplayInfo read;
        EXPECT_EQ(read.loadFromFile("missing.zyrrep"), 0);
        EXPECT_FALSE(read.loaded);
    }
    {
        // A payload followed by bytes it does not use loads, with a warning
        // and the fault reported to the caller, who tells the player.
        ExpectLogged larger("Warning: replay文件的实际大小与预估不同。");
        std::string bytes = asText(replay->serialized()) + "tail";
        ASSERT_GT(writeCompressedDocument(bytes.data(), int32_t(bytes.size()), "tail.zyrrep", true, true), 0);
        CReplayInfo read;
        bool sizeFault = false;
        EXPECT_EQ(read.loadFromFile("tail.zyrrep", &sizeFault), int32_t(bytes.size()));
        EXPECT_TRUE(sizeFault);
        EXPECT_TRUE(read.loaded);
    }
}

TEST_F(ReplayFile, ARecordTooLargeToReadIsNotSaved)
{
    TempDir dir;
    ScopedChdir inside(dir.path());
    auto replay = sampleReplay(true, 0);
    replay->spareTexts1[1] = std::string(size_t(kReplayPayloadLimit), 's');
    ExpectLogged refused("Replay huge.zyrrep is not saved");
    int writeError = -1;
    EXPECT_EQ(replay->saveToFile("huge.zyrrep", nullptr, &writeError), -1);
    EXPECT_EQ(writeError, 0); // refused before the writing
    EXPECT_FALSE(dir.exists("huge.zyrrep"));
}

TEST_F(ReplayFile, ADocumentDeclaringMoreThan64MiBIsNotDecoded)
{
    TempDir dir;
    ScopedChdir inside(dir.path());
    std::string file(compressedFileMagic, sizeof compressedFileMagic);
    file += std::string("\0\0", 2);
    const uint32_t declared = uint32_t(kReplayPayloadLimit) + 1;
    file.append(reinterpret_cast<const char*>(&declared), 4);
    file += std::string(100, 'x');
    dir.write("big.zyrrep", file);
    ExpectLogged refused("big.zyrrep");
    CReplayInfo read;
    EXPECT_EQ(read.loadFromFile("big.zyrrep"), 0);
    EXPECT_FALSE(read.loaded);
}

TEST_F(ReplayFile, AnIndependentReaderReadsOurPayloadAndWritesTheSameBytes)
{
    TempDir dir;
    for (bool tables : {false, true}) {
        SCOPED_TRACE(tables);
        const auto replay = sampleReplay(tables, 5);
        dir.write("ours", asText(replay->serialized()));
        const ProgramResult copied = runProgram({"python3", kScript, "copy", dir.file("ours"), dir.file("theirs")},
                                                dir.path());
        ASSERT_EQ(copied.exitStatus, 0) << copied.output;
        EXPECT_EQ(dir.read("theirs"), dir.read("ours"));
        const ProgramResult summary = runProgram({"python3", kScript, "summary", dir.file("ours")}, dir.path());
        ASSERT_EQ(summary.exitStatus, 0) << summary.output;
        EXPECT_EQ(summary.output, std::string("version V3.30 mode 1 roles 2 rounds 4 result 1 participants 2 actions 5 "
                                              "commands 6 snapshots 7 buffs 4 items ") +
                                      (tables ? "2" : "-1") + "\n");
    }
}

TEST_F(ReplayFile, OurReaderReadsAnIndependentWritersPayload)
{
    TempDir dir;
    const ProgramResult written = runProgram({"python3", kScript, "write", dir.file("theirs")}, dir.path());
    ASSERT_EQ(written.exitStatus, 0) << written.output;
    const std::string theirs = dir.read("theirs");
    CReplayInfo replay;
    ASSERT_EQ(parseBytes(replay, theirs), int32_t(theirs.size())) << replay.refusal;
    EXPECT_EQ(replay.estimateSize(), int32_t(theirs.size()));
    EXPECT_EQ(replay.build, "Build20121125");
    EXPECT_EQ(replay.battleMode, 2);
    EXPECT_EQ(replay.knowledgeCap, 230);
    EXPECT_EQ(replay.battleNumber, 1);
    EXPECT_EQ(replay.rounds, 7);
    EXPECT_EQ(replay.bag[0].item, 5);
    EXPECT_EQ(replay.bag[1].item, -1);
    EXPECT_EQ(replay.craftedArmourLightArt, 13);
    EXPECT_EQ(replay.participantRoles, (std::vector<int16_t>{0, 7}));
    EXPECT_EQ(replay.participantRecords[1][0], int16_t(7 | 8 << 8));
    EXPECT_EQ(replay.listTables.suitCount, 4);
    EXPECT_EQ(replay.itemRecords.size(), 2u);
    EXPECT_EQ(replay.artRecords.at(12)[0], 0x0303);
    ASSERT_NE(replay.internalArts.find(1), nullptr);
    EXPECT_EQ(*replay.internalArts.find(1), 7);
    EXPECT_EQ(replay.stateSkillTable.at(12).otherSideValue, 5);
    ASSERT_EQ(replay.actions.size(), 2u);
    EXPECT_EQ(replay.actions[0].actor, -1);
    EXPECT_TRUE(isSetSeparator(replay.actions[0].baseStates[1]));
    EXPECT_EQ(replay.actions[1].attacks[0].art, 12);
    EXPECT_EQ(replay.actions[1].attacks[0].hits, 2);
    EXPECT_EQ(replay.actions[1].attacks[0].moveX, 3);
    ASSERT_EQ(replay.actions[1].damageLists.size(), 2u);
    EXPECT_TRUE(replay.actions[1].damageLists[0].empty());
    EXPECT_EQ(replay.actions[1].damageLists[1][0].hpChange, -30);
    EXPECT_EQ(replay.actions[1].damageLists[1][0].newBuffs.size(), 2u);
    EXPECT_EQ(asText(replay.serialized()), theirs);
}

// The kept replays of the demo's battles: each payload read gives a record
// that is written back to the same bytes and measured at their size.
TEST_F(ReplayFile, TheKeptReplaysWriteBackTheirOwnBytes)
{
    const std::string folder = std::string(MIREL_SOURCE_DIR) + "/tests/fixtures/replays/";
    for (const char* name : {"bandits_turns.zyrrep", "bandits_half_real_time.zyrrep", "sparring_turns.zyrrep"}) {
        SCOPED_TRACE(name);
        char* buffer = nullptr;
        const int32_t size = readCompressedDocument((folder + name).c_str(), buffer, uint32_t(kReplayPayloadLimit));
        ASSERT_GT(size, 0);
        const std::string kept(buffer, size_t(size));
        deleteBuffer(buffer);
        CReplayInfo replay;
        ASSERT_EQ(parseBytes(replay, kept), size) << replay.refusal;
        EXPECT_EQ(replay.payloadSize(), size);
        EXPECT_TRUE(asText(replay.serialized()) == kept);
    }
}

} // namespace
