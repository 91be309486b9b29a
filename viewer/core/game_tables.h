// GameTables: all of the viewer's game data, one instance for the whole
// program.  The loader (game_loading.h) fills it; every form reads it; the
// last save loaded by any form is what every form shows on its next fill.
//
// Record numbers taken from records (an art taught, a role reserved) are
// looked up through the checked accessors: a number outside its table,
// negative or too large, finds nothing.
#pragma once

#include "game_lib.h"
#include "ini_file.h"
#include "talk_texts.h"

#include "files/record_layouts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Layouts of game files.
enum LayoutModeValue : int16_t {
    NoGameData = 0,
    PreviousLayout = 2, // loose list files and save files
    CurrentLayout = 3,  // compressed lists and saves, read through the game's library
};

// The seven offsets of "Ranger.idx": roles, items, scenes, arts, shops, the
// party block and its end.
using SectionOffsets = std::array<int32_t, 7>;

struct GameTables {
    std::string GameFolder;             // without a trailing '/'
    int16_t LayoutMode = NoGameData;
    int32_t Language = 1;               // 1 simplified, 2 traditional
    std::unique_ptr<IniFile> Settings;  // "dorv.ini" in GameFolder
    std::unique_ptr<GameLib> Library;   // loaded by LoadGameData in the current layout
    SectionOffsets Offsets{};

    std::vector<RoleRecord> RoleTable;
    std::vector<ItemRecord> ItemTable;
    std::vector<SkillRecord> ArtTable;
    std::vector<ShopRecord> ShopTable;
    std::vector<int16_t> TeamList;
    std::vector<int16_t> LeaveList;
    std::vector<SuitRecord> SuitList;
    std::vector<WeaponMatchRecord> WeaponMatchList;
    std::vector<ArtMatchRecord> ArtMatchList;
    std::vector<FormationRecord> FormationList;
    std::vector<ComprehendRecord> ComprehendList;
    TalkTexts Talk;

    // Program-start state: no folder, no layout, Language 1, empty tables.
    void reset();

    const RoleRecord* role(long number) const { return at(RoleTable, number); }
    const ItemRecord* item(long number) const { return at(ItemTable, number); }
    const SkillRecord* art(long number) const { return at(ArtTable, number); }
    const ShopRecord* shop(long number) const { return at(ShopTable, number); }
    const SuitRecord* suit(long number) const { return at(SuitList, number); }

private:
    template <class Record>
    static const Record* at(const std::vector<Record>& table, long number)
    {
        return number >= 0 && size_t(number) < table.size() ? &table[size_t(number)] : nullptr;
    }
};

extern GameTables gameTables;
