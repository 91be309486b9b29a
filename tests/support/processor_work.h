// Work for the processor, no clock on the wall: what a test gives a budget
// of processor time to spend.
#pragma once

#include "base/processor_clock.h"

#include <cstdint>

// Keeps this thread busy for `ms` of its processor time.
inline void spendProcessorTime(int64_t ms)
{
    const int64_t until = threadProcessorNs() + ms * 1000000;
    volatile uint64_t sum = 0;
    while (threadProcessorNs() < until)
        for (int i = 0; i < 10000; ++i)
            sum = sum + uint64_t(i);
}
