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

// The code of a dispatch index; for an index without code of its own, the
// battle's function of that index in worldCallouts.battle
// (world/world_callouts.h), null where the battle is not installed (which
// answers "未实现").  The first parser reset copies the codes into
// systemFunctionMap, so the battle's are filled before it.
VELTSystemFunction systemFunctionOfIndex(int index);

// Fills systemFunctionMap from the rows (logging an index used twice) and
// structFunctionMap with the eight struct functions; points
// systemFunctionTable at the rows.
void registerSystemFunctions();
