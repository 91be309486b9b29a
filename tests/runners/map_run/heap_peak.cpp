#include "heap_peak.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface (GCC installs no header of it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                              void (*released)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace heap_peak {

#if defined(__SANITIZE_ADDRESS__)

namespace {

// Heap bytes live (those released before counting began make it start below
// zero; only differences are read) and the most of them since the mark.
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

void allocated(const volatile void*, size_t size)
{
    const int64_t now = live.fetch_add(int64_t(size)) + int64_t(size);
    int64_t most = peak.load();
    while (now > most && !peak.compare_exchange_weak(most, now))
        ;
}

void released(const volatile void* pointer)
{
    // The hook runs before the block goes: its size is still known.
    live.fetch_sub(int64_t(__sanitizer_get_allocated_size(pointer)));
}

int64_t level = 0;

} // namespace

void start()
{
    static bool installed = false;
    if (!installed)
        __sanitizer_install_malloc_and_free_hooks(allocated, released);
    installed = true;
    takeStretch();
}

int64_t takeStretch()
{
    const int64_t added = peak.load() - level;
    level = live.load();
    peak.store(level);
    return std::max<int64_t>(added, 0);
}

#else

namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
int64_t statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, strlen(field), field) == 0)
            return std::stoll(line.substr(strlen(field))) * 1024;
    return 0;
}

int64_t level = 0;

} // namespace

void start()
{
    takeStretch();
}

int64_t takeStretch()
{
    const int64_t added = statusBytes("VmHWM:") - level;
    // Writing 5 sets the peak resident size back to the size now.
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
    level = statusBytes("VmRSS:");
    return std::max<int64_t>(added, 0);
}

#endif

} // namespace heap_peak
