// The worst save files a data folder lets through: a slot of every entry and
// the two profiles with every count at its bound at once (files/save_format.h
// says what bounds each), and the same with one count one past its bound.
// Made from a slot's own entries (or the data folder's new game) with the
// game's writers; the numbers of a set are 16-bit numbers each once, in an
// order drawn from the seed the worst files keep (support/worst_files.h), so
// that the reader sorts them as it would a hostile file's (past every number,
// the numbers repeat).
#pragma once

#include "files/compressed_file.h"
#include "files/record_layouts.h"
#include "files/save_format.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace worst_saves {

using Entries = std::map<std::string, std::string>;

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
StoryCounts worstStory(uint32_t roles, uint32_t folderRoles);

// A story state of these counts: relation keys 0, 1, 2 ... (the sets filled in
// that order, the keys after the numbers run out empty), carried levels 1-60.
std::string storyState(const StoryCounts& counts);

// The global profile "save/profile" (plain) of these set sizes; at its bound
// every number in both.
std::string globalProfile(uint32_t items = kNumberSetLimit, uint32_t companions = kNumberSetLimit);

// The counts of a cycle profile.
struct CycleCounts {
    uint32_t companions = 0;  // values per cycle
    uint32_t roles = 0;       // roles per snapshot
    uint32_t metRoles = 0;    // numbers per set of roles met
    uint32_t buildText = 0;   // bytes of the build text
};

// Every count of a cycle profile at its bound.
CycleCounts worstCycles(const CycleProfileBounds& bounds);

// The cycle profile "save/profile2" (plain) of these counts, written by the
// running version: every playthrough unlocked, five cycles, each snapshot the
// roles given repeated to its count.
std::string cycleProfile(const CycleCounts& counts, const std::vector<RoleRecord>& roles);

// The entries of the data folder's new game (`archive`, its index
// `sections`) as slot `slot` saved: the records under a save header of the
// running version with the lead alone in the party, the scene events and
// layers, no story state.
Entries newGameAsSlot(const CFileCompress& archive, const RecordSections& sections, int slot);

// The worst slot made from a slot's entries as the game saved them (R, D and S
// of a slot whose tables have the data folder's rows): the scene layers of all
// the scenes a slot holds (the saved ones repeated; with `allLayers` false as
// saved), the story state of `story`, and the data folder's index as an entry
// of the slot's own.
Entries worstSlot(Entries entries, int slot, const RecordSections& dataFolder, const StoryCounts& story,
                  bool allLayers = true);

// The same entries as slot `to`'s (a slot's entries are named by its number).
Entries asSlot(const Entries& entries, int to);

// The entries with slot `slot`'s story entry padded with zeros (bytes after
// a story state, which the loader logs) so that all of them hold `bytes` as
// an archive counts them (each entry with its length, and the entry count).
Entries paddedTo(Entries entries, int slot, size_t bytes);

// The role records of a slot's record set entry (stored, scrambled).
std::vector<RoleRecord> slotRoles(const Entries& entries, int slot, const RecordSections& sections);

// Writes the entries as the game writes a slot (R, D, S, j first, then the rest).
bool writeSlot(const std::string& path, const Entries& entries, bool compress);

// Writes a profile as the game writes one (a scrambled compressed document).
bool writeProfile(const std::string& path, const std::string& payload, bool compress = true);

} // namespace worst_saves
