// The gate of the player's files: every file the game reads that does not
// come from the data folder's own packs (what a player may be handed: save
// slots and their pictures, the profiles, replays and their pictures, the
// settings stores, the patch descriptions, the font config.xml names, and the
// folder scans of save/ and replay/) is read by the one reader of its kind,
// and that reader reads inside a pass of the gate (`PlayerFileRead`), which
// holds the kind's bounds: the file's size before anything is read, the
// decoder's limits, and what one read may cost in memory and in time.
//
// Builds with MIREL_CHECK_PLAYER_FILES (every build that has the tests) check
// it: the low-level reads in files/ (whole-file reads, folder walks) ask
// whether a path under save/ or replay/, a settings store or a font is read
// inside a pass; one that is not is an error line and, unless a test
// program took the report, ends the program (see setGateBypassHandler).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PlayerFileKind : uint8_t {
    SaveSlot,         // save/mirel_save<n>.zx
    SlotPicture,      // save/save<n>.png
    Profile,          // save/profile
    CycleProfile,     // save/profile2
    Replay,           // replay/*.zyrrep
    ReplayPicture,    // replay/<name>.png
    ReplayFolder,     // the scans of replay/ (the panel's list, the automatic replays')
    UserSettings,     // config.xml
    GameSettings,     // gamec.zml
    InstalledPatches, // gamepatch.zml
    FetchedPatches,   // updatepatch.zml
    Font,             // resource/<FontName> and the other fonts of resource/
};
inline constexpr size_t kPlayerFileKindCount = 12;

// One kind's bounds.  `fileBytes` is checked before the file is read (a
// larger one is refused by its size): by readPlayerFile and the pictures'
// and fonts' readers with this bound; the readers of slots, profiles and
// replays check a bound of their own first, computed from the data folder
// and never larger.  `limits` says in words what the reader holds while it
// decodes; `memoryBytes` is what one read may add to the
// memory at its peak, `answerMs` the longest it may hold the game before it
// looks at the input again (the worst-files tests and benchmarks hold them).
struct PlayerFileBounds {
    PlayerFileKind kind;
    const char* name;      // in the log
    const char* files;     // the paths of the kind
    const char* reader;    // the one function that reads it
    uint64_t fileBytes;    // 0: a folder (its entries are bounded instead)
    const char* limits;    // the decoder's limits
    uint64_t memoryBytes;
    uint32_t answerMs;
};

inline constexpr uint64_t kMiB = uint64_t(1) << 20;

inline constexpr std::array<PlayerFileBounds, kPlayerFileKindCount> kPlayerFiles = {{
    {PlayerFileKind::SaveSlot, "save slot", "save/mirel_save<n>.zx", "decodeSavedSlot",
     512 * kMiB, "twice the slot bound of the data folder; the slot's tables, texts and story sets at theirs",
     256 * kMiB, 500},
    {PlayerFileKind::SlotPicture, "slot picture", "save/save<n>.png", "loadSlotPicture", 16 * kMiB,
     "PNG only, 1280 x 960, 4096 chunks, 8 MiB of ancillary chunks skipped unread", 64 * kMiB, 500},
    {PlayerFileKind::Profile, "profile", "save/profile", "readGlobalProfile", 2 * 262152,
     "two number sets of 65,536 numbers (262,152 bytes)", 256 * kMiB, 500},
    {PlayerFileKind::CycleProfile, "new-game-plus profile", "save/profile2", "readCycleProfile", 64 * kMiB,
     "twice the profile bound of the data folder", 256 * kMiB, 500},
    {PlayerFileKind::Replay, "replay", "replay/*.zyrrep", "readReplayDocument", 128 * kMiB,
     "64 MiB of payload, 128 MiB of records", 256 * kMiB, 500},
    {PlayerFileKind::ReplayPicture, "replay picture", "replay/<name>.png", "loadReplayPicture", 8 * kMiB,
     "PNG only, 1280 x 960, 4096 chunks, 4 MiB of ancillary chunks skipped unread", 64 * kMiB, 500},
    {PlayerFileKind::ReplayFolder, "replay folder", "replay/", "listFilesInByteOrder", 0,
     "regular files only, no links followed", 256 * kMiB, 500},
    {PlayerFileKind::UserSettings, "settings store", "config.xml", "CXMLConfig", 256 * 1024,
     "1024 elements, 8 levels, 4096 attributes, 4096 bytes a value", 256 * kMiB, 500},
    {PlayerFileKind::GameSettings, "settings store", "gamec.zml", "CXMLConfig", 256 * 1024,
     "1024 elements, 8 levels, 4096 attributes, 4096 bytes a value", 256 * kMiB, 500},
    {PlayerFileKind::InstalledPatches, "patch description", "gamepatch.zml", "readPatchDocument", kMiB,
     "8192 elements, 8 levels, 16,384 attributes, 4096 bytes a value", 256 * kMiB, 500},
    {PlayerFileKind::FetchedPatches, "patch description", "updatepatch.zml", "readPatchDocument", kMiB,
     "8192 elements, 8 levels, 16,384 attributes, 4096 bytes a value", 256 * kMiB, 500},
    {PlayerFileKind::Font, "font", "resource/<FontName>", "openFont", 64 * kMiB,
     "a plain file name inside resource/", 128 * kMiB, 500},
}};

constexpr const PlayerFileBounds& playerFileBounds(PlayerFileKind kind)
{
    return kPlayerFiles[size_t(kind)];
}

// A pass of the gate: while it lives, this thread reads a file of `kind`.
// Passes nest (a slot's reader may read the profile).
class PlayerFileRead {
public:
    explicit PlayerFileRead(PlayerFileKind kind);
    ~PlayerFileRead();
    PlayerFileRead(const PlayerFileRead&) = delete;
    PlayerFileRead& operator=(const PlayerFileRead&) = delete;
};

// True while a pass is open on this thread.
bool insidePlayerFileRead();

// The size of a file of `kind` on disk is within the kind's bound: true when
// it is (or there is no such file on disk: the reader says what it finds),
// else false with a warning naming the file, its size and the bound.
bool playerFileSizeAdmitted(PlayerFileKind kind, const char* path);

// Reads a whole file of `kind` (disk first, then the pack set) inside a
// pass, refused by its size before anything is set aside: as
// readWholeFileWithin with the kind's bound.
int32_t readPlayerFile(PlayerFileKind kind, const char* path, char*& buffer, int32_t* length = nullptr);

// The names of a folder of `kind` (replay/) and of its sub-folders when
// `recursive`, inside a pass: listFilesInByteOrder, no link followed.
std::vector<std::string> listPlayerFolder(PlayerFileKind kind, const std::string& folder, bool recursive);

// The kind of a settings store or patch description by its name.
PlayerFileKind storeKindOf(const std::string& path);

// True for a path the gate guards: under save/ or replay/ (relative to the
// data folder), one of the four stores, or a font file (.ttf, .ttc, .otf).
bool isPlayerFilePath(const char* path);

// Called by the low-level reads in files/ before they open `path`.  In a
// build with MIREL_CHECK_PLAYER_FILES, a guarded path read outside a pass is
// reported: an error line, then the handler.  Elsewhere it does nothing.
void checkPlayerFileRead(const char* path, const char* how);

// What a report does after its error line.  By default (null) a runner, the
// game built with the tests or a monkey run ends (gateBypassEndsProgram:
// abort()), so that no harness can miss it, and a test program goes on (its
// environment says it is one; the log guard fails the test on the error
// line).  Returns the handler it replaces.
using GateBypassHandler = void (*)(const char* path);
GateBypassHandler setGateBypassHandler(GateBypassHandler handler);
void gateBypassEndsProgram(const char* path);

// True in a build with MIREL_CHECK_PLAYER_FILES.
bool playerFileReadsChecked();

// Reports so far in this process (for the tests of the gate itself).
uint32_t gateBypassCount();
