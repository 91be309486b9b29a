// VELT values: the variable record, collections, structures' member tables and
// the program-wide variable tables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Memory of the large arrays of collections.  Blocks of a power-of-two size
// are kept for reuse when released instead of going back to the system, so
// that a script building a big collection on every run does not fault its
// memory in anew each time; other sizes come from malloc.
void* allocateCollectionStorage(size_t bytes);
void releaseCollectionStorage(void* block, size_t bytes) noexcept;

template <class T>
struct CollectionStorageAllocator {
    using value_type = T;
    CollectionStorageAllocator() = default;
    template <class U>
    CollectionStorageAllocator(const CollectionStorageAllocator<U>&) noexcept {}
    T* allocate(size_t count) { return static_cast<T*>(allocateCollectionStorage(count * sizeof(T))); }
    void deallocate(T* block, size_t count) noexcept { releaseCollectionStorage(block, count * sizeof(T)); }
    template <class U>
    bool operator==(const CollectionStorageAllocator<U>&) const noexcept { return true; }
};

// A collection: a map from real keys to real values.  Keys are compared as
// reals (+0 and -0 are one key).  Entries are visited in the order they were
// first inserted (on purpose: a loop over a collection and its printout come
// out the same on every run and machine, which a hash order would not).
// Open addressing over a dense entry list keeps look-ups and inserts cheap for
// the loops of scripts.
class VELTCollection {
public:
    struct Entry {
        double first;  // key
        double second; // value
    };

    // Entries in insertion order, doubling their room as they grow.
    class EntryBuffer {
    public:
        EntryBuffer() = default;
        EntryBuffer(const EntryBuffer& other);
        EntryBuffer(EntryBuffer&& other) noexcept
            : data_(other.data_), size_(other.size_), capacity_(other.capacity_)
        {
            other.data_ = nullptr;
            other.size_ = other.capacity_ = 0;
        }
        EntryBuffer& operator=(EntryBuffer other) noexcept
        {
            std::swap(data_, other.data_);
            std::swap(size_, other.size_);
            std::swap(capacity_, other.capacity_);
            return *this;
        }
        ~EntryBuffer()
        {
            if (data_)
                releaseCollectionStorage(data_, capacity_ * sizeof(Entry));
        }
        size_t size() const { return size_; }
        Entry& operator[](size_t i) { return data_[i]; }
        const Entry& operator[](size_t i) const { return data_[i]; }
        Entry& back() { return data_[size_ - 1]; }
        void push(double key, double value);
        void shrink(size_t size) { size_ = size; }
        void clear() { size_ = 0; }

    private:
        Entry* data_ = nullptr;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };

    class const_iterator {
    public:
        const_iterator(const VELTCollection* owner, size_t at) : owner_(owner), at_(at) { skipDead(); }
        const Entry& operator*() const { return owner_->entries_[at_]; }
        const Entry* operator->() const { return &owner_->entries_[at_]; }
        const_iterator& operator++()
        {
            ++at_;
            skipDead();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        void skipDead()
        {
            while (at_ < owner_->entries_.size() && !owner_->isLive(at_))
                ++at_;
        }
        const VELTCollection* owner_;
        size_t at_;
    };

    VELTCollection() = default;
    VELTCollection(std::initializer_list<Entry> entries);

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, entries_.size()); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();

    // The value under a key, or none.
    const double* find(double key) const;
    double* find(double key);
    size_t count(double key) const { return find(key) ? 1 : 0; }
    double& operator[](double key);
    void emplace(double key, double value);
    void erase(double key);
    bool operator==(const VELTCollection& other) const;

private:
    static constexpr size_t kSmallSize = 8; // fewer entries are searched without an index
    static uint64_t keyBits(double key);
    size_t homeSlot(double key, uint64_t bits) const;
    bool isLive(size_t entry) const;
    int32_t entryOf(double key) const; // entry number of a live key, or -1
    void rebuild();

    EntryBuffer entries_;
    std::vector<uint8_t> live_;  // per entry once one was removed; empty while all live
    std::vector<int32_t, CollectionStorageAllocator<int32_t>> index_; // entry number per slot (-1 empty, -2 removed); none while small
    size_t size_ = 0;
    bool mixed_ = false; // whole keys are placed by a mixed hash too
};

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

    static CVELTVariable makeNumber(const std::string& name, double value);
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

// Remainder of two whole numbers with the sign of the dividend (divisor not 0).
inline double wholeRemainder(double dividend, double divisor)
{
    if (dividend > -4.5e15 && dividend < 4.5e15 && divisor > -4.5e15 && divisor < 4.5e15)
        return double(int64_t(dividend) % int64_t(divisor));
    return __builtin_fmod(dividend, divisor);
}
