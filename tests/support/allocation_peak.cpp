/*
 * Keeps a running count of the bytes the program holds and the highest value it reached.
 * allocated() adds a block, raises the peak and fires the ceiling callback; released() takes the
 * block off. Sanitizer builds reach them through the runtime's hooks, other builds through the
 * malloc family defined at the end. The counters are shared atomics because any thread may
 * allocate; an AllocationPeak holds only the count at its start and reports the difference.
 */
#include "support/allocation_peak.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MIREL_ALLOCATION_HOOKS 1
// The sanitizer runtimes' allocator interface (GCC ships no header of it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                              void (*released)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif

namespace {

// Initialised at compile time, so they are ready for allocations made before any constructor runs.
// With hooks, blocks older than the installation lower the count when freed, so only differences
// mean something.
std::atomic<int64_t> held{0};
std::atomic<int64_t> peak{0};
std::atomic<int64_t> ceiling{INT64_MAX};
std::atomic<void (*)(int64_t)> ceilingPassed{nullptr};

#ifdef MIREL_ALLOCATION_HOOKS
void allocated(const volatile void*, size_t size)
{
    const int64_t now = held.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    int64_t highest = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `highest`, so the loop ends once this thread has stored its value
    // or another has stored one at least as high.
    while (now > highest && !peak.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
    }
    // The exchange takes the callback out before calling it: it runs once even if several threads
    // pass the limit, and allocations inside it cannot call it again.
    if (now > ceiling.load(std::memory_order_relaxed))
        if (void (*passed)(int64_t) = ceilingPassed.exchange(nullptr))
            passed(now);
}

void released(const volatile void* block)
{
    // Called before the block goes, while the allocator still knows its size.
    held.fetch_sub(int64_t(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

// The hooks cannot be taken out again: they are put in once, for good.
bool installHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(allocated, released) != 0;
    return installed;
}
#else
// Without a sanitizer the program's own allocator functions stand in for the
// C library's (which supports that: its own functions, strdup and the rest,
// call them too), count what each block holds and hand the work on to the C
// library's allocator.
void allocated(void* block)
{
    // A failed allocation holds nothing.
    if (!block)
        return;
    // The usable size may exceed the requested one, but released() asks for the same figure, so
    // the count balances.
    const auto size = int64_t(malloc_usable_size(block));
    const int64_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t highest = peak.load(std::memory_order_relaxed);
    while (now > highest && !peak.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
    }
    if (now > ceiling.load(std::memory_order_relaxed))
        if (void (*passed)(int64_t) = ceilingPassed.exchange(nullptr))
            passed(now);
}

void released(void* block)
{
    if (block)
        held.fetch_sub(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
}

bool installHooks()
{
    return true;
}
#endif

} // namespace

// Counting must be on before the start value is read. The peak is shared, so storing it here also
// moves it for an older object.
AllocationPeak::AllocationPeak()
{
    installHooks();
    start_ = held.load();
    peak.store(start_);
}

int64_t AllocationPeak::addedBytes() const
{
    return available() ? peak.load() - start_ : -1;
}

bool AllocationPeak::available()
{
    return installHooks();
}

// A callback that has fired is gone; calling this again arms it anew.
void AllocationPeak::setCeiling(int64_t bytes, void (*passed)(int64_t held))
{
    installHooks();
    ceilingPassed.store(passed);
    ceiling.store(bytes);
}

#ifndef MIREL_ALLOCATION_HOOKS
extern "C" {

// The C library's own entry points. Calling malloc from the replacements below would recurse.
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    allocated(block);
    return block;
}

void free(void* block)
{
    // Counted first, because the size can be asked only while the block is still allocated.
    released(block);
    __libc_free(block);
}

void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    allocated(block);
    return block;
}

void* realloc(void* block, size_t size)
{
    // Read beforehand, since the old block may no longer exist after the call.
    const auto before = int64_t(block ? malloc_usable_size(block) : 0);
    void* moved = __libc_realloc(block, size);
    if (moved) {
        // The old size goes off before the new one is added, so growing a block from 100 to 300
        // bytes raises the count to 300, not 400.
        held.fetch_sub(before, std::memory_order_relaxed);
        allocated(moved);
    } else if (size == 0) {
        // A null result for another size is a failure: the old block stays valid and stays
        // counted.
        held.fetch_sub(before, std::memory_order_relaxed); // freed
    }
    return moved;
}

void* memalign(size_t alignment, size_t size)
{
    void* block = __libc_memalign(alignment, size);
    allocated(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    // memalign already counts the block, so counting here would double it.
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (!block && size != 0)
        return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(size_t size)
{
    void* block = __libc_valloc(size);
    allocated(block);
    return block;
}

void* pvalloc(size_t size)
{
    void* block = __libc_pvalloc(size);
    allocated(block);
    return block;
}

} // extern "C"
#endif
