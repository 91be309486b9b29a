// Timers: the catch-up rule, disabled timers, interval 0, dead targets and
// timers deleted by what they run.
#include "support/ui_harness.h"

#include "ui/loop/obj_timer.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint32_t> firings;

int32_t recordFiring(CObjTimer*, uint32_t time)
{
    firings.push_back(time);
    return 0;
}

TEST(Timer, FiresOncePerTickAndKeepsItsPhase)
{
    UiHarness ui(10000);
    firings.clear();
    CObjTimer timer(200, recordFiring);
    EXPECT_EQ(timer.getKind(), uint32_t(KIND_TIMER));
    EXPECT_EQ(timer.getLayer(), LAYER_TIMERS);
    for (uint32_t offset : {0u, 150u, 450u, 460u})
        timer.tick(10000 + offset);
    EXPECT_EQ(firings, (std::vector<uint32_t>{10450}));
    EXPECT_EQ(timer.getStart(), 10400u); // next due at 600 after the start
    timer.tick(10599);
    timer.tick(10600);
    EXPECT_EQ(firings, (std::vector<uint32_t>{10450, 10600}));
}

TEST(Timer, ZeroReadsTheClock)
{
    UiHarness ui(5000);
    firings.clear();
    CObjTimer timer(100, recordFiring);
    ui.advance(100);
    timer.tick(0);
    EXPECT_EQ(firings, (std::vector<uint32_t>{0})); // the callback gets the value passed in
    EXPECT_EQ(timer.getStart(), 5100u);
}

TEST(Timer, DisabledAndZeroIntervalTimersStaySilent)
{
    UiHarness ui(0);
    firings.clear();
    CObjTimer disabled(100, recordFiring);
    CObjTimer never(0, recordFiring);
    CObjTimer plain; // the argument-less form starts disabled
    EXPECT_FALSE(plain.isEnabled());
    EXPECT_EQ(plain.getTargetId(), 0xFFFFFFFFu);
    disabled.set_enabled(false);
    for (uint32_t t : {100u, 1000u, 5000u}) {
        disabled.tick(t);
        never.tick(t);
        plain.tick(t);
    }
    EXPECT_TRUE(firings.empty());
    // Enabled again, it fires at its first tick: the interval elapsed meanwhile.
    disabled.set_enabled(true);
    disabled.tick(5001);
    EXPECT_EQ(firings, (std::vector<uint32_t>{5001}));
}

TEST(Timer, ATimerWhoseTargetDiedDisablesItself)
{
    UiHarness ui(0);
    std::vector<MessageRecord> journal;
    auto* target = new FakeObject("target", KIND_HOLDER, nullptr, &journal);
    CObjTimer timer(50, target);
    timer.tick(50);
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"target 15/3000 0,0"}));
    delete target;
    // Another object may take the same memory: the id decides.
    FakeObject newcomer("newcomer", KIND_HOLDER, nullptr, &journal);
    timer.tick(100);
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(journal.size(), 1u);
}

// Timers that delete themselves or others from their ticks.
CObjTimer* victims[3];
std::vector<int> ticked;

int32_t deleteSelf(CObjTimer* timer, uint32_t)
{
    ticked.push_back(0);
    delete timer;
    victims[0] = nullptr;
    return 0;
}

int32_t deleteNext(CObjTimer*, uint32_t)
{
    ticked.push_back(1);
    delete victims[2];
    victims[2] = nullptr;
    return 0;
}

int32_t justCount(CObjTimer*, uint32_t)
{
    ticked.push_back(2);
    return 0;
}

TEST(Timer, TheLoopSurvivesTimersDeletedByTheirOwnTicks)
{
    UiHarness ui(0);
    ticked.clear();
    victims[0] = new CObjTimer(10, deleteSelf);
    victims[1] = new CObjTimer(10, deleteNext);
    victims[2] = new CObjTimer(10, justCount);
    auto* last = new CObjTimer(10, justCount);
    CZYREvent::tickTimers(10);
    // The walk starts again after a deletion; the survivors fire once each.
    EXPECT_EQ(ticked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ObjectRegistry.size(), 2u);
    delete last;
}

TEST(Timer, ATargetThatDeletesTheTimerInItsTick)
{
    UiHarness ui(0);
    FakeObject target("target");
    auto* timer = new CObjTimer(10, &target);
    target.onMessage = [&timer](FakeObject&, int32_t type, int32_t, void* data) -> int32_t {
        if (type == MSG_TIMER && data == timer) {
            delete timer;
            timer = nullptr;
        }
        return 1;
    };
    CZYREvent::tickTimers(10);
    EXPECT_EQ(timer, nullptr);
    EXPECT_TRUE(get_head_of_layer_ojbects(LAYER_TIMERS)->next == get_tail_of_layer_ojbects(LAYER_TIMERS));
}

// A timer made inside another timer's tick starts at the clock's time, which
// may already be past the time of the pass that is ticking it.
UiHarness* spawningHarness = nullptr;
CObjTimer* spawned = nullptr;

int32_t spawnLaterTimer(CObjTimer* self, uint32_t)
{
    spawningHarness->advance(5); // the tick took 5 ms
    if (!spawned)
        spawned = new CObjTimer(100, recordFiring);
    self->set_enabled(false);
    return 0;
}

TEST(Timer, ATimerMadeInsideATickWaitsItsWholeInterval)
{
    for (uint32_t start : {1000u, 0xFFFFFFF0u}) { // also across the clock's wrap
        SCOPED_TRACE(start);
        UiHarness ui(start);
        spawningHarness = &ui;
        spawned = nullptr;
        firings.clear();
        CObjTimer parent(10, spawnLaterTimer);
        const uint32_t pass = start + 10;
        ui.advance(10);
        CZYREvent::tickTimers(pass);
        ASSERT_NE(spawned, nullptr);
        EXPECT_EQ(spawned->getStart(), pass + 5);
        EXPECT_TRUE(firings.empty()) << "fired in the pass that made it";
        CZYREvent::tickTimers(pass + 104);
        EXPECT_TRUE(firings.empty());
        CZYREvent::tickTimers(pass + 105);
        EXPECT_EQ(firings, (std::vector<uint32_t>{pass + 105}));
        delete spawned;
        spawned = nullptr;
    }
}

// Changes the interval from inside its own tick, once.
int32_t slowDownOnce(CObjTimer* self, uint32_t time)
{
    firings.push_back(time);
    if (self->getInterval() == 10)
        self->setInterval(100);
    return 0;
}

TEST(Timer, AnIntervalChangedInsideATickCountsFromThatMoment)
{
    UiHarness ui(5000);
    firings.clear();
    CObjTimer timer(10, slowDownOnce);
    ui.advance(13);
    timer.tick(0); // fires at 5013 and changes to 100 from there
    EXPECT_EQ(timer.getStart(), 5013u);
    ui.advance(99);
    timer.tick(0);
    ui.advance(1);
    timer.tick(0);
    EXPECT_EQ(firings, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(timer.getStart(), 5113u);
}

} // namespace
