/*
 * Encodes and decodes the byte formats of saves: the section index, the record set with its
 * header, the story state and the two profiles. Encoders append to a byte vector; decoders read
 * through a ByteReader whose failure sticks, so a run of reads can be checked once at its end. The
 * record set carries no row counts, so its section index has to be parsed first. Stored counts are
 * held against their limits and the bytes left before memory is taken for them. A decoder that
 * returns false leaves a sentence in `fault` and may leave its output partly filled.
 */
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
void (*saveDecoderAllocationHook)(size_t bytes) = nullptr;

namespace {

// What a number of a std::set takes on the heap: its node of three links, a
// colour and the number.
constexpr size_t kSetNodeBytes = 40;

// Before each allocation of a decoder (saveDecoderAllocationHook).
void allocating(size_t bytes)
{
    if (saveDecoderAllocationHook)
        saveDecoderAllocationHook(bytes);
}

// Reads little-endian values within the bytes it holds; a read past the end
// fails and every later read fails too.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, size_t offset = 0) : data_(data), size_(size), at_(offset)
    {
        // An offset past the end starts the reader as failed. Otherwise at_ stays within size_, so
        // size_ - at_ cannot wrap below zero.
        if (at_ > size_)
            failed_ = true;
    }

    bool failed() const { return failed_; }
    size_t position() const { return at_; }
    size_t left() const { return failed_ ? 0 : size_ - at_; }

    // A failed take copies nothing, so u32 and i16 give 0 after a failure; callers must ask
    // failed() to tell that from a stored 0.
    bool take(void* out, size_t bytes)
    {
        if (!skip(bytes))
            return false;
        // An empty vector may give a null pointer, which memcpy must not receive even for zero
        // bytes.
        if (bytes)
            memcpy(out, data_ + at_ - bytes, bytes);
        return true;
    }
    bool skip(size_t bytes)
    {
        // The request is compared with what is left because at_ + bytes could overflow for a huge
        // request.
        if (failed_ || bytes > size_ - at_) {
            failed_ = true;
            return false;
        }
        at_ += bytes;
        return true;
    }
    void fail() { failed_ = true; }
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
        // Dividing keeps n * unit from overflowing. With 10 bytes left behind the count and a unit
        // of 4, a count of 2 passes and 3 fails.
        if (failed_ || size_t(n) > left() / unit) {
            failed_ = true;
            return false;
        }
        return true;
    }
    // The same, and at most `limit`: a larger count fails with the fault
    // "<what> <n> <unit name>, more than <bound>".
    bool count(uint32_t& n, size_t unit, uint32_t limit, const std::string& what, const char* unitName,
               const std::string& bound, std::string& fault)
    {
        n = u32();
        // The limit is tested before the bytes left, so a count that breaks both is reported by
        // its limit. A count that merely runs past the data leaves `fault` empty, and the decoders
        // then fill in their general sentence.
        if (!failed_ && n > limit) {
            fault = what + " " + std::to_string(n) + " " + unitName + ", more than " + bound;
            failed_ = true;
        }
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

// Copies the value as it lies in memory, as appendList, i16 and the record copies do; the stored
// order is therefore little-endian on a little-endian host.
void appendI16(std::vector<uint8_t>& out, int16_t value)
{
    append(out, &value, 2);
}

// Writes a four-byte count and then two bytes per value, so the elements must be 16-bit. A set
// comes out in rising order, which spares readNumbers its sort; a vector keeps its own order.
template <class Container>
void appendList(std::vector<uint8_t>& out, const Container& values)
{
    appendLe32(out, uint32_t(values.size()));
    for (auto value : values)
        append(out, &value, 2);
}

// Fills a set with `n` stored numbers, in any order and with repeats.  They
// are put in order first, so that the set is built from its smallest number
// on, each going in at the end in constant time (as the writer stores them,
// in order, this only looks).
bool readNumbers(ByteReader& in, uint32_t n, std::set<int16_t>& set)
{
    allocating(size_t(n) * 2);
    std::vector<int16_t> numbers(n);
    // When the bytes run out the set is left as it was, since it is cleared only after this read.
    if (!in.take(numbers.data(), size_t(n) * 2))
        return false;
    if (!std::is_sorted(numbers.begin(), numbers.end()))
        std::sort(numbers.begin(), numbers.end());
    set.clear();
    // Announces the most the set can take; repeated numbers get no node of their own.
    allocating(size_t(n) * kSetNodeBytes);
    set.insert(numbers.begin(), numbers.end());
    return true;
}

const std::string kEveryNumber = "the " + std::to_string(kNumberSetLimit) + " there are";
const std::string kEveryTask = std::to_string(kTaskListLimit) + ", each task once";
const std::string kAllRelations = std::to_string(kRelationNumberLimit) + " in all";
constexpr const char* kSlotRoles = "roles of the slot";
constexpr const char* kFolderRoles = "roles of the data folder";

// "the <n> <what>".
std::string theRows(uint32_t n, const char* what)
{
    return "the " + std::to_string(n) + " " + what;
}

// A stored set of at most kNumberSetLimit numbers.
bool readSet(ByteReader& in, std::set<int16_t>& set, const std::string& what, std::string& fault)
{
    uint32_t n = 0;
    return in.count(n, 2, kNumberSetLimit, what + " hold", "numbers", kEveryNumber, fault) && readNumbers(in, n, set);
}

// Reads a list in its stored order and with its repeats, unlike readSet. The count has already
// been held against the bytes left, so the vector is not sized beyond what the data can fill.
template <class Value>
bool readList(ByteReader& in, std::vector<Value>& list, uint32_t limit, const std::string& what,
              const char* unitName, const std::string& bound, std::string& fault)
{
    static_assert(sizeof(Value) == 2);
    uint32_t n = 0;
    if (!in.count(n, 2, limit, what, unitName, bound, fault))
        return false;
    allocating(size_t(n) * sizeof(Value));
    list.resize(n);
    return in.take(list.data(), size_t(n) * 2);
}

// The records' layout in memory is the file format: moving or resizing a field changes what is
// written here and what takeRecords reads.
template <class Record>
void appendRecords(std::vector<uint8_t>& out, const std::vector<Record>& records)
{
    append(out, records.data(), records.size() * sizeof(Record));
}

// Allocates before it reads, so the caller must have bounded `count`: decodeRecordSet does so by
// comparing sizes, the profile's snapshots by ByteReader::count.
template <class Record>
void takeRecords(ByteReader& in, std::vector<Record>& records, uint32_t count)
{
    allocating(size_t(count) * sizeof(Record));
    records.resize(count);
    in.take(records.data(), size_t(count) * sizeof(Record));
}

// Indexed by section number, 1 to 5; entry 0 is a filler.
constexpr uint32_t kRecordBytes[6] = {0, sizeof(RoleRecord), sizeof(ItemRecord), sizeof(SceneRecord),
                                      sizeof(SkillRecord), sizeof(ShopRecord)};

} // namespace

std::string slotArchivePath(int slot)
{
    return "save/mirel_save" + std::to_string(slot) + ".zx";
}

std::string slotEntryName(char kind, int slot)
{
    // Kind 'R' and slot 3 give "save/R3.grp".
    return std::string("save/") + kind + std::to_string(slot) + ".grp";
}

bool isLaterVersion(const std::string& a, const std::string& b)
{
    // std::string compares bytes as unsigned, the shorter string first on a
    // common prefix, as the patch history orders its versions.
    return a > b;
}

// Takes sections 1 to 5; section 0 has no start before it and a record size of 0. The division
// rounds down, so a part of a record at the end of a section accepted by the loose check is not
// counted. The offsets must not decrease, or the subtraction wraps.
uint32_t RecordSections::count(int section) const
{
    return (end[section] - end[section - 1]) / kRecordBytes[section];
}

RecordSections RecordSections::of(uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills, uint32_t shops)
{
    RecordSections sections;
    const uint32_t counts[6] = {0, roles, items, scenes, skills, shops};
    // Section 1 starts behind the header and the bag, and each later section starts where the one
    // before it ends. With two roles, end[1] is kRecordSetHeadBytes + 2 * sizeof(RoleRecord).
    sections.end[0] = kRecordSetHeadBytes;
    for (int i = 1; i <= 5; ++i)
        sections.end[i] = sections.end[i - 1] + counts[i] * kRecordBytes[i];
    sections.end[6] = sections.end[5] + kTeamListBytes;
    return sections;
}

// Cuts row counts and lays the offsets out anew, because shortening one table moves each table
// behind it. The result gives sizes to compare with; where a table was cut, it no longer gives
// positions in the file the index came from.
RecordSections RecordSections::withinRowLimit() const
{
    uint32_t rows[6] = {};
    for (int i = 1; i <= 5; ++i)
        rows[i] = std::min(count(i), kRecordRowLimit);
    return of(rows[1], rows[2], rows[3], rows[4], rows[5]);
}

std::string tableRowsFault(const RecordSections& sections, const RecordSections& limit)
{
    static const char* const kTables[6] = {"", "roles", "items", "scenes", "arts", "shops"};
    // Compares row by row count, not by offset, and reports the first table that is too long.
    // Equal counts pass.
    for (int i = 1; i <= 5; ++i)
        if (sections.count(i) > limit.count(i))
            return "the section index holds " + std::to_string(sections.count(i)) + " " + kTables[i] +
                   ", more than the " + std::to_string(limit.count(i)) + " of the data folder";
    return std::string();
}

bool parseRecordSections(const uint8_t* bytes, size_t size, RecordSections& sections, std::string& fault,
                         SectionCheck check)
{
    // Seven offsets of four bytes make 28; bytes beyond them are ignored.
    if (size < 28) {
        fault = "the section index holds " + std::to_string(size) + " bytes, fewer than seven offsets";
        return false;
    }
    for (int i = 0; i < 7; ++i)
        sections.end[i] = readLe32(bytes + 4 * i);
    // The loose check asks only that the offsets fit a signed 32-bit number and do not decrease,
    // which is enough for count() not to wrap. It does not ask for whole records or for the usual
    // start and party size.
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
        // The test for a decrease stands first so that to - from cannot wrap. Bounding `to` also
        // keeps the sum of end[5] and the party bytes below from overflowing.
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

// Writes the seven offsets that RecordSections::of computes, 28 bytes in all. The two must change
// together, or the index no longer matches the sizes worked out in memory.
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

// The order of the parts is the one decodeRecordSet reads. No row count is stored among them, so
// the section index must be encoded from the same numbers of roles, items, scenes, skills and
// shops.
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
    // Compared before takeRecords sizes any table, since the row counts come from the index and
    // not from this data.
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
    // One check covers the reads above, because a failed one makes those after it fail too.
    if (in.failed()) {
        fault = "the record set ends early";
        return false;
    }
    return true;
}

void buildSaveHeader(const int16_t (&words)[kStateWords], uint8_t (&header)[kSaveHeaderBytes])
{
    static_assert(sizeof words == kSaveHeaderBytes);
    // The words are copied first, and the marker and version then overwrite what the words hold at
    // their places; in the other order they would be lost.
    memcpy(header, words, kSaveHeaderBytes);
    header[0] = header[1] = 0;
    memcpy(header + kSaveMarkerOffset, kSaveMarker, kSaveMarkerLength);
    // Six bytes are cleared and at most five filled, so a NUL always follows the version: "1.23.4"
    // would be stored as "1.23.".
    memset(header + kSaveVersionOffset, 0, 6);
    memcpy(header + kSaveVersionOffset, GameVersion.data(), std::min<size_t>(GameVersion.size(), 5));
}

// The header must reach at least to the marker's end. The marker's own NUL is not compared.
bool hasSaveMarker(const uint8_t* header)
{
    return memcmp(header + kSaveMarkerOffset, kSaveMarker, kSaveMarkerLength) == 0;
}

std::string saveHeaderVersion(const uint8_t* header)
{
    const char* text = reinterpret_cast<const char*>(header + kSaveVersionOffset);
    // The search for the NUL stops at the header's end, so the caller must pass kSaveHeaderBytes
    // bytes, and a version without a NUL ends there.
    return std::string(text, strnlen(text, kSaveHeaderBytes - kSaveVersionOffset));
}

size_t storyStateSize(const StoryState& state)
{
    // 4 bytes count the relation keys and 16 hold the counts of the four lists behind them; each
    // key adds 2 for its role and 4 for its set's count. One role with three numbers and empty
    // lists make 20 + 6 + 6 = 32 bytes.
    size_t size = 4 + 16;
    for (const auto& [role, set] : state.relations)
        size += 6 + 2 * set.size();
    return size + 2 * (state.itemsObtained.size() + state.companionsMet.size() + state.tasks.size() +
                       state.carriedLevels.size());
}

size_t storyStateByteLimit(const StoryStateBounds& bounds)
{
    // The size of a state that meets each bound of decodeStoryState at once. The relation numbers
    // enter once, as they share one limit; the doubled set limit stands for the items and the
    // companions. A new field must be added here, in storyStateSize, in the encoder and in the
    // decoder.
    return 4 + 6 * size_t(bounds.roles) + 2 * size_t(kRelationNumberLimit) + 16 +
           2 * (2 * size_t(kNumberSetLimit) + kTaskListLimit + size_t(bounds.carriedLevels));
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

// Holds a state in memory against the relation, task and level bounds decodeStoryState applies.
// The items and companions are not passed in: being sets, they hold a number once at most.
std::string storyStateFault(const std::map<int16_t, std::set<int16_t>>& relations, size_t tasks,
                            size_t carriedLevels, const StoryStateBounds& bounds)
{
    auto more = [](const std::string& what, size_t n, const char* unit, const std::string& bound) {
        return what + " " + std::to_string(n) + " " + unit + ", more than " + bound;
    };
    if (relations.size() > bounds.roles)
        return more("the relations have", relations.size(), "keys", theRows(bounds.roles, kSlotRoles));
    size_t numbers = 0;
    for (const auto& [role, set] : relations)
        numbers += set.size();
    if (numbers > kRelationNumberLimit)
        return more("the relation sets hold", numbers, "numbers", kAllRelations);
    if (tasks > kTaskListLimit)
        return more("the task list holds", tasks, "tasks", kEveryTask);
    if (carriedLevels > bounds.carriedLevels)
        return more("the carried levels hold", carriedLevels, "levels",
                    theRows(bounds.carriedLevels, kFolderRoles));
    return std::string();
}

// Cuts the longest sets to a common size until the numbers fit, dropping the largest numbers of
// each, and returns how many went. If the limit were 10, sets of 1, 6 and 8 would keep 9 at size 4
// and 11 at size 5. cutTo becomes 4, the one place left goes to the second set, and they end with
// 1, 5 and 4, so 5 numbers go.
size_t cutRelationsToLimit(std::map<int16_t, std::set<int16_t>>& relations, uint32_t& cutTo)
{
    size_t numbers = 0;
    for (const auto& [role, set] : relations)
        numbers += set.size();
    cutTo = kNumberSetLimit;
    if (numbers <= kRelationNumberLimit)
        return 0;
    // The largest size every set may keep with all of them together within
    // the limit; the room left lets the first of the cut sets keep one more.
    const auto keptAt = [&relations](uint32_t size) {
        size_t kept = 0;
        for (const auto& [role, set] : relations)
            kept += std::min<size_t>(set.size(), size);
        return kept;
    };
    uint32_t low = 0, high = kNumberSetLimit;
    while (low < high) {
        // Rounded up so that the search ends: with low 3 and high 4 a middle of 3 could set low to
        // 3 again without end.
        const uint32_t middle = low + (high - low + 1) / 2;
        // The kept total does not shrink as the size grows, so a size that fits rules out the
        // smaller ones. Size 0 keeps nothing and fits, which makes the starting low valid.
        if (keptAt(middle) <= kRelationNumberLimit)
            low = middle;
        else
            high = middle - 1;
    }
    cutTo = low;
    size_t room = kRelationNumberLimit - keptAt(low);
    for (auto& [role, set] : relations) {
        size_t keep = low;
        // One more per set uses up the room: if it were enough for each longer set, the search
        // would have chosen the next size. The total thus ends exactly at the limit, as the
        // returned difference assumes.
        if (set.size() > keep && room > 0) {
            ++keep;
            --room;
        }
        while (set.size() > keep)
            set.erase(std::prev(set.end()));
    }
    return numbers - kRelationNumberLimit;
}

bool decodeStoryState(const uint8_t* data, size_t size, const StoryStateBounds& bounds, StoryState& state,
                      size_t& consumed, std::string& fault)
{
    // Keys: at most the slot's roles; each set at most every number once,
    // all of them together at most kRelationNumberLimit; the items and
    // companions every number once; the tasks each once; a carried level per
    // role of the data folder.
    ByteReader in(data, size);
    // The old state is gone even when decoding fails; `consumed` is set on success only.
    state = {};
    fault.clear();
    uint32_t keys = 0;
    uint32_t numbers = 0;
    // A key takes at least 6 bytes.
    if (in.count(keys, 6, bounds.roles, "the relations have", "keys", theRows(bounds.roles, kSlotRoles), fault)) {
        for (uint32_t k = 0; k < keys && !in.failed(); ++k) {
            const int16_t role = in.i16();
            uint32_t n = 0;
            if (!in.count(n, 2, kNumberSetLimit, "the relation set of role " + std::to_string(role) + " holds",
                          "numbers", kEveryNumber, fault))
                break;
            // `numbers` never exceeds the limit, so this subtraction cannot wrap. The test comes
            // before readNumbers so that a set breaking the common limit is not allocated.
            if (n > kRelationNumberLimit - numbers) {
                fault = "the relation sets hold " + std::to_string(uint64_t(numbers) + n) +
                        " numbers up to role " + std::to_string(role) + ", more than " + kAllRelations;
                in.fail();
                break;
            }
            numbers += n;
            // A role stored twice ends with its later set, as readNumbers clears first, though
            // both count towards the limit. The result needs no check here: a failure stays in the
            // reader and ends the loop.
            readNumbers(in, n, state.relations[role]);
        }
    }
    // The && chain reads the lists in their stored order and stops at the first that fails,
    // keeping its fault.
    if (!in.failed() && readSet(in, state.itemsObtained, "the items obtained", fault) &&
        readSet(in, state.companionsMet, "the companions met", fault) &&
        readList(in, state.tasks, kTaskListLimit, "the task list holds", "tasks", kEveryTask, fault) &&
        readList(in, state.carriedLevels, bounds.carriedLevels, "the carried levels hold", "levels",
                 theRows(bounds.carriedLevels, kFolderRoles), fault)) {
        // Bytes behind the state are no fault; the caller learns from this where it ended.
        consumed = in.position();
        return true;
    }
    if (fault.empty())
        fault = "a count of the story state runs past its " + std::to_string(size) + " bytes";
    return false;
}

uint32_t slotArchiveByteLimit(const RecordSections& dataFolder)
{
    // The data folder's roles bound both the relation keys and the carried levels.
    const uint32_t roles = dataFolder.count(1);
    const size_t limit = size_t(dataFolder.recordSetBytes()) + kSceneEventTableBytes + kSceneLayerTableBytes +
                         storyStateByteLimit({roles, roles}) + kSlotArchiveAllowance;
    // The sum is made in size_t and capped, so a large total does not wrap to a small limit where
    // size_t is wider.
    return uint32_t(std::min<size_t>(limit, UINT32_MAX));
}

std::vector<uint8_t> encodeGlobalProfile(const GlobalProfileLists& lists)
{
    std::vector<uint8_t> out;
    appendList(out, lists.itemsObtained);
    appendList(out, lists.companionsMet);
    return out;
}

// Each set is replaced only once its numbers are read, so after a failure `lists` may hold one new
// set and one old. Bytes behind the second set are ignored.
bool decodeGlobalProfile(const uint8_t* data, size_t size, GlobalProfileLists& lists, std::string& fault)
{
    // Both sets: every number once at most.
    ByteReader in(data, size);
    fault.clear();
    if (readSet(in, lists.itemsObtained, "the items obtained", fault) &&
        readSet(in, lists.companionsMet, "the companions met", fault))
        return true;
    if (fault.empty())
        fault = "a count runs past the " + std::to_string(size) + " bytes of the profile";
    return false;
}

uint32_t cycleProfileByteLimit(const CycleProfileBounds& bounds)
{
    // The terms follow the stored order: three texts, the playthroughs, companion values,
    // snapshots, difficulties and met roles. Lists beyond kProfileCycles, which the body decoder
    // would skip, get no room here.
    const size_t cycles = kProfileCycles;
    const size_t limit = 3 * (4 + size_t(kProfileTextLimit)) + 4 + (4 + cycles * (4 + 2 * size_t(bounds.companions))) +
                         (4 + cycles * (4 + sizeof(RoleRecord) * size_t(bounds.roles))) + (4 + cycles * 4) +
                         cycles * (4 + 2 * size_t(kNumberSetLimit));
    return uint32_t(std::min<size_t>(limit, UINT32_MAX));
}

// Reads the three leading texts apart from the body, so a caller can look at them first. The magic
// is handed back without being compared here.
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
    // This is the `offset` decodeCycleProfileBody has to be given.
    head.bodyOffset = in.position();
    return true;
}

bool decodeCycleProfileBody(const uint8_t* data, size_t size, size_t offset, const CycleProfileBounds& bounds,
                            CycleProfileBody& body, size_t& consumed, std::string& fault)
{
    // Lists of companion values: at most one value per companion; snapshots:
    // at most the data folder's roles; both any number of lists, the first
    // five kept (so at most five held); best difficulties the first five
    // kept; met roles five sets of every number once at most.
    ByteReader in(data, size, offset);
    body = {};
    fault.clear();
    body.unlockedPlaythroughs = int32_t(in.u32());
    auto cycleName = [](uint32_t i) { return " of cycle " + std::to_string(i + 1); };

    uint32_t lists = 0;
    // Each list takes at least the four bytes of its own count, so this bounds the loop by the
    // data's size.
    if (in.count(lists, 4)) {
        for (uint32_t i = 0; i < lists && !in.failed(); ++i) {
            uint32_t n = 0;
            if (!in.count(n, 2, bounds.companions, "the companion values" + cycleName(i) + " hold", "values",
                          theRows(bounds.companions, "companions"), fault))
                break;
            if (i >= kProfileCycles) {
                // An extra list is still held against its bounds and stepped over, since the next
                // part is found only by reading past it.
                in.skip(size_t(n) * 2);
                continue;
            }
            std::vector<int16_t> values(n);
            in.take(values.data(), size_t(n) * 2);
            body.companionValues.push_back(std::move(values));
        }
    }
    if (!in.failed() && in.count(lists, 4)) {
        for (uint32_t i = 0; i < lists && !in.failed(); ++i) {
            uint32_t roles = 0;
            if (!in.count(roles, sizeof(RoleRecord), bounds.roles, "the role snapshot" + cycleName(i) + " holds",
                          "roles", theRows(bounds.roles, kFolderRoles), fault))
                break;
            if (i >= kProfileCycles) {
                in.skip(size_t(roles) * sizeof(RoleRecord));
                continue;
            }
            std::vector<RoleRecord> snapshot;
            takeRecords(in, snapshot, roles);
            body.roleSnapshots.push_back(std::move(snapshot));
        }
    }
    // The count has ensured that the values fit, so the loop needs no check for failure.
    if (!in.failed() && in.count(lists, 4)) {
        for (uint32_t i = 0; i < lists; ++i) {
            const uint32_t value = in.u32();
            if (i < kProfileCycles)
                body.bestDifficulty.push_back(value);
        }
    }
    // The sets are made first so that readSet can fill them in place. No number of sets is stored
    // before them: there are exactly kProfileCycles.
    body.metRoles.resize(kProfileCycles);
    for (size_t d = 0; d < body.metRoles.size() && !in.failed(); ++d)
        readSet(in, body.metRoles[d], "the roles met in set " + std::to_string(d + 1), fault);
    if (in.failed()) {
        if (fault.empty())
            fault = "a count of the profile runs past its " + std::to_string(size) + " bytes";
        return false;
    }
    // A profile with fewer lists is filled up with empty lists and zeros, so after success a cycle
    // below kProfileCycles can be indexed in each of them.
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
    // Each text is stored as a four-byte length and its bytes without a NUL; the magic goes out as
    // 13 and its 13 characters.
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
    // Missing sets are written as empty ones, a count of 0 each, because the decoder reads
    // kProfileCycles sets whatever the body held.
    for (size_t d = 0; d < kProfileCycles; ++d)
        appendList(out, d < body.metRoles.size() ? body.metRoles[d] : std::set<int16_t>{});
    return out;
}
