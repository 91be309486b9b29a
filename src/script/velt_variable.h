// VELT values: the variable record, collections, structures' member tables and
// the program-wide variable tables.
#pragma once

#include "script/velt_collection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct CVELTVariable;

// Memory of the entries of variable tables.  A structure's member table is
// copied whole from its record type's table at every call of its struct
// function and freed with the structure; entries given back are kept by
// size and taken again by the next table instead of going through malloc.
// Scripts and their tables live on the main thread only.
void* allocateTableEntry(size_t bytes);
void releaseTableEntry(void* block, size_t bytes) noexcept;

template <class T>
struct VELTTableAllocator {
    using value_type = T;
    VELTTableAllocator() = default;
    template <class U>
    VELTTableAllocator(const VELTTableAllocator<U>&) noexcept {}
    T* allocate(size_t count)
    {
        if (count == 1)
            return static_cast<T*>(allocateTableEntry(sizeof(T)));
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept
    {
        if (count == 1)
            releaseTableEntry(block, sizeof(T));
        else
            ::operator delete(block);
    }
    template <class U>
    bool operator==(const VELTTableAllocator<U>&) const noexcept { return true; }
};

// A variable table: name (bytes) to variable.  References to entries stay
// valid until the entry is replaced or the table emptied.
using VELTVarTable = std::unordered_map<std::string, CVELTVariable, std::hash<std::string>, std::equal_to<std::string>,
                                        VELTTableAllocator<std::pair<const std::string, CVELTVariable>>>;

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
    // A record the run table keeps from an earlier run of its script: no
    // variable, but its storage waits there for the name's next declaration.
    bool unused = false;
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
    // A bound number, text or collection whose place is found anew at each
    // access (a field of a game record, which a loaded game may move; a
    // member of a battle role, which goes with its battle): gives the
    // address, or raises the script error of a place that is gone.  It may
    // use `address` and `accessorArgument` as its own data.
    void* (*locate)(const CVELTVariable& variable) = nullptr;

    static CVELTVariable makeNumber(const std::string& name, double value);
};

// A call's result, made only when it is needed: a call whose result is a
// plain number hands back just the number and leaves the place empty.
class VELTResultPlace {
public:
    VELTResultPlace() {}
    ~VELTResultPlace()
    {
        if (made_)
            value().~CVELTVariable();
    }
    VELTResultPlace(const VELTResultPlace&) = delete;
    VELTResultPlace& operator=(const VELTResultPlace&) = delete;
    VELTResultPlace& operator=(CVELTVariable&& result)
    {
        if (made_) {
            value() = std::move(result);
        } else {
            new (storage_) CVELTVariable(std::move(result));
            made_ = true;
        }
        return *this;
    }
    // The result; only once one was stored.
    CVELTVariable& operator*() { return value(); }
    CVELTVariable* operator->() { return &value(); }

private:
    CVELTVariable& value() { return *std::launder(reinterpret_cast<CVELTVariable*>(storage_)); }
    alignas(CVELTVariable) unsigned char storage_[sizeof(CVELTVariable)];
    bool made_ = false;
};

// Program-wide tables: the S variables (bound by the game bindings) and the G variables.
extern VELTVarTable systemVariables;
extern VELTVarTable globalVariables;

// Makes a fresh variable of `type` in `table`; an existing entry is replaced
// (with the log line "错误：变量 %s 已经存在。" unless it was an unused record).  A structure gets a new empty member table.
CVELTVariable& createVariable(const std::string& name, int type, VELTVarTable& table);

// Set operations; every result is a new collection.
VELTCollection unionCollections(const VELTCollection& a, const VELTCollection& b);
VELTCollection subtractCollections(const VELTCollection& a, const VELTCollection& b);
VELTCollection intersectCollections(const VELTCollection& a, const VELTCollection& b);

// Two numbers closer than this are equal; a number at least this far from 0
// is true (conditions, 且, 或) and a divisor closer to 0 is refused.
constexpr double kTolerance = 0.0001;

// A number assignment whose result is below this logs the warning "<script> ca".
constexpr double kLowestQuietNumber = -30000;

inline bool isTrue(double value)
{
    return value >= kTolerance || value <= -kTolerance;
}

// Rounds to the nearest integer, halves away from zero.
inline double roundHalfAway(double value)
{
    if (!(value > -4.5e15 && value < 4.5e15))
        return value; // integral already (or not a number)
    double whole = double(int64_t(value));
    double rest = value - whole;
    if (rest >= 0.5)
        return whole + 1;
    if (rest <= -0.5)
        return whole - 1;
    return whole;
}

// Whether a 每当 condition ends its loop after the pass: it rounds (half
// away from zero) to 0.
inline bool endsLoop(double condition)
{
    return __builtin_fabs(condition) < 0.5;
}

// Remainder of two whole numbers with the sign of the dividend (divisor not 0).
inline double wholeRemainder(double dividend, double divisor)
{
    // The narrow division where both fit (much cheaper); x % -1 is 0 either way.
    if (dividend >= -2147483647.0 && dividend <= 2147483647.0 && divisor >= -2147483647.0 && divisor <= 2147483647.0)
        return double(int32_t(dividend) % int32_t(divisor));
    if (dividend > -4.5e15 && dividend < 4.5e15 && divisor > -4.5e15 && divisor < 4.5e15)
        return double(int64_t(dividend) % int64_t(divisor));
    return __builtin_fmod(dividend, divisor);
}

// The comparison operators, in this order in both runners' operator codes.
enum VELTComparison : uint8_t { CMP_EQUAL, CMP_NOT_EQUAL, CMP_GREATER, CMP_GREATER_EQUAL, CMP_LESS, CMP_LESS_EQUAL };
inline double compareNumbers(VELTComparison op, double left, double right)
{
    switch (op) {
    case CMP_EQUAL: return __builtin_fabs(left - right) < kTolerance;
    case CMP_NOT_EQUAL: return !(__builtin_fabs(left - right) < kTolerance);
    case CMP_GREATER: return left > right;
    case CMP_GREATER_EQUAL: return left >= right;
    case CMP_LESS: return left < right;
    default: return left <= right;
    }
}

// The remainder operator (%): both sides rounded half away from zero, the
// result with the sign of the dividend.  False when the rounded divisor is 0.
inline bool remainderOf(double dividend, double divisor, double& remainder)
{
    // Whole numbers of the narrow range, the common case, need no rounding.
    if (dividend >= -2147483647.0 && dividend <= 2147483647.0 && divisor >= -2147483647.0 &&
        divisor <= 2147483647.0) {
        int32_t whole = int32_t(dividend);
        int32_t by = int32_t(divisor);
        if (double(whole) == dividend && double(by) == divisor) {
            if (by == 0)
                return false;
            remainder = double(whole % by);
            return true;
        }
    }
    double rounded = roundHalfAway(divisor);
    if (rounded == 0)
        return false;
    remainder = wholeRemainder(roundHalfAway(dividend), rounded);
    return true;
}
