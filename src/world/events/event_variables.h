// The event variables of the extended instruction 50: 65535 int16 words,
// zero at program start and kept for the whole run (not part of a save).  A
// string at x[i] is a NUL-terminated GBK byte string starting at the low
// byte of x[i] and running on through the following words.
#pragma once

#include <cstdint>

constexpr int kEventVariableCount = 65535;
// Read by sub-instruction 28.
constexpr int kVariable28005 = 28005;
// 0 after a comparison that held, 1 after one that failed.
constexpr int kCompareFlag = 28672;
// The four arguments stored by sub-instruction 43.
constexpr int kCallArguments = 28928;

extern int16_t eventVariables[kEventVariableCount];
inline int16_t& compareFlag = eventVariables[kCompareFlag];
