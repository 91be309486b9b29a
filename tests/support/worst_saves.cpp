/*
 * Builds save slots and profiles as bytes, from counts the caller may set at their bounds or past
 * them. A slot is a map from entry name to stored bytes: newGameAsSlot makes one from an archive,
 * worstSlot, paddedTo and asSlot each return a changed copy, and writeSlot archives it. The R and
 * S entries stay scrambled in the map, so code that reads or changes their contents unscrambles
 * them first. Number sets are shuffled from fixed seeds, so equal input gives equal bytes.
 */
#include "support/worst_saves.h"

#include "support/le_bytes.h"
#include "support/worst_files.h"

#include "base/product.h"
#include "files/file_scrambler.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace worst_saves {
namespace {

// `n` stored numbers after their count: every 16-bit number at most once, in
// an order of `random`; past 65536 the numbers repeat.
void appendNumbers(std::string& out, std::mt19937& random, uint32_t n)
{
    out += le32(n);
    // An empty set leaves `random` untouched; every other size shuffles the whole table, so the
    // orders of later sets do not depend on how large this one is.
    if (n == 0)
        return;
    std::vector<uint16_t> all(kNumberSetLimit);
    for (uint32_t k = 0; k < kNumberSetLimit; ++k)
        all[k] = uint16_t(k);
    std::shuffle(all.begin(), all.end(), random);
    const size_t at = out.size();
    out.resize(at + 2 * size_t(n));
    // Copies the shuffled table block by block, the last block cut short: 70000 numbers are 65536,
    // then the first 4464 of the same order again.
    for (uint32_t k = 0; k < n; k += kNumberSetLimit)
        memcpy(out.data() + at + 2 * size_t(k), all.data(), 2 * size_t(std::min(n - k, kNumberSetLimit)));
}

} // namespace

StoryCounts worstStory(uint32_t roles, uint32_t folderRoles)
{
    return {roles,           kRelationNumberLimit, kNumberSetLimit, kNumberSetLimit,
            kNumberSetLimit, kTaskListLimit,       folderRoles};
}

std::string storyState(const StoryCounts& counts)
{
    std::mt19937 random(kWorstFileSeed);
    std::string out;
    out += le32(counts.keys);
    uint32_t left = counts.relationNumbers;
    for (uint32_t k = 0; k < counts.keys; ++k) {
        out += char(k & 0xFF);
        out += char((k >> 8) & 0xFF);
        // Key 0 takes at most firstSet, later keys a full set while numbers last: 70000 numbers
        // with firstSet 10 give sets of 10, 65536 and 4454, then empty ones.
        const uint32_t size = std::min(left, k == 0 ? counts.firstSet : kNumberSetLimit);
        appendNumbers(out, random, size);
        left -= size;
    }
    appendNumbers(out, random, counts.items);
    appendNumbers(out, random, counts.companions);
    appendNumbers(out, random, counts.tasks);
    out += le32(counts.carriedLevels);
    for (uint32_t k = 0; k < counts.carriedLevels; ++k) {
        out += char(1 + k % 60);
        out += '\0';
    }
    return out;
}

std::string globalProfile(uint32_t items, uint32_t companions)
{
    std::mt19937 random(kWorstFileSeed + 1);
    std::string out;
    appendNumbers(out, random, items);
    appendNumbers(out, random, companions);
    return out;
}

CycleCounts worstCycles(const CycleProfileBounds& bounds)
{
    return {bounds.companions, bounds.roles, kNumberSetLimit, kProfileTextLimit};
}

std::string cycleProfile(const CycleCounts& counts, const std::vector<RoleRecord>& roles)
{
    CycleProfileBody body;
    body.unlockedPlaythroughs = kProfileCycles + 1;
    for (int cycle = 0; cycle < kProfileCycles; ++cycle) {
        std::vector<int16_t> values(counts.companions);
        for (uint32_t k = 0; k < counts.companions; ++k)
            values[k] = int16_t(k % 90);
        body.companionValues.push_back(values);
        std::vector<RoleRecord> snapshot(counts.roles);
        // With no roles given the snapshot keeps its default records, and the modulo never meets a
        // size of zero.
        for (uint32_t k = 0; k < counts.roles && !roles.empty(); ++k)
            snapshot[k] = roles[k % roles.size()];
        body.roleSnapshots.push_back(snapshot);
        body.bestDifficulty.push_back(uint32_t(kProfileCycles));
    }
    // The sets of roles met are written here, out of order.
    const std::vector<uint8_t> head = encodeCycleProfile(GameVersion, std::string(counts.buildText, 'B'), body);
    // The sets in `body` were left empty, so the encoding must end in one 4-byte count for each
    // cycle; these are cut off and replaced by sets with counts of their own. A field encoded
    // after them would break the cut.
    std::string out(head.begin(), head.end() - 4 * kProfileCycles);
    std::mt19937 random(kWorstFileSeed + 2);
    for (int d = 0; d < kProfileCycles; ++d)
        appendNumbers(out, random, counts.metRoles);
    return out;
}

Entries newGameAsSlot(const CFileCompress& archive, const RecordSections& sections, int slot)
{
    Entries entries;
    const char* data = nullptr;
    uint32_t size = 0;
    using Entry = std::pair<const char*, char>;
    for (const auto& [from, kind] : {Entry{kNewGameRecordEntry, 'R'}, Entry{kNewGameSceneEventEntry, 'D'},
                                     Entry{kNewGameSceneLayerEntry, 'S'}}) {
        if (archive.findEntry(from, data, size) != 0)
            throw std::runtime_error(std::string("the new game has no ") + from);
        entries[slotEntryName(kind, slot)] = std::string(data, size);
    }
    std::string& records = entries[slotEntryName('R', slot)];
    unscrambleBuffer(records.data(), records.size());
    // Checked before the offsets below are used; both replacements keep the length, so the offsets
    // stay valid.
    if (records.size() != sections.recordSetBytes())
        throw std::runtime_error("the new game's records do not fit its index");
    int16_t words[kStateWords];
    memcpy(words, records.data(), sizeof words);
    uint8_t header[kSaveHeaderBytes];
    buildSaveHeader(words, header);
    records.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
    int16_t team[kTeamSlots];
    // -1 marks an empty place in the party and 0 is the lead; the list is written where the fifth
    // table ends.
    std::fill(std::begin(team), std::end(team), int16_t(-1));
    team[0] = 0;
    records.replace(sections.end[5], sizeof team, reinterpret_cast<const char*>(team), sizeof team);
    scrambleBuffer(records.data(), records.size());
    return entries;
}

Entries worstSlot(Entries entries, int slot, const RecordSections& dataFolder, const StoryCounts& story, bool allLayers)
{
    std::string& layers = entries[slotEntryName('S', slot)];
    if (allLayers) {
        unscrambleBuffer(layers.data(), layers.size());
        // Leaves at least one scene to repeat, of zeros if the entry was empty. Each pass appends
        // the saved bytes from their start: with three scenes saved, scene 3 repeats scene 0 and
        // scene 4 repeats scene 1.
        const size_t saved = std::max<size_t>(layers.size(), kSceneLayerBytesPerScene);
        layers.resize(saved);
        layers.reserve(kSceneLayerTableBytes);
        while (layers.size() < kSceneLayerTableBytes)
            layers.append(layers, 0, std::min(saved, kSceneLayerTableBytes - layers.size()));
        scrambleBuffer(layers.data(), layers.size());
    }
    entries[slotEntryName('j', slot)] = storyState(story);
    const std::vector<uint8_t> index =
        encodeRecordSections(dataFolder.count(1), dataFolder.count(2), dataFolder.count(3), dataFolder.count(4),
                             dataFolder.count(5));
    entries[kSectionIndexPath] = std::string(index.begin(), index.end());
    return entries;
}

Entries asSlot(const Entries& entries, int to)
{
    Entries renamed;
    // The character after "save/" is the kind letter, the one part of the old name that is kept.
    for (const auto& [name, bytes] : entries)
        renamed[name.rfind("save/", 0) == 0 ? slotEntryName(name[5], to) : name] = bytes;
    return renamed;
}

Entries paddedTo(Entries entries, int slot, size_t bytes)
{
    // Four bytes for the entry count and four for each length: entries of 100 and 20 bytes count
    // as 132, so padding to 200 adds 68 to the story. The story entry must already exist, or its
    // own length goes uncounted, and `bytes` must not be below the total.
    size_t total = 4;
    for (const auto& [name, data] : entries)
        total += 4 + data.size();
    std::string& story = entries[slotEntryName('j', slot)];
    story.resize(story.size() + bytes - total);
    return entries;
}

std::vector<RoleRecord> slotRoles(const Entries& entries, int slot, const RecordSections& sections)
{
    // Unscrambles a copy, so the caller's entry stays as stored. `sections` must describe this
    // very entry, as its size is not compared here.
    std::string plain = entries.at(slotEntryName('R', slot));
    unscrambleBuffer(plain.data(), plain.size());
    std::vector<RoleRecord> roles(sections.count(1));
    memcpy(static_cast<void*>(roles.data()), plain.data() + sections.end[0], roles.size() * sizeof(RoleRecord));
    return roles;
}

bool writeSlot(const std::string& path, const Entries& entries, bool compress)
{
    CFileCompress archive;
    // The map sorts D before R, so one pass for each kind sets the order; an entry under "save/"
    // of another kind is not written.
    for (const char* kind : {"save/R", "save/D", "save/S", "save/j"})
        for (const auto& [name, bytes] : entries)
            if (name.rfind(kind, 0) == 0)
                archive.addEntry(name, bytes.data(), uint32_t(bytes.size()));
    for (const auto& [name, bytes] : entries)
        if (name.rfind("save/", 0) != 0)
            archive.addEntry(name, bytes.data(), uint32_t(bytes.size()));
    return archive.saveArchive(path.c_str(), compress, true) > 0;
}

bool writeProfile(const std::string& path, const std::string& payload, bool compress)
{
    return writeCompressedDocument(payload.data(), int32_t(payload.size()), path.c_str(), compress, true) >= 0;
}

} // namespace worst_saves
