#include "support/heap_count.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
// AddressSanitizer's allocator interface (sanitizer/allocator_interface.h,
// which Debian's GCC does not install).
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
size_t __sanitizer_get_current_allocated_bytes();
}
#endif

namespace heap_count {
namespace {

// The bytes held at the start, and what was allocated less what was freed
// since, with its most since the peak was last reset.
int64_t base = 0;
std::atomic<int64_t> change{0};
std::atomic<int64_t> mostChange{0};
bool started = false;

void raisePeak(int64_t now)
{
    int64_t most = mostChange.load(std::memory_order_relaxed);
    while (now > most && !mostChange.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
    }
}

#if defined(__SANITIZE_ADDRESS__)
void allocated(const volatile void* /*block*/, size_t size)
{
    raisePeak(change.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size));
}

void freed(const volatile void* block)
{
    // Called before the block goes: its size is still known.
    if (block)
        change.fetch_sub(int64_t(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

int64_t heldByTheHeap()
{
    return int64_t(__sanitizer_get_current_allocated_bytes());
}
#else
int64_t heldByTheHeap()
{
    const struct mallinfo2 figures = mallinfo2();
    return int64_t(figures.uordblks + figures.hblkhd);
}
#endif

} // namespace

void start()
{
    if (started)
        return;
    started = true;
    base = heldByTheHeap();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_install_malloc_and_free_hooks(allocated, freed);
#endif
}

int64_t held()
{
#if defined(__SANITIZE_ADDRESS__)
    return base + change.load(std::memory_order_relaxed);
#else
    const int64_t now = heldByTheHeap();
    raisePeak(now - base);
    return now;
#endif
}

int64_t peak()
{
    held();
    return base + mostChange.load(std::memory_order_relaxed);
}

void resetPeak()
{
    mostChange.store(held() - base, std::memory_order_relaxed);
}

bool exactPeak()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

} // namespace heap_count
