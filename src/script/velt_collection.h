// VELTCollection: the value of a VELT collection, a map from real keys to
// real values.  The game keeps its own collections (the light arts, the
// companions ...) in this type too, so that scripts bound to them work on the
// game's object in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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
        void push(double key, double value)
        {
            if (size_ == capacity_)
                grow();
            data_[size_++] = {key, value};
        }
        void shrink(size_t size) { size_ = size; }
        void clear() { size_ = 0; }

    private:
        void grow(); // doubles the room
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
    const double* find(double key) const
    {
        if (dense_) {
            int32_t entry = denseEntry(key);
            return entry < 0 ? nullptr : &entries_[size_t(entry)].second;
        }
        return findIndexed(key);
    }
    double* find(double key) { return const_cast<double*>(static_cast<const VELTCollection*>(this)->find(key)); }
    size_t count(double key) const { return find(key) ? 1 : 0; }
    // The value under a key, made 0 when the key is new.
    double& operator[](double key)
    {
        // A list's own entries and its next one, the common case, straight away.
        if (dense_) {
            int32_t entry = denseEntry(key);
            if (entry >= 0)
                return entries_[size_t(entry)].second;
            if (key == double(entries_.size() + 1)) {
                entries_.push(key, 0.0);
                ++size_;
                return entries_.back().second;
            }
        }
        return findOrAdd(key);
    }
    void emplace(double key, double value);
    void erase(double key);
    bool operator==(const VELTCollection& other) const;

    // The sizes in bytes of the blocks a collection sets aside at most at
    // one moment while `entries` keys are added to it, each once and none
    // removed: its entry list and its index as they last grow, each with the
    // block it grows out of, which is released only once the new one is
    // filled (0 for a block it never needs).  What a reader of counted
    // entries reserves for them.
    static std::array<size_t, 4> peakBlocks(size_t entries);

private:
    static constexpr size_t kSmallSize = 8; // fewer entries are searched without an index
    static uint64_t keyBits(double key);
    size_t homeSlot(double key, uint64_t bits) const;
    bool isLive(size_t entry) const;
    int32_t entryOf(double key) const; // entry number of a live key, or -1
    const double* findIndexed(double key) const;
    // The entry of a key while dense_: keys 1 .. n sit in entries 0 .. n-1.
    int32_t denseEntry(double key) const
    {
        if (key >= 1.0 && key <= double(entries_.size())) {
            size_t whole = size_t(key);
            if (double(whole) == key)
                return int32_t(whole - 1);
        }
        return -1;
    }
    // operator[] for any other key (a list turns into any collection).
    double& findOrAdd(double key);
    // Leaves the dense layout for good: the index is built as for any keys.
    void leaveDense();
    void rebuild();

    EntryBuffer entries_;
    std::vector<uint8_t> live_;  // per entry once one was removed; empty while all live
    std::vector<int32_t, CollectionStorageAllocator<int32_t>> index_; // entry number per slot (-1 empty, -2 removed); none while small
    size_t size_ = 0;
    bool mixed_ = false; // whole keys are placed by a mixed hash too
    // The keys are 1, 2, ... n in this order, none removed (a list, the most
    // common collection): a key is its own place and no index is kept.
    bool dense_ = true;
};
