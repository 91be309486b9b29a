#include "script/velt_collection.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {
constexpr int32_t kEmptySlot = -1;
constexpr int32_t kRemovedSlot = -2;

// Spreads every bit of a key over the low bits that pick the slot.
size_t mixBits(uint64_t bits)
{
    bits ^= bits >> 33;
    bits *= 0xFF51AFD7ED558CCDULL;
    bits ^= bits >> 33;
    bits *= 0xC4CEB9FE1A85EC53ULL;
    bits ^= bits >> 33;
    return size_t(bits);
}

// Released blocks of 64 KB to 64 MB by size, two of each size at most and
// 32 MB in all; smaller and other sizes go straight back to malloc.
class BlockStore {
public:
    void* take(size_t bytes)
    {
        int sizeClass = classOf(bytes);
        if (sizeClass >= 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            Shelf& shelf = shelves_[sizeClass];
            if (shelf.count > 0) {
                kept_ -= bytes;
                return shelf.blocks[--shelf.count];
            }
        }
        void* block = malloc(bytes ? bytes : 1);
        if (!block)
            throw std::bad_alloc();
        return block;
    }

    void give(void* block, size_t bytes)
    {
        int sizeClass = classOf(bytes);
        if (block && sizeClass >= 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            Shelf& shelf = shelves_[sizeClass];
            if (shelf.count < kPerSize && kept_ + bytes <= kMaxKept) {
                shelf.blocks[shelf.count++] = block;
                kept_ += bytes;
                return;
            }
        }
        free(block);
    }

private:
    static constexpr int kSmallestShift = 16;
    static constexpr int kLargestShift = 26;
    static constexpr int kPerSize = 2;
    static constexpr size_t kMaxKept = size_t(32) << 20;

    struct Shelf {
        void* blocks[kPerSize] = {};
        int count = 0;
    };

    static int classOf(size_t bytes)
    {
        if (bytes < (size_t(1) << kSmallestShift) || bytes > (size_t(1) << kLargestShift) || (bytes & (bytes - 1)))
            return -1;
        return __builtin_ctzll(bytes) - kSmallestShift;
    }

    std::mutex mutex_;
    Shelf shelves_[kLargestShift - kSmallestShift + 1];
    size_t kept_ = 0;
};

// The entry list's first room; it doubles from there (EntryBuffer::grow).
constexpr size_t kFirstEntryRoom = 4;

// The index's slots for `entries` entries: at most half full, 16 at least
// (rebuild).
size_t indexSlotsFor(size_t entries)
{
    size_t slots = 16;
    while ((entries + 1) * 2 > slots)
        slots *= 2;
    return slots;
}

// Never destroyed: collections of static tables may release storage while
// the program ends.
BlockStore& blockStore()
{
    static BlockStore* store = new BlockStore;
    return *store;
}
} // namespace

void* allocateCollectionStorage(size_t bytes)
{
    return blockStore().take(bytes);
}

void releaseCollectionStorage(void* block, size_t bytes) noexcept
{
    blockStore().give(block, bytes);
}

VELTCollection::EntryBuffer::EntryBuffer(const EntryBuffer& other)
    : data_(other.size_ ? static_cast<Entry*>(allocateCollectionStorage(other.size_ * sizeof(Entry))) : nullptr),
      size_(other.size_), capacity_(other.size_)
{
    if (size_)
        memcpy(data_, other.data_, size_ * sizeof(Entry));
}

void VELTCollection::EntryBuffer::grow()
{
    size_t capacity = capacity_ ? capacity_ * 2 : kFirstEntryRoom;
    Entry* grown = static_cast<Entry*>(allocateCollectionStorage(capacity * sizeof(Entry)));
    if (size_)
        memcpy(grown, data_, size_ * sizeof(Entry));
    releaseCollectionStorage(data_, capacity_ * sizeof(Entry));
    data_ = grown;
    capacity_ = capacity;
}

std::array<size_t, 4> VELTCollection::peakBlocks(size_t entries)
{
    std::array<size_t, 4> blocks = {};
    if (entries == 0)
        return blocks;
    // The entry list doubles from its first room (EntryBuffer::grow).
    size_t capacity = kFirstEntryRoom;
    while (capacity < entries)
        capacity *= 2;
    blocks[0] = capacity * sizeof(Entry);
    blocks[1] = capacity > kFirstEntryRoom ? capacity / 2 * sizeof(Entry) : 0;
    // The index, from kSmallSize entries on, stays at most half full
    // (rebuild); a dense list keeps none, which this bound does not count on.
    if (entries >= kSmallSize) {
        const size_t slots = indexSlotsFor(entries);
        blocks[2] = slots * sizeof(int32_t);
        blocks[3] = slots > 16 ? slots / 2 * sizeof(int32_t) : 0;
    }
    return blocks;
}

VELTCollection::VELTCollection(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        (*this)[entry.first] = entry.second;
}

// Whole keys are placed by their value, so that runs of consecutive keys sit
// in consecutive slots; a table whose keys crowd together that way switches
// to mixed placement for good.
size_t VELTCollection::homeSlot(double key, uint64_t bits) const
{
    if (!mixed_ && key > -2147483648.0 && key < 2147483648.0) {
        int64_t whole = int64_t(key);
        if (double(whole) == key)
            return size_t(uint64_t(whole));
    }
    return mixBits(bits);
}

uint64_t VELTCollection::keyBits(double key)
{
    if (key == 0.0)
        key = 0.0;
    uint64_t bits;
    memcpy(&bits, &key, sizeof bits);
    return bits;
}

void VELTCollection::clear()
{
    mixed_ = false;
    dense_ = true;
    entries_.clear();
    live_.clear();
    index_.clear();
    size_ = 0;
}

bool VELTCollection::isLive(size_t entry) const
{
    return live_.empty() || live_[entry];
}

void VELTCollection::leaveDense()
{
    dense_ = false;
    rebuild();
}

int32_t VELTCollection::entryOf(double key) const
{
    if (dense_)
        return denseEntry(key);
    uint64_t bits = keyBits(key);
    if (index_.empty()) {
        // Small collections are searched without an index.
        for (size_t i = 0; i < entries_.size(); ++i)
            if (keyBits(entries_[i].first) == bits && isLive(i))
                return int32_t(i);
        return -1;
    }
    size_t mask = index_.size() - 1;
    for (size_t slot = homeSlot(key, bits) & mask;; slot = (slot + 1) & mask) {
        int32_t entry = index_[slot];
        if (entry == kEmptySlot)
            return -1;
        if (entry >= 0 && keyBits(entries_[size_t(entry)].first) == bits)
            return entry;
    }
}

const double* VELTCollection::findIndexed(double key) const
{
    int32_t entry = entryOf(key);
    return entry < 0 ? nullptr : &entries_[size_t(entry)].second;
}

void VELTCollection::rebuild()
{
    if (size_ != entries_.size()) {
        size_t kept = 0;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (live_[i])
                entries_[kept++] = entries_[i];
        entries_.shrink(kept);
        live_.clear();
    }
    if (entries_.size() < kSmallSize) {
        index_.clear();
        return;
    }
    const size_t capacity = indexSlotsFor(entries_.size());
    index_.assign(capacity, kEmptySlot);
    size_t mask = capacity - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        double key = entries_[i].first;
        size_t slot = homeSlot(key, keyBits(key)) & mask;
        while (index_[slot] != kEmptySlot)
            slot = (slot + 1) & mask;
        index_[slot] = int32_t(i);
    }
}

double& VELTCollection::findOrAdd(double key)
{
    if (key == 0.0)
        key = 0.0;
    if (dense_)
        leaveDense(); // operator[] found neither an entry of the list nor its next key
    uint64_t bits = keyBits(key);
    size_t freeSlot = 0;
    bool crowded = false;
    if (index_.empty()) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (keyBits(entries_[i].first) == bits && isLive(i))
                return entries_[i].second;
    } else {
        size_t mask = index_.size() - 1;
        bool haveFree = false;
        size_t probes = 0;
        for (size_t slot = homeSlot(key, bits) & mask;; slot = (slot + 1) & mask, ++probes) {
            int32_t entry = index_[slot];
            if (entry == kEmptySlot) {
                if (!haveFree)
                    freeSlot = slot;
                break;
            }
            if (entry == kRemovedSlot) {
                if (!haveFree)
                    freeSlot = slot;
                haveFree = true;
            } else if (keyBits(entries_[size_t(entry)].first) == bits) {
                return entries_[size_t(entry)].second;
            }
        }
        crowded = probes > 32 && !mixed_;
    }
    entries_.push(key, 0.0);
    if (!live_.empty())
        live_.push_back(1);
    ++size_;
    // Every entry, live or removed, holds a slot; the table stays at most half full.
    if (index_.empty() ? entries_.size() >= kSmallSize : entries_.size() * 2 > index_.size()) {
        rebuild();
    } else if (crowded) {
        mixed_ = true;
        rebuild();
    } else if (!index_.empty()) {
        index_[freeSlot] = int32_t(entries_.size() - 1);
    }
    return entries_.back().second;
}

void VELTCollection::emplace(double key, double value)
{
    if (!find(key))
        (*this)[key] = value;
}

void VELTCollection::erase(double key)
{
    if (dense_) {
        if (denseEntry(key) < 0)
            return;
        leaveDense();
    }
    int32_t entry = entryOf(key);
    if (entry < 0)
        return;
    if (live_.empty())
        live_.assign(entries_.size(), 1);
    live_[size_t(entry)] = 0;
    --size_;
    if (!index_.empty()) {
        size_t mask = index_.size() - 1;
        size_t slot = homeSlot(key, keyBits(key)) & mask;
        while (index_[slot] != entry)
            slot = (slot + 1) & mask;
        index_[slot] = kRemovedSlot;
    }
    if (size_ * 2 < entries_.size())
        rebuild();
}

bool VELTCollection::operator==(const VELTCollection& other) const
{
    if (size_ != other.size_)
        return false;
    for (const Entry& entry : *this) {
        const double* value = other.find(entry.first);
        if (!value || *value != entry.second)
            return false;
    }
    return true;
}
