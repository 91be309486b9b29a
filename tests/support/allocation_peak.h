// The memory a piece of code adds at its peak, counted on every allocation
// and release of the program and its libraries: through the sanitizers'
// allocation hooks in their builds, and through the program's own allocator
// functions standing in for the C library's elsewhere (a Release build of the
// tests measures as well).  The same figure on a busy machine as on an idle
// one, and under AddressSanitizer, whose own reserve of address space rules
// out a limit on it.
//
//     AllocationPeak peak;
//     loadSettings();
//     EXPECT_LT(peak.addedBytes(), 256 << 20);
#pragma once

#include <cstdint>

class AllocationPeak {
public:
    // Counts from what is allocated now.  One counts at a time: a new one
    // starts the peak again.
    AllocationPeak();

    // The most bytes held at once since it was made, above what was held
    // then; -1 where there is nothing to count with.
    int64_t addedBytes() const;

    // Whether the program counts: always, but in a build with a sanitizer
    // that has no allocation hooks.
    static bool available();

    // Calls `passed` with the bytes held, once, in the allocation that first
    // takes what the program holds (as counted here) past `bytes`: inside the
    // allocator's hook, on the stack of the code that allocates.  Where
    // nothing counts (available() false) it is never called.
    static void setCeiling(int64_t bytes, void (*passed)(int64_t held));

private:
    int64_t start_ = 0;
};
