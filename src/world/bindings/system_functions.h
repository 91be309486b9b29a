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

// The code of a dispatch index; null for an index without code (a function
// that another part of the game has yet to provide answers "未实现").
VELTSystemFunction systemFunctionOfIndex(int index);

// Fills systemFunctionMap from the rows (logging an index used twice) and
// structFunctionMap with the eight struct functions; points
// systemFunctionTable at the rows.
void registerSystemFunctions();
