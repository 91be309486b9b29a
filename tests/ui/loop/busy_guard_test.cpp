// The busy guard: work that never returns to the event loop hands the quit
// requests on after 100,000 steps or a second of work, then every 8 ms, and
// leaves the rest of the input queued; an event-loop pass starts the count
// again, and its waits take the quit requests themselves.
#include "support/ui_harness.h"

#include "base/zyr_exception.h"
#include "platform/quit_signal.h"
#include "ui/loop/busy_guard.h"
#include "ui/ui_callouts.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

int quitAsked = 0;

void countQuitRequest()
{
    ++quitAsked;
}

// Steps the guard `count` times; the number of steps that reported the threshold.
int steps(uint32_t count)
{
    int reached = 0;
    for (uint32_t i = 0; i < count; ++i)
        reached += busyGuard.step() ? 1 : 0;
    return reached;
}

class BusyGuard : public testing::Test {
protected:
    void SetUp() override
    {
        quitAsked = 0;
        uiCallouts.quitRequest = countQuitRequest;
        busyGuard.reset();
    }
    void TearDown() override { busyGuard.reset(); }

    UiHarness ui;
};

TEST_F(BusyGuard, QuitRequestsAreTakenAtTheThresholdAndTheRestStaysQueued)
{
    ui.tapKey(SDLK_a);
    ui.closeWindow();
    ui.moveMouse(5, 6);
    EXPECT_EQ(steps(kBusySteps - 1), 0);
    EXPECT_FALSE(busyGuard.busy());
    EXPECT_EQ(quitAsked, 0);
    EXPECT_EQ(steps(1), 1);
    EXPECT_TRUE(busyGuard.busy());
    EXPECT_EQ(quitAsked, 1);
    // The key press and release and the move wait for the next loop, in order.
    SDL_Event left[4];
    ASSERT_EQ(SDL_PeepEvents(left, 4, SDL_PEEKEVENT, SDL_ALLEVENTS), 3);
    EXPECT_EQ(left[0].type, SDL_KEYDOWN);
    EXPECT_EQ(left[1].type, SDL_KEYUP);
    EXPECT_EQ(left[2].type, SDL_MOUSEMOTION);
    // The threshold is reported once per busy stretch.
    EXPECT_EQ(steps(3 * kBusySteps), 0);
}

TEST_F(BusyGuard, BusyWorkLooksAgainEveryEightMilliseconds)
{
    steps(kBusySteps);
    ui.closeWindow();
    steps(10000); // no time has passed
    EXPECT_EQ(quitAsked, 0);
    ui.advance(kBusyTakeMs - 1);
    steps(10000);
    EXPECT_EQ(quitAsked, 0);
    ui.advance(1);
    steps(1000);
    EXPECT_EQ(quitAsked, 1);
    // SIGTERM arrives as the same request: SDL's handler queues it.
    struct sigaction current = {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    ASSERT_NE(current.sa_handler, SIG_DFL) << "SIGTERM would end the test program";
    std::raise(SIGTERM);
    ui.advance(kBusyTakeMs);
    steps(1000);
    EXPECT_EQ(quitAsked, 2);
    EXPECT_EQ(ui.pendingEvents(), 0);
}

// The game's SIGTERM handler only sets the flag: busy work on a clock that
// stands still (a test runner's) still ends at its next step.
TEST_F(BusyGuard, TheSignalFlagEndsTheWorkAtItsNextStepWhateverTheClock)
{
    uiCallouts.quitRequest = throwGameQuit;
    for (uint32_t before : {0u, kBusySteps, 2 * kBusySteps}) {
        busyGuard.reset();
        steps(before);
        quitSignalReceived = 1;
        try {
            steps(1);
            ADD_FAILURE() << "the work went on after the signal, " << before << " steps in";
        } catch (ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
        }
        quitSignalReceived = 0;
    }
}

TEST_F(BusyGuard, AnEventLoopPassStartsTheCountAgain)
{
    steps(kBusySteps - 10);
    ui.runUntilIdle();
    ui.closeWindow();
    EXPECT_EQ(steps(kBusySteps - 1), 0);
    EXPECT_FALSE(busyGuard.busy());
    EXPECT_EQ(quitAsked, 0);
    EXPECT_EQ(steps(1), 1);
    EXPECT_EQ(quitAsked, 1);
    // Busy, then a pass (a modal question, say): not busy any more.
    ui.runUntilIdle();
    EXPECT_FALSE(busyGuard.busy());
}

TEST_F(BusyGuard, TheGamesQuitLeavesTheWorkByItsException)
{
    uiCallouts.quitRequest = throwGameQuit;
    ui.closeWindow();
    steps(kBusySteps - 1);
    try {
        steps(1);
        ADD_FAILURE() << "the work went on after the quit";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
}

// Steps that each take long (a script that reads a large file on every
// pass, say) hand the quit requests on after kBusyMs of work, far before
// kBusySteps; the work is not busy for that (an event list's trace goes on).
TEST_F(BusyGuard, QuitRequestsAreTakenAfterASecondOfWorkAsWellAsAfterTheSteps)
{
    ui.closeWindow();
    const uint32_t slowStep = 100;
    uint32_t count = 0;
    int reached = 0;
    while (quitAsked == 0 && count < kBusySteps) {
        ui.advance(slowStep);
        reached += busyGuard.step() ? 1 : 0;
        ++count;
    }
    EXPECT_EQ(quitAsked, 1);
    EXPECT_EQ(count, kBusyMs / slowStep + 1); // the time runs from the first step
    EXPECT_EQ(reached, 0);
    EXPECT_FALSE(busyGuard.busy());
    // Then every kBusyTakeMs, as busy work.
    ui.closeWindow();
    steps(10);
    EXPECT_EQ(quitAsked, 1);
    ui.advance(kBusyTakeMs);
    steps(1);
    EXPECT_EQ(quitAsked, 2);
}

// A wait through the guard takes the quit requests and the signal flag
// itself, and its time is no work: waiting never makes the work busy.
TEST_F(BusyGuard, WaitingTakesQuitRequestsAndIsNoWork)
{
    steps(1);
    const uint32_t before = ui.clock().ticks();
    busyGuard.wait(3 * kBusyMs);
    EXPECT_EQ(ui.clock().ticks() - before, 3 * kBusyMs);
    // The work after the wait has not yet worked a second.
    ui.closeWindow();
    ui.advance(kBusyMs - 1);
    EXPECT_EQ(steps(10), 0);
    EXPECT_EQ(quitAsked, 0);

    busyGuard.wait(kBusyMs / 2);
    EXPECT_EQ(quitAsked, 1);
    EXPECT_EQ(ui.pendingEvents(), 0);

    uiCallouts.quitRequest = throwGameQuit;
    quitSignalReceived = 1;
    try {
        busyGuard.wait(60000);
        ADD_FAILURE() << "the wait went on after the signal";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
    quitSignalReceived = 0;
}

} // namespace
