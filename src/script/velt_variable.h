// VELT values: the variable record, collections, structures' member tables and
// the program-wide variable tables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

// Collection keys are reals compared as reals (+0 and -0 are one key).
struct CollectionKeyHash {
    size_t operator()(double key) const noexcept
    {
        if (key == 0.0)
            key = 0.0;
        return std::hash<double>()(key);
    }
};
using VELTCollection = std::unordered_map<double, double, CollectionKeyHash>;

struct CVELTVariable;
// A variable table: name (bytes) to variable.  References to entries stay
// valid until the entry is replaced or the table emptied.
using VELTVarTable = std::unordered_map<std::string, CVELTVariable>;

// Value types of a variable.
enum VELTType : int8_t {
    VELT_NONE = 0,
    VELT_NUMBER = 1,
    VELT_STRING = 2,
    VELT_COLLECTION = 3,
    VELT_STRUCT = 4,
};

// An accessor serves a variable's value from game code: a getter passes no
// value in and a place for the value out, a setter the new value in and no place.
using VELTAccessor = void (*)(CVELTVariable& variable, const CVELTVariable* valueIn, CVELTVariable* valueOut);

struct CVELTVariable {
    std::string name;
    bool bound = false;
    int8_t type = VELT_NONE;
    bool readOnly = false;
    uint8_t width = 0;
    double number = 0;
    VELTCollection collection;
    std::string string;
    // Bound number or text: the game memory; bound collection: a VELTCollection of the game.
    void* address = nullptr;
    // A structure's member table; copies of the variable share it.
    std::shared_ptr<VELTVarTable> members;
    VELTAccessor accessor = nullptr;
    int32_t accessorArgument = 0;

    static CVELTVariable makeNumber(const std::string& name, double value);
};

// Program-wide tables: the S variables (bound by the game bindings) and the G variables.
extern VELTVarTable systemVariables;
extern VELTVarTable globalVariables;

// Makes a fresh variable of `type` in `table`; an existing entry is replaced
// (with the log line "错误：变量 %s 已经存在。").  A structure gets a new empty member table.
CVELTVariable& createVariable(const std::string& name, int type, VELTVarTable& table);

// Set operations; every result is a new collection.
VELTCollection unionCollections(const VELTCollection& a, const VELTCollection& b);
VELTCollection subtractCollections(const VELTCollection& a, const VELTCollection& b);
VELTCollection intersectCollections(const VELTCollection& a, const VELTCollection& b);

// Rounds to the nearest integer, halves away from zero.
inline double roundHalfAway(double value) { return __builtin_round(value); }
