// The playback bar: its place and parts, the progress fill and texts, the
// click on the progress bar, the keys, the buttons and what they tell the
// parent, the look-up button while playing, missing pictures, and the bar on
// a playback's field.
#include "battle/battle_fixture.h"
#include "battle/replays/replay_sample.h"
#include "support/game_process.h"
#include "support/log_guard.h"
#include "support/widget_fixture.h"

#include "base/replay_flags.h"
#include "battle/field/obj_battle.h"
#include "battle/screens/playback_ctrl.h"
#include "files/settings.h"
#include "graphics/graphics_seams.h"
#include "ui/widgets/obj_button.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests send messages straight to one bar and compare what it told its parent, a fake field that
// turns the notices into strings.
class PlaybackBar : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The pictures are read while a bar is being made, so the button looks and the ground must
        // be on disk before the first makeBar.
        for (const char* stem : {"play", "pause", "stop"})
            for (int look = 1; look <= 3; ++look)
                writeSolidPicture(folder().file(std::string("mirel/pic/") + stem + "_" + std::to_string(look) + ".png"),
                                  32, 32, uint8_t(60 * look), 100, 40);
        writeSolidPicture(folder().file("mirel/pic/playback_bg.png"), 100, 40, 20, 30, 40);
        parent = new FakeObject("field", KIND_MAP, root());
        // Only the codes from NOTICE_PLAY to NOTICE_SEEK are noted, and each message still goes on
        // to baseHandle. A seek is noted with the position the bar holds at that moment, so "seek
        // 6" also proves that the bar moves its position before it tells the parent.
        parent->onMessage = [this](FakeObject& self, int32_t type, int32_t code, void* data) {
            if (type == MSG_NOTICE && code >= NOTICE_PLAY && code <= NOTICE_SEEK)
                notices.push_back(code == NOTICE_SEEK ? "seek " + std::to_string(bar->getPosition())
                                                      : std::to_string(code));
            return self.baseHandle(type, code, data);
        };
        savedSpeed = BattleSpeed;
    }
    void TearDown() override
    {
        // The bar goes before its parent. BattleSpeed lives outside the bar and has to be put back
        // for the tests that follow.
        delete bar;
        bar = nullptr;
        delete parent;
        BattleSpeed = savedSpeed;
        WidgetTest::TearDown();
    }
    // Replaces the earlier bar, so a reference from a previous call is dead afterwards. The
    // notices are kept: a test that makes several bars clears them itself.
    CObjPlaybackCtrl& makeBar(int32_t actions)
    {
        delete bar;
        bar = new CObjPlaybackCtrl(parent, actions);
        bar->set_position(5, 399);
        return *bar;
    }
    int32_t key(int32_t symbol, int32_t modifiers = 0)
    {
        KeyMessageData data{symbol, modifiers};
        return bar->send_message(MSG_KEY, KEY_PRESS, &data);
    }
    // Takes screen coordinates, not ones relative to the bar. The answer is 1 when the bar used
    // the click and 0 when it did not.
    int32_t click(int32_t x, int32_t y)
    {
        MouseMessageData data{x, y};
        return bar->send_message(MSG_MOUSE, MOUSE_LCLICK, &data);
    }

    FakeObject* parent = nullptr;
    CObjPlaybackCtrl* bar = nullptr;
    std::vector<std::string> notices;
    int savedSpeed = 4;
};

TEST_F(PlaybackBar, SitsWhereTheFieldPutsItWithItsPartsAroundIt)
{
    CObjPlaybackCtrl& b = makeBar(120);
    EXPECT_EQ(b.getKind(), 121u);
    EXPECT_EQ(b.getParent(), parent);
    EXPECT_EQ(b.getWidth(), 250u);
    EXPECT_EQ(b.getHeight(), 80u);
    EXPECT_EQ(b.getProgressRect(), (ZYR_RECT{10, 404, 240, 10}));
    EXPECT_EQ(b.getPlayButton()->getX(), 9);
    EXPECT_EQ(b.getPlayButton()->getY(), 417);
    EXPECT_EQ(b.getPlayButton()->getWidth(), 48u); // the 32-pixel pictures scaled
    EXPECT_EQ(b.getStopButton()->getX(), 58);
    EXPECT_EQ(b.getStopButton()->getY(), 427);
    EXPECT_EQ(b.getFasterButton()->getX(), 136);
    EXPECT_EQ(b.getSlowerButton()->getX(), 216);
    EXPECT_EQ(b.getLookButton()->getX(), 510); // wherever the bar is
    EXPECT_EQ(b.getLookButton()->getY(), 10);
    EXPECT_EQ(b.getLookButton()->getCaption(), "查看背包");
    EXPECT_FALSE(b.isPlaying());
    EXPECT_TRUE(b.getPlayButton()->isVisible());
    EXPECT_FALSE(b.getPauseButton()->isVisible());
    EXPECT_FALSE(b.getPauseButton()->isEnabled());
    EXPECT_EQ(b.getPosition(), 0);
}

TEST_F(PlaybackBar, TheFillAndTheTimeFollowThePosition)
{
    // The position is limited to 0 .. actions - 1, then the fill is 236 x (position + 1) /
    // actions, rounded down. With 3 actions at position 1 that is 236 x 2 / 3 = 157. With 0
    // actions the division has no answer, and the fill must be 0.
    struct Row {
        int32_t actions, shown, position;
        uint32_t fill;
    } rows[] = {
        {120, 0, 0, 1},      // 236 x 1 / 120
        {120, 119, 119, 236},
        {120, 500, 119, 236}, // limited to the last action
        {120, -5, 0, 1},
        {0, 7, 0, 0},         // no actions: no fill
        {3, 1, 1, 157},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.actions << " actions, shown " << row.shown);
        CObjPlaybackCtrl& b = makeBar(row.actions);
        b.showPosition(row.shown);
        EXPECT_EQ(b.getPosition(), row.position);
        EXPECT_EQ(b.fillWidth(), row.fill);
    }
    // Checked over all rows together, since nothing clears the list in between. A notice here
    // would turn the mere display of progress into a request to seek.
    EXPECT_TRUE(notices.empty()); // showing tells the field nothing
}

// The speed and the time stand inside the bar's frame (its outer 3 pixels
// kept clear), below the speed buttons' signs, with a gap between the two
// lines; the longest counts too.
TEST_F(PlaybackBar, TheSpeedAndTimeLinesStandInsideTheFrameApart)
{
    struct Ink : TextDrawListener {
        std::vector<std::pair<ZYR_RECT, std::string>> glyphs;
        void glyphDrawn(const CGraphInterface*, const ZYR_RECT& ink, const ZYR_COLOR&, const char* text) override
        {
            glyphs.emplace_back(ink, text);
        }
        void surfaceCopied(const CGraphInterface*, const CGraphInterface*, const ZYR_RECT&, int, int) override {}
        void surfaceFreed(const CGraphInterface*) override {}
    };
    struct Row {
        int32_t actions, position, speed;
    } rows[] = {{62, 0, 4}, {9999, 9998, 8}, {1, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.actions << " actions at " << row.position << ", speed " << row.speed);
        CObjPlaybackCtrl& b = makeBar(row.actions);
        b.showPosition(row.position);
        BattleSpeed = row.speed;
        Ink ink;
        // The listener is a global pointer to a local object. It is set just around draw, so that
        // other drawing is not recorded and no later draw reaches ink after its scope has ended.
        textDrawListener = &ink;
        b.draw();
        textDrawListener = nullptr;
        // The two lines by their tops; the buttons' signs drawn with them.
        const ZYR_RECT bar{b.getX(), b.getY(), int32_t(b.getWidth()), int32_t(b.getHeight())};
        const int32_t signsBottom = b.getFasterButton()->getY() + int32_t(b.getFasterButton()->getHeight()) - 3;
        // (left, top, right, bottom) of each line's ink.
        int32_t lines[2][4] = {{640, 480, -1, -1}, {640, 480, -1, -1}};
        // The rectangles start inside out (left 640, right -1), so the first glyph sets all four
        // sides. The glyph's top picks the line: with the bar at y 399, a top smaller than 457
        // belongs to the upper line, any other to the lower.
        for (const auto& [box, text] : ink.glyphs) {
            if (text == "+" || text == "-" || box.y < bar.y)
                continue; // the signs, the look-up button at the top
            int32_t* line = lines[box.y < bar.y + 58 ? 0 : 1];
            line[0] = std::min(line[0], box.x);
            line[1] = std::min(line[1], box.y);
            line[2] = std::max(line[2], box.x + box.w - 1);
            line[3] = std::max(line[3], box.y + box.h - 1);
        }
        for (const int32_t* line : lines) {
            // Also catches a line that was not drawn: its sides are still 640 and -1, which gives
            // -641.
            EXPECT_GT(line[2] - line[0], 40);
            EXPECT_GE(line[0], bar.x + 3);
            EXPECT_LT(line[2], bar.x + bar.w - 3);
            EXPECT_LT(line[3], bar.y + bar.h - 3) << "clear of the bottom frame";
        }
        EXPECT_GE(lines[0][1], signsBottom) << "below the speed buttons";
        // The bottom is the last inked row, so a difference above 3 leaves at least three empty
        // rows: ink ending at 455 and starting again at 459 passes.
        EXPECT_GT(lines[1][1] - lines[0][3], 3) << "a gap between the lines";
    }
}

// The action is actions x (x - 12) / 236, rounded down. The last column is only 235 from the left
// end, so the result stays below the number of actions. The inner bar is the groove less 2 pixels
// on each side, and a click on that rim goes unanswered. With 0 actions the click still counts and
// seeks to 0.
TEST_F(PlaybackBar, AClickOnTheInnerBarSeeksToTheActionUnderIt)
{
    // The inner bar: x 12 .. 247, y 406 .. 411 for a bar at (5, 399).
    struct Row {
        int32_t actions, x, y, answer;
        const char* notice;
    } rows[] = {
        {120, 12, 408, 1, "seek 0"},    // its left end
        {120, 247, 408, 1, "seek 119"}, // its right end: 120 x 235 / 236
        {120, 130, 406, 1, "seek 60"},  // 120 x 118 / 236
        {10, 200, 411, 1, "seek 7"},    // 10 x 188 / 236
        {120, 11, 408, 0, nullptr},     // left of it
        {120, 248, 408, 0, nullptr},    // right of it
        {120, 100, 405, 0, nullptr},    // on the groove's rim
        {120, 100, 412, 0, nullptr},
        {0, 100, 408, 1, "seek 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.actions << " actions at " << row.x << ", " << row.y);
        makeBar(row.actions);
        notices.clear();
        EXPECT_EQ(click(row.x, row.y), row.answer);
        EXPECT_EQ(notices, row.notice ? std::vector<std::string>{row.notice} : std::vector<std::string>{});
    }
}

// A step is one action, or ten with a Ctrl key, held inside 0 .. 119: 115 + 10 stops at 119 and 7
// - 10 at 0. The two ends differ: Right on the last action sends nothing, while Left on the first
// still sends "seek 0". The key is answered with 1 either way.
TEST_F(PlaybackBar, KeysPlayPauseAndSeek)
{
    struct Row {
        int32_t from, key, modifiers;
        std::vector<std::string> told;
    } rows[] = {
        {5, SDLK_RIGHT, 0, {"seek 6"}},
        {115, SDLK_RIGHT, KMOD_LCTRL, {"seek 119"}}, // limited
        {50, SDLK_RIGHT, KMOD_RCTRL, {"seek 60"}},
        {119, SDLK_RIGHT, 0, {}}, // nothing ahead of the last action
        {119, SDLK_RIGHT, KMOD_LCTRL, {}},
        {5, SDLK_LEFT, 0, {"seek 4"}},
        {0, SDLK_LEFT, 0, {"seek 0"}},
        {7, SDLK_LEFT, KMOD_LCTRL, {"seek 0"}},
        {9, SDLK_LEFT, KMOD_LCTRL, {"seek 0"}},
        {25, SDLK_LEFT, KMOD_LCTRL, {"seek 15"}},
        {70, SDLK_BACKSPACE, 0, {"seek 0"}},
        {3, SDLK_RETURN, 0, {"121"}},
        {3, SDLK_SPACE, 0, {"121"}},
        {3, SDLK_KP_ENTER, 0, {"121"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "key " << row.key << " from " << row.from);
        CObjPlaybackCtrl& b = makeBar(120);
        b.showPosition(row.from);
        notices.clear();
        EXPECT_EQ(key(row.key, row.modifiers), 1);
        EXPECT_EQ(notices, row.told);
    }
    // Return again pauses.
    CObjPlaybackCtrl& b = makeBar(120);
    notices.clear();
    key(SDLK_RETURN);
    EXPECT_TRUE(b.isPlaying());
    key(SDLK_RETURN);
    EXPECT_FALSE(b.isPlaying());
    EXPECT_EQ(notices, (std::vector<std::string>{"121", "122"}));
}

TEST_F(PlaybackBar, TheButtonsTellTheFieldAndSwapPlayForPause)
{
    CObjPlaybackCtrl& b = makeBar(40);
    b.getPlayButton()->click();
    EXPECT_TRUE(b.isPlaying());
    EXPECT_FALSE(b.getPlayButton()->isVisible());
    EXPECT_TRUE(b.getPauseButton()->isVisible());
    EXPECT_TRUE(b.getPauseButton()->isEnabled());
    // While playing the look-up button is gone and Q reaches nothing.
    EXPECT_FALSE(b.getLookButton()->isVisible());
    EXPECT_FALSE(b.getLookButton()->isEnabled());
    EXPECT_EQ(key('q'), 0);
    b.getPauseButton()->click();
    EXPECT_TRUE(b.getLookButton()->isVisible());
    // Stop is pressed when the bar is already paused, and its notice 123 is still sent.
    b.getStopButton()->click();
    EXPECT_EQ(notices, (std::vector<std::string>{"121", "122", "123"}));
}

// Speeds run from 0 to 8 and stop at the ends instead of wrapping. The bar writes BattleSpeed
// itself, so the speed changes without a notice to the field.
TEST_F(PlaybackBar, SpeedButtonsAndArrowKeysStayInsideTheSpeeds)
{
    struct Row {
        int from, key, to;
    } rows[] = {{4, SDLK_UP, 5}, {8, SDLK_UP, 8}, {4, SDLK_DOWN, 3}, {0, SDLK_DOWN, 0}};
    for (const Row& row : rows) {
        makeBar(10);
        BattleSpeed = row.from;
        key(row.key);
        EXPECT_EQ(BattleSpeed, row.to) << row.from << " key " << row.key;
    }
    BattleSpeed = 8;
    bar->getFasterButton()->click();
    EXPECT_EQ(BattleSpeed, 8);
    EXPECT_TRUE(notices.empty());
}

TEST_F(PlaybackBar, MissingPicturesAreLoggedOnceAndTheButtonsStillWork)
{
    std::remove(folder().file("mirel/pic/stop_2.png").c_str());
    std::remove(folder().file("mirel/pic/playback_bg.png").c_str());
    // The guards come before makeBar because the log lines are written while the bar is made. One
    // look of one button and the ground are gone, so one line is due for each.
    ExpectLogged stop("mirel/pic/stop_2.png is missing");
    ExpectLogged ground("mirel/pic/playback_bg.png is missing");
    makeBar(10);
    EXPECT_EQ(stop.count(), 1);
    EXPECT_EQ(ground.count(), 1);
    EXPECT_EQ(bar->getStopButton()->getWidth(), 48u);
    bar->draw(); // without the ground: the fill and the texts only
    bar->getStopButton()->click();
    EXPECT_EQ(notices, (std::vector<std::string>{"123"}));
}

} // namespace

namespace {

// The bar on a playback's field: the field hands it the keys, and its
// notices reach the replay control.
class PlaybackBarOnTheField : public BattleWorld {
protected:
    // These flags outlast the field a test makes, so a playback left paused or seeking would carry
    // over into the next test.
    void TearDown() override
    {
        replaySeeking = false;
        animationPause = false;
        messagePause = false;
        BattleWorld::TearDown();
    }
};

TEST_F(PlaybackBarOnTheField, TheFieldHandsTheBarItsKeysAndTheBarsNoticesControlThePlayback)
{
    makeStatusBar();
    // The field is given a bare pointer to the replay. Locals die in reverse order, so the replay
    // declared here outlives the field owned below.
    const auto replay = sampleReplay(false, 5);
    auto* field = new CObjBattle(replay.get());
    std::unique_ptr<CObjBattle> owned(field);
    field->set_enabled(true); // as the battle's run does
    ExpectLogged noPictures("The playback bar's picture"); // none in this folder
    field->playbackState.playbackBar = makePlaybackBar(*field, int32_t(replay->actions.size()));
    ASSERT_NE(field->playbackState.playbackBar, nullptr);
    EXPECT_EQ(field->playbackState.playbackBar->getParent(), field);
    EXPECT_EQ(field->playbackState.playbackBar->getX(), 5);
    EXPECT_EQ(field->playbackState.playbackBar->getY(), 399);
    const auto key = [&](int32_t symbol) {
        KeyMessageData data{symbol, 0};
        return field->send_message(MSG_KEY, KEY_PRESS, &data);
    };
    EXPECT_EQ(key(SDLK_SPACE), 1);
    EXPECT_TRUE(field->playbackState.replayPlaying);
    EXPECT_EQ(key(SDLK_SPACE), 1);
    EXPECT_FALSE(field->playbackState.replayPlaying);
    // The bar starts at 0, so Right asks for action 1. On the last action it would send nothing,
    // so the replay needs at least two actions.
    EXPECT_EQ(key(SDLK_RIGHT), 1);
    EXPECT_TRUE(field->playbackState.seeking);
    EXPECT_EQ(field->playbackState.seekAction, 1);
    field->playbackState.playbackBar->showPosition(3);
    // Position 3 holds only if the replay has at least 4 actions; with fewer it would be limited
    // to the last one.
    EXPECT_EQ(field->playbackState.playbackBar->getPosition(), 3);
}

} // namespace
