// The replay file: the payload's layout, written once and walked to write,
// read (refusing what its bytes cannot hold before it allocates anything) and
// measure it, and the file inside the game's compressed document, written
// atomically.
#include "battle/replays/replay_info.h"

#include "base/log.h"
#include "battle/loop/round_limits.h"
#include "files/player_file_gate.h"
#include "files/compressed_file.h"
#include "files/file_services.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace {

constexpr size_t kCommandSlotBytes = attack_info::kBytes;
constexpr size_t kCommandBytesKept = attack_info::kBytes - 1;
constexpr size_t kSnapshotMinBytes = RoleActionEffect::kImageBytes + 4;
constexpr size_t kActionMinBytes = 5 + 4 + 4 + 4;
constexpr size_t kStateSkillBytes = 18;

// The payload's layout is written once, in the walk functions below, and
// walked three ways: by a writer, by a reader (which never reads past the end
// and takes no count the bytes left cannot hold, nor one past what a battle
// can record) and by a measure.  A walk function takes the record as const to
// write or measure it and as mutable to read it; only a list's length and its
// emptying depend on the way.
//
// What bounds each count a reader takes (beyond the bytes left, which hold
// every element in at least its stored size, and the memory, below):
//   magic, version, build     read as at most 30, 10000 and 10000 bytes
//   rounds                    0..32767 (a role's round count is an int16);
//                             a turn-based battle's at most 151: the battle is
//                             lost after round 151's actions
//   items obtained            65536: a set of item numbers
//   party                     its 30 slots
//   participants              142: the roles a battle's record puts on the
//                             field as it starts (12 allies, 30 of the
//                             player's slots, 100 enemies)
//   item and art records,     65536 each: one per number (duplicates keep the
//   texts, collections,       last); a text's length read as at most 10000
//   state skills
//   round markers             one a round the battle can play and two more
//                             (the round after the last; a first marker)
//   turns of a role           4 a round (kReplayTurnsPerRoleAndRound) in each
//                             round the battle can play and one more: a
//                             half-real-time battle plays a role's rounds up
//                             to 301, a turn-based one 151 rounds, whatever
//                             larger count a script wrote
//   commands of a turn        64 for each role on the field
//                             (kReplayCommandsPerTurnAndRole): the
//                             participants, or more once a later role takes
//                             a turn
//   lists of a turn           one after each of its commands at most
//   effects of a list         only the memory: a place holds a set for every
//                             apply its scripts make, each of a snapshot per
//                             role
//   new buffs of an effect    9 states and 32768 arts (kMostBuffKeys)
// and the memory of the whole record, 128 MiB (kReplayRecordMemoryLimit),
// counted as it is set aside: a counted list gets room for exactly its count
// (refused before it is reserved when that room would pass the limit), an
// element of a set or map a tree node, a collection the blocks it grows
// through, a text longer than its string keeps in place a block; each block
// with the heap's rounding.  No record of a payload that passes every bound
// takes more.

// The most elements a battle can record in a list, and what a reader says of
// a payload that counts more.
struct ReplayBound {
    int64_t most = std::numeric_limits<int32_t>::max();
    const char* what = nullptr;
    // The commands of a turn, told with their bound and the roles.
    int64_t ofRoles = 0;
};

constexpr ReplayBound kObtainedItemsBound{kReplayMostNumbers, "more items obtained than there are item numbers"};
constexpr ReplayBound kPartyBound{kTeamSlots, "a party of more than its 30 slots"};
constexpr ReplayBound kParticipantsBound{kReplayMostParticipants,
                                     "more participants than the 142 role slots of a battle"};
constexpr ReplayBound kItemRecordsBound{kReplayMostNumbers, "more item records than there are item numbers"};
constexpr ReplayBound kArtRecordsBound{kReplayMostNumbers, "more art records than there are art numbers"};
constexpr ReplayBound kTextsBound{kReplayMostNumbers, "more texts than there are text numbers"};
constexpr ReplayBound kCollectionBound{kReplayMostNumbers, "a script collection of more entries than there are arts"};
constexpr ReplayBound kStateSkillsBound{kReplayMostNumbers, "more state skills than there are arts"};

// What the writer and the measure share: values, counts and texts go out
// as bytes.
template <class Way>
struct PayloadOutput {
    static constexpr bool kReads = false;

    template <class T>
    bool value(const T& v)
    {
        return way().bytes(&v, sizeof v);
    }
    bool count(int32_t n, size_t /*each*/, const ReplayBound& /*bound*/ = {}) { return value(n); }
    bool text(const std::string& s, uint32_t /*limit*/)
    {
        return count(int32_t(s.size()), 1) && way().bytes(s.data(), s.size());
    }
    bool counted(const ReplayAction& /*action*/) { return true; }
    ReplayBound commandBound(int16_t /*actor*/) const { return {}; }
    bool spend(int64_t /*bytes*/) { return true; }

private:
    Way& way() { return static_cast<Way&>(*this); }
};

// Writes little-endian values at a cursor.
struct PayloadWriter : PayloadOutput<PayloadWriter> {
    explicit PayloadWriter(uint8_t*& cursor) : at(cursor) {}
    uint8_t*& at;

    bool bytes(const void* data, size_t size)
    {
        if (size > 0)
            std::memcpy(at, data, size);
        at += size;
        return true;
    }
    bool effect(const RoleActionEffect& effect)
    {
        effect.serialize(at);
        return true;
    }
};

// The heap's room for a block of `bytes`, its rounding included: glibc's
// malloc puts a small block in a chunk of the request and an 8-byte head
// rounded up to 16 bytes, at least 32; a block from 128 KiB on gets whole
// pages of its own and a 16-byte head.
constexpr int64_t kHeapMappedBlock = int64_t(128) << 10;
constexpr int64_t heapBlockBytes(int64_t bytes)
{
    if (bytes <= 0)
        return 0;
    if (bytes >= kHeapMappedBlock)
        return (bytes + 16 + 4095) / 4096 * 4096;
    return std::max<int64_t>(32, (bytes + 8 + 15) / 16 * 16);
}

// The block of a set's or map's element: a tree node of a colour and three
// links (32 bytes) before the value.
template <class Value>
constexpr int64_t kTreeNodeBytes = heapBlockBytes((32 + int64_t(sizeof(Value)) + 7) / 8 * 8);

// The block a string keeps a text of that length in: none within its own 15
// bytes; a longer one gets room for at least 30 characters and the ending 0.
constexpr int64_t textBlockBytes(int64_t length)
{
    return length <= 15 ? 0 : heapBlockBytes(std::max<int64_t>(length, 30) + 1);
}

// The blocks a collection of that many entries sets aside while it is
// filled, and those it keeps once filled (the new entry list and index; the
// blocks they grew out of are gone).
struct CollectionRoom {
    int64_t peak = 0;
    int64_t kept = 0;
};
CollectionRoom collectionRoom(size_t entries)
{
    const std::array<size_t, 4> blocks = VELTCollection::peakBlocks(entries);
    CollectionRoom room;
    for (const size_t block : blocks)
        room.peak += heapBlockBytes(int64_t(block));
    room.kept = heapBlockBytes(int64_t(blocks[0])) + heapBlockBytes(int64_t(blocks[2]));
    return room;
}

// The room of a counted list held in exactly its count of elements: a
// vector reserved for it (the same vector read again first empties its old
// room), a collection the blocks it grows through, a set or map a node each
// (counted as each element comes, by walkRun).
template <class Container>
constexpr bool kExactRoom = requires(Container& c) { c.reserve(size_t(0)); };
template <class Container>
void setExactRoom(Container& container, size_t n)
{
    Container fresh;
    fresh.reserve(n);
    container.swap(fresh);
}

// Reads little-endian values, never past `end`; every read is false when the
// bytes do not hold it, or when it counts more than a battle records (then
// `bound` says what).
struct PayloadReader {
    static constexpr bool kReads = true;
    const uint8_t*& at;
    const uint8_t* end;
    std::string bound;
    // The battle's mode, rounds and participants, once read, and the round
    // markers read so far, the turns of each battle index and the greatest
    // battle index among them.
    int32_t battleMode = 1;
    int64_t rounds = kReplayMostRounds;
    int64_t participants = kReplayMostParticipants;
    int64_t markers = 0;
    std::vector<uint16_t> turnsOf;
    int64_t greatestActor = -1;
    // The memory the record read so far takes, and the most it may take.
    int64_t memory = 0;
    int64_t memoryLimit = kReplayRecordMemoryLimit;
    // The pause point of the read, the elements read since it was last
    // called, and whether it stopped the read.
    const std::function<bool()>* pause = nullptr;
    int32_t sincePause = 0;
    bool stopped = false;

    size_t left() const { return size_t(end - at); }
    // Memory about to be set aside, within the record's limit.
    bool spend(int64_t size)
    {
        memory += size;
        if (memory <= memoryLimit)
            return true;
        bound = "its record would take more than the " + std::to_string(memoryLimit >> 20) +
                " MiB of memory a replay may use";
        return false;
    }
    // Memory counted that is no longer held.
    void release(int64_t size) { memory -= size; }
    // One element read: the pause point comes after every
    // kReplayReadPauseSteps, and may stop the read.
    bool step()
    {
        if (++sincePause < kReplayReadPauseSteps || !pause || !*pause)
            return true;
        sincePause = 0;
        if ((*pause)())
            return true;
        stopped = true;
        bound = "its read was stopped";
        return false;
    }
    bool bytes(void* out, size_t size)
    {
        if (left() < size)
            return false;
        if (size > 0)
            std::memcpy(out, at, size);
        at += size;
        return true;
    }
    template <class T>
    bool value(T& v)
    {
        return bytes(&v, sizeof v);
    }
    // A count of elements of at least `each` bytes that the bytes left can
    // hold, and at most the bound's.
    bool count(int32_t& n, size_t each, const ReplayBound& limit = {})
    {
        if (!value(n) || n < 0)
            return false;
        if (n > limit.most) {
            bound = limit.what ? limit.what
                               : "a turn of more commands than the " + std::to_string(limit.most) + " its " +
                                     std::to_string(limit.ofRoles) + " roles can give";
            return false;
        }
        return left() / each >= size_t(n);
    }
    // A text whose stored length is read as at most `limit` (unsigned: a
    // negative length is the limit too).
    bool text(std::string& s, uint32_t limit)
    {
        uint32_t length = 0;
        if (!value(length))
            return false;
        length = std::min(length, limit);
        if (left() < length || !spend(textBlockBytes(length)))
            return false;
        s.assign(reinterpret_cast<const char*>(at), length);
        at += length;
        return true;
    }
    bool effect(RoleActionEffect& effect)
    {
        int32_t buffs = 0;
        if (left() >= kSnapshotMinBytes)
            std::memcpy(&buffs, at + RoleActionEffect::kImageBytes, sizeof buffs);
        if (buffs > kMostBuffKeys) {
            bound = "an effect with more new buffs than the 9 states and 32768 arts";
            return false;
        }
        const CollectionRoom room = collectionRoom(size_t(std::max(buffs, 0)));
        if (!spend(room.peak) || !effect.parse(at, end))
            return false;
        release(room.peak - room.kept);
        return true;
    }
    // The rounds the battle can have played: its count, up to the round
    // that ends its mode's limit.
    int64_t playedRounds() const { return std::min<int64_t>(rounds, roundLimitOfMode(battleMode) + 1); }
    // The roles on the field: the participants, or more once a later role
    // took a turn.
    int64_t roles() const { return std::max(participants, greatestActor + 1); }
    // The commands a turn of that battle index can give.
    ReplayBound commandBound(int16_t actor)
    {
        greatestActor = std::max(greatestActor, int64_t(actor));
        return ReplayBound{kReplayCommandsPerTurnAndRole * roles(), nullptr, roles()};
    }
    // A turn read: no more round markers than the rounds have (one each and
    // two more), and no more turns of a role than it takes in them.  A
    // negative battle index other than -1 plays as a round marker.
    bool counted(const ReplayAction& action)
    {
        if (action.actor < 0) {
            if (++markers > playedRounds() + 2) {
                bound = "more round markers than its " + std::to_string(playedRounds()) + " rounds have";
                return false;
            }
            return true;
        }
        if (turnsOf.empty()) {
            if (!spend(heapBlockBytes(int64_t(INT16_MAX + 1) * int64_t(sizeof(uint16_t)))))
                return false;
            turnsOf.assign(size_t(INT16_MAX) + 1, 0);
        }
        const int64_t most = kReplayTurnsPerRoleAndRound * (playedRounds() + 1);
        if (++turnsOf[size_t(action.actor)] > most) {
            bound = "more turns of battle role " + std::to_string(action.actor) + " than the " +
                    std::to_string(most) + " a role takes in its " + std::to_string(playedRounds()) + " rounds";
            return false;
        }
        return true;
    }
};

// Counts the bytes a writer would write.
struct PayloadMeasure : PayloadOutput<PayloadMeasure> {
    int64_t size = 0;

    bool bytes(const void* /*data*/, size_t n)
    {
        size += int64_t(n);
        return true;
    }
    bool effect(const RoleActionEffect& effect)
    {
        size += effect.serializedSize();
        return true;
    }
};

// The state block's fields at their offsets, written into or read from a
// block of kReplayStateBytes.
struct BlockWriter {
    uint8_t* block;
    template <class T>
    void at(int offset, const T& value)
    {
        std::memcpy(block + offset, &value, sizeof value);
    }
};

struct BlockReader {
    const uint8_t* block;
    template <class T>
    void at(int offset, T& value)
    {
        std::memcpy(&value, block + offset, sizeof value);
    }
};

template <class Block, class Replay>
void walkStateFields(Block& block, Replay& r)
{
    using O = ReplayStateOffset;
    static_assert(O::Bag + sizeof(BagSlot) * kBagSlots == O::CraftedItem);
    static_assert(O::BattleRecord + sizeof(BattleRecord) == O::Reserved);
    static_assert(O::Reserved + kReplayReservedBytes == O::End);
    block.at(O::TablesIncluded, r.tablesIncluded);
    block.at(O::RecordedAt, r.recordedAt);
    block.at(O::BattleMode, r.battleMode);
    block.at(O::Playthrough, r.playthrough);
    block.at(O::Difficulty, r.difficulty);
    block.at(O::KnowledgeCap, r.knowledgeCap);
    block.at(O::PlaythroughBonus, r.playthroughBonus);
    block.at(O::BattleNumber, r.battleNumber);
    block.at(O::BattleMap, r.battleMap);
    block.at(O::AdjustNpc, r.adjustNpc);
    block.at(O::RoleCount, r.roleCount);
    block.at(O::Rounds, r.rounds);
    block.at(O::Result, r.result);
    block.at(O::Bag, r.bag);
    block.at(O::CraftedItem, r.craftedItem);
    block.at(O::CraftedArmourInternalArt, r.craftedArmourInternalArt);
    block.at(O::CraftedArmourLightArt, r.craftedArmourLightArt);
    block.at(O::BattleRecord, r.battleRecord);
    block.at(O::Reserved, r.reserved);
}

// A list's element count: the list's own when writing, the stored one
// (checked against the bytes left, each element at least `each` bytes) when
// reading.
template <class Io, class List>
bool walkCount(Io& io, const List& list, int32_t& n, size_t each, const ReplayBound& bound)
{
    n = int32_t(list.size());
    return io.count(n, each, bound);
}

// A counted run of plain values stored as they lie in memory, read into
// room of exactly their count.
template <class Io, class Values>
bool walkValues(Io& io, Values& values, const ReplayBound& bound = {})
{
    using T = typename std::remove_const_t<Values>::value_type;
    int32_t n = 0;
    if (!walkCount(io, values, n, sizeof(T), bound))
        return false;
    if constexpr (Io::kReads) {
        if (!io.spend(heapBlockBytes(int64_t(n) * int64_t(sizeof(T)))))
            return false;
        setExactRoom(values, size_t(n));
        values.resize(size_t(n));
    }
    return io.bytes(values.data(), size_t(n) * sizeof(T));
}

// A counted run of elements, each walked by `one`; read, each is walked into
// a new Element and handed to `keep` with the container emptied first.  The
// room is counted before it is set aside (kExactRoom): a list's or a
// collection's for the whole count at once, a set's or map's node as each
// element comes (elements with a key already there counted all the same).
template <class Element, class Io, class Container, class One, class Keep>
bool walkRun(Io& io, Container& container, size_t each, One one, Keep keep, const ReplayBound& bound = {})
{
    int32_t n = 0;
    if (!walkCount(io, container, n, each, bound))
        return false;
    if constexpr (Io::kReads) {
        container.clear();
        int64_t perElement = 0;
        CollectionRoom room;
        if constexpr (std::is_same_v<Container, VELTCollection>) {
            room = collectionRoom(size_t(n));
            if (!io.spend(room.peak))
                return false;
        } else if constexpr (kExactRoom<Container>) {
            if (!io.spend(heapBlockBytes(int64_t(n) * int64_t(sizeof(Element)))))
                return false;
            setExactRoom(container, size_t(n));
        } else {
            perElement = kTreeNodeBytes<typename Container::value_type>;
        }
        for (int32_t i = 0; i < n; ++i) {
            if (!io.spend(perElement) || !io.step())
                return false;
            Element element{};
            if (!one(io, element))
                return false;
            keep(container, std::move(element));
        }
        io.release(room.peak - room.kept);
        return true;
    } else {
        for (const auto& element : container)
            if (!one(io, element))
                return false;
        return true;
    }
}

// A counted run of int16 values held as a set.
template <class Io, class Set>
bool walkNumberSet(Io& io, Set& set, const ReplayBound& bound)
{
    return walkRun<int16_t>(
        io, set, sizeof(int16_t), [](auto& way, auto& number) { return way.value(number); },
        [](auto& numbers, int16_t number) { numbers.insert(number); }, bound);
}

// A counted run of list elements, each walked by `one`.
template <class Io, class List, class One>
bool walkList(Io& io, List& list, size_t each, One one, const ReplayBound& bound = {})
{
    return walkRun<typename std::remove_const_t<List>::value_type>(
        io, list, each, one, [](auto& elements, auto&& element) { elements.push_back(std::move(element)); },
        bound);
}

// A counted run of (key, value) entries, each walked by `entry`, in the
// table's order.
template <class Key, class Value, class Io, class Table, class Entry>
bool walkEntries(Io& io, Table& table, size_t each, Entry entry, const ReplayBound& bound)
{
    return walkRun<std::pair<Key, Value>>(
        io, table, each, [entry](auto& way, auto& item) { return entry(way, item.first, item.second); },
        [](auto& entries, auto&& item) { entries[item.first] = std::move(item.second); }, bound);
}

template <class Io, class List>
bool walkEffects(Io& io, List& list)
{
    return walkList(io, list, kSnapshotMinBytes, [](auto& way, auto& effect) { return way.effect(effect); });
}

// A command keeps its bytes but the last, which is stored as 0 and read as 0.
template <class Io, class Command>
bool walkCommand(Io& io, Command& command)
{
    uint8_t last = 0;
    if (!io.bytes(&command, kCommandBytesKept) || !io.value(last))
        return false;
    if constexpr (Io::kReads)
        command.reserved49 = 0;
    return true;
}

template <class Io, class Action>
bool walkAction(Io& io, Action& action)
{
    // The commands a turn can give; the lists of effects follow commands,
    // one after each at most.
    if (!io.value(action.actor) || !io.value(action.round) || !io.value(action.actsAgain))
        return false;
    return walkList(
               io, action.attacks, kCommandSlotBytes,
               [](auto& way, auto& command) { return walkCommand(way, command); }, io.commandBound(action.actor)) &&
           walkEffects(io, action.baseStates) &&
           walkList(
               io, action.damageLists, 4, [](auto& way, auto& list) { return walkEffects(way, list); },
               ReplayBound{int64_t(action.attacks.size()), "a turn with more lists of effects than commands"});
}

template <class Io, class Replay>
bool walkVersions(Io& io, Replay& r)
{
    return io.text(r.version, kReplayTextLimit) && io.text(r.build, kReplayTextLimit);
}

template <class Io, class Replay>
bool walkStateBlock(Io& io, Replay& r)
{
    uint8_t block[kReplayStateBytes];
    if constexpr (Io::kReads) {
        if (!io.bytes(block, sizeof block))
            return false;
        r.readStateBlock(block);
        return true;
    } else {
        r.writeStateBlock(block);
        return io.bytes(block, sizeof block);
    }
}

template <class Io, class Replay>
bool walkParticipants(Io& io, Replay& r)
{
    return walkValues(io, r.team, kPartyBound) && walkValues(io, r.participantRoles, kParticipantsBound) &&
           walkValues(io, r.participantTeams, kParticipantsBound) &&
           walkValues(io, r.participantNpc, kParticipantsBound) &&
           walkValues(io, r.participantX, kParticipantsBound) && walkValues(io, r.participantY, kParticipantsBound) &&
           walkValues(io, r.participantRecords, kParticipantsBound);
}

// A record read without tables holds none.
void emptyTables(CReplayInfo& r)
{
    r.itemRecords.clear();
    r.artRecords.clear();
    r.spareTexts1.clear();
    r.spareTexts2.clear();
    r.internalArts.clear();
    r.lightArts.clear();
    r.stateArts.clear();
    r.teamStateArts.clear();
    r.stateSkillTable.clear();
}

// The tables a record may carry (when `tablesIncluded`).
template <class Io, class Replay>
bool walkTables(Io& io, Replay& r)
{
    if constexpr (Io::kReads)
        emptyTables(r);
    if (!r.tablesIncluded)
        return true;
    const auto record = [](auto& way, auto& number, auto& value) {
        return way.value(number) && way.bytes(&value, sizeof value);
    };
    const auto text = [](auto& way, auto& key, auto& value) {
        return way.value(key) && way.text(value, kReplayTextLimit);
    };
    const auto numbers = [](auto& way, auto& key, auto& value) { return way.value(key) && way.value(value); };
    const auto stateSkill = [](auto& way, auto& key, auto& entry) {
        uint16_t unused = 0;
        return way.value(key) && way.value(entry.art) && way.value(unused) && way.value(entry.firstValue) &&
               way.value(entry.ownSideValue) && way.value(entry.otherSideValue);
    };
    return io.bytes(&r.listTables, sizeof r.listTables) &&
           walkEntries<int16_t, ItemRecord>(io, r.itemRecords, 2 + sizeof(ItemRecord), record, kItemRecordsBound) &&
           walkEntries<int16_t, SkillRecord>(io, r.artRecords, 2 + sizeof(SkillRecord), record, kArtRecordsBound) &&
           walkEntries<int16_t, std::string>(io, r.spareTexts1, 6, text, kTextsBound) &&
           walkEntries<int16_t, std::string>(io, r.spareTexts2, 6, text, kTextsBound) &&
           walkEntries<double, double>(io, r.internalArts, 16, numbers, kCollectionBound) &&
           walkEntries<double, double>(io, r.lightArts, 16, numbers, kCollectionBound) &&
           walkEntries<double, double>(io, r.stateArts, 16, numbers, kCollectionBound) &&
           walkEntries<double, double>(io, r.teamStateArts, 16, numbers, kCollectionBound) &&
           walkEntries<int16_t, StateSkillEntry>(io, r.stateSkillTable, kStateSkillBytes, stateSkill,
                                                 kStateSkillsBound);
}

// Every participant list holds the role count's entries.
bool participantsAgree(const CReplayInfo& r)
{
    const size_t roles = r.participantRoles.size();
    return r.roleCount >= 0 && size_t(r.roleCount) == roles && r.participantTeams.size() == roles &&
           r.participantNpc.size() == roles && r.participantX.size() == roles && r.participantY.size() == roles &&
           r.participantRecords.size() == roles;
}

// The parts of the payload after its version texts, in their order.
enum class BodyPart { StateBlock, ObtainedItems, Participants, Tables, Actions };

// The body, part by part; `done`(part, walked) answers whether to go on (the
// reader refuses there and checks what it has read).
template <class Io, class Replay, class Done>
bool walkBody(Io& io, Replay& r, Done done)
{
    return done(BodyPart::StateBlock, walkStateBlock(io, r)) &&
           done(BodyPart::ObtainedItems, walkNumberSet(io, r.itemsObtained, kObtainedItemsBound)) &&
           done(BodyPart::Participants, walkParticipants(io, r)) && done(BodyPart::Tables, walkTables(io, r)) &&
           done(BodyPart::Actions,
                walkList(io, r.actions, kActionMinBytes,
                         [](auto& way, auto& action) { return walkAction(way, action) && way.counted(action); }));
}

// The whole payload, written or measured.
template <class Io>
bool walkPayload(Io& io, const CReplayInfo& r)
{
    return io.text(r.magic, kReplayMagicLimit) && walkVersions(io, r) &&
           walkBody(io, r, [](BodyPart, bool walked) { return walked; });
}

} // namespace

// ---------------------------------------------------------------------------
// One action

int64_t ReplayAction::serializedSize() const
{
    PayloadMeasure measure;
    walkAction(measure, *this);
    return measure.size;
}

void ReplayAction::serialize(uint8_t*& cursor) const
{
    PayloadWriter out{cursor};
    walkAction(out, *this);
}

bool ReplayAction::parse(const uint8_t*& cursor, const uint8_t* end)
{
    PayloadReader in{cursor, end};
    return walkAction(in, *this);
}

// ---------------------------------------------------------------------------
// The state block

void CReplayInfo::writeStateBlock(uint8_t* block) const
{
    std::memset(block, 0, kReplayStateBytes);
    BlockWriter out{block};
    walkStateFields(out, *this);
}

void CReplayInfo::readStateBlock(const uint8_t* block)
{
    BlockReader in{block};
    walkStateFields(in, *this);
}

// ---------------------------------------------------------------------------
// The payload

int32_t CReplayInfo::estimateSize() const
{
    const int64_t size = payloadSize();
    return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(size);
}

int64_t CReplayInfo::payloadSize() const
{
    PayloadMeasure measure;
    walkPayload(measure, *this);
    return measure.size;
}

int32_t CReplayInfo::serialize(uint8_t*& cursor) const
{
    uint8_t* const start = cursor;
    PayloadWriter out{cursor};
    walkPayload(out, *this);
    return int32_t(cursor - start);
}

std::vector<uint8_t> CReplayInfo::serialized() const
{
    std::vector<uint8_t> bytes(static_cast<size_t>(payloadSize()));
    uint8_t* cursor = bytes.data();
    bytes.resize(size_t(serialize(cursor)));
    return bytes;
}

bool CReplayInfo::refuse(const char* why)
{
    refusal = why;
    return false;
}

int32_t CReplayInfo::parse(const uint8_t*& cursor, const uint8_t* end, int64_t memoryLimit)
{
    return parsePayload(cursor, end, true, memoryLimit);
}

int32_t CReplayInfo::parseHeader(const uint8_t*& cursor, const uint8_t* end)
{
    return parsePayload(cursor, end, false, kReplayRecordMemoryLimit);
}

int32_t CReplayInfo::parsePayload(const uint8_t*& cursor, const uint8_t* end, bool whole, int64_t memoryLimit)
{
    memoryCounted = 0;
    const uint8_t* const start = cursor;
    loaded = false;
    headerRead = false;
    newerVersion = false;
    stopped = false;
    refusal.clear();
    rewind();
    if (end - cursor > kReplayPayloadLimit) {
        refuse("larger than 64 MiB");
        return 0;
    }
    PayloadReader in{cursor, end};
    // A stored magic longer than any replay's is no replay's.
    uint32_t length = 0;
    if (!in.value(length) || length > kReplayMagicLimit || in.left() < length ||
        !(magic.assign(reinterpret_cast<const char*>(in.at), length), in.at += length, magic == kReplayMagic)) {
        refuse("not a replay (magic)");
        return 0;
    }
    if (!walkVersions(in, *this)) {
        refuse("ends inside its version texts");
        return 0;
    }
    if (replayVersionIsNewer(version)) {
        // The state block stays for the panel's message.
        if (in.left() >= size_t(kReplayStateBytes))
            readStateBlock(in.at);
        newerVersion = true;
        refuse("newer version");
        return 0;
    }
    if (replayVersionIsTooOld(version)) {
        refuse("older than the compatible version");
        return 0;
    }
    bool read = false;
    try {
        // The version texts' blocks count with the body's room.
        read = parseBody(cursor, end, whole, memoryLimit, in.memory);
    } catch (const std::bad_alloc&) {
        // A record as large as its counts say, which this machine cannot hold:
        // refused like one that no battle records.
        read = refuse("its record does not fit in the memory left");
    }
    if (!read) {
        dropBody();
        memoryCounted = 0;
        return 0;
    }
    headerRead = true;
    loaded = whole;
    return int32_t(cursor - start);
}

void CReplayInfo::dropBody()
{
    // The memory a large refused record held goes back at once.
    std::set<int16_t>().swap(itemsObtained);
    std::vector<int16_t>().swap(team);
    std::vector<int16_t>().swap(participantRoles);
    std::vector<uint8_t>().swap(participantTeams);
    std::vector<uint8_t>().swap(participantNpc);
    std::vector<int16_t>().swap(participantX);
    std::vector<int16_t>().swap(participantY);
    std::vector<RoleRecord>().swap(participantRecords);
    emptyTables(*this);
    std::vector<ReplayAction>().swap(actions);
}

bool CReplayInfo::parseBody(const uint8_t*& cursor, const uint8_t* end, bool whole, int64_t memoryLimit,
                            int64_t memorySpent)
{
    PayloadReader in{cursor, end};
    in.memoryLimit = memoryLimit;
    in.memory = memorySpent;
    in.pause = &readPause;
    struct Counted {
        CReplayInfo& record;
        const PayloadReader& reader;
        ~Counted()
        {
            record.memoryCounted = reader.memory;
            record.stopped = reader.stopped;
        }
    } counted{*this, in};
    const auto ended = [this, &in](const char* where) { return refuse(in.bound.empty() ? where : in.bound.c_str()); };
    bool headerDone = false;
    const bool walked = walkBody(in, *this, [&](BodyPart part, bool partWalked) {
        switch (part) {
        case BodyPart::StateBlock:
            if (!partWalked)
                return ended("ends inside its state block");
            if (battleMode < 1 || battleMode > 2)
                return refuse("battle mode outside 1..2");
            if (result < 1 || result > 2)
                return refuse("result outside 1..2");
            if (rounds < 0 || rounds > kReplayMostRounds)
                return refuse("rounds outside 0..32767");
            // The turn-based battle's round count is its own (no script
            // writes it): it ends after the round past its limit.
            if (battleMode == 1 && rounds > kTurnBasedRounds + 1)
                return refuse("more rounds than the 151 a turn-based battle plays");
            in.battleMode = battleMode;
            in.rounds = rounds;
            return true;
        case BodyPart::ObtainedItems: return partWalked || ended("ends inside its obtained items");
        case BodyPart::Participants:
            if (!partWalked)
                return ended("ends inside its participants");
            if (!participantsAgree(*this))
                return refuse("participant lists unlike each other or the role count");
            in.participants = roleCount;
            headerDone = true;
            // The header read, the rest is left unread.
            return whole;
        case BodyPart::Tables: return partWalked || ended("ends inside its tables");
        case BodyPart::Actions: return partWalked || ended("ends inside its actions");
        }
        return false;
    });
    return walked || (!whole && headerDone);
}

// ---------------------------------------------------------------------------
// Files

int32_t CReplayInfo::saveToFile(const char* path, bool* sizeFault, int* writeError) const
{
    if (sizeFault)
        *sizeFault = false;
    if (writeError)
        *writeError = 0;
    // No reader takes a larger payload; it is not written.
    if (payloadSize() > kReplayPayloadLimit) {
        logError("Replay %s is not saved: its %lld bytes pass the 64 MiB a replay may hold.\n", path,
                 static_cast<long long>(payloadSize()));
        return -1;
    }
    const int32_t n = estimateSize();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(n)]);
    uint8_t* cursor = buffer.get();
    const int32_t written = serialize(cursor);
    if (written != n) {
        logWarning("Warning: 写入的Replay大小为%d，与申请的内存的大小%d不相同。\n", written, n);
        if (sizeFault)
            *sizeFault = true;
    }
    return writeCompressedDocument(buffer.get(), n, path, true, true, writeError) < 0 ? -1 : 0;
}

namespace {

// The document's payload, or its first `read.headLimit` bytes, read inside
// the replay's pass: their count (the buffer the caller's), or 0 with the
// refusal in `why`.
int32_t readReplayDocument(const char* path, char*& buffer, CompressedDocumentRead& read, std::string& why)
{
    buffer = nullptr;
    // Even a stored payload makes a file hardly larger than itself; a file
    // twice the limit is not opened.
    if (getFileSize(path) > 2 * kReplayPayloadLimit) {
        why = "larger than 64 MiB";
        return 0;
    }
    int32_t size = -1;
    read.limit = uint32_t(kReplayPayloadLimit);
    try {
        PlayerFileRead pass(PlayerFileKind::Replay);
        size = readCompressedDocument(path, buffer, read);
    } catch (const std::bad_alloc&) {
        deleteBuffer(buffer);
        why = "its payload does not fit in the memory left";
        return 0;
    }
    if (size <= 0) {
        deleteBuffer(buffer);
        // The reader has logged what it found.
        why = read.stopped     ? "its read was stopped"
              : read.holdsMore ? "its file holds more than its document"
              : size == 0      ? "empty"
                               : "its compressed document cannot be read (missing, damaged or cut short)";
        return 0;
    }
    return size;
}

} // namespace

int32_t CReplayInfo::readDocument(const char* path, char* buffer, int32_t size, bool whole, bool* sizeFault)
{
    // The buffer goes however the read ends (the game's quit leaves a read
    // stopped at a pause point by its exception).
    const std::unique_ptr<char[]> bytes(buffer);
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(buffer);
    const int32_t consumed = whole ? parse(cursor, cursor + size) : parseHeader(cursor, cursor + size);
    if (consumed == 0) {
        if (stopped)
            writeLog("The read of replay %s was stopped.\n", path);
        else
            logWarning("Replay %s is refused: %s.\n", path, refusal.c_str());
        return 0;
    }
    if (!whole)
        return consumed;
    if (size != estimateSize() || size != consumed) {
        logWarning("Warning: replay文件的实际大小与预估不同。\n");
        if (sizeFault)
            *sizeFault = true;
    }
    return size;
}

int32_t CReplayInfo::readFile(const char* path, bool* sizeFault, ReadExtent extent, const DocumentTaken& took)
{
    loaded = false;
    headerRead = false;
    stopped = false;
    if (sizeFault)
        *sizeFault = false;
    refusal.clear();
    char* buffer = nullptr;
    CompressedDocumentRead read;
    read.headLimit = extent == ReadExtent::Whole ? UINT32_MAX : uint32_t(kReplayHeaderMostBytes);
    // A whole read takes the file's bytes up to the document's end, and no
    // file that holds more: what it read is what is kept.
    read.exact = extent == ReadExtent::Whole;
    read.took = took;
    // The unpack looks at the input at the read's pause point too.
    if (readPause)
        read.progress = [this] { return readPause(); };
    const int32_t size = readReplayDocument(path, buffer, read, refusal);
    if (size == 0) {
        stopped = read.stopped;
        if (stopped)
            writeLog("The read of replay %s was stopped.\n", path);
        else
            logWarning("Replay %s is refused: %s.\n", path, refusal.c_str());
        return 0;
    }
    const bool whole = uint32_t(size) == read.declared;
    return readDocument(path, buffer, size, whole && extent != ReadExtent::Header, sizeFault);
}

int32_t CReplayInfo::loadFromFile(const char* path, bool* sizeFault, const DocumentTaken& took)
{
    return readFile(path, sizeFault, ReadExtent::Whole, took);
}

int32_t CReplayInfo::loadHeaderFromFile(const char* path)
{
    return readFile(path, nullptr, ReadExtent::Header, {});
}

