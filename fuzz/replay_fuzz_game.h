// The small game the replay fuzz targets check records against: 120 roles,
// every item, 1,000 arts, three battles on two battle maps, and every action
// set in the working folder.  It is made once; nothing a target does may
// change it (gameTablesDigest before and after).
#pragma once

#include "action_sets.h"

#include "files/record_files.h"
#include "world/records/game_data.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

inline void setUpReplayGame()
{
    gameData.reset();
    gameData.allocateRecordTables(120, kItemNumbers, 1, 1000, 1);
    for (uint32_t n = 0; n < gameData.roleCount; ++n)
        gameData.RoleTable[n][0] = int16_t(n);
    uint8_t* table = new uint8_t[4 * sizeof(BattleRecord)]();
    gameData.BattleTable = reinterpret_cast<BattleRecord*>(table);
    gameData.battleCount = 3;
    static const std::string maps(2 * 2 * 64 * 64 * 2, '\x02');
    const int32_t ends[2] = {int32_t(maps.size() / 2), int32_t(maps.size())};
    splitIdxGrp(reinterpret_cast<const uint8_t*>(ends), sizeof ends, reinterpret_cast<const uint8_t*>(maps.data()),
                uint32_t(maps.size()), gameData.BattleFieldMaps, "resource/warfld.idx", "resource/warfld.grp");
    writeActionSets();
}

// A digest of the record tables and the battle table.
inline uint64_t gameTablesDigest()
{
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&](const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    add(gameData.recordBlock, gameData.recordBlockSize);
    add(gameData.BattleTable, sizeof(BattleRecord) * size_t(gameData.battleCount));
    add(gameData.Bag, sizeof gameData.Bag);
    add(gameData.TeamList, sizeof gameData.TeamList);
    return hash;
}

} // namespace fuzz
