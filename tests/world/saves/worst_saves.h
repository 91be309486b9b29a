// The worst save files a data folder lets through: a slot of every entry and
// the two profiles with every count at its bound at once (files/save_format.h
// says what bounds each), and the same with one count one past its bound.
// Made from a slot's own entries (or the data folder's new game) with the
// game's writers; the numbers of a set are 16-bit numbers each once, in an
// order drawn from a kept seed, so that the reader sorts them as it would a
// hostile file's (past every number, the numbers repeat).
#pragma once

#include "base/product.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/record_layouts.h"
#include "files/save_format.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace worst_saves {

// The seed of every order drawn here.
constexpr uint32_t kSeed = 20240518;

using Entries = std::map<std::string, std::string>;

inline void appendLe32(std::string& out, uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        out += char((value >> (8 * b)) & 0xFF);
}

// `n` stored numbers after their count: every 16-bit number at most once, in
// an order of `random`; past 65536 the numbers repeat.
inline void appendNumbers(std::string& out, std::mt19937& random, uint32_t n)
{
    appendLe32(out, n);
    if (n == 0)
        return;
    std::vector<uint16_t> all(kNumberSetLimit);
    for (uint32_t k = 0; k < kNumberSetLimit; ++k)
        all[k] = uint16_t(k);
    std::shuffle(all.begin(), all.end(), random);
    const size_t at = out.size();
    out.resize(at + 2 * size_t(n));
    for (uint32_t k = 0; k < n; k += kNumberSetLimit)
        memcpy(out.data() + at + 2 * size_t(k), all.data(), 2 * size_t(std::min(n - k, kNumberSetLimit)));
}

// The counts of a story state.
struct StoryCounts {
    uint32_t keys = 0;
    uint32_t relationNumbers = 0; // in all: the first set `firstSet`, the next ones every number
    uint32_t firstSet = 0;
    uint32_t items = 0;
    uint32_t companions = 0;
    uint32_t tasks = 0;
    uint32_t carriedLevels = 0;
};

// Every count of a story state of a slot of `roles` roles in a data folder of
// `folderRoles` at its bound.
inline StoryCounts worstStory(uint32_t roles, uint32_t folderRoles)
{
    return {roles,           kRelationNumberLimit, kNumberSetLimit, kNumberSetLimit,
            kNumberSetLimit, kTaskListLimit,       folderRoles};
}

// A story state of these counts: relation keys 0, 1, 2 ... (the sets filled in
// that order, the keys after the numbers run out empty), carried levels 1-60.
inline std::string storyState(const StoryCounts& counts)
{
    std::mt19937 random(kSeed);
    std::string out;
    appendLe32(out, counts.keys);
    uint32_t left = counts.relationNumbers;
    for (uint32_t k = 0; k < counts.keys; ++k) {
        out += char(k & 0xFF);
        out += char((k >> 8) & 0xFF);
        const uint32_t size = std::min(left, k == 0 ? counts.firstSet : kNumberSetLimit);
        appendNumbers(out, random, size);
        left -= size;
    }
    appendNumbers(out, random, counts.items);
    appendNumbers(out, random, counts.companions);
    appendNumbers(out, random, counts.tasks);
    appendLe32(out, counts.carriedLevels);
    for (uint32_t k = 0; k < counts.carriedLevels; ++k) {
        out += char(1 + k % 60);
        out += '\0';
    }
    return out;
}

// The global profile "save/profile" (plain) of these set sizes; at its bound
// every number in both.
inline std::string globalProfile(uint32_t items = kNumberSetLimit, uint32_t companions = kNumberSetLimit)
{
    std::mt19937 random(kSeed + 1);
    std::string out;
    appendNumbers(out, random, items);
    appendNumbers(out, random, companions);
    return out;
}

// The counts of a cycle profile.
struct CycleCounts {
    uint32_t companions = 0;  // values per cycle
    uint32_t roles = 0;       // roles per snapshot
    uint32_t metRoles = 0;    // numbers per set of roles met
    uint32_t buildText = 0;   // bytes of the build text
};

// Every count of a cycle profile at its bound.
inline CycleCounts worstCycles(const CycleProfileBounds& bounds)
{
    return {bounds.companions, bounds.roles, kNumberSetLimit, kProfileTextLimit};
}

// The cycle profile "save/profile2" (plain) of these counts, written by the
// running version: every playthrough unlocked, five cycles, each snapshot the
// roles given repeated to its count.
inline std::string cycleProfile(const CycleCounts& counts, const std::vector<RoleRecord>& roles)
{
    CycleProfileBody body;
    body.unlockedPlaythroughs = kProfileCycles + 1;
    for (int cycle = 0; cycle < kProfileCycles; ++cycle) {
        std::vector<int16_t> values(counts.companions);
        for (uint32_t k = 0; k < counts.companions; ++k)
            values[k] = int16_t(k % 90);
        body.companionValues.push_back(values);
        std::vector<RoleRecord> snapshot(counts.roles);
        for (uint32_t k = 0; k < counts.roles && !roles.empty(); ++k)
            snapshot[k] = roles[k % roles.size()];
        body.roleSnapshots.push_back(snapshot);
        body.bestDifficulty.push_back(uint32_t(kProfileCycles));
    }
    // The sets of roles met are written here, out of order.
    const std::vector<uint8_t> head = encodeCycleProfile(GameVersion, std::string(counts.buildText, 'B'), body);
    std::string out(head.begin(), head.end() - 4 * kProfileCycles);
    std::mt19937 random(kSeed + 2);
    for (int d = 0; d < kProfileCycles; ++d)
        appendNumbers(out, random, counts.metRoles);
    return out;
}

// The entries of the data folder's new game (`archive`, its index
// `sections`) as slot `slot` saved: the records under a save header of the
// running version with the lead alone in the party, the scene events and
// layers, no story state.
inline Entries newGameAsSlot(const CFileCompress& archive, const RecordSections& sections, int slot)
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
    if (records.size() != sections.recordSetBytes())
        throw std::runtime_error("the new game's records do not fit its index");
    int16_t words[kStateWords];
    memcpy(words, records.data(), sizeof words);
    uint8_t header[kSaveHeaderBytes];
    buildSaveHeader(words, header);
    records.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
    int16_t team[kTeamSlots];
    std::fill(std::begin(team), std::end(team), int16_t(-1));
    team[0] = 0;
    records.replace(sections.end[5], sizeof team, reinterpret_cast<const char*>(team), sizeof team);
    scrambleBuffer(records.data(), records.size());
    return entries;
}

// The worst slot made from a slot's entries as the game saved them (R, D and S
// of a slot whose tables have the data folder's rows): the scene layers of all
// the scenes a slot holds (the saved ones repeated; with `allLayers` false as
// saved), the story state of `story`, and the data folder's index as an entry
// of the slot's own.
inline Entries worstSlot(Entries entries, int slot, const RecordSections& dataFolder, const StoryCounts& story,
                         bool allLayers = true)
{
    std::string& layers = entries[slotEntryName('S', slot)];
    if (allLayers) {
        unscrambleBuffer(layers.data(), layers.size());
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

// The same entries as slot `to`'s (a slot's entries are named by its number).
inline Entries asSlot(const Entries& entries, int to)
{
    Entries renamed;
    for (const auto& [name, bytes] : entries)
        renamed[name.rfind("save/", 0) == 0 ? slotEntryName(name[5], to) : name] = bytes;
    return renamed;
}

// The entries with slot `slot`'s story entry padded with zeros (bytes after
// a story state, which the loader logs) so that all of them hold `bytes` as
// an archive counts them (each entry with its length, and the entry count).
inline Entries paddedTo(Entries entries, int slot, size_t bytes)
{
    size_t total = 4;
    for (const auto& [name, data] : entries)
        total += 4 + data.size();
    std::string& story = entries[slotEntryName('j', slot)];
    story.resize(story.size() + bytes - total);
    return entries;
}

// The role records of a slot's record set entry (stored, scrambled).
inline std::vector<RoleRecord> slotRoles(const Entries& entries, int slot, const RecordSections& sections)
{
    std::string plain = entries.at(slotEntryName('R', slot));
    unscrambleBuffer(plain.data(), plain.size());
    std::vector<RoleRecord> roles(sections.count(1));
    memcpy(static_cast<void*>(roles.data()), plain.data() + sections.end[0], roles.size() * sizeof(RoleRecord));
    return roles;
}

// Writes the entries as the game writes a slot (R, D, S, j first, then the rest).
inline bool writeSlot(const std::string& path, const Entries& entries, bool compress)
{
    CFileCompress archive;
    for (const char* kind : {"save/R", "save/D", "save/S", "save/j"})
        for (const auto& [name, bytes] : entries)
            if (name.rfind(kind, 0) == 0)
                archive.addEntry(name, bytes.data(), uint32_t(bytes.size()));
    for (const auto& [name, bytes] : entries)
        if (name.rfind("save/", 0) != 0)
            archive.addEntry(name, bytes.data(), uint32_t(bytes.size()));
    return archive.saveArchive(path.c_str(), compress, true) > 0;
}

// Writes a profile as the game writes one (a scrambled compressed document).
inline bool writeProfile(const std::string& path, const std::string& payload, bool compress = true)
{
    return writeCompressedDocument(payload.data(), int32_t(payload.size()), path.c_str(), compress, true) >= 0;
}

} // namespace worst_saves
