// The processor time this thread has used: the clock of the budgets that
// hold work to what it may cost whatever else the machine runs.
#pragma once

#include <cstdint>

// This thread's processor time in ns (0 where the clock cannot be read).
int64_t threadProcessorNs();
