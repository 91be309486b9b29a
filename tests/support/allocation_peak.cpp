#include "support/allocation_peak.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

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

std::atomic<int64_t> held{0};
std::atomic<int64_t> peak{0};
std::atomic<int64_t> ceiling{INT64_MAX};
std::atomic<void (*)(int64_t)> ceilingPassed{nullptr};

#ifdef MIREL_ALLOCATION_HOOKS
void allocated(const volatile void*, size_t size)
{
    const int64_t now = held.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    int64_t highest = peak.load(std::memory_order_relaxed);
    while (now > highest && !peak.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
    }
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
bool installHooks()
{
    return false;
}
#endif

} // namespace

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

void AllocationPeak::setCeiling(int64_t bytes, void (*passed)(int64_t held))
{
    installHooks();
    ceilingPassed.store(passed);
    ceiling.store(bytes);
}
