// Whether records name only what the game's tables hold: the items a role
// wears and carries and the arts it has learned or put on, the items of the
// bag, the roles of the party.  The rules read a negative number as "none";
// a number at or past its table's end is what they cannot read.  A save slot
// and a replay are refused when they hold one, before anything of them is
// written into the game.
#pragma once

#include "files/record_layouts.h"
#include "files/save_format.h"

#include <cstdint>
#include <span>
#include <string>

// The sizes of the tables a record is held against.
struct RecordTableSizes {
    uint32_t roles = 0;
    uint32_t items = 0;
    uint32_t arts = 0;
};

// Why the role names an item or art past its table ("wears item 968 as its
// weapon, outside the item table"), or "" when it names none.
std::string roleReferenceFault(const RoleRecord& role, const RecordTableSizes& tables);
// Why a bag slot names an item past the item table ("bag slot 3 holds item
// 968, outside the item table"), or "".
std::string bagReferenceFault(std::span<const BagSlot> bag, const RecordTableSizes& tables);
// Why a party slot names a role past the role table ("party slot 1 is role
// 120, outside the role table"), or "".
std::string partyReferenceFault(std::span<const int16_t> party, const RecordTableSizes& tables);
