// Fuzz target of the save slots: a saved slot "save/mirel_save1.zx" or the new
// game "resource/mirel_save0.zx", with its section index and the profile
// "save/profile", loaded by `loadGame`.  A slot the loader refuses changes
// nothing in the game (a new game with a fault is a ZYR_Exception, a saved
// slot returns 1), and the profile's bytes are kept, where they were or set
// aside as "save/profile.bad".
//
// Input: a byte of flags; then 16-bit little-endian lengths and that many
// bytes of: the section index, the profile (none when empty), the scene
// events, the scene layers, the story state; with flag 64 the slot's own
// section index; with flag 128 the cycle profile (none when empty); the rest
// is the plain record set.  The target scrambles the record set and the
// layers and writes the four entries (three for the new game) as a compressed
// archive with the game's writer, not compressed, so that mutations reach the
// decoders beyond the container (the container and its LZMA blocks are the
// compressed_archive target's).  The profiles are written as the game writes
// them, the global one given as its file, the cycle profile plainly (written
// not compressed).  Flags:
//   1  the new game (slot 0) instead of slot 1
//   2  the index as the archive's entry "resource/Ranger.idx", else the file
//   4  the scene events padded with zeros to the 880000 bytes they must hold
//   8  the scene layers padded with zeros to whole scenes
//   16 the profile, the story state and the cycle profile have 32-bit lengths
//      (a story state or a profile at its bounds)
//   32 no story entry
//   64 the index is the data folder's file and the next part the slot's own
//   128 a cycle profile
// The question a newer save asks needs a player: the target keeps a saved
// slot's version text at or below the running one (an empty text otherwise).
#include "action_sets.h"
#include "fuzz_support.h"
#include "files/player_file_gate.h"

#include "base/product.h"
#include "base/replay_flags.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "script/script_runner.h"
#include "world/records/game_data.h"
#include "files/save_format.h"
#include "world/saves/cycle_profile.h"
#include "world/saves/save_game.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

enum Flag : uint8_t {
    NewGame = 1,
    IndexInArchive = 2,
    PadEvents = 4,
    PadLayers = 8,
    LongParts = 16,
    NoStory = 32,
    OwnIndex = 64,
    CycleProfile = 128,
};

void setUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fuzz::enterWorkFolder();
    for (const char* folder : {"resource", "save", "mirel", "mirel/velt"})
        mkdir(folder, 0755);
    scriptRoot = "mirel/velt/";
    fuzz::writeFile("mirel/velt/alias.velt", "");
    fuzz::writeFile("mirel/velt/加载存档后的处理.velt", "$结果 <-- $参数1\n");
    // A saved slot's roles strike with the sets of this folder.
    fuzz::writeActionSets();
    fuzz::watchReach("a loaded game");
    if (!openChineseConverters())
        abort();
    // Messages go nowhere (no window); the profile of the new cycles is absent
    // and nothing asks about it.
    replaySeeking = true;
    RemindIncompatible = 0;
}

void removeFiles()
{
    for (const char* path : {"resource/Ranger.idx", "resource/mirel_save0.zx", "save/mirel_save1.zx", "save/profile",
                             "save/profile.bad", "save/profile2", "save/profile2.bad"})
        std::remove(path);
    clearFileExistsCache();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUpOnce();
    // The reader answers within its kind's time budget, or the input is slow.
    const fuzz::InputTimeLimit limit(playerFileBudgetMs(PlayerFileKind::SaveSlot));
    removeFiles();

    fuzz::InputParts input(data, size);
    const uint8_t flags = input.byte();
    const auto part = [&input, flags] { return flags & LongParts ? input.longPart() : input.part(); };
    const std::string index = input.part();
    const std::string profile = part();
    std::string events = input.part();
    std::string layers = input.part();
    const std::string story = part();
    const std::string ownIndex = flags & OwnIndex ? input.part() : std::string();
    const std::string cycles = flags & CycleProfile ? part() : std::string();
    std::string records = input.rest();

    const bool newGame = flags & NewGame;
    if (!newGame && records.size() >= kSaveHeaderBytes &&
        isLaterVersion(saveHeaderVersion(reinterpret_cast<const uint8_t*>(records.data())), GameVersion))
        records[kSaveVersionOffset] = 0;
    scrambleBuffer(records.data(), records.size());
    if (flags & PadEvents)
        events.resize(kSceneEventTableBytes);
    if (flags & PadLayers)
        layers.resize((layers.size() + kSceneLayerBytesPerScene - 1) / kSceneLayerBytesPerScene *
                      kSceneLayerBytesPerScene);
    scrambleBuffer(layers.data(), layers.size());

    CFileCompress archive;
    archive.addEntry(newGame ? "save/Ranger.grp" : "save/R1.grp", records.data(), uint32_t(records.size()));
    archive.addEntry(newGame ? "save/alldef.grp" : "save/D1.grp", events.data(), uint32_t(events.size()));
    archive.addEntry(newGame ? "save/allsin.grp" : "save/S1.grp", layers.data(), uint32_t(layers.size()));
    if (!newGame && !(flags & NoStory))
        archive.addEntry("save/j1.grp", story.data(), uint32_t(story.size()));
    if (flags & OwnIndex) {
        fuzz::writeFile(kSectionIndexPath, index);
        archive.addEntry(kSectionIndexPath, ownIndex.data(), uint32_t(ownIndex.size()));
    } else if (flags & IndexInArchive) {
        archive.addEntry(kSectionIndexPath, index.data(), uint32_t(index.size()));
    } else {
        fuzz::writeFile(kSectionIndexPath, index);
    }
    if (archive.saveArchive(newGame ? kNewGameArchivePath : "save/mirel_save1.zx", false, true) < 1)
        abort();
    if (!profile.empty())
        fuzz::writeFile(kGlobalProfilePath, profile);
    std::string cycleFile;
    if (!cycles.empty() &&
        (writeCompressedDocument(cycles.data(), int32_t(cycles.size()), kCycleProfilePath, false, true) < 0 ||
         !fuzz::readFile(kCycleProfilePath, cycleFile)))
        abort();
    clearFileExistsCache();

    gameData.reset();
    bool loaded = false;
    try {
        loaded = loadGame(newGame ? 0 : 1, 1, 1) == 0;
        if (loaded)
            fuzz::reached();
    } catch (const ZYR_Exception&) {
        if (!newGame) // only the new game's data is the game's own error
            abort();
    }
    // A refused slot leaves the game as it was: no records.
    if (!loaded && (gameData.recordBlock || gameData.roleCount != 0))
        abort();
    // The profiles are never lost.
    for (const auto& [path, bytes] : {std::pair<std::string, const std::string*>{kGlobalProfilePath, &profile},
                                      std::pair<std::string, const std::string*>{kCycleProfilePath, &cycleFile}}) {
        if (bytes->empty())
            continue;
        std::string kept;
        if (!fuzz::readFile(path, kept) && !fuzz::readFile(path + ".bad", kept))
            abort();
        if (kept != *bytes)
            abort();
    }
    gameData.reset();
    return 0;
}
