/*
 * Reads the thread's processor clock as one number: 2 s and 5 ns give 2000000005.
 */
#include "base/processor_clock.h"

#include <ctime>

int64_t threadProcessorNs()
{
    timespec now;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
