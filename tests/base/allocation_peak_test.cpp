// The allocation meter of the memory bounds' tests counts what is held at
// once, through every allocator of the program.
#include "support/allocation_peak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

TEST(AllocationPeak, CountsWhatIsHeldAtOnceNotWhatWasAllocatedInAll)
{
    if (!AllocationPeak::available())
        GTEST_SKIP() << "no sanitizer runtime to count with";
    constexpr int64_t kBlock = 8 << 20;
    AllocationPeak peak;
    for (int i = 0; i < 4; ++i) {
        void* block = malloc(size_t(kBlock));
        static_cast<volatile char*>(block)[0] = 1;
        free(block);
    }
    {
        auto first = std::make_unique<char[]>(size_t(kBlock));
        auto second = std::make_unique<char[]>(size_t(kBlock));
        EXPECT_GE(peak.addedBytes(), 2 * kBlock);
    }
    EXPECT_GE(peak.addedBytes(), 2 * kBlock);
    EXPECT_LT(peak.addedBytes(), 3 * kBlock);
}
