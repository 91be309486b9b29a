// The event loop: translation, routing order, clicks, wheel, pacing, quitting,
// modal loops and deletions by handlers in the middle of a dispatch.
#include "support/ui_harness.h"

#include "graphics/graph_interface.h"
#include "base/zyr_exception.h"
#include "ui/loop/obj_timer.h"
#include "ui/ui_callouts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Answer for a fake object's handler: 1 for the wanted message type, which ends the routing there,
// and 0 for other types, which lets the message go on to the next object.
int32_t consumeType(int32_t wanted, int32_t type)
{
    return type == wanted ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Keys

TEST(KeyRouting, RootFirstThenTheFocusedObject)
{
    // An expected entry reads: object, message type/code, then two values. For keys the type is
    // 11, 2000 is the press and 2001 the release, followed by the key (97 is 'a') and the
    // modifiers.
    struct Case {
        const char* name;
        bool rootConsumes;
        int key;
        std::vector<std::string> expected;
    } cases[] = {
        {"root consumes", true, SDLK_a, {"root 11/2000 97,0", "root 11/2001 97,0"}},
        {"root passes", false, SDLK_a,
         {"root 11/2000 97,0", "panel 11/2000 97,0", "root 11/2001 97,0", "panel 11/2001 97,0"}},
        {"left Alt", false, SDLK_LALT, {}},
        {"right Alt", false, SDLK_RALT, {}},
        {"Caps Lock", false, SDLK_CAPSLOCK, {}},
        {"Scroll Lock", false, SDLK_SCROLLOCK, {}},
    };
    for (const Case& c : cases) {
        UiHarness ui;
        // All fakes write to one journal, so the order of its entries is the order in which the
        // objects were asked.
        std::vector<MessageRecord> journal;
        FakeObject* root = ui.makeScreenRoot(&journal);
        FakeObject panel("panel", KIND_DIALOG, nullptr, &journal);
        FakeObject child("child", KIND_BUTTON, &panel, &journal); // keys never go to children
        // The panel has no parent and is reached through the focus alone, after the root has let
        // the key pass.
        panel.set_focus(true);
        const bool consumes = c.rootConsumes;
        root->onMessage = [consumes](FakeObject&, int32_t type, int32_t, void*) {
            return consumes ? consumeType(MSG_KEY, type) : 0;
        };
        ui.tapKey(c.key);
        ui.runUntilIdle();
        EXPECT_EQ(journalTexts(journal), c.expected) << c.name;
    }
}

TEST(KeyRouting, ModifiersComeFromTheKeyStateAndIgnoredKeysStillCount)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    ui.makeScreenRoot(&journal);
    // Alt is pressed and not released, so it is still held when x arrives. It makes no entry of
    // its own but shows up as 256, SDL's left Alt bit, in the entry for x (120).
    ui.pressKey(SDLK_LALT);
    ui.pressKey(SDLK_x);
    ui.runUntilIdle();
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"root 11/2000 120,256"}));
    EXPECT_EQ(isKeyDown(SDLK_x), 1);
}

TEST(KeyRouting, AnUnfocusedTargetSwallowsTheKey)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    ui.makeScreenRoot(&journal);
    FakeObject panel("panel", KIND_DIALOG, nullptr, &journal);
    ui.tapKey(SDLK_a);
    ui.pressKey(SDLK_b);
    CEventSDL source;
    // Takes the events of the first key off the queue without dispatching them and stops at the
    // press of b, which is then the source's current event.
    while (source.pollEvent() && source.event().key != SDLK_b) {
    }
    // The panel is given as the target but has no focus. The key counts as handled, hence the 1,
    // although no object received it, not even the root.
    EXPECT_EQ(source.dispatch(&panel, nullptr), 1);
    EXPECT_TRUE(journal.empty());
}

TEST(KeyRouting, PushKeyQueuesAPressAndARelease)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    ui.makeScreenRoot(&journal);
    CEventSDL source;
    // One call queues both halves, so no key is left held; 13 is Return.
    source.pushKey(SDLK_RETURN);
    ui.runUntilIdle();
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"root 11/2000 13,0", "root 11/2001 13,0"}));
}

// ---------------------------------------------------------------------------
// Mouse

TEST(MouseRouting, ChildrenFirstThenTheTargetThenTheFocusedObject)
{
    // For the mouse the type is 14, 1003 is a left press, and the last two values are the
    // position. The first object that answers ends the round, so "first child consumes" has a
    // single entry.
    struct Case {
        const char* name;
        bool firstConsumes;
        bool firstDisabled;
        std::vector<std::string> expected;
    } cases[] = {
        {"nobody consumes", false, false,
         {"first 14/1003 5,6", "second 14/1003 5,6", "root 14/1003 5,6", "panel 14/1003 5,6"}},
        {"first child consumes", true, false, {"first 14/1003 5,6"}},
        {"disabled child skipped", false, true,
         {"second 14/1003 5,6", "root 14/1003 5,6", "panel 14/1003 5,6"}},
    };
    for (const Case& c : cases) {
        UiHarness ui;
        std::vector<MessageRecord> journal;
        FakeObject* root = ui.makeScreenRoot(&journal);
        FakeObject first("first", KIND_BUTTON, root, &journal);
        FakeObject second("second", KIND_BUTTON, root, &journal);
        FakeObject panel("panel", KIND_DIALOG, nullptr, &journal);
        // It is a child of the root and would write to the journal if asked, yet no expected list
        // names it.
        FakeObject timer("timer-kind", KIND_TIMER, root, &journal); // never routed input
        panel.set_focus(true);
        first.set_enabled(!c.firstDisabled);
        const bool consumes = c.firstConsumes;
        first.onMessage = [consumes](FakeObject&, int32_t type, int32_t, void*) {
            return consumes ? consumeType(MSG_MOUSE, type) : 0;
        };
        ui.pressButton(SDL_BUTTON_LEFT, 5, 6);
        ui.runUntilIdle();
        EXPECT_EQ(journalTexts(journal), c.expected) << c.name;
    }
}

// The root has no journal here, so only the button's entries show. The button covers x 100 to 149
// and y 100 to 119. It gets each move (1000) even from outside; 1001 comes before the move that
// enters it and 1002 before the one that leaves it.
TEST(MouseRouting, MovesMakeEnterAndLeave)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    FakeObject* root = ui.makeScreenRoot();
    FakeObject button("button", KIND_BUTTON, root, &journal);
    button.set_position(100, 100);
    button.set_size(50, 20);
    ui.moveMouse(10, 10);
    ui.moveMouse(120, 110);
    ui.moveMouse(130, 115);
    ui.moveMouse(200, 110);
    ui.runUntilIdle();
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{
                                         "button 14/1000 10,10",
                                         "button 14/1001 120,110", "button 14/1000 120,110",
                                         "button 14/1000 130,115",
                                         "button 14/1002 200,110", "button 14/1000 200,110",
                                     }));
}

// A click follows the release as a message of its own, 1005 after 1004 for the left button. The
// distance counts for each axis by itself: 104,104 is 4 away both ways and still clicks, though
// the diagonal is longer. Both limits are inclusive, so 300 ms clicks and 301 ms does not.
TEST(MouseRouting, ClicksNeedTheSameButtonWithin4PixelsAnd300Ms)
{
    struct Case {
        const char* name;
        int pressButton;
        int releaseButton;
        int releaseX, releaseY;
        uint32_t after;
        std::vector<std::string> expected;
    } cases[] = {
        {"left click", 1, 1, 103, 96, 200,
         {"root 14/1003 100,100", "root 14/1004 103,96", "root 14/1005 103,96"}},
        {"4 pixels and 300 ms", 1, 1, 104, 104, 300,
         {"root 14/1003 100,100", "root 14/1004 104,104", "root 14/1005 104,104"}},
        {"5 pixels away", 1, 1, 105, 100, 200, {"root 14/1003 100,100", "root 14/1004 105,100"}},
        {"301 ms later", 1, 1, 100, 100, 301, {"root 14/1003 100,100", "root 14/1004 100,100"}},
        {"middle click", 2, 2, 100, 100, 10,
         {"root 14/1006 100,100", "root 14/1007 100,100", "root 14/1008 100,100"}},
        {"left press, right release", 1, 3, 100, 100, 10,
         {"root 14/1003 100,100", "root 14/1010 100,100"}},
        // Unanswered, a right click arrives as Escape.
        {"right click", 3, 3, 100, 100, 10,
         {"root 14/1009 100,100", "root 14/1010 100,100", "root 14/1011 100,100",
          "root 11/2000 27,0"}},
    };
    for (const Case& c : cases) {
        UiHarness ui;
        std::vector<MessageRecord> journal;
        ui.makeScreenRoot(&journal);
        const uint32_t pressedAt = ui.clock().ticks();
        ui.pressButton(c.pressButton, 100, 100);
        // The press is handled before the clock is moved, so that it is timed at its own moment
        // and not at the release's.
        ui.runUntilIdle();
        // The clock is set from the time of the press, so any time the loop itself used up does
        // not add to the interval.
        ui.clock().set(pressedAt + c.after);
        ui.releaseButton(c.releaseButton, c.releaseX, c.releaseY);
        ui.runUntilIdle();
        EXPECT_EQ(journalTexts(journal), c.expected) << c.name;
    }
}

// The right release that matches no press must not upset the state for the right click after it,
// which has to come through exactly once. The left button is never released, so no left click
// (1005) may appear.
TEST(MouseRouting, ARightPressAfterAStrayReleaseStillClicks)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    ui.makeScreenRoot(&journal);
    ui.pressButton(SDL_BUTTON_LEFT, 50, 50);
    ui.releaseButton(SDL_BUTTON_RIGHT, 50, 50);
    ui.clickButton(SDL_BUTTON_RIGHT, 50, 50);
    ui.runUntilIdle();
    // Only mouse messages are kept, since the unanswered right click also sends an Escape key.
    const std::vector<std::string> mouse = journalTexts(journal, MSG_MOUSE);
    EXPECT_EQ(std::count(mouse.begin(), mouse.end(), "root 14/1011 50,50"), 1);
    EXPECT_EQ(std::count(mouse.begin(), mouse.end(), "root 14/1005 50,50"), 0);
}

// SDL 1.2 reports a wheel notch as a button press and a release. Two turns must make two entries,
// one for each direction, and not four.
TEST(MouseRouting, TheWheelCountsOnReleaseOnly)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    ui.makeScreenRoot(&journal);
    ui.turnWheel(true, 7, 8);
    ui.turnWheel(false, 7, 8);
    ui.runUntilIdle();
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"root 14/1012 7,8", "root 14/1013 7,8"}));
}

// ---------------------------------------------------------------------------
// Window

TEST(WindowRouting, ResizeGoesToTheRootOnly)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    FakeObject* root = ui.makeScreenRoot(&journal);
    FakeObject panel("panel", KIND_DIALOG, nullptr, &journal);
    panel.set_focus(true);
    // The handler captures nothing, so the rectangle it receives goes into a static, which is
    // cleared first because it outlives the test.
    static ZYR_RECT received;
    received = {};
    root->onMessage = [](FakeObject&, int32_t type, int32_t code, void* data) {
        // The rectangle is copied while the message is being handled, so the check after the loop
        // does not depend on how long the data lives.
        if (type == MSG_WINDOW && code == WINDOW_RESIZE)
            received = *static_cast<ZYR_RECT*>(data);
        return 0;
    };
    ui.resizeWindow(1280, 960);
    ui.runUntilIdle();
    // The focused panel is in the same journal, so a single entry shows that it was passed over.
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"root 17/5001 0,0"}));
    EXPECT_EQ(received, (ZYR_RECT{0, 0, 1280, 960}));
}

TEST(WindowRouting, ClosingAsksTheQuitQuestionAtOnce)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    ui.makeScreenRoot(&journal);
    static int asked;
    asked = 0;
    // The callout answers by how it ends: returning means "no" and the loop goes on, throwing
    // means "yes" and the exception leaves the loop.
    uiCallouts.quitRequest = [] { ++asked; }; // answered "no"
    ui.closeWindow();
    ui.tapKey(SDLK_q);
    ui.runUntilIdle();
    EXPECT_EQ(asked, 1);
    // These are the press and release of q, queued behind the close request; the request itself
    // makes no entry.
    EXPECT_EQ(journalTexts(journal).size(), 2u); // the game goes on

    uiCallouts.quitRequest = throwGameQuit; // answered "yes"
    ui.closeWindow();
    // The exception has to come out of runUntilIdle itself, so getting past the call is a failure.
    try {
        ui.runUntilIdle();
        ADD_FAILURE() << "the loop went on after the quit";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
}

// ---------------------------------------------------------------------------
// Pacing and timers in the loop

TEST(LoopPacing, APassLastsEightMilliseconds)
{
    // The delay is what is left of 8 ms, at most 7 and at least 0: 3 ms of work leave 5, and 0 ms
    // gives the same 7 as 1 ms. Long passes such as 500 ms must give 0 and not wrap round, as the
    // numbers are unsigned.
    const std::pair<uint32_t, uint32_t> table[] = {{0, 7}, {1, 7}, {3, 5}, {7, 1}, {8, 0}, {9, 0}, {500, 0}};
    for (auto [elapsed, sleep] : table)
        EXPECT_EQ(CZYREvent::pacingDelay(elapsed), sleep) << elapsed;

    UiHarness ui;
    // The timer's callback captures nothing, so it reaches the loop, the clock and its own count
    // through statics.
    static CEventSDL* loop;
    static int pass;
    static HarnessClock* clock;
    loop = new CEventSDL;
    pass = 0;
    clock = &ui.clock();
    // Passes taking 0, 3 and 9 ms, then the loop is ended (a pass of 0 ms).
    CObjTimer work(1, [](CObjTimer*, uint32_t) -> int32_t {
        // The work is simulated by moving the clock: the first call costs 3 ms and the second 9
        // ms. The third call deletes the loop while it is running, which is how run comes to an
        // end.
        static const uint32_t costs[] = {3, 9};
        if (pass < 2)
            clock->advance(costs[pass]);
        else
            delete loop;
        ++pass;
        return 0;
    });
    // The loop is deleted by the callback during this call, so it must not be touched or deleted
    // afterwards.
    loop->run();
    // The first pass does no work and sleeps 7, the second takes 3 ms and sleeps 5. The third
    // takes 9 ms and leaves no delay to record, and the last one, which ends the loop, sleeps 7.
    EXPECT_EQ(ui.clock().delays, (std::vector<uint32_t>{7, 5, 7}));
}

} // namespace

namespace {

TEST(MouseRouting, PointerPositionsAreScaledFromTheWindowToTheLogicalScreen)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    ui.makeScreenRoot(&journal);
    // The window is made twice the logical 640 by 480 in each direction, so positions are halved
    // on their way in.
    ASSERT_NE(SDL_SetVideoMode(1280, 960, 32, SDL_SWSURFACE), nullptr) << SDL_GetError();
    ui.moveMouse(640, 480);
    // The window's last pixel must stay on the logical screen: 1279 / 2 and 959 / 2 round down to
    // 639 and 479.
    ui.moveMouse(1279, 959);
    ui.runUntilIdle();
    SDL_QuitSubSystem(SDL_INIT_VIDEO); // the window goes; the next harness starts video afresh
    // The first move also enters the root, hence 1001 before 1000; the second is inside already
    // and makes a move alone.
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"root 14/1001 320,240", "root 14/1000 320,240",
                                                               "root 14/1000 639,479"}));
}

} // namespace
