// The message, question and wait services: the key wait and its results,
// skipping, nested waits, the stacked notices, message lists, the status line
// and the quit question.
#include "support/widget_fixture.h"

#include "base/headless_mode.h"
#include "base/replay_flags.h"
#include "files/settings.h"
#include "base/zyr_exception.h"
#include "platform/quit_signal.h"
#include "ui/loop/event_source.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/objects/battle_view.h"
#include "ui/ui_callouts.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using WaitTest = WidgetTest;

// The visible message boxes of draw layer 9, oldest first.
std::vector<CObjMsgBox*> shownBoxes()
{
    std::vector<CObjMsgBox*> boxes;
    for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail; n = n->next) {
        auto* object = static_cast<ZYR_Object*>(n->data);
        if (object->getKind() == KIND_MSGBOX && object->isVisible())
            boxes.push_back(static_cast<CObjMsgBox*>(object));
    }
    return boxes;
}

TEST_F(WaitTest, WaitingForAKeyEndsAsTheTableSays)
{
    struct Case {
        const char* name;
        bool allowSkip;
        int32_t timeout;
        std::function<void(WaitTest&)> arrange;
        int32_t result;
        uint32_t earliest, latest; // fake ms the wait took
    };
    const Case cases[] = {
        {"Ctrl held: skipped at once", true, 0, [](WaitTest& t) { t.ui().input().mods = KMOD_RCTRL; }, 306, 0, 0},
        {"Ctrl held without skipping: the key counts", false, 0,
         [](WaitTest& t) {
             t.ui().input().mods = KMOD_LCTRL;
             t.after(50, [&t] { t.ui().tapKey(SDLK_a, KMOD_LCTRL); });
         },
         SDLK_a, 50, 70},
        {"the middle button held: skipped at once", true, 0,
         [](WaitTest& t) { t.ui().input().buttons = SDL_BUTTON(SDL_BUTTON_MIDDLE); }, 306, 0, 0},
        {"the middle button pressed meanwhile", true, 0,
         [](WaitTest& t) { t.after(100, [&t] { t.ui().input().buttons = SDL_BUTTON(SDL_BUTTON_MIDDLE); }); }, 306, 100,
         120},
        {"arrows are ignored, Space ends", false, 0,
         [](WaitTest& t) {
             t.after(30, [&t] { t.ui().tapKey(SDLK_LEFT), t.ui().tapKey(SDLK_DOWN); });
             t.after(60, [&t] { t.ui().tapKey(SDLK_SPACE); });
         },
         32, 60, 80},
        {"a left click", false, 0, [](WaitTest& t) { t.after(30, [&t] { t.ui().clickButton(1, 300, 300); }); }, 13, 30,
         50},
        {"a right click is Escape", false, 0, [](WaitTest& t) { t.after(30, [&t] { t.ui().clickButton(3, 5, 5); }); },
         27, 30, 50},
        {"the time-out", false, 3000, [](WaitTest&) {}, -1, 3000, 3020},
        {"the time-out waits while messages pause", true, 300,
         [](WaitTest& t) {
             messagePause = true;
             t.after(1000, [] { messagePause = false; });
         },
         -1, 1000, 1020},
        {"a seeking replay never waits", true, 3000, [](WaitTest&) { replaySeeking = true; }, -1, 0, 0},
        {"a replay starting to seek ends the wait, paused or not", true, 3000,
         [](WaitTest& t) {
             messagePause = true;
             t.after(500, [] { replaySeeking = true; });
         },
         -1, 500, 540},
        {"the headless mode never waits", true, 3000, [](WaitTest&) { headlessMode = true; }, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui().input().mods = KMOD_NONE;
        ui().input().buttons = 0;
        messagePause = false;
        replaySeeking = false;
        c.arrange(*this);
        const uint32_t started = elapsed();
        EXPECT_EQ(waitForKey(c.allowSkip, c.timeout), c.result);
        const uint32_t took = elapsed() - started;
        EXPECT_GE(took, c.earliest);
        EXPECT_LE(took, c.latest);
        replaySeeking = false;
        headlessMode = false;
        ui().input().mods = KMOD_NONE;
        ui().input().buttons = 0;
        ui().runUntilIdle();
    }
}

// During a replay's playback a wait that ends by itself (a battle message,
// the actor's card) leaves the focus where it was, so the keys reach the
// playback's bar (here a stand-in that plays on, ending the pause, at any
// key) and a box shown while paused is not left waiting for ever; a wait
// that only a key ends takes the focus, as outside a playback.
TEST_F(WaitTest, APlaybacksBarKeepsTheKeysWhileATimedMessageShows)
{
    static bool playback = false;
    uiCallouts.battleView = [](BattleView* view) {
        view->playback = playback;
        return true;
    };
    FakeObject bar("bar");
    int barKeys = 0;
    bar.onMessage = [&barKeys](FakeObject&, int32_t type, int32_t code, void*) {
        if (type != MSG_KEY || code != KEY_PRESS)
            return 0;
        ++barKeys;
        messagePause = false;
        return 1;
    };
    struct Case {
        const char* name;
        bool playback;
        bool paused;
        int32_t timeout;
        int barKeys;
        uint32_t earliest, latest;
    };
    const Case cases[] = {
        {"a timed box outside a playback: the key ends it", false, false, 900, 0, 100, 120},
        {"a timed box in a playback: the bar has the key, the box its time", true, false, 900, 1, 900, 920},
        {"paused in a playback: the bar's key plays on, the box times out", true, true, 900, 1, 900, 920},
        {"a box without a time-out in a playback: the key ends it", true, false, 0, 0, 100, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playback = c.playback;
        messagePause = c.paused;
        barKeys = 0;
        bar.set_enabled(true);
        bar.set_focus(true);
        after(100, [this] { ui().tapKey(SDLK_x); });
        const uint32_t started = elapsed();
        showTimedMessage("蓄力", nullptr, c.timeout, 0);
        const uint32_t took = elapsed() - started;
        EXPECT_EQ(barKeys, c.barKeys);
        EXPECT_GE(took, c.earliest);
        EXPECT_LE(took, c.latest);
        EXPECT_FALSE(messagePause);
        ui().runUntilIdle();
    }
    uiCallouts.battleView = nullptr;
}

// The headless mode shows nothing and waits for nothing, but books every
// time-out it did not wait for.
TEST_F(WaitTest, TheHeadlessModeBooksTheTimeOutsItLeavesOut)
{
    headlessMode = true;
    nominalWaitMs = 0;
    const size_t objects = ObjectRegistry.size();
    const uint32_t started = elapsed();
    EXPECT_EQ(waitForKey(true, 900), kWaitTimedOut);
    showTimedMessage("战斗", nullptr, 1300, 4);
    showNoticeMessage("通知", nullptr, 0, 4);
    showMessageBox("盒子", nullptr, nullptr);
    showFloatingMessage("浮动", nullptr, 2000, nullptr, 0);
    CObjMsgBox box(nullptr);
    box.showTimedModal("模态", nullptr, 500, nullptr);
    box.runDialogue("对话", -1, 0, 250);
    EXPECT_EQ(elapsed(), started);
    EXPECT_EQ(ObjectRegistry.size(), objects + 1);
    EXPECT_FALSE(box.isVisible());
    // The floating message is no wait; boxes without time-out book nothing.
    EXPECT_EQ(nominalWaitMs, 900u + 1300u + 500u + 250u);
    headlessMode = false;
    nominalWaitMs = 0;
}

TEST_F(WaitTest, TheSkipButtonSkipsAndLingersTwoSecondsAfterTheLastWait)
{
    EnableSkipButton = 1;
    makeSkipButton();
    CObjButton* skip = SkipDialogueButton;
    EXPECT_FALSE(skip->isVisible());
    int32_t inner = 0;
    at(50, [&] {
        EXPECT_TRUE(skip->isVisible());
        EXPECT_TRUE(skip->isEnabled());
        at(100, [&] { ui().tapKey(SDLK_a); });
        inner = waitForKey(true, 0);
        // The outer wait still runs: the button stays.
        EXPECT_TRUE(skip->isVisible());
        EXPECT_EQ(skip->getHideDeadline(), 0u);
        ui().moveMouse(10, 450);
        ui().pressButton(1, 10, 450); // pressed: skipping
    });
    EXPECT_EQ(waitForKey(true, 0), 306);
    EXPECT_EQ(inner, SDLK_a);
    EXPECT_TRUE(skip->isVisible());
    EXPECT_NE(skip->getHideDeadline(), 0u);
    ui().releaseButton(1, 10, 450);
    runFor(2300);
    EXPECT_FALSE(skip->isVisible());
    EXPECT_FALSE(skip->isEnabled());

    // Without the setting the button is not shown.
    EnableSkipButton = 0;
    after(30, [&] {
        EXPECT_FALSE(skip->isVisible());
        ui().tapKey(SDLK_b);
    });
    EXPECT_EQ(waitForKey(true, 0), SDLK_b);
}

// A quick click on the skip button (its press and release together, as a
// touchpad's tap or a test tool sends them) skips as a click held for the
// shortest press does: the wait it comes in and the waits right after it,
// each time; a wait once the press is over waits again.
TEST_F(WaitTest, TheSkipButtonTakesAQuickClick)
{
    EnableSkipButton = 1;
    makeSkipButton();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        after(50, [&] {
            ui().moveMouse(10, 450);
            ui().clickButton(1, 10, 450);
        });
        EXPECT_EQ(waitForKey(true, 0), 306);
        EXPECT_EQ(waitForKey(true, 0), 306) << "the text after it";
        runFor(kShortestPressMs + 20);
        after(30, [&] { ui().tapKey(SDLK_b); });
        EXPECT_EQ(waitForKey(true, 0), SDLK_b);
    }
    EnableSkipButton = 0;
}

TEST_F(WaitTest, TheSkipButtonGoesAtOnceWhenTheTalkEndsWithoutSkipping)
{
    // A talk answered by a key or a click: whatever comes next (a menu, a
    // panel, the map) has no skip button over it, lit or clickable.
    EnableSkipButton = 1;
    makeSkipButton();
    CObjButton* skip = SkipDialogueButton;
    struct Case {
        const char* name;
        std::function<void()> answer;
        int32_t result;
    };
    const Case cases[] = {
        {"key", [this] { ui().tapKey(SDLK_RETURN); }, SDLK_RETURN},
        {"click", [this] { ui().clickButton(1, 300, 200); }, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool shownWhileWaiting = false;
        after(40, [&] {
            shownWhileWaiting = skip->isVisible() && skip->isEnabled();
            c.answer();
        });
        EXPECT_EQ(waitForKey(true, 0), c.result);
        EXPECT_TRUE(shownWhileWaiting);
        EXPECT_FALSE(skip->isVisible());
        EXPECT_FALSE(skip->isEnabled());
    }
}

TEST_F(WaitTest, NestedWaitsEachKeepTheirOwnResult)
{
    int32_t inner = 0, answer = -7;
    at(100, [&] {
        at(200, [&] { ui().tapKey(SDLK_i); });
        inner = waitForKey(false, 0);
        at(300, [&] { ui().tapKey(SDLK_n); });
        answer = askYesNo("还要吗？", 8, 0);
        at(400, [&] { ui().tapKey(SDLK_o); });
    });
    EXPECT_EQ(waitForKey(false, 0), SDLK_o);
    EXPECT_EQ(inner, SDLK_i);
    EXPECT_EQ(answer, 1);
    EXPECT_GE(elapsed(), 400u);
}

TEST_F(WaitTest, AnOuterTimeOutUnderAnInnerWaitTakesEffectWhenControlReturns)
{
    int32_t inner = 0;
    uint32_t innerEnded = 0;
    at(50, [&] {
        at(400, [&] { ui().tapKey(SDLK_i); });
        inner = waitForKey(false, 0); // the outer time-out passes meanwhile
        innerEnded = elapsed();
    });
    EXPECT_EQ(waitForKey(false, 150), -1);
    EXPECT_EQ(inner, SDLK_i);
    EXPECT_GE(innerEnded, 400u);
    EXPECT_LT(elapsed() - innerEnded, 20u);
}

TEST_F(WaitTest, TimedMessagesAreSkippedAndNoticesFloatWhileSkipping)
{
    // Not skipping: the message waits for its key.
    at(40, [this] {
        const std::vector<CObjMsgBox*> boxes = shownBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_STREQ(boxes[0]->getText(), "得到了药");
        EXPECT_EQ(boxes[0]->tipKind, TIP_ITEM);
        ui().tapKey(SDLK_RETURN);
    });
    showNoticeMessage("得到了药", nullptr, 0, TIP_ITEM);
    EXPECT_GE(elapsed(), 40u);

    // Skipping: nothing waits; notices float 30 pixels apart and start again.
    ui().input().mods = KMOD_LCTRL;
    const uint32_t before = elapsed();
    showTimedMessage("不显示", nullptr, 0, 0);
    EXPECT_EQ(elapsed(), before);
    EXPECT_TRUE(shownBoxes().empty());
    std::vector<int32_t> places;
    auto notice = [&] {
        showNoticeMessage("提示", nullptr, 0, 0);
        places.push_back(shownBoxes().back()->getY());
    };
    notice();
    notice();
    notice();
    runFor(3100); // a pause of more than 3 s
    notice();
    for (int i = 0; i < 14; ++i)
        notice();
    EXPECT_EQ(std::vector<int32_t>(places.begin(), places.begin() + 5), (std::vector<int32_t>{30, 60, 90, 30, 60}));
    EXPECT_EQ(places[16], 420);
    EXPECT_EQ(places[17], 0); // 420 + 60 passes the screen
    const CObjMsgBox* last = shownBoxes().back();
    EXPECT_EQ(last->getHeight(), 28u);
    EXPECT_EQ(last->getWidth(), 10u * 4 + 20);
    EXPECT_EQ(last->getX(), (640 - 60) / 2);
}

TEST_F(WaitTest, MessageListsShowEachStarredPieceInTurn)
{
    std::vector<std::string> shown;
    for (uint32_t t : {50u, 100u, 150u})
        at(t, [&] {
            for (CObjMsgBox* box : shownBoxes())
                shown.push_back(box->getText());
            ui().tapKey(SDLK_SPACE);
        });
    showMessageList("第一句*第二句*没有星号的尾巴");
    EXPECT_EQ(shown, (std::vector<std::string>{"第一句", "第二句"}));

    ui().runUntilIdle();
    const uint32_t before = elapsed();
    showMessageList("一句没有星号");
    EXPECT_EQ(elapsed(), before);

    // As written in a file, one piece a line: the line breaks between the
    // pieces are no lines of theirs, so each box is one line tall (its text
    // neither pushed to the bottom under an empty line nor over one).
    // Breaks inside a piece stay.
    runFor(200); // the first list's last key is spent
    shown.clear();
    std::vector<uint32_t> heights;
    for (uint32_t t : {50u, 100u, 150u})
        after(t, [&] {
            for (CObjMsgBox* box : shownBoxes()) {
                shown.push_back(box->getText());
                heights.push_back(box->getHeight());
            }
            ui().tapKey(SDLK_SPACE);
        });
    showMessageList("第一句*\r\n第二句\n*\n上一行\n下一行*\n");
    EXPECT_EQ(shown, (std::vector<std::string>{"第一句", "第二句", "上一行\n下一行"}));
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_EQ(heights[1], heights[0]);
    EXPECT_GT(heights[2], heights[0]);
}

TEST_F(WaitTest, TheStatusLineShowsTheFormattedTextAtTheTopLeft)
{
    makeStatusBar();
    EXPECT_EQ(showStatusMessage(1000, "第%d回合", 3), int32_t(std::string("第3回合").size()));
    EXPECT_STREQ(statusMessageText(), "第3回合");
    EXPECT_TRUE(StatusMessageBar->isVisible());
    EXPECT_EQ(StatusMessageBar->getX(), 0);
    EXPECT_EQ(StatusMessageBar->getY(), 0);
    EXPECT_EQ(StatusMessageBar->getTextColor().packed, ZYR_COLOR(255, 255, 0, 255).packed);
    const std::string long3000(3000, 'x');
    EXPECT_EQ(showStatusMessage(-1, "%s", long3000.c_str()), 1999);
    runFor(1500);
    EXPECT_TRUE(StatusMessageBar->isVisible()); // negative: until replaced
    showStatusMessage(100, "短");
    runFor(200);
    EXPECT_FALSE(StatusMessageBar->isVisible());
    showStatusMessage(-1, "再来");
    clearStatusMessage();
    EXPECT_FALSE(StatusMessageBar->isVisible());

    // A line ending in Latin letters, drawn a little wider than their place,
    // keeps a gap of 4 pixels or more to the box's right border.
    showStatusMessage(-1, "音乐：music/16.mp3");
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    StatusMessageBar->draw();
    const int border = StatusMessageBar->getX() + int(StatusMessageBar->getWidth()) - 1;
    int inkRight = -1;
    for (int y = 0; y < int(StatusMessageBar->getHeight()); ++y)
        for (int x = 0; x < border; ++x)
            if (const std::array<int, 3> p = pixel(x, y); p[0] > 128 && p[1] > 128 && p[2] < 100)
                inkRight = std::max(inkRight, x);
    EXPECT_GT(inkRight, border - 20);
    EXPECT_GE(border - inkRight, 5);
    clearStatusMessage();
}

// A notice over a menu or a panel stands on a dense ground, through which
// the texts under it no longer read (white under it stays a trace), and
// brings up no skip button over the panel; other plain boxes keep the
// common translucent shade, through which the map shows, and the button.
TEST_F(WaitTest, ANoticeOverAPanelStandsOnADenseGround)
{
    EnableSkipButton = 1;
    makeSkipButton();
    struct Case {
        MessageGround ground;
        int least, most; // the ground's channels over a white screen
        bool skipButton;
    };
    for (const Case c : {Case{MessageGround::Shade, 140, 175, true}, Case{MessageGround::Dense, 0, 40, false}}) {
        SCOPED_TRACE(c.ground == MessageGround::Dense ? "dense" : "shade");
        std::array<int, 3> ground{-1, -1, -1};
        bool skipShown = !c.skipButton;
        after(50, [&] {
            skipShown = SkipDialogueButton->isVisible();
            const std::vector<CObjMsgBox*> boxes = shownBoxes();
            if (boxes.size() == 1) {
                const CObjMsgBox* box = boxes[0];
                ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
                boxes[0]->draw();
                // Inside the right border, right of the text.
                ground = pixel(box->getX() + int(box->getWidth()) - 3, box->getY() + int(box->getHeight()) / 2);
            }
            ui().tapKey(SDLK_SPACE);
        });
        showNoticeMessage("已永久保存", &colorWhite, 0, TIP_PLAIN, 0, c.ground);
        for (const int channel : ground) {
            EXPECT_GE(channel, c.least);
            EXPECT_LE(channel, c.most);
        }
        EXPECT_EQ(skipShown, c.skipButton);
        runFor(100);
    }
    EnableSkipButton = 0;
}

// A notice given its place (a panel's plate) takes that rectangle and
// centres its lines in it; one that needs more lines than it holds grows.
TEST_F(WaitTest, ANoticeGivenItsPlaceCentresItsTextThere)
{
    const ZYR_RECT plate{35, 395, 390, 80};
    struct Case {
        const char* text;
        bool grows;
    };
    for (const Case c : {Case{"已将replay/auto.zyrrep#永久保存为replay/rep1.zyrrep", false},
                         Case{"一#二#三#四#五", true}}) {
        SCOPED_TRACE(c.text);
        ZYR_RECT box{}, text{};
        after(50, [&] {
            const std::vector<CObjMsgBox*> boxes = shownBoxes();
            if (boxes.size() == 1) {
                box = boxes[0]->get_rect();
                text = boxes[0]->getTextRect();
            }
            ui().tapKey(SDLK_SPACE);
        });
        showNoticeMessage(c.text, &colorWhite, 0, TIP_PLAIN, 0, MessageGround::Dense, &plate);
        EXPECT_EQ(box.x, plate.x);
        EXPECT_EQ(box.w, plate.w);
        if (c.grows) {
            EXPECT_GT(box.h, plate.h);
            EXPECT_LE(box.y + box.h, 480);
        } else {
            EXPECT_EQ(box, plate);
            EXPECT_LE(std::abs((text.x - box.x) - (box.x + box.w - text.x - text.w)), 1) << "as far from either side";
            EXPECT_LE(std::abs((text.y - box.y) - (box.y + box.h - text.y - text.h)), 1)
                << "as far from top and bottom";
        }
        EXPECT_GE(text.y, box.y + 3);
        EXPECT_LE(text.y + text.h, box.y + box.h);
        runFor(100);
    }
}

TEST_F(WaitTest, AFloatingMessageIsNotMadeWhileAReplaySeeks)
{
    replaySeeking = true;
    const size_t objects = ObjectRegistry.size();
    showFloatingMessage("看不见", nullptr, 2000, nullptr, 0);
    showMessageBox("也看不见", nullptr, nullptr);
    EXPECT_EQ(ObjectRegistry.size(), objects);
}

// ---------------------------------------------------------------------------
// The quit question

TEST_F(WaitTest, AnsweringNoToTheQuitQuestionChangesNothing)
{
    uiCallouts.quitRequest = confirmQuit;
    at(50, [this] { ui().closeWindow(); });
    at(100, [this] {
        ASSERT_EQ(shownBoxes().size(), 1u);
        EXPECT_STREQ(shownBoxes()[0]->getText(), "确定要离开游戏么？");
        EXPECT_TRUE(isQuitQuestionOpen());
        ui().tapKey(SDLK_n);
    });
    at(200, [this] { ui().tapKey(SDLK_k); });
    EXPECT_EQ(waitForKey(false, 0), SDLK_k);
    EXPECT_FALSE(isQuitQuestionOpen());
}

TEST_F(WaitTest, AnsweringYesEndsTheGame)
{
    uiCallouts.quitRequest = confirmQuit;
    at(50, [this] { ui().closeWindow(); });
    at(100, [this] { ui().tapKey(SDLK_y); });
    try {
        waitForKey(false, 0);
        ADD_FAILURE() << "the wait went on after yes";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
    EXPECT_TRUE(isQuitQuestionOpen()); // the program is ending
}

TEST_F(WaitTest, ASecondCloseWhileTheQuestionIsOpenAsksNothing)
{
    static int asked;
    asked = 0;
    uiCallouts.quitRequest = [] {
        ++asked;
        confirmQuit();
    };
    at(50, [this] { ui().closeWindow(); });
    at(100, [this] { ui().closeWindow(); });
    at(150, [this] {
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(shownBoxes().size(), 1u);
        ui().tapKey(SDLK_ESCAPE); // the default: no
    });
    at(200, [this] { ui().tapKey(SDLK_z); });
    EXPECT_EQ(waitForKey(false, 0), SDLK_z);
}

TEST_F(WaitTest, AWaitTimingOutUnderTheQuestionLeavesNothingBehind)
{
    // The wait that read the close request times out while the question is
    // open and deletes its event source; after the answer nothing of it is used.
    uiCallouts.quitRequest = confirmQuit;
    at(50, [this] { ui().closeWindow(); });
    at(600, [this] { ui().tapKey(SDLK_n); });
    EXPECT_EQ(waitForKey(false, 300), -1);
    EXPECT_GE(elapsed(), 600u);
    EXPECT_FALSE(isQuitQuestionOpen());
}

TEST_F(WaitTest, ASignalEndsTheLoopAsANormalQuit)
{
    at(50, [] { quitSignalReceived = 1; });
    try {
        waitForKey(false, 0);
        ADD_FAILURE() << "the wait went on after the signal";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
}

} // namespace
