// Calling scripts from game code: whole-number arguments become 参数1,
// 参数2, ... and the script's 结果 is the answer.
#pragma once

#include "script/velt_variable.h"

#include <cstdint>
#include <string>
#include <vector>

// 结果 rounded to the nearest integer (halves away from zero) when it is a
// number, else 0; a missing script throws 4100.
int32_t callScriptInt(const char* name, int count, ...);
// The same, but a missing script gives 0 without a log line.
int32_t callScriptIntOptional(const char* name, int count, ...);
// 结果 when it is a string, else "".
std::string callScriptString(const char* name, int count, ...);
// A copy of 结果 when it is a collection, else an empty one.
VELTCollection callScriptCollection(const char* name, int count, ...);

// 结果 as callScriptInt reads it: the number rounded (halves away from zero,
// beyond the int32 range its end), 0 for any other type.
int32_t scriptResultInt(const CVELTVariable& result);

// The common step: runs the script from the root with the arguments.
CVELTVariable callScript(const char* name, const std::vector<int32_t>& arguments, bool missingAllowed);
