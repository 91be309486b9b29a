// The system functions of the scripts (?S随机数, ?S得失物品 ...): their table,
// one row per function with its name, dispatch index and parameter count, and
// the code of each index.
#pragma once

#include "script/velt_builtins.h"

#include <span>

// The 45 rows in their order.  Dispatch indexes 6, 9 and 10 have no row.
extern const VELTFuncEntry systemFunctionRows[45];
// The highest dispatch index plus one.
constexpr int kSystemFunctionIndexes = 48;

// The code of a dispatch index; null for an index without code of its own: a
// function a higher layer provides (provideSystemFunction), which answers
// "未实现" where that layer is not installed.
VELTSystemFunction systemFunctionOfIndex(int index);

// Gives an index that the table leaves without code the code a higher layer
// provides (the battle's functions; null takes it back).  False, changing
// nothing, for an index outside the table or one with code of its own.  Call
// it before the first parser reset, which copies the codes into
// systemFunctionMap.
bool provideSystemFunction(int index, VELTSystemFunction code);

// What 修改战场贴图 and 获得战场贴图 need of a running battle, whose field
// lives in a higher layer: the number of its map (-1 while no battle runs)
// and its tile change, which redraws the field (layer 0 or 1, a cell of the
// grid, a picture number).  Without them the map -1 is refused and every map
// changes in the loaded maps alone.
struct BattleTileAccess {
    int (*runningMap)() = nullptr;
    void (*setTile)(int layer, int x, int y, int picture) = nullptr;
};
void setBattleTileAccess(const BattleTileAccess& access);

// Fills systemFunctionMap from the rows (logging an index used twice) and
// structFunctionMap with the eight struct functions; points
// systemFunctionTable at the rows.
void registerSystemFunctions();
