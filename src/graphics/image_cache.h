// CImageCache: a byte-limited least-recently-used cache of SDL surfaces, and
// its two program-wide instances: `pictureIdCache` (decoded pictures by
// PictureId) and `pictureFileCache` (picture files by path).
//
// The cache owns what it stores and frees it when the entry leaves; callers
// always take a copy of a stored surface.  Each entry is charged by the size
// function (pitch x height + 100 bytes once the program's functions are
// installed, 1 byte before); an entry larger than the whole limit is not
// stored.  The limit is 0 until set, so nothing is stored before then.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/list_node.h"

struct SDL_Surface;
class CGraphSDL;

// Bytes charged for a surface: pitch x height + 100.
uint32_t surfaceCacheBytes(SDL_Surface* surface);
// Releases a surface through SDL.
void freeCachedSurface(SDL_Surface* surface);

template <class Key>
class CImageCache {
public:
    using SizeFunction = uint32_t (*)(SDL_Surface*);
    using FreeFunction = void (*)(SDL_Surface*);

    CImageCache() { head_.initSentinels(&tail_); }
    ~CImageCache() { clear(); }
    CImageCache(const CImageCache&) = delete;
    CImageCache& operator=(const CImageCache&) = delete;

    // The stored surface (still the cache's), or null; a hit becomes the most
    // recently used entry.
    SDL_Surface* find(const Key& key)
    {
        auto it = nodes_.find(key);
        if (it == nodes_.end())
            return nullptr;
        ListNode* node = it->second;
        node->unlink();
        tail_.insertBefore(node);
        return static_cast<SDL_Surface*>(node->data);
    }

    // Whether a surface is stored under the key (no use is counted).
    bool holds(const Key& key) const { return nodes_.count(key) != 0; }

    // Stores the surface under the key, evicting least recently used entries
    // until it fits.  False when it is larger than the limit: the caller keeps
    // it and releases it.  The surface already stored under the key is only
    // touched; another one under the key replaces it (the old one is freed).
    bool insert(const Key& key, SDL_Surface* surface)
    {
        auto present = nodes_.find(key);
        if (present != nodes_.end() && present->second->data == surface) {
            find(key);
            return true;
        }
        const uint32_t size = charge(surface);
        if (size > limit_)
            return false;
        if (present != nodes_.end())
            remove(present->second);
        while (limit_ - total_ < size && head_.next != &tail_)
            remove(head_.next);
        auto* node = new ListNode;
        node->data = surface;
        tail_.insertBefore(node);
        nodes_[key] = node;
        sizes_[key] = size;
        keys_[node] = key;
        total_ += size;
        ++count_;
        return true;
    }

    // Sets the limit and evicts least recently used entries until the total
    // fits.
    void setLimit(uint32_t limit)
    {
        limit_ = limit;
        while (total_ > limit_ && head_.next != &tail_)
            remove(head_.next);
    }

    // Removes and frees every entry.
    void clear()
    {
        while (head_.next != &tail_)
            remove(head_.next);
    }

    void installFunctions(SizeFunction size, FreeFunction release)
    {
        sizeFunction_ = size;
        freeFunction_ = release;
    }

    uint32_t limit() const { return limit_; }
    uint32_t total() const { return total_; }
    uint32_t count() const { return count_; }
    // Keys from the least to the most recently used (for checks).
    template <class Visit>
    void forEachKey(Visit visit) const
    {
        for (const ListNode* node = head_.next; node != &tail_; node = node->next)
            visit(keys_.at(const_cast<ListNode*>(node)));
    }

private:
    uint32_t charge(SDL_Surface* surface) const
    {
        return sizeFunction_ != nullptr ? sizeFunction_(surface) : 1;
    }

    void remove(ListNode* node)
    {
        const Key key = keys_.at(node);
        total_ -= sizes_.at(key);
        --count_;
        node->detach();
        // Without an installed function the surface is still SDL's: SDL frees it.
        (freeFunction_ != nullptr ? freeFunction_ : freeCachedSurface)(
            static_cast<SDL_Surface*>(node->data));
        nodes_.erase(key);
        sizes_.erase(key);
        keys_.erase(node);
        delete node;
    }

    ListNode head_;
    ListNode tail_;
    std::unordered_map<Key, ListNode*> nodes_;
    std::unordered_map<Key, uint32_t> sizes_;
    std::unordered_map<ListNode*, Key> keys_;
    uint32_t limit_ = 0;
    uint32_t total_ = 0;
    uint32_t count_ = 0;
    SizeFunction sizeFunction_ = nullptr;
    FreeFunction freeFunction_ = nullptr;
};

extern CImageCache<int32_t> pictureIdCache;
extern CImageCache<std::string> pictureFileCache;

// For each of the two caches whose limit is still 0: the limit from its
// setting (`PicCacheSize`, `PNGPicCacheSize`, in MiB) and the program's size
// and free functions.  Run before a software surface uses the caches; a limit
// once set stays until the next start.
void applyCacheLimits();

// Empties both caches (at exit).
void clearPictureCaches();

// A copy of an SDL surface in its own format, with its colour key and surface
// alpha; null when SDL cannot make it.
SDL_Surface* copySDLSurface(SDL_Surface* surface);

// Loads a picture file (disk first, then the pack set) into the surface
// through `pictureFileCache`: the surface stops being a window surface and
// holds a copy of the cached picture, or of the decoded file, which is cached
// unless its path begins with "save/" or "replay/".  Returns whether the
// picture has alpha; 0 also when nothing was loaded (the surface then has no
// pixels).
int loadPictureFile(CGraphSDL* surface, const char* path);
// Gives the surface the decoded picture (owned from now on; whatever it held
// before is released), as loadPictureFile does.  Returns whether it has alpha.
int adoptPictureSurface(CGraphSDL* surface, SDL_Surface* decoded);
