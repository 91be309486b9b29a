/*
 * Holds the headless switch and the running total of skipped waiting time.
 */
#include "base/headless_mode.h"

bool headlessMode = false;
uint64_t nominalWaitMs = 0;

void addNominalWait(int64_t ms)
{
    // A negative value would turn into a huge one in the unsigned sum.
    if (ms > 0)
        nominalWaitMs += uint64_t(ms);
}
