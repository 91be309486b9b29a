// The replay file: the payload's exact size, its writer and its reader (which
// refuses what its bytes cannot hold before it allocates anything), and the
// file inside the game's compressed document, written atomically.
#include "battle/replays/replay_info.h"

#include "base/log.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "ui/widgets/message_services.h"

#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr int32_t kWarningMs = 3000;
constexpr const char* kAskForLog = "有错误，请将output.log发送给作者。";
constexpr size_t kCommandSlotBytes = attack_info::kBytes;
constexpr size_t kCommandBytesKept = attack_info::kBytes - 1;
constexpr size_t kSnapshotMinBytes = RoleActionEffect::kImageBytes + 4;
constexpr size_t kActionMinBytes = 5 + 4 + 4 + 4;
constexpr size_t kStateSkillBytes = 18;

// Writes little-endian values at a cursor.
struct PayloadWriter {
    uint8_t*& at;

    void bytes(const void* data, size_t size)
    {
        if (size > 0)
            std::memcpy(at, data, size);
        at += size;
    }
    template <class T>
    void value(T v)
    {
        bytes(&v, sizeof v);
    }
    void count(size_t n) { value(int32_t(n)); }
    void text(const std::string& s)
    {
        count(s.size());
        bytes(s.data(), s.size());
    }
};

// Reads little-endian values, never past `end`; every read is false when the
// bytes do not hold it.
struct PayloadReader {
    const uint8_t*& at;
    const uint8_t* end;

    size_t left() const { return size_t(end - at); }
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
    // A count of elements of at least `each` bytes that the bytes left can hold.
    bool count(int32_t& n, size_t each)
    {
        return value(n) && n >= 0 && left() / each >= size_t(n);
    }
    // A text whose stored length is read as at most `limit` (unsigned: a
    // negative length is the limit too).
    bool text(std::string& s, uint32_t limit)
    {
        uint32_t length = 0;
        if (!value(length))
            return false;
        length = std::min(length, limit);
        if (left() < length)
            return false;
        s.assign(reinterpret_cast<const char*>(at), length);
        at += length;
        return true;
    }
};

template <class T>
void writeValues(PayloadWriter& out, const T& values)
{
    out.count(values.size());
    for (const auto& v : values)
        out.value(v);
}

template <class T>
bool readValues(PayloadReader& in, std::vector<T>& values)
{
    int32_t n = 0;
    if (!in.count(n, sizeof(T)))
        return false;
    values.resize(size_t(n));
    return in.bytes(values.data(), size_t(n) * sizeof(T));
}

void writeCollection(PayloadWriter& out, const VELTCollection& collection)
{
    out.count(collection.size());
    for (const VELTCollection::Entry& entry : collection) {
        out.value(entry.first);
        out.value(entry.second);
    }
}

bool readCollection(PayloadReader& in, VELTCollection& collection)
{
    int32_t n = 0;
    if (!in.count(n, 16))
        return false;
    collection.clear();
    for (int32_t i = 0; i < n; ++i) {
        double key = 0, value = 0;
        in.value(key);
        in.value(value);
        collection[key] = value;
    }
    return true;
}

template <class Record>
void writeRecordMap(PayloadWriter& out, const std::map<int16_t, Record>& records)
{
    out.count(records.size());
    for (const auto& [number, record] : records) {
        out.value(number);
        out.bytes(&record, sizeof record);
    }
}

template <class Record>
bool readRecordMap(PayloadReader& in, std::map<int16_t, Record>& records)
{
    int32_t n = 0;
    if (!in.count(n, 2 + sizeof(Record)))
        return false;
    records.clear();
    for (int32_t i = 0; i < n; ++i) {
        int16_t number = 0;
        Record record;
        in.value(number);
        in.bytes(&record, sizeof record);
        records[number] = record;
    }
    return true;
}

void writeTextMap(PayloadWriter& out, const std::map<int16_t, std::string>& texts)
{
    out.count(texts.size());
    for (const auto& [key, text] : texts) {
        out.value(key);
        out.text(text);
    }
}

bool readTextMap(PayloadReader& in, std::map<int16_t, std::string>& texts)
{
    int32_t n = 0;
    if (!in.count(n, 6))
        return false;
    texts.clear();
    for (int32_t i = 0; i < n; ++i) {
        int16_t key = 0;
        std::string text;
        if (!in.value(key) || !in.text(text, kReplayTextLimit))
            return false;
        texts[key] = std::move(text);
    }
    return true;
}

int64_t effectListSize(const ReplayAction::EffectList& list)
{
    int64_t size = 0;
    for (const RoleActionEffect& effect : list)
        size += effect.serializedSize();
    return size;
}

void writeEffectList(PayloadWriter& out, const ReplayAction::EffectList& list)
{
    out.count(list.size());
    for (const RoleActionEffect& effect : list)
        effect.serialize(out.at);
}

bool readEffectList(PayloadReader& in, ReplayAction::EffectList& list)
{
    int32_t n = 0;
    if (!in.count(n, kSnapshotMinBytes))
        return false;
    list.clear();
    list.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        list.emplace_back();
        if (!list.back().parse(in.at, in.end))
            return false;
    }
    return true;
}

template <class T>
void put(uint8_t* block, int offset, T value)
{
    std::memcpy(block + offset, &value, sizeof value);
}

template <class T>
void get(const uint8_t* block, int offset, T& value)
{
    std::memcpy(&value, block + offset, sizeof value);
}

} // namespace

// ---------------------------------------------------------------------------
// One action

int64_t ReplayAction::serializedSize() const
{
    int64_t size = 5 + 4 + int64_t(kCommandSlotBytes) * int64_t(attacks.size()) + 4 + effectListSize(baseStates) + 4;
    for (const EffectList& list : damageLists)
        size += 4 + effectListSize(list);
    return size;
}

void ReplayAction::serialize(uint8_t*& cursor) const
{
    PayloadWriter out{cursor};
    out.value(actor);
    out.value(round);
    out.value(actsAgain);
    out.count(attacks.size());
    for (const attack_info& command : attacks) {
        out.bytes(&command, kCommandBytesKept);
        out.value(uint8_t(0));
    }
    writeEffectList(out, baseStates);
    out.count(damageLists.size());
    for (const EffectList& list : damageLists)
        writeEffectList(out, list);
}

bool ReplayAction::parse(const uint8_t*& cursor, const uint8_t* end)
{
    PayloadReader in{cursor, end};
    int32_t n = 0;
    if (!in.value(actor) || !in.value(round) || !in.value(actsAgain) || !in.count(n, kCommandSlotBytes))
        return false;
    attacks.clear();
    attacks.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        attack_info command(-1);
        in.bytes(&command, kCommandBytesKept);
        command.reserved49 = 0;
        ++in.at;
        attacks.push_back(command);
    }
    if (!readEffectList(in, baseStates) || !in.count(n, 4))
        return false;
    damageLists.clear();
    damageLists.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        damageLists.emplace_back();
        if (!readEffectList(in, damageLists.back()))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The state block

void CReplayInfo::writeStateBlock(uint8_t* block) const
{
    using O = ReplayStateOffset;
    std::memset(block, 0, kReplayStateBytes);
    put(block, O::TablesIncluded, tablesIncluded);
    put(block, O::RecordedAt, recordedAt);
    put(block, O::BattleMode, battleMode);
    put(block, O::Playthrough, playthrough);
    put(block, O::Difficulty, difficulty);
    put(block, O::KnowledgeCap, knowledgeCap);
    put(block, O::PlaythroughBonus, playthroughBonus);
    put(block, O::BattleNumber, battleNumber);
    put(block, O::BattleMap, battleMap);
    put(block, O::AdjustNpc, adjustNpc);
    put(block, O::RoleCount, roleCount);
    put(block, O::Rounds, rounds);
    put(block, O::Result, result);
    std::memcpy(block + O::Bag, bag, sizeof bag);
    put(block, O::CraftedItem, craftedItem);
    put(block, O::CraftedArmourInternalArt, craftedArmourInternalArt);
    put(block, O::CraftedArmourLightArt, craftedArmourLightArt);
    std::memcpy(block + O::BattleRecord, &battleRecord, sizeof battleRecord);
    std::memcpy(block + O::Reserved, reserved, sizeof reserved);
}

void CReplayInfo::readStateBlock(const uint8_t* block)
{
    using O = ReplayStateOffset;
    static_assert(O::Bag + sizeof(BagSlot) * kBagSlots == O::CraftedItem);
    static_assert(O::BattleRecord + sizeof(BattleRecord) == O::Reserved);
    static_assert(O::Reserved + kReplayReservedBytes == O::End);
    get(block, O::TablesIncluded, tablesIncluded);
    get(block, O::RecordedAt, recordedAt);
    get(block, O::BattleMode, battleMode);
    get(block, O::Playthrough, playthrough);
    get(block, O::Difficulty, difficulty);
    get(block, O::KnowledgeCap, knowledgeCap);
    get(block, O::PlaythroughBonus, playthroughBonus);
    get(block, O::BattleNumber, battleNumber);
    get(block, O::BattleMap, battleMap);
    get(block, O::AdjustNpc, adjustNpc);
    get(block, O::RoleCount, roleCount);
    get(block, O::Rounds, rounds);
    get(block, O::Result, result);
    std::memcpy(bag, block + O::Bag, sizeof bag);
    get(block, O::CraftedItem, craftedItem);
    get(block, O::CraftedArmourInternalArt, craftedArmourInternalArt);
    get(block, O::CraftedArmourLightArt, craftedArmourLightArt);
    std::memcpy(&battleRecord, block + O::BattleRecord, sizeof battleRecord);
    std::memcpy(reserved, block + O::Reserved, sizeof reserved);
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
    int64_t size = 12 + int64_t(magic.size() + version.size() + build.size()) + kReplayStateBytes + 32;
    size += 2 * int64_t(itemsObtained.size() + team.size() + participantRoles.size() + participantX.size() +
                        participantY.size());
    size += int64_t(participantTeams.size() + participantNpc.size());
    size += int64_t(sizeof(RoleRecord)) * int64_t(participantRecords.size());
    if (tablesIncluded) {
        size += int64_t(sizeof listTables) + 36;
        size += int64_t(2 + sizeof(ItemRecord)) * int64_t(itemRecords.size());
        size += int64_t(2 + sizeof(SkillRecord)) * int64_t(artRecords.size());
        for (const auto* texts : {&spareTexts1, &spareTexts2})
            for (const auto& entry : *texts)
                size += 6 + int64_t(entry.second.size());
        size += 16 * int64_t(internalArts.size() + lightArts.size() + stateArts.size() + teamStateArts.size());
        size += int64_t(kStateSkillBytes) * int64_t(stateSkillTable.size());
    }
    size += 4;
    for (const ReplayAction& action : actions)
        size += action.serializedSize();
    return size;
}

int32_t CReplayInfo::serialize(uint8_t*& cursor) const
{
    uint8_t* const start = cursor;
    PayloadWriter out{cursor};
    out.text(magic);
    out.text(version);
    out.text(build);
    writeStateBlock(cursor);
    cursor += kReplayStateBytes;
    writeValues(out, itemsObtained);
    writeValues(out, team);
    writeValues(out, participantRoles);
    writeValues(out, participantTeams);
    writeValues(out, participantNpc);
    writeValues(out, participantX);
    writeValues(out, participantY);
    out.count(participantRecords.size());
    out.bytes(participantRecords.data(), participantRecords.size() * sizeof(RoleRecord));
    if (tablesIncluded) {
        out.bytes(&listTables, sizeof listTables);
        writeRecordMap(out, itemRecords);
        writeRecordMap(out, artRecords);
        writeTextMap(out, spareTexts1);
        writeTextMap(out, spareTexts2);
        for (const VELTCollection* collection : {&internalArts, &lightArts, &stateArts, &teamStateArts})
            writeCollection(out, *collection);
        out.count(stateSkillTable.size());
        for (const auto& [key, entry] : stateSkillTable) {
            out.value(key);
            out.value(entry.art);
            out.value(uint16_t(0));
            out.value(entry.firstValue);
            out.value(entry.ownSideValue);
            out.value(entry.otherSideValue);
        }
    }
    out.count(actions.size());
    for (const ReplayAction& action : actions)
        action.serialize(cursor);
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

int32_t CReplayInfo::parse(const uint8_t*& cursor, const uint8_t* end)
{
    const uint8_t* const start = cursor;
    loaded = false;
    newerVersion = false;
    refusal.clear();
    rewind();
    if (end - cursor > kReplayPayloadLimit) {
        refuse("larger than 64 MiB");
        return 0;
    }
    PayloadReader in{cursor, end};
    uint32_t length = 0;
    if (!in.value(length) || length > kReplayMagicLimit || in.left() < length ||
        !(magic.assign(reinterpret_cast<const char*>(in.at), length), in.at += length, magic == kReplayMagic)) {
        refuse("not a replay (magic)");
        return 0;
    }
    if (!in.text(version, kReplayTextLimit) || !in.text(build, kReplayTextLimit)) {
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
    if (!parseBody(cursor, end))
        return 0;
    loaded = true;
    return int32_t(cursor - start);
}

bool CReplayInfo::parseBody(const uint8_t*& cursor, const uint8_t* end)
{
    PayloadReader in{cursor, end};
    if (in.left() < size_t(kReplayStateBytes))
        return refuse("ends inside its state block");
    readStateBlock(in.at);
    in.at += kReplayStateBytes;
    if (battleMode < 1 || battleMode > 2)
        return refuse("battle mode outside 1..2");
    if (result < 1 || result > 2)
        return refuse("result outside 1..2");

    int32_t n = 0;
    if (!in.count(n, 2))
        return refuse("ends inside its obtained items");
    itemsObtained.clear();
    for (int32_t i = 0; i < n; ++i) {
        int16_t item = 0;
        in.value(item);
        itemsObtained.insert(item);
    }
    if (!readValues(in, team) || !readValues(in, participantRoles) || !readValues(in, participantTeams) ||
        !readValues(in, participantNpc) || !readValues(in, participantX) || !readValues(in, participantY) ||
        !readValues(in, participantRecords))
        return refuse("ends inside its participants");
    const size_t roles = participantRoles.size();
    if (roleCount < 0 || size_t(roleCount) != roles || participantTeams.size() != roles ||
        participantNpc.size() != roles || participantX.size() != roles || participantY.size() != roles ||
        participantRecords.size() != roles)
        return refuse("participant lists unlike each other or the role count");

    itemRecords.clear();
    artRecords.clear();
    spareTexts1.clear();
    spareTexts2.clear();
    internalArts.clear();
    lightArts.clear();
    stateArts.clear();
    teamStateArts.clear();
    stateSkillTable.clear();
    if (tablesIncluded) {
        if (!in.bytes(&listTables, sizeof listTables) || !readRecordMap(in, itemRecords) ||
            !readRecordMap(in, artRecords) || !readTextMap(in, spareTexts1) || !readTextMap(in, spareTexts2) ||
            !readCollection(in, internalArts) || !readCollection(in, lightArts) || !readCollection(in, stateArts) ||
            !readCollection(in, teamStateArts) || !in.count(n, kStateSkillBytes))
            return refuse("ends inside its tables");
        for (int32_t i = 0; i < n; ++i) {
            int16_t key = 0;
            uint16_t unused = 0;
            StateSkillEntry entry;
            in.value(key);
            in.value(entry.art);
            in.value(unused);
            in.value(entry.firstValue);
            in.value(entry.ownSideValue);
            in.value(entry.otherSideValue);
            stateSkillTable[key] = entry;
        }
    }

    if (!in.count(n, kActionMinBytes))
        return refuse("ends inside its actions");
    actions.clear();
    actions.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        actions.emplace_back();
        if (!actions.back().parse(cursor, end))
            return refuse("ends inside its actions");
    }
    return true;
}

// ---------------------------------------------------------------------------
// Files

int32_t CReplayInfo::saveToFile(const char* path) const
{
    // No reader takes a larger payload; it is not written.
    if (payloadSize() > kReplayPayloadLimit) {
        logError("Replay %s is not saved: its %lld bytes pass the 64 MiB a replay may hold.\n", path,
                 static_cast<long long>(payloadSize()));
        return 0;
    }
    const int32_t n = estimateSize();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(n)]);
    uint8_t* cursor = buffer.get();
    const int32_t written = serialize(cursor);
    if (written != n) {
        logWarning("Warning: 写入的Replay大小为%d，与申请的内存的大小%d不相同。\n", written, n);
        showStatusMessage(kWarningMs, "%s", kAskForLog);
    }
    writeCompressedDocument(buffer.get(), n, path, true, true);
    return 0;
}

int32_t CReplayInfo::loadFromFile(const char* path)
{
    loaded = false;
    // Even a stored payload makes a file hardly larger than itself; a file
    // twice the limit is not opened.
    refusal.clear();
    if (getFileSize(path) > 2 * kReplayPayloadLimit) {
        refuse("larger than 64 MiB");
        logWarning("Replay %s is refused: %s.\n", path, refusal.c_str());
        return 0;
    }
    char* buffer = nullptr;
    const int32_t size = readCompressedDocument(path, buffer, uint32_t(kReplayPayloadLimit));
    if (size <= 0) {
        deleteBuffer(buffer);
        // The reader has logged what it found.
        refuse(size == 0 ? "empty" : "its compressed document cannot be read (missing, damaged or cut short)");
        return 0;
    }
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(buffer);
    const int32_t consumed = parse(cursor, cursor + size);
    if (consumed == 0) {
        deleteBuffer(buffer);
        logWarning("Replay %s is refused: %s.\n", path, refusal.c_str());
        return 0;
    }
    if (size != estimateSize() || size != consumed) {
        logWarning("Warning: replay文件的实际大小与预估不同。\n");
        showStatusMessage(kWarningMs, "%s", kAskForLog);
    }
    deleteBuffer(buffer);
    loaded = true;
    return size;
}
