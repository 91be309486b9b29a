// The stored pieces of a saved game and of the two profiles, as plain values
// and byte buffers: the one reader and writer of the saved record set, its
// section index and the save entries.  No game logic and no messages here: a
// decoder either fills its result or returns false with a short fault text and
// leaves the result in an unspecified state (callers decode into temporaries).
//
// RecordSet (entry "save/R%d.grp", and "save/Ranger.grp" of the new game),
// little-endian, cut into sections by "resource/Ranger.idx" (o0..o6):
//   0      60     SaveHeader: word 0 stored as 0, words 1-16 of the state
//                 words, the marker "dnulaverb" at 34-42, the version text
//                 at 46-50 (read up to its first 0, at most to byte 59), the
//                 other bytes of 34-59 carried from the words 17-29
//   60     3872   the bag: 968 x {int16 item, int16 count}
//   3932   ..     roles x 322, items x 190, scenes x 52, arts x 176, shops x 30
//   o5     60     the 30 party slots
//   o6     44     8 int32 reserved words, int32 playthrough, difficulty, battle mode
//
// StoryState (entry "save/j%d.grp"), packed: uint32 key count, then per key
// int16 role, uint32 n, n x int16; then four lists (items obtained and
// companions met in this playthrough, tasks, carried levels), each uint32 n
// and n x 16-bit values.
//
// GlobalProfile ("save/profile"): two such lists, items obtained and
// companions met over all playthroughs.
//
// Cycle profile ("save/profile2"): int32-length texts magic, version, build;
// int32 unlocked playthroughs; uint32 N lists of int16 companion values; uint32
// N lists of 322-byte role records; uint32 N, N x uint32 best difficulties;
// five sets of int16 met roles, each uint32 n and n x int16.
//
// What bounds the counts.  A count must fit in the bytes that follow it, but
// bytes are cheap: a slot or a profile of a hundred kilobytes packed may unpack
// to a quarter of a gigabyte, and every number of a stored set costs some 40
// bytes of memory once it is in a set.  So each count is also bounded by what
// a game can hold, before anything is set aside for it:
//   - a record table of a slot: the rows of the data folder's table (the
//     caller's `limit`), and never more than 16-bit numbers can name;
//   - a set of 16-bit numbers (relations, items obtained, companions and roles
//     met): the numbers there are, each once; more stored values are damage;
//   - the relation sets of a story state: one key per role of the slot's own
//     role table, and a total of numbers no real game comes near;
//   - the task list: each task once; the carried levels: one per role of the
//     data folder;
//   - the cycle profile: per cycle one companion value per companion of the
//     companion list, a role table of the data folder's rows at most.
// The byte limits below follow from these: a file that declares more is
// refused before it is unpacked.
#pragma once

#include "base/product.h"
#include "files/record_layouts.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Capacities of the tables a save holds.
constexpr int kBagSlots = 968;        // item numbers run 0..967
constexpr int kStateWords = 30;
constexpr int kTeamSlots = 30;
constexpr int kReservedWords = 8;
constexpr int kSceneCapacity = 200;   // scenes with event slots and tile layers
constexpr int kSceneEventSlots = 200;
constexpr int kSceneLayerCount = 6;
constexpr int kSceneMapSize = 64;
// The tile layers of a scene, in their stored order: the second index of the
// scene layer table (`SceneLayerTable`, entry "save/S<s>.grp").
struct SceneLayer {
    enum : int { Ground = 0, Building = 1, Decoration = 2, Event = 3, BuildingHeight = 4, DecorationHeight = 5 };
};
static_assert(SceneLayer::DecorationHeight + 1 == kSceneLayerCount);
constexpr int kProfileCycles = 5;     // cycles the new-game-plus profile keeps

struct BagSlot {
    int16_t item;   // -1 empty
    int16_t count;
};
static_assert(sizeof(BagSlot) == 4);

// Where the saved record sets lie.  A slot s is the archive "save/mirel_save<s>.zx"
// of the entries "save/R<s>.grp" (the record set), "save/D<s>.grp" (the scene
// events), "save/S<s>.grp" (the scene layers) and "save/j<s>.grp" (the story
// state); the new game is the archive "resource/mirel_save0.zx" of the three
// entries below, without a story state.
extern const char kNewGameArchivePath[];      // "resource/mirel_save0.zx"
extern const char kNewGameRecordEntry[];      // "save/Ranger.grp"
extern const char kNewGameSceneEventEntry[];  // "save/alldef.grp"
extern const char kNewGameSceneLayerEntry[];  // "save/allsin.grp"
// The section index of every record set: an entry of that name in the archive
// when there is one, else the file.
extern const char kSectionIndexPath[];        // "resource/Ranger.idx"
// The index beside the loose new-game records of the developer tools, and the
// one of the previous layout of game files that the viewer reads.
extern const char kLooseSectionIndexPath[];   // "save/Ranger.idx"
// "save/mirel_save<slot>.zx".
std::string slotArchivePath(int slot);
// "save/<kind><slot>.grp": kind 'R', 'D', 'S' or 'j'.
std::string slotEntryName(char kind, int slot);

constexpr uint32_t kSaveHeaderBytes = 60;
constexpr uint32_t kSaveBagBytes = kBagSlots * 4;
constexpr uint32_t kRecordSetHeadBytes = kSaveHeaderBytes + kSaveBagBytes; // o0 = 3932
constexpr uint32_t kTeamListBytes = kTeamSlots * 2;
constexpr uint32_t kRecordSetTailBytes = 44;
constexpr uint32_t kSceneEventTableBytes = sizeof(SceneEvent) * kSceneCapacity * kSceneEventSlots;
constexpr uint32_t kSceneLayerBytesPerScene = 2 * kSceneLayerCount * kSceneMapSize * kSceneMapSize;
constexpr uint32_t kSceneLayerTableBytes = kSceneLayerBytesPerScene * kSceneCapacity;
static_assert(kSceneEventTableBytes == 880000 && kSceneLayerTableBytes == 9830400);

constexpr int kSaveMarkerOffset = 34;
constexpr int kSaveMarkerLength = 9;
constexpr int kSaveVersionOffset = 46;
extern const char kSaveMarker[kSaveMarkerLength + 1];   // "dnulaverb"
// The build text of this program, kBuildText, is in base/product.h beside
// the running build text GameBuild that the cycle profile is written with.
extern const char kCycleProfileMagic[];                 // "MIREL profile"
// Stored texts of the cycle profile longer than this are cut to it.
constexpr uint32_t kProfileTextLimit = 10000;

// Rows of a record table that the 16-bit numbers naming roles, items, scenes,
// arts and shops can reach.
constexpr uint32_t kRecordRowLimit = 32768;
// A set of 16-bit numbers holds each number once.
constexpr uint32_t kNumberSetLimit = 65536;
// The numbers of all the relation sets of a story state together.  The game
// stores what a role has practised to the top, a few dozen numbers for each
// role that trains; a quarter of a million is far past any game and costs
// about 12 MB as sets.
constexpr uint32_t kRelationNumberLimit = 262144;
// The task list names each task once (a task given twice is listed once).
constexpr uint32_t kTaskListLimit = 65536;
// Room in a slot archive beyond its four entries at their limits: the
// entries' lengths, and a section index of the slot's own.
constexpr uint32_t kSlotArchiveAllowance = 65536;

// True when `a` is a later version text than `b`: byte-wise, and on a common
// prefix the longer text is the later ("V3.4" > "V3.30").
bool isLaterVersion(const std::string& a, const std::string& b);

// The section ends o0..o6 of "resource/Ranger.idx".
struct RecordSections {
    uint32_t end[7] = {};
    // Records in section 1 (roles) to 5 (shops); a partial record at the end
    // of a section (which only a loose reading lets through) is not counted.
    uint32_t count(int section) const;
    // The party slots of section 6.
    uint32_t teamSlots() const { return (end[6] - end[5]) / 2; }
    // Bytes of a whole RecordSet: o6 + 44.
    uint32_t recordSetBytes() const { return end[6] + kRecordSetTailBytes; }
    // The sections of these record counts.
    static RecordSections of(uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills, uint32_t shops);
    // The same with every count cut to kRecordRowLimit.
    RecordSections withinRowLimit() const;
};
// Why a slot's sections hold more rows in a table than `limit` (the data
// folder's) holds, or "".
std::string tableRowsFault(const RecordSections& sections, const RecordSections& limit);
// How strictly a section index is read.
enum class SectionCheck {
    // The game's: o0 = 3932, even and non-decreasing, whole records in each
    // section, o6 = o5 + 60.
    Exact,
    // The viewer's: seven offsets from 0 on that do not decrease.
    Loose,
};
// Reads the first seven offsets (bytes after them are not looked at).
bool parseRecordSections(const uint8_t* bytes, size_t size, RecordSections& sections, std::string& fault,
                         SectionCheck check = SectionCheck::Exact);
// The index bytes for these record counts.
std::vector<uint8_t> encodeRecordSections(uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills,
                                          uint32_t shops);

struct RecordSetImage {
    uint8_t header[kSaveHeaderBytes] = {};
    BagSlot bag[kBagSlots] = {};
    std::vector<RoleRecord> roles;
    std::vector<ItemRecord> items;
    std::vector<SceneRecord> scenes;
    std::vector<SkillRecord> skills;
    std::vector<ShopRecord> shops;
    int16_t team[kTeamSlots] = {};
    int32_t reserved[kReservedWords] = {};
    uint32_t playthrough = 0;
    int32_t difficulty = 0;
    int32_t battleMode = 0;
};
// The plain (not scrambled) bytes of a RecordSet.
std::vector<uint8_t> encodeRecordSet(const RecordSetImage& image);
// Decodes plain bytes that must be exactly sections.recordSetBytes() long.
bool decodeRecordSet(const uint8_t* data, size_t size, const RecordSections& sections, RecordSetImage& image,
                     std::string& fault);

// The SaveHeader of these state words: word 0 as 0, words 1-29 as they are,
// then the marker, the running version text at 46 and 0 at byte 51.
void buildSaveHeader(const int16_t (&words)[kStateWords], uint8_t (&header)[kSaveHeaderBytes]);
bool hasSaveMarker(const uint8_t* header);
// The version text of a header: from byte 46 up to the first 0, at most to 59.
std::string saveHeaderVersion(const uint8_t* header);

// The slot decoders' allocations, counted where they are made: every table,
// list and set the decoders below build calls the hook first with its bytes
// (when one is set).  A test's hook throws std::bad_alloc at the nth call, as
// a machine out of memory would there; null in the game.
extern void (*saveDecoderAllocationHook)(size_t bytes);

struct StoryState {
    std::map<int16_t, std::set<int16_t>> relations;
    std::set<int16_t> itemsObtained;
    std::set<int16_t> companionsMet;
    std::vector<uint16_t> tasks;
    std::vector<int16_t> carriedLevels;
};
// What the tables of a slot let its story state hold.
struct StoryStateBounds {
    uint32_t roles = 0;          // relation keys: the rows of the slot's role table
    uint32_t carriedLevels = 0;  // carried levels: the rows of the data folder's role table
};
size_t storyStateSize(const StoryState& state);
// The largest StoryState within the bounds.
size_t storyStateByteLimit(const StoryStateBounds& bounds);
std::vector<uint8_t> encodeStoryState(const StoryState& state);
// Why a story state of these members holds more than the bounds let a slot
// hold, or "" (what the decoder refuses; a writer asks before it saves).  Its
// sets hold every number once at most by their kind.
std::string storyStateFault(const std::map<int16_t, std::set<int16_t>>& relations, size_t tasks,
                            size_t carriedLevels, const StoryStateBounds& bounds);
// Cuts the relation sets to kRelationNumberLimit numbers in all, so that a
// game loaded at the bound that stores one number more still saves: the
// largest sets are cut first, each from its highest numbers, to the one size
// that lets everything else stay (a game stores a few dozen numbers a role,
// so the sets a game fills stay whole).  Returns how many numbers went and
// `cutTo`, the size the largest sets were cut to.
size_t cutRelationsToLimit(std::map<int16_t, std::set<int16_t>>& relations, uint32_t& cutTo);
// Every count must fit in the bytes and in the bounds (files/save_format.h's
// head); `consumed` tells how many were read (bytes after them are the
// caller's to judge).  Stored sets need not be in order nor free of repeats.
bool decodeStoryState(const uint8_t* data, size_t size, const StoryStateBounds& bounds, StoryState& state,
                      size_t& consumed, std::string& fault);

// The most bytes the entries of a slot may hold for a data folder of these
// sections: its record set, the scene tables, the largest story state and the
// allowance.
uint32_t slotArchiveByteLimit(const RecordSections& dataFolder);

struct GlobalProfileLists {
    std::set<int16_t> itemsObtained;
    std::set<int16_t> companionsMet;
};
// The largest GlobalProfile: both sets of every number.
constexpr uint32_t kGlobalProfileByteLimit = 2 * (4 + 2 * kNumberSetLimit);
std::vector<uint8_t> encodeGlobalProfile(const GlobalProfileLists& lists);
// Each set holds at most kNumberSetLimit numbers.
bool decodeGlobalProfile(const uint8_t* data, size_t size, GlobalProfileLists& lists, std::string& fault);

struct CycleProfileHead {
    std::string magic;
    std::string version;
    std::string build;
    size_t bodyOffset = 0;   // where the values start
};
struct CycleProfileBody {
    int32_t unlockedPlaythroughs = 1;
    std::vector<std::vector<int16_t>> companionValues;
    std::vector<std::vector<RoleRecord>> roleSnapshots;
    std::vector<uint32_t> bestDifficulty;
    std::vector<std::set<int16_t>> metRoles;   // always kProfileCycles sets once decoded
};
// What the game's tables let a cycle profile hold.
struct CycleProfileBounds {
    uint32_t companions = 0;  // companion values of a cycle: the entries of the companion list
    uint32_t roles = 0;       // roles of a snapshot: the rows of the data folder's role table
};
// The largest cycle profile within the bounds: three texts at their limit and
// five cycles of every list at its bound.
uint32_t cycleProfileByteLimit(const CycleProfileBounds& bounds);
// The three texts; a stored length above kProfileTextLimit is cut to it.
bool decodeCycleProfileHead(const uint8_t* data, size_t size, CycleProfileHead& head, std::string& fault);
// The values from head.bodyOffset on, each list within the bounds and each set
// within kNumberSetLimit.  Lists beyond the fifth are read and dropped,
// missing ones are empty.  `consumed` counts every byte read, texts included.
bool decodeCycleProfileBody(const uint8_t* data, size_t size, size_t offset, const CycleProfileBounds& bounds,
                            CycleProfileBody& body, size_t& consumed, std::string& fault);
// The magic, `version`, `build`, then the values.
std::vector<uint8_t> encodeCycleProfile(const std::string& version, const std::string& build,
                                        const CycleProfileBody& body);
