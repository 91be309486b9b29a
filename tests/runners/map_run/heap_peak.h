// The memory a stretch of a run adds at its peak, for map_run's "memory:"
// step.  Under AddressSanitizer every allocation and release of the heap is
// counted through the sanitizer's hooks: the bytes asked for and live at
// once, which neither the sanitizer's own bookkeeping nor a busy machine
// changes.  Elsewhere the process's peak resident size is read, its mark
// reset where a stretch starts.
#pragma once

#include <cstdint>

namespace heap_peak {

// Starts counting (once, before the game starts) and the first stretch.
void start();
// The most bytes the stretch since the last call (or start) added above what
// it started with; the next stretch starts now.
int64_t takeStretch();

} // namespace heap_peak
