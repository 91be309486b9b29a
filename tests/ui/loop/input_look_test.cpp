// The pace at which long work looks at the input from its pause points: not
// at the first (its time starts there), then once 50 ms of the clock have
// passed since the last look, or 64 pause points on a clock that stands
// still; a new stretch starts the time again.
#include "ui/loop/input_look.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The pause points (their clock times) at which a look was due.
std::vector<uint32_t> looksAt(CInputLook& look, const std::vector<uint32_t>& times)
{
    std::vector<uint32_t> looked;
    for (const uint32_t now : times)
        if (look.due(now))
            looked.push_back(now);
    return looked;
}

TEST(InputLook, LooksEvery50MsOrEvery64PausePointsOnAClockStandingStill)
{
    CInputLook look;
    EXPECT_EQ(looksAt(look, {1000, 1020, 1049, 1050, 1060, 1099, 1100, 1300}),
              (std::vector<uint32_t>{1050, 1100, 1300}));

    CInputLook still;
    std::vector<uint32_t> times(1 + 3 * kInputLookPoints, 7);
    EXPECT_EQ(looksAt(still, times).size(), 3u);

    // A new stretch: its first pause point only starts the time.
    still.restart();
    EXPECT_EQ(looksAt(still, {5000, 5049, 5050}), std::vector<uint32_t>{5050});
}

} // namespace
