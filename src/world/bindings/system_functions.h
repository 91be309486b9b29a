// The system functions of the scripts (?S随机数, ?S得失物品 ...): one table, a
// row per function with its name, dispatch index, parameter count and code.
// The battle's functions have no code in it: the battle hands theirs in by
// name (worldCallouts.battle.systemFunctions, world/world_callouts.h).
#pragma once

#include "script/velt_builtins.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class SystemCall;

// The highest dispatch index plus one.
constexpr int kSystemFunctionIndexes = 48;
// The number of rows (dispatch indexes 6, 9 and 10 have none).
constexpr size_t kSystemFunctionRowCount = 45;

// One row of the table.
struct SystemFunctionRow {
    const char* name = nullptr;      // without the "S" the scripts call it with
    int32_t index = -1;              // dispatch index, 0 .. kSystemFunctionIndexes - 1
    int32_t parameterCount = 0;      // -1: any number
    void (*code)(SystemCall& call) = nullptr; // null: the battle's, handed in by name
};

// The first fault of a table of rows, or null for a sound one: a name that is
// missing, empty, as long as a VELTFuncEntry's name field or used twice; a
// dispatch index outside 0 .. kSystemFunctionIndexes - 1 or used twice; a
// parameter count below -1.  The table below is checked with it when it
// compiles.
template <size_t N>
constexpr const char* systemFunctionTableFault(const SystemFunctionRow (&rows)[N])
{
    constexpr size_t kNameBytes = sizeof(VELTFuncEntry::name);
    for (size_t r = 0; r < N; ++r) {
        const SystemFunctionRow& row = rows[r];
        if (!row.name || std::string_view(row.name).empty())
            return "a row without a name";
        if (std::string_view(row.name).size() >= kNameBytes)
            return "a name too long for a row";
        if (row.index < 0 || row.index >= kSystemFunctionIndexes)
            return "a dispatch index outside the table";
        if (row.parameterCount < -1)
            return "a parameter count below -1";
        for (size_t earlier = 0; earlier < r; ++earlier) {
            if (rows[earlier].index == row.index)
                return "a dispatch index used twice";
            if (std::string_view(rows[earlier].name) == row.name)
                return "a name used twice";
        }
    }
    return nullptr;
}

// The row of each dispatch index, -1 for an index without one.
template <size_t N>
constexpr std::array<int, kSystemFunctionIndexes> systemFunctionRowOfIndex(const SystemFunctionRow (&rows)[N])
{
    std::array<int, kSystemFunctionIndexes> rowOf{};
    rowOf.fill(-1);
    for (size_t r = 0; r < N; ++r)
        if (rows[r].index >= 0 && rows[r].index < kSystemFunctionIndexes)
            rowOf[size_t(rows[r].index)] = int(r);
    return rowOf;
}

// The rows in their order, as the console tools list them: the program
// points the scripts' systemFunctionTable at them at start-up
// (game/engine_hooks.cpp).
extern const std::array<VELTFuncEntry, kSystemFunctionRowCount> systemFunctionRows;

// The handler of a dispatch index; null for an index without a row, and for
// a battle function the battle has not handed in by the last
// registerSystemFunctions (which answers "未实现").
VELTSystemFunction systemFunctionOfIndex(int index);

// Takes the battle's functions by name from worldCallouts.battle (a name
// without a code-less row of the table is logged as an error), then fills
// systemFunctionMap from the rows and structFunctionMap with the eight struct
// functions.
void registerSystemFunctions();
