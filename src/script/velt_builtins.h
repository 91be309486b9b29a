// The tables through which the game's built-ins reach the language: system
// functions, struct functions and @ constants.  The game bindings fill them;
// the interpreter only looks names up here.
#pragma once

#include "script/velt_variable.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

class CVELTParser;

// A system function: takes the calling parser and the argument table
// (参数1 .. 参数N) and returns its result variable 结果.
using VELTSystemFunction = CVELTVariable (*)(CVELTParser& parser, VELTVarTable& arguments);
struct VELTSystemFunctionEntry {
    VELTSystemFunction handler = nullptr;
    int32_t parameterCount = -1; // -1: any number
};
// A struct function returns a member table over a game record.
using VELTStructFunction = VELTVarTable (*)(CVELTParser& parser, VELTVarTable& arguments);

// One row of the system-function table: the name without the "S", the index
// that selects the function's code, and its parameter count (-1: any number).
struct VELTFuncEntry {
    char name[32];
    int32_t index;
    int32_t parameterCount;
};
// The rows of the system-function table in their order (the editor files of
// the console tools list them so); the game bindings point it at their table.
extern std::span<const VELTFuncEntry> systemFunctionTable;

// Keyed by "S" + name, the way scripts write the call.
extern std::unordered_map<std::string, VELTSystemFunctionEntry> systemFunctionMap;
extern std::unordered_map<std::string, VELTStructFunction> structFunctionMap;

// @ constants: value and the number of definitions of each name (a count
// above 1 is made negative after its warning).
extern std::unordered_map<std::string, double> constantValues;
extern std::unordered_map<std::string, int32_t> constantCounts;

// Runs a system function by name: 4102 when there is none, 4121 / 4122 for a
// wrong number of arguments; otherwise the handler's result.
CVELTVariable callSystemFunction(CVELTParser& parser, const std::string& name, VELTVarTable& arguments);

// The one-time set-up of the script machinery, run by the first parser reset:
// constants, aliases, system functions and system variables.
void initScriptBindings();
