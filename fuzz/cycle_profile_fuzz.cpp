// Fuzz target of the new-game-plus profile "save/profile2", read by
// `readCycleProfile`.  Read, the profile members hold five sets of roles met
// and at most the lists the file can hold; refused, they are as they were.
// Either way the file's bytes are kept, where they were or set aside as
// "save/profile2.bad".
//
// Input: a byte of flags, then the file.  Flag 1: the rest is the plain
// profile, written as a scrambled compressed document that is not compressed
// (the container and its LZMA block are the compressed_document target's), so
// that mutations reach the decoders beyond the container; else the rest is the
// file as it is.  Flag 4: the earliest profile version read is "V3.0" (none
// otherwise).  Nothing asks about a
// newer profile (reminding is off: the question needs a player).  The data
// folder's section index gives 400 roles, the bound of a snapshot.
//
// The target watches that a seed's values are read (the members differ from
// the defaults): one turned away by a gate in front of the values (an empty
// profile, one too old, one past its bounds) is named "refused...".
#include "fuzz_support.h"
#include "files/player_file_gate.h"

#include "base/replay_flags.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/save_format.h"
#include "files/settings.h"
#include "world/saves/cycle_profile.h"
#include "world/records/game_data.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The members the profile fills, as one string.
std::string profileMembers()
{
    const GameData& g = gameData;
    std::string s = std::to_string(g.unlockedPlaythroughs) + "/" + std::to_string(g.DifficultyMetRoles.size());
    for (const auto& values : g.CycleCompanionValues)
        s += "/" + std::to_string(values.size());
    for (const auto& snapshot : g.CycleRoleSnapshots)
        s += "/" + std::to_string(snapshot.size());
    for (uint32_t best : g.CycleBestDifficulty)
        s += "/" + std::to_string(best);
    for (const auto& roles : g.DifficultyMetRoles)
        s += "/" + std::to_string(roles.size());
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool setUp = [] {
        fuzz::enterWorkFolder();
        mkdir("save", 0755);
        mkdir("resource", 0755);
        const std::vector<uint8_t> index = encodeRecordSections(400, 968, 100, 900, 10);
        fuzz::writeFile(kSectionIndexPath, index.data(), index.size());
        replaySeeking = true;
        fuzz::watchReach("the profile's values read");
        return true;
    }();
    (void)setUp;
    // The reader answers within its kind's time budget, or the input is slow.
    const fuzz::InputTimeLimit limit(playerFileBudgetMs(PlayerFileKind::CycleProfile));
    std::remove(kCycleProfilePath);
    std::remove("save/profile2.bad");

    fuzz::InputParts input(data, size);
    const uint8_t flags = input.byte();
    const std::string rest = input.rest();
    if (flags & 1) {
        if (writeCompressedDocument(rest.data(), int32_t(rest.size()), kCycleProfilePath, false, true) < 0)
            abort();
    } else {
        fuzz::writeFile(kCycleProfilePath, rest);
    }
    std::string file;
    if (!fuzz::readFile(kCycleProfilePath, file))
        abort();
    clearFileExistsCache();

    RemindIncompatible = 0;
    gameData.minProfileVersion = flags & 4 ? "V3.0" : "";
    setCycleProfileDefaults();
    const std::string before = profileMembers();
    const int32_t result = readCycleProfile();
    if (result == 1 && profileMembers() != before)
        abort();
    if (result == 0 && gameData.DifficultyMetRoles.size() != kProfileCycles)
        abort();
    if (result == 0 && profileMembers() != before)
        fuzz::reached();

    std::string kept;
    if (!fuzz::readFile(kCycleProfilePath, kept) && !fuzz::readFile("save/profile2.bad", kept))
        abort();
    if (kept != file)
        abort();
    return 0;
}
