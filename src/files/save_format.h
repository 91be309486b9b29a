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
};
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

struct StoryState {
    std::map<int16_t, std::set<int16_t>> relations;
    std::set<int16_t> itemsObtained;
    std::set<int16_t> companionsMet;
    std::vector<uint16_t> tasks;
    std::vector<int16_t> carriedLevels;
};
size_t storyStateSize(const StoryState& state);
std::vector<uint8_t> encodeStoryState(const StoryState& state);
// Every count must fit in the bytes; `consumed` tells how many were read
// (bytes after them are the caller's to judge).
bool decodeStoryState(const uint8_t* data, size_t size, StoryState& state, size_t& consumed, std::string& fault);

struct GlobalProfileLists {
    std::set<int16_t> itemsObtained;
    std::set<int16_t> companionsMet;
};
std::vector<uint8_t> encodeGlobalProfile(const GlobalProfileLists& lists);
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
// The three texts; a stored length above kProfileTextLimit is cut to it.
bool decodeCycleProfileHead(const uint8_t* data, size_t size, CycleProfileHead& head, std::string& fault);
// The values from head.bodyOffset on.  Lists beyond the fifth are dropped,
// missing ones are empty.  `consumed` counts every byte read, texts included.
bool decodeCycleProfileBody(const uint8_t* data, size_t size, size_t offset, CycleProfileBody& body,
                            size_t& consumed, std::string& fault);
// The magic, `version`, `build`, then the values.
std::vector<uint8_t> encodeCycleProfile(const std::string& version, const std::string& build,
                                        const CycleProfileBody& body);
