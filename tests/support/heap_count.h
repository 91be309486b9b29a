// The bytes the program holds on its heap, and the most it held, counted as
// it allocates and frees: what a test or a runner reads to bound the memory a
// step of the game adds, whatever the machine's load or its sanitizers.
//
// Under AddressSanitizer (the test command's build) every allocation and
// release is counted through the sanitizer's malloc and free hooks, at the
// size asked for, so the peak is exact however short it lasts.  Without it
// the count reads glibc's figures (mallinfo2) when asked: the bytes held are
// exact, and the peak is the most of the bytes held at the moments asked
// (`exactPeak()` false), so a test that bounds a peak there keeps its own
// bound besides (an address-space limit).
//
//     heap_count::start();            // once, as early as may be
//     heap_count::resetPeak();        // the peak from here
//     ... work ...
//     int64_t added = heap_count::peak() - heldBefore;
#pragma once

#include <cstdint>

namespace heap_count {

// Starts counting (again harmless).  Allocations before the start are not in
// the count, and their releases are left out of it.
void start();
// The bytes held now, and the most held since the last resetPeak (or start).
int64_t held();
int64_t peak();
// The peak starts again from the bytes held now.
void resetPeak();
// Whether the peak counts every allocation (AddressSanitizer's hooks).
bool exactPeak();

} // namespace heap_count
