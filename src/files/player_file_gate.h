// The gate of the player's files: every file the game reads that does not
// come from the data folder's own packs (what a player may be handed: save
// slots and their pictures, the profiles, replays and their pictures, the
// settings stores, the patch descriptions, the font config.xml names, and the
// folder scans of save/ and replay/) is read by the one reader of its kind,
// and that reader reads inside a pass of the gate (`PlayerFileRead`) of that
// kind, which holds the kind's bounds: the file's size before anything is
// read, the decoder's limits, and what one read may cost in memory and in
// time.
//
// Builds with MIREL_CHECK_PLAYER_FILES (every build that has the tests) check
// it where every read passes: the C library's opens, folder listings and
// their kin are taken over in those builds (files/player_file_interposer.cpp),
// so that the game's readers, the libraries' own opens (the font library's,
// the toolkits') and the pack set's reads by name all come by one check.  The
// path is made absolute and plain first ("sub/../save/x", ".//save/x" and the
// viewer's absolute names are the same file), and classified to its kind
// (playerFileKindOf); a read of a guarded path with no open pass of that kind
// is an error line and, unless a test program took the report, ends the
// program (see setGateFaultHandler).  The check also holds the kinds' time
// budget: a pass whose work ran past the kind's `answerMs` (scaled for the
// sanitizers) of processor time between two looks at the input is the same
// kind of error.  What it cannot see: a look at a file's status (stat, lstat,
// access, readlink: no byte of the file is read), a read through a descriptor
// opened before a check could run, and a system call made without the C
// library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

enum class PlayerFileKind : uint8_t {
    SaveSlot,         // save/mirel_save<n>.zx
    SlotPicture,      // save/save<n>.png
    Profile,          // save/profile
    CycleProfile,     // save/profile2
    Replay,           // replay/*.zyrrep
    ReplayPicture,    // replay/<name>.png
    ReplayFolder,     // the scans of replay/ (the panel's list, the automatic replays' list .autoreplays)
    UserSettings,     // config.xml
    GameSettings,     // gamec.zml
    InstalledPatches, // gamepatch.zml
    FetchedPatches,   // updatepatch.zml
    Font,             // resource/<FontName> and the other fonts of resource/
    SaveFolder,       // the scan of save/ (the temporaries of interrupted writes)
};
inline constexpr size_t kPlayerFileKindCount = 13;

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
    {PlayerFileKind::ReplayFolder, "replay folder", "replay/, replay/.autoreplays", "listFilesInByteOrder", 0,
     "regular files only, no links followed; the game's list of its automatic replays within 64 KiB", 256 * kMiB,
     500},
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
    {PlayerFileKind::SaveFolder, "save folder", "save/", "removeStaleTemporaries", 0,
     "the temporaries of interrupted writes only, no links followed, 16,384 names", 256 * kMiB, 500},
}};

constexpr const PlayerFileBounds& playerFileBounds(PlayerFileKind kind)
{
    return kPlayerFiles[size_t(kind)];
}

// The time one read of `kind` may hold the game between two looks at the
// input, in milliseconds of this thread's processor time: the kind's
// `answerMs`, times kSanitizerSlowdown in a build with a sanitizer (whose
// checks make the same work that many times slower) and twice that again in
// an unoptimised build.
inline constexpr uint32_t kSanitizerSlowdown = 4;
uint32_t playerFileBudgetMs(PlayerFileKind kind);

// For the gate's own tests: while it lives, every kind's budget on this
// thread is `ms`, so that a test of the budget works for a moment only.
class PlayerFileBudgetForTests {
public:
    explicit PlayerFileBudgetForTests(uint32_t ms);
    ~PlayerFileBudgetForTests();
    PlayerFileBudgetForTests(const PlayerFileBudgetForTests&) = delete;
    PlayerFileBudgetForTests& operator=(const PlayerFileBudgetForTests&) = delete;

private:
    uint32_t previous_;
};

// A pass of the gate: while it lives, this thread reads files of `kind`, and
// of that kind only.  Passes nest (a slot's reader reads the profile in a
// pass of its own).  A pass measures the processor time of its work between
// two looks at the input (notePlayerFileInputLook); in a build with the
// check, a stretch past playerFileBudgetMs is reported when it ends.
class PlayerFileRead {
public:
    explicit PlayerFileRead(PlayerFileKind kind);
    ~PlayerFileRead();
    PlayerFileRead(const PlayerFileRead&) = delete;
    PlayerFileRead& operator=(const PlayerFileRead&) = delete;

    PlayerFileKind kind() const { return kind_; }
    // The longest stretch of processor time (ns) between two looks at the
    // input so far, the one running included.
    int64_t longestStretchNs() const;

private:
    friend struct PassStack;
    PlayerFileKind kind_;
    PlayerFileRead* outer_;
    bool counted_;        // by the work clock (countPlayerFileWorkOf)
    int64_t since_ = 0;   // this thread's processor time at the start or the last look
    int64_t longest_ = 0; // the longest stretch that ended
    char file_[192] = {}; // the first file of its kind it admitted, for the report
};

// While it lives, this thread's open passes admit nothing and their clock
// stands: a modal loop run from inside a read (a question, the quit
// question at a pause point) is no part of that read, and what it reads
// needs a pass of its own.  The event loop holds one for every loop it runs.
class PlayerFileReadsSuspended {
public:
    PlayerFileReadsSuspended();
    ~PlayerFileReadsSuspended();
    PlayerFileReadsSuspended(const PlayerFileReadsSuspended&) = delete;
    PlayerFileReadsSuspended& operator=(const PlayerFileReadsSuspended&) = delete;

private:
    PlayerFileRead* suspended_;
    int counted_;
};

// The longest stretch (ns) a pass of `kind` held between two looks at the
// input in this process since the last reset: the benchmarks' figure of the
// time budget.
int64_t longestPlayerFileStretchNs(PlayerFileKind kind);
void resetPlayerFileStretches();

// A look at the input (the ui layer's, at the pause points of long work and
// at each pass of its loops): every open pass of this thread ends its
// stretch here.
void notePlayerFileInputLook();

// True while a pass is open (and not suspended) on this thread.
bool insidePlayerFileRead();

// This thread's processor time (ns) spent inside passes so far, the running
// one included: the work clock of a runner whose clock moves only with the
// game (tests/runners/map_run), which follows the work inside a pass as the
// game's clock does.  It counts the passes of every kind, or of the kinds
// last given to countPlayerFileWorkOf.
int64_t playerFileWorkNs();
void countPlayerFileWorkOf(std::initializer_list<PlayerFileKind> kinds);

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

// A folder besides the working folder whose player's files the gate guards
// (the viewer's game folder).  The working folder always counts.
void guardDataFolder(const std::string& folder);

// What a path names to the gate: a file (read), or a folder (listed).
enum class PlayerFileUse : uint8_t { File, Folder };

// The kind of a path the gate guards, or nothing: the path, made absolute
// against the working folder and plain (no ".", "..", or empty steps), lies
// under save/ (slots and their loose entries, save<n>.png pictures, profile,
// profile2; the folder itself: SaveFolder) or replay/ (pictures *.png, the
// rest replays; its folders and the game's list .autoreplays: ReplayFolder)
// of the working folder or of a guarded data folder, is one of the four
// stores there, or is a font file (.ttf, .ttc, .otf) in its resource/.
std::optional<PlayerFileKind> playerFileKindOf(const char* path, PlayerFileUse use = PlayerFileUse::File);
bool isPlayerFilePath(const char* path);

// The path made absolute against the working folder and plain, as the
// gate classifies it ("" for an empty or null path).
std::string plainAbsolutePath(const char* path);

// Called where a file is read by a way the C library's opens do not show
// (the pack set's reads by name), and by the checked build's own opens.  In
// a build with MIREL_CHECK_PLAYER_FILES, a guarded path with no open pass of
// its kind is reported: an error line, then the handler.  Elsewhere it does
// nothing.
void checkPlayerFileRead(const char* path, const char* how, PlayerFileUse use = PlayerFileUse::File);

// What a report does after its error line (a read past the gate, or a pass
// past its time budget).  By default (null) a runner, the game built with the
// tests, a fuzz target or a monkey run ends (gateFaultEndsProgram: abort()),
// so that no harness can miss it, and a test program goes on (its
// environment says it is one; the log guard fails the test on the error
// line).  Returns the handler it replaces.
using GateFaultHandler = void (*)(const char* path);
GateFaultHandler setGateFaultHandler(GateFaultHandler handler);
void gateFaultEndsProgram(const char* path);

// For the test harness alone (HarnessReads of tests/support/temp_dir.h, the
// fuzz targets' own reads of fuzz/fuzz_support.h), which call it through a
// weak reference: `step` 1 starts and -1 ends a stretch in which the files
// this thread reads are the harness's look at what the game wrote, not the
// game's reads, and the check passes them by.
extern "C" void mirelHarnessReads(int step);

// True in a build with MIREL_CHECK_PLAYER_FILES.
bool playerFileReadsChecked();

// Reports so far in this process (for the tests of the gate itself): reads
// past the gate, and passes past their time budget.
uint32_t gateBypassCount();
uint32_t gateOverrunCount();

// The texts that mark the gate's error lines, which no announcement of the
// tests' log guard covers unless it names them itself.
inline constexpr const char* kGateBypassMark = "outside the gate of the player's files";
inline constexpr const char* kGateOverrunMark = "without a look at the input, past its budget";
