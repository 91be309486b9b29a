// The tables through which the game's built-ins reach the language: system
// functions, struct functions and @ constants.  The game bindings fill them;
// the interpreter only looks names up here.
#pragma once

#include "script/velt_variable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

class CVELTParser;

// The arguments of a system or struct function by position: [0] is 参数1.
// A view of the caller's own argument records (each named after its
// position) for as long as the call runs; nothing is copied to make it.
using VELTArguments = std::span<const CVELTVariable>;

// What a system function gives back: a plain number or text as it is, or a
// whole variable for anything else (a collection, a value of the game's).
class VELTSystemResult {
public:
    VELTSystemResult(double number) : number_(number) {}
    VELTSystemResult(std::string text);
    VELTSystemResult(CVELTVariable variable) : variable_(std::move(variable)) {}

    // A plain number (not a variable that merely holds one).
    bool isNumber() const { return !variable_; }
    double number() const { return number_; }
    // The result as the variable 结果 a script sees.
    CVELTVariable toVariable() &&;

private:
    double number_ = 0;
    // Any other result, text included: a script takes text as a variable.
    std::optional<CVELTVariable> variable_;
};

// A system function: takes the calling parser and its arguments and returns
// its result.
using VELTSystemFunction = VELTSystemResult (*)(CVELTParser& parser, VELTArguments arguments);
struct VELTSystemFunctionEntry {
    VELTSystemFunction handler = nullptr;
    int32_t parameterCount = -1; // -1: any number
};
// A struct function returns a member table over a game record.
using VELTStructFunction = VELTVarTable (*)(CVELTParser& parser, VELTArguments arguments);

// One row of the system-function table: the name without the "S", the index
// that selects the function's code, and its parameter count (-1: any number).
struct VELTFuncEntry {
    char name[32];
    int32_t index;
    int32_t parameterCount;
};
// The rows of the system-function table in their order (the editor files of
// the console tools list them so); the program points it at the game
// bindings' table at start-up (game/engine_hooks.cpp), and nothing else does.
extern std::span<const VELTFuncEntry> systemFunctionTable;

// The system functions keyed by "S" + name, the way scripts write the call.
// Every change raises generation(), so a call site keeps the entry it found
// and looks again only when the number moved: operator[] counts as a change
// (the entry it hands out may be assigned), reading goes through find, count
// and at.
class VELTSystemFunctionMap {
public:
    using Map = std::unordered_map<std::string, VELTSystemFunctionEntry>;

    uint64_t generation() const { return generation_; }

    VELTSystemFunctionEntry& operator[](const std::string& name)
    {
        ++generation_;
        return map_[name];
    }
    size_t erase(const std::string& name)
    {
        ++generation_;
        return map_.erase(name);
    }
    void clear()
    {
        ++generation_;
        map_.clear();
    }

    Map::const_iterator find(const std::string& name) const { return map_.find(name); }
    size_t count(const std::string& name) const { return map_.count(name); }
    const VELTSystemFunctionEntry& at(const std::string& name) const { return map_.at(name); }
    size_t size() const { return map_.size(); }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }

private:
    Map map_;
    uint64_t generation_ = 1; // above the 0 of a call site that has found nothing yet
};
extern VELTSystemFunctionMap systemFunctionMap;
extern std::unordered_map<std::string, VELTStructFunction> structFunctionMap;

// @ constants: value and the number of definitions of each name (a count
// above 1 is made negative after its warning).
extern std::unordered_map<std::string, double> constantValues;
extern std::unordered_map<std::string, int32_t> constantCounts;

// Runs a system function by name: 4102 when there is none, 4121 / 4122 for a
// wrong number of arguments, 4096 when the function has no code (a null
// handler); otherwise the handler's result.
VELTSystemResult callSystemFunction(CVELTParser& parser, const std::string& name, VELTArguments arguments);
// The same with the entry already found (null: there is none); the entry is
// copied before its handler runs, which may change the table.
VELTSystemResult callSystemFunction(CVELTParser& parser, const VELTSystemFunctionEntry* entry, const std::string& name,
                                    VELTArguments arguments);

// The one-time set-up of the script machinery (scriptCallouts.setUp,
// script/script_callouts.h), once per program run.
void runScriptSetUpOnce();
// Lets the next parser reset run the set-up again (tests start anew with it).
void forgetScriptSetUp();
