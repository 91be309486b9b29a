// The pace at which long work looks at the input from its pause points: not
// at the first (its time starts there), then once 50 ms of the clock have
// passed since the last look, or 64 pause points on a clock that stands
// still; a new stretch starts the time again.  Each look ends a stretch of
// a read of a player's file for the gate's time budget.
#include "ui/loop/input_look.h"

#include "files/player_file_gate.h"
#include "support/processor_work.h"
#include "support/ui_harness.h"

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

// A read of a player's file whose pause points look at the input holds its
// time budget however long it works; the looks are the gate's to count (the
// ui layer tells the files layer at each).
TEST(InputLook, ALookAtAPausePointEndsTheStretchOfAPlayersFileRead)
{
    UiHarness ui;
    const PlayerFileBudgetForTests shorter(60);
    const uint32_t overrunsBefore = gateOverrunCount();
    {
        PlayerFileRead pass(PlayerFileKind::Replay);
        CInputLook look;
        for (int step = 0; step < 20; ++step) {
            spendProcessorTime(10);
            ui.advance(20); // a look is due every 50 ms of the clock: 30 ms of work apart
            EXPECT_FALSE(escapeAtPausePoint(look));
        }
        EXPECT_LT(pass.longestStretchNs(), 60 * 1000000);
    }
    EXPECT_EQ(gateOverrunCount(), overrunsBefore);
}

// A modal loop run from inside a read (a question, the quit question at a
// pause point) is no part of it: inside the loop no pass is open.
TEST(InputLook, AModalLoopRunFromInsideAReadIsOutsideItsPass)
{
    UiHarness ui;
    ui.makeScreenRoot();
    PlayerFileRead pass(PlayerFileKind::SaveSlot);
    bool insideInTheLoop = true;
    int passes = 0;
    ui.runUntil([&] {
        insideInTheLoop = insidePlayerFileRead();
        return ++passes > 1;
    });
    EXPECT_FALSE(insideInTheLoop);
    EXPECT_TRUE(insidePlayerFileRead());
}
