#include "files/save_format.h"

#include "base/product.h"
#include "files/little_endian.h"

#include <algorithm>
#include <cstring>

const char kNewGameArchivePath[] = "resource/mirel_save0.zx";
const char kNewGameRecordEntry[] = "save/Ranger.grp";
const char kNewGameSceneEventEntry[] = "save/alldef.grp";
const char kNewGameSceneLayerEntry[] = "save/allsin.grp";
const char kSectionIndexPath[] = "resource/Ranger.idx";
const char kLooseSectionIndexPath[] = "save/Ranger.idx";
const char kSaveMarker[kSaveMarkerLength + 1] = "dnulaverb";
const char kCycleProfileMagic[] = "MIREL profile";

namespace {

// Reads little-endian values within the bytes it holds; a read past the end
// fails and every later read fails too.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, size_t offset = 0) : data_(data), size_(size), at_(offset)
    {
        if (at_ > size_)
            failed_ = true;
    }

    bool failed() const { return failed_; }
    size_t position() const { return at_; }
    size_t left() const { return failed_ ? 0 : size_ - at_; }

    bool take(void* out, size_t bytes)
    {
        if (failed_ || bytes > size_ - at_) {
            failed_ = true;
            return false;
        }
        if (bytes)
            memcpy(out, data_ + at_, bytes);
        at_ += bytes;
        return true;
    }
    uint32_t u32()
    {
        uint8_t bytes[4] = {};
        return take(bytes, 4) ? readLe32(bytes) : 0;
    }
    int16_t i16()
    {
        int16_t value = 0;
        take(&value, 2);
        return value;
    }
    // A count of `unit`-byte elements that must fit in what is left.
    bool count(uint32_t& n, size_t unit)
    {
        n = u32();
        if (failed_ || size_t(n) > left() / unit) {
            failed_ = true;
            return false;
        }
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_;
    bool failed_ = false;
};

void append(std::vector<uint8_t>& out, const void* data, size_t bytes)
{
    const auto* begin = static_cast<const uint8_t*>(data);
    out.insert(out.end(), begin, begin + bytes);
}

void appendI16(std::vector<uint8_t>& out, int16_t value)
{
    append(out, &value, 2);
}

template <class Container>
void appendList(std::vector<uint8_t>& out, const Container& values)
{
    appendLe32(out, uint32_t(values.size()));
    for (auto value : values)
        append(out, &value, 2);
}

bool readSet(ByteReader& in, std::set<int16_t>& set)
{
    uint32_t n = 0;
    if (!in.count(n, 2))
        return false;
    set.clear();
    for (uint32_t i = 0; i < n; ++i)
        set.insert(in.i16());
    return !in.failed();
}

template <class Value>
bool readList(ByteReader& in, std::vector<Value>& list)
{
    static_assert(sizeof(Value) == 2);
    uint32_t n = 0;
    if (!in.count(n, 2))
        return false;
    list.resize(n);
    return in.take(list.data(), size_t(n) * 2);
}

template <class Record>
void appendRecords(std::vector<uint8_t>& out, const std::vector<Record>& records)
{
    append(out, records.data(), records.size() * sizeof(Record));
}

template <class Record>
void takeRecords(ByteReader& in, std::vector<Record>& records, uint32_t count)
{
    records.resize(count);
    in.take(records.data(), size_t(count) * sizeof(Record));
}

constexpr uint32_t kRecordBytes[6] = {0, sizeof(RoleRecord), sizeof(ItemRecord), sizeof(SceneRecord),
                                      sizeof(SkillRecord), sizeof(ShopRecord)};

} // namespace

std::string slotArchivePath(int slot)
{
    return "save/mirel_save" + std::to_string(slot) + ".zx";
}

std::string slotEntryName(char kind, int slot)
{
    return std::string("save/") + kind + std::to_string(slot) + ".grp";
}

bool isLaterVersion(const std::string& a, const std::string& b)
{
    // std::string compares bytes as unsigned, the shorter string first on a
    // common prefix, as the patch history orders its versions.
    return a > b;
}

uint32_t RecordSections::count(int section) const
{
    return (end[section] - end[section - 1]) / kRecordBytes[section];
}

bool parseRecordSections(const uint8_t* bytes, size_t size, RecordSections& sections, std::string& fault,
                         SectionCheck check)
{
    if (size < 28) {
        fault = "the section index holds " + std::to_string(size) + " bytes, fewer than seven offsets";
        return false;
    }
    for (int i = 0; i < 7; ++i)
        sections.end[i] = readLe32(bytes + 4 * i);
    if (check == SectionCheck::Loose) {
        for (int i = 0; i < 7; ++i) {
            if (sections.end[i] > 0x7FFFFFFFu || (i > 0 && sections.end[i] < sections.end[i - 1])) {
                fault = "offset " + std::to_string(i) + " of the section index is negative or decreases";
                return false;
            }
        }
        return true;
    }
    if (sections.end[0] != kRecordSetHeadBytes) {
        fault = "the section index does not start at 3932";
        return false;
    }
    for (int i = 1; i <= 5; ++i) {
        const uint32_t from = sections.end[i - 1], to = sections.end[i];
        if (to < from || to > 0x40000000u || to % 2 || (to - from) % kRecordBytes[i]) {
            fault = "section " + std::to_string(i) + " of the section index does not hold whole records";
            return false;
        }
    }
    if (sections.end[6] != sections.end[5] + kTeamListBytes) {
        fault = "the party section of the section index is not 60 bytes";
        return false;
    }
    return true;
}

std::vector<uint8_t> encodeRecordSections(uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills,
                                          uint32_t shops)
{
    std::vector<uint8_t> out;
    uint32_t end = kRecordSetHeadBytes;
    appendLe32(out, end);
    const uint32_t counts[6] = {0, roles, items, scenes, skills, shops};
    for (int i = 1; i <= 5; ++i) {
        end += counts[i] * kRecordBytes[i];
        appendLe32(out, end);
    }
    appendLe32(out, end + kTeamListBytes);
    return out;
}

std::vector<uint8_t> encodeRecordSet(const RecordSetImage& image)
{
    std::vector<uint8_t> out;
    out.reserve(kRecordSetHeadBytes + image.roles.size() * sizeof(RoleRecord) +
                image.items.size() * sizeof(ItemRecord) + image.scenes.size() * sizeof(SceneRecord) +
                image.skills.size() * sizeof(SkillRecord) + image.shops.size() * sizeof(ShopRecord) +
                kTeamListBytes + kRecordSetTailBytes);
    append(out, image.header, kSaveHeaderBytes);
    append(out, image.bag, kSaveBagBytes);
    appendRecords(out, image.roles);
    appendRecords(out, image.items);
    appendRecords(out, image.scenes);
    appendRecords(out, image.skills);
    appendRecords(out, image.shops);
    append(out, image.team, kTeamListBytes);
    for (int32_t word : image.reserved)
        appendLe32(out, uint32_t(word));
    appendLe32(out, image.playthrough);
    appendLe32(out, uint32_t(image.difficulty));
    appendLe32(out, uint32_t(image.battleMode));
    return out;
}

bool decodeRecordSet(const uint8_t* data, size_t size, const RecordSections& sections, RecordSetImage& image,
                     std::string& fault)
{
    if (size != sections.recordSetBytes()) {
        fault = "the record set holds " + std::to_string(size) + " bytes, the section index asks for " +
                std::to_string(sections.recordSetBytes());
        return false;
    }
    ByteReader in(data, size);
    in.take(image.header, kSaveHeaderBytes);
    in.take(image.bag, kSaveBagBytes);
    takeRecords(in, image.roles, sections.count(1));
    takeRecords(in, image.items, sections.count(2));
    takeRecords(in, image.scenes, sections.count(3));
    takeRecords(in, image.skills, sections.count(4));
    takeRecords(in, image.shops, sections.count(5));
    in.take(image.team, kTeamListBytes);
    for (int32_t& word : image.reserved)
        word = int32_t(in.u32());
    image.playthrough = in.u32();
    image.difficulty = int32_t(in.u32());
    image.battleMode = int32_t(in.u32());
    if (in.failed()) {
        fault = "the record set ends early";
        return false;
    }
    return true;
}

void buildSaveHeader(const int16_t (&words)[kStateWords], uint8_t (&header)[kSaveHeaderBytes])
{
    static_assert(sizeof words == kSaveHeaderBytes);
    memcpy(header, words, kSaveHeaderBytes);
    header[0] = header[1] = 0;
    memcpy(header + kSaveMarkerOffset, kSaveMarker, kSaveMarkerLength);
    memset(header + kSaveVersionOffset, 0, 6);
    memcpy(header + kSaveVersionOffset, GameVersion.data(), std::min<size_t>(GameVersion.size(), 5));
}

bool hasSaveMarker(const uint8_t* header)
{
    return memcmp(header + kSaveMarkerOffset, kSaveMarker, kSaveMarkerLength) == 0;
}

std::string saveHeaderVersion(const uint8_t* header)
{
    const char* text = reinterpret_cast<const char*>(header + kSaveVersionOffset);
    return std::string(text, strnlen(text, kSaveHeaderBytes - kSaveVersionOffset));
}

size_t storyStateSize(const StoryState& state)
{
    size_t size = 4 + 16;
    for (const auto& [role, set] : state.relations)
        size += 6 + 2 * set.size();
    return size + 2 * (state.itemsObtained.size() + state.companionsMet.size() + state.tasks.size() +
                       state.carriedLevels.size());
}

std::vector<uint8_t> encodeStoryState(const StoryState& state)
{
    std::vector<uint8_t> out;
    out.reserve(storyStateSize(state));
    appendLe32(out, uint32_t(state.relations.size()));
    for (const auto& [role, set] : state.relations) {
        appendI16(out, role);
        appendList(out, set);
    }
    appendList(out, state.itemsObtained);
    appendList(out, state.companionsMet);
    appendList(out, state.tasks);
    appendList(out, state.carriedLevels);
    return out;
}

bool decodeStoryState(const uint8_t* data, size_t size, StoryState& state, size_t& consumed, std::string& fault)
{
    ByteReader in(data, size);
    state = {};
    uint32_t keys = 0;
    // A key takes at least 6 bytes.
    if (in.count(keys, 6)) {
        for (uint32_t k = 0; k < keys && !in.failed(); ++k) {
            const int16_t role = in.i16();
            readSet(in, state.relations[role]);
        }
    }
    if (!in.failed() && readSet(in, state.itemsObtained) && readSet(in, state.companionsMet) &&
        readList(in, state.tasks) && readList(in, state.carriedLevels)) {
        consumed = in.position();
        return true;
    }
    fault = "a count of the story state runs past its " + std::to_string(size) + " bytes";
    return false;
}

std::vector<uint8_t> encodeGlobalProfile(const GlobalProfileLists& lists)
{
    std::vector<uint8_t> out;
    appendList(out, lists.itemsObtained);
    appendList(out, lists.companionsMet);
    return out;
}

bool decodeGlobalProfile(const uint8_t* data, size_t size, GlobalProfileLists& lists, std::string& fault)
{
    ByteReader in(data, size);
    if (readSet(in, lists.itemsObtained) && readSet(in, lists.companionsMet))
        return true;
    fault = "a count runs past the " + std::to_string(size) + " bytes of the profile";
    return false;
}

bool decodeCycleProfileHead(const uint8_t* data, size_t size, CycleProfileHead& head, std::string& fault)
{
    ByteReader in(data, size);
    for (std::string* text : {&head.magic, &head.version, &head.build}) {
        const uint32_t stored = in.u32();
        const uint32_t length = std::min(stored, kProfileTextLimit);
        if (in.failed() || length > in.left()) {
            fault = "a text length of the profile runs past its " + std::to_string(size) + " bytes";
            return false;
        }
        text->assign(length, '\0');
        in.take(text->data(), length);
    }
    head.bodyOffset = in.position();
    return true;
}

bool decodeCycleProfileBody(const uint8_t* data, size_t size, size_t offset, CycleProfileBody& body,
                            size_t& consumed, std::string& fault)
{
    ByteReader in(data, size, offset);
    body = {};
    body.unlockedPlaythroughs = int32_t(in.u32());

    uint32_t lists = 0;
    if (in.count(lists, 4)) {
        for (uint32_t i = 0; i < lists && !in.failed(); ++i) {
            std::vector<int16_t> values;
            readList(in, values);
            if (i < kProfileCycles)
                body.companionValues.push_back(std::move(values));
        }
    }
    if (!in.failed() && in.count(lists, 4)) {
        for (uint32_t i = 0; i < lists && !in.failed(); ++i) {
            uint32_t roles = 0;
            std::vector<RoleRecord> snapshot;
            if (in.count(roles, sizeof(RoleRecord)))
                takeRecords(in, snapshot, roles);
            if (i < kProfileCycles)
                body.roleSnapshots.push_back(std::move(snapshot));
        }
    }
    if (!in.failed() && in.count(lists, 4)) {
        for (uint32_t i = 0; i < lists; ++i) {
            const uint32_t value = in.u32();
            if (i < kProfileCycles)
                body.bestDifficulty.push_back(value);
        }
    }
    body.metRoles.resize(kProfileCycles);
    for (std::set<int16_t>& set : body.metRoles)
        if (!in.failed())
            readSet(in, set);
    if (in.failed()) {
        fault = "a count of the profile runs past its " + std::to_string(size) + " bytes";
        return false;
    }
    body.companionValues.resize(kProfileCycles);
    body.roleSnapshots.resize(kProfileCycles);
    body.bestDifficulty.resize(kProfileCycles, 0);
    consumed = in.position();
    return true;
}

std::vector<uint8_t> encodeCycleProfile(const std::string& version, const std::string& build,
                                        const CycleProfileBody& body)
{
    std::vector<uint8_t> out;
    for (const std::string& text : {std::string(kCycleProfileMagic), version, build}) {
        appendLe32(out, uint32_t(text.size()));
        append(out, text.data(), text.size());
    }
    appendLe32(out, uint32_t(body.unlockedPlaythroughs));
    appendLe32(out, uint32_t(body.companionValues.size()));
    for (const auto& values : body.companionValues)
        appendList(out, values);
    appendLe32(out, uint32_t(body.roleSnapshots.size()));
    for (const auto& snapshot : body.roleSnapshots) {
        appendLe32(out, uint32_t(snapshot.size()));
        appendRecords(out, snapshot);
    }
    appendLe32(out, uint32_t(body.bestDifficulty.size()));
    for (uint32_t value : body.bestDifficulty)
        appendLe32(out, value);
    for (size_t d = 0; d < kProfileCycles; ++d)
        appendList(out, d < body.metRoles.size() ? body.metRoles[d] : std::set<int16_t>{});
    return out;
}
