// Frame animations: set-up and its errors, frame advance, the interval rule,
// waiting, the pause flag, and what each kind draws, also in battle.
#include "support/widget_fixture.h"

#include "graphics/picture_fixture.h"
#include "ui/ui_callouts.h"

#include "base/replay_flags.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "base/zyr_exception.h"
#include "support/picture_bytes.h"
#include "ui/loop/obj_animation.h"
#include "ui/objects/battle_view.h"
#include "files/record_files.h"

#include <memory>

namespace {

using SurfacePtr = std::unique_ptr<CGraphInterface>;

// Fixture for animations drawn on the shared ScreenSurface. Most tests step frames by hand with
// tick(), clear the screen, draw, and measure the result with ink(); the tests about waiting,
// pausing and seeking run the loop's clock instead.
class AnimationTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // World-map pictures 1 (10 x 6, colour 40) and 2 (4 x 4, colour 90).
        installTestPictureTables();
        // The list is indexed by picture number, so the ids 1 and 2 that the tests pass select its
        // second and third entries.
        fillPictureTable(testTables.WorldMapPictures,
                         {"", datafolder::makePicture(10, 6, 40), datafolder::makePicture(4, 4, 90)});
        // A 20 x 4 bar, opaque red, for the transforms.
        bar.reset(createSurface(20, 4, 0));
        bar->fillRect(0, 0, 20, 4, 250, 0, 0, 255);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the bar and the tables go before the base
        // fixture they were made under.
        bar.reset();
        freeTestPictureTables();
        WidgetTest::TearDown();
    }

    // Sends the animation's own timer tick n times.
    static void tick(CObjAnimation& a, int n = 1)
    {
        // The timer is fetched anew for each message because an animation drops it when it ends.
        // The clock does not move here, so frames advance without any waiting.
        for (int i = 0; i < n; ++i)
            a.send_message(MSG_TIMER, TIMER_TICK, a.getTimer());
    }

    static void clearScreen() { ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255); }

    // The smallest rectangle around the non-black pixels of the screen.
    static ZYR_RECT ink()
    {
        // The limits start outside the screen on the wrong side, so the first lit pixel replaces
        // all four. If maxX is still -1 after the scan, nothing was lit and the result is the
        // empty rectangle.
        int minX = 640, minY = 480, maxX = -1, maxY = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const ZYR_COLOR p = ScreenSurface->getPixel(x, y);
                if (p.red + p.green + p.blue == 0)
                    continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        // Both edges are inclusive, hence the + 1: a single lit pixel at (5, 5) gives {5, 5, 1,
        // 1}.
        return maxX < 0 ? ZYR_RECT{} : ZYR_RECT{minX, minY, maxX - minX + 1, maxY - minY + 1};
    }

    SurfacePtr bar;
};

// As an array the rectangle can be compared with one EXPECT_EQ, which also prints all four numbers
// on a failure.
std::array<int, 4> box(const ZYR_RECT& r)
{
    return {r.x, r.y, r.w, r.h};
}

TEST_F(AnimationTest, AFadeOfOneSecondHasTenFramesAndHalfWayIsAlpha127)
{
    // 1000 ms at 100 ms a frame gives the 10 frames. Five ticks lead to frame 5, whose alpha is 5
    // x 255 / 10 = 127, rounded down.
    CObjAnimation fade(1, 100, 100, 1000, false);
    EXPECT_EQ(fade.getFrameCount(), 10);
    EXPECT_EQ(fade.getInterval(), 100);
    EXPECT_EQ(fade.getLayer(), LAYER_ANIMATIONS);
    EXPECT_EQ(fade.getKind(), uint32_t(KIND_ANIMATION));
    fade.start();
    tick(fade, 5);
    clearScreen();
    fade.draw();
    // The reference is the same picture drawn directly with the expected alpha on a surface of the
    // screen's size, so the blended colour need not be worked out here.
    SurfacePtr expected(createSurface(640, 480, 0));
    expected->drawPic(100, 100, 1, 127, DRAW_NORMAL);
    // The sample point is taken from where ink was really found, and the assertion stops the test
    // if there was none. Otherwise two black pixels could compare as equal.
    const ZYR_RECT drawn = ink();
    ASSERT_GT(drawn.w, 0);
    const ZYR_COLOR want = expected->getPixel(drawn.x + 2, drawn.y + 2);
    const ZYR_COLOR got = ScreenSurface->getPixel(drawn.x + 2, drawn.y + 2);
    EXPECT_EQ((std::array<int, 3>{got.red, got.green, got.blue}), (std::array<int, 3>{want.red, want.green, want.blue}));
    EXPECT_NE(got.red + got.green + got.blue, 0);

    // Fading out, the last frame is nearly clear: (10 - 9) x 255 / 10 = 25.
    CObjAnimation out(1, 300, 100, 1000, true);
    out.start();
    tick(out, 9);
    clearScreen();
    out.draw();
    // The reference surface still holds the first picture, so it is cleared before it is used
    // again.
    expected->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    expected->drawPic(300, 100, 1, 25, DRAW_NORMAL);
    const ZYR_COLOR a = ScreenSurface->getPixel(302, 98), b = expected->getPixel(302, 98);
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.blue, b.blue);
}

TEST_F(AnimationTest, AMoveCombinedWithALongerFadeStaysAtItsEnd)
{
    CObjAnimation a;
    // Ten frames have nine steps between them, so the move from 0 to 90 goes 10 pixels a frame:
    // frame 5 is at 50 and frame 9 at 90.
    a.setTransform(bar.get(), CObjAnimation::TRANSFORM_MOVE, 10, 0, 0, 90, 0);
    // With no surface given, the fade joins the move on the image already held. The longer part
    // sets the count, 20, and a fade from 100 to 100 percent leaves the brightness alone, so ink()
    // still sees the whole bar.
    a.setTransform(nullptr, CObjAnimation::TRANSFORM_FADE, 20, 100, 100);
    EXPECT_EQ(a.getFrameCount(), 20);
    EXPECT_EQ(a.getSubKind(), CObjAnimation::MOVE_BIT | CObjAnimation::FADE_BIT);
    // The 300, 300 given here does not show in the boxes below: the move's own coordinates place
    // the bar.
    a.play(300, 300, false, 50);
    const std::pair<int, int> frames[] = {{0, 0}, {1, 10}, {5, 50}, {9, 90}, {15, 90}, {19, 90}};
    int at = 0;
    for (auto [frame, x] : frames) {
        // Only the difference from the previous entry is ticked, so the frame numbers in the table
        // must ascend.
        tick(a, frame - at);
        at = frame;
        clearScreen();
        a.draw();
        EXPECT_EQ(box(ink()), (std::array<int, 4>{x, 0, 20, 4})) << "frame " << frame;
    }
    // The held image is never changed by drawing.
    EXPECT_EQ(a.getTransformImage()->getPixel(5, 1).red, 250);
}

TEST_F(AnimationTest, RotationsTurnAboutTheCentreAnd720EndsAtZero)
{
    CObjAnimation a;
    // Nine frames have eight steps, so each turns the bar by 720 / 8 = 90 degrees.
    a.setTransform(bar.get(), CObjAnimation::TRANSFORM_ROTATE, 9, 0, 720);
    a.set_position(200, 200);
    a.play(200, 200, false, 50);
    tick(a, 1); // 90 degrees: the bar stands upright, about the same centre
    clearScreen();
    a.draw();
    const ZYR_RECT upright = ink();
    EXPECT_LE(upright.w, 6);
    EXPECT_GE(upright.h, 19);
    // The 20 x 4 bar at (200, 200) has its centre at (210, 202); the tolerance leaves room for the
    // pixel rounding of the turn.
    EXPECT_NEAR(upright.x + upright.w / 2.0, 210, 2);
    EXPECT_NEAR(upright.y + upright.h / 2.0, 202, 2);
    tick(a, 7); // the last frame: 720 remainder 360 = 0
    clearScreen();
    a.draw();
    EXPECT_EQ(box(ink()), (std::array<int, 4>{200, 200, 20, 4}));
}

TEST_F(AnimationTest, FadePercentagesOutsideTheRangeAreClampedAndAPlainTransformHasOneFrame)
{
    // 150 percent counts as 100 and keeps the bar's red of 250; -20 counts as 0 and gives black.
    for (auto [percent, red] : {std::pair{150, 250}, std::pair{-20, 0}}) {
        CObjAnimation a;
        a.setTransform(bar.get(), CObjAnimation::TRANSFORM_FADE, 1, percent, percent);
        a.play(10, 10, false, 50);
        clearScreen();
        a.draw();
        EXPECT_EQ(ScreenSurface->getPixel(15, 11).red, red) << percent;
    }
    CObjAnimation plain;
    EXPECT_EQ(plain.setTransform(bar.get(), CObjAnimation::TRANSFORM_PLAIN), 0);
    EXPECT_EQ(plain.getFrameCount(), 1);
    CObjAnimation missing;
    // A file that cannot be loaded returns 4 and leaves the object without frames, and the same
    // object can still be set up afterwards, as the second call shows.
    EXPECT_EQ(missing.setTransformFile("mirel/none.png", CObjAnimation::TRANSFORM_MOVE, 5, 0, 0, 1, 1), 4);
    EXPECT_EQ(missing.getFrameCount(), 0);
    writePicture(kSkipLitTestPicture);
    EXPECT_EQ(missing.setTransformFile(kSkipLitTestPicture.path, CObjAnimation::TRANSFORM_MOVE, 5, 0, 0, 1, 1), 0);
    EXPECT_EQ(missing.getFrameCount(), 5);
}

TEST_F(AnimationTest, FramesOfTheOtherKindOrBeyondTheCountAreRefused)
{
    CObjAnimation sprites;
    // With a count of 2 the valid indexes are 0 and 1, so both 2 and -1 must raise ERR_INDEX. A
    // picture file offered to a sprite animation is a different error, ERR_INTERNAL.
    sprites.setSpriteFrameCount(2);
    sprites.setSpriteFrame(1, 2, 3, 4);
    for (auto [call, number] : std::initializer_list<std::pair<std::function<void()>, int>>{
             {[&] { sprites.setSpriteFrame(2, 1, 0, 0); }, ERR_INDEX},
             {[&] { sprites.setSpriteFrame(-1, 1, 0, 0); }, ERR_INDEX},
             {[&] { sprites.setPictureFrame(0, "x.png", 0, 0); }, ERR_INTERNAL},
         }) {
        try {
            call();
            ADD_FAILURE() << number;
        } catch (ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), number);
        }
    }
    const char* const paths[] = {kSkipNormalTestPicture.path, "mirel/none.png"};
    writePicture(kSkipNormalTestPicture);
    // The second path does not exist, yet construction succeeds; the gap shows only when frame 1
    // is drawn.
    CObjAnimation files(2, paths);
    EXPECT_EQ(files.getKind(), uint32_t(KIND_HOLDER));
    EXPECT_EQ(files.getAnimKind(), CObjAnimation::KIND_PICTURE_FILES);
    try {
        files.setSpriteFrame(0, 1, 0, 0);
        ADD_FAILURE();
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_INTERNAL);
        EXPECT_STREQ(e.message(), "内部错误：RLE8格式和PNG动画混用");
    }
    // A frame that could not be loaded draws nothing.
    files.play(50, 60, false, 10);
    clearScreen();
    files.draw();
    EXPECT_EQ(box(ink()), (std::array<int, 4>{50, 60, 60, 24}));
    tick(files);
    clearScreen();
    files.draw();
    EXPECT_EQ(ink().w, 0);
}

TEST_F(AnimationTest, TheIntervalFollowsTheWalkingOrBattleSpeed)
{
    WalkSpeed = 3;
    BattleSpeed = 8;
    const int32_t ids[] = {1, 2};
    CObjAnimation walking(2, ids);
    // An interval of 0 asks play() to derive it from the speed settings; the timer must then carry
    // the same value as the animation.
    walking.play(0, 0, false, 0);
    EXPECT_EQ(walking.getInterval(), 51);
    EXPECT_EQ(walking.getTimer()->getInterval(), 51u);

    // Static, so that the captureless lambda can read it and the test can switch the answer
    // between animations.
    static bool battleRuns;
    uiCallouts.battleView = [](BattleView* view) {
        view->centreX = 10;
        view->centreY = 10;
        return battleRuns;
    };
    battleRuns = false; // in a battle state without a battle field: outside battle
    CObjAnimation outside(2, ids);
    outside.play(0, 0, false, 0);
    EXPECT_EQ(outside.getInterval(), 51);
    battleRuns = true;
    CObjAnimation inBattle(2, ids);
    inBattle.play(0, 0, false, 0);
    EXPECT_EQ(inBattle.getInterval(), 1);
    // An interval other than 0 is taken as given, even though the battle callout still answers
    // true.
    CObjAnimation given(2, ids);
    given.play(0, 0, false, 70);
    EXPECT_EQ(given.getInterval(), 70);
}

TEST_F(AnimationTest, InBattleTheAnimationStaysOverItsMapCell)
{
    static BattleView view;
    view = BattleView{20, 20, false};
    uiCallouts.battleView = [](BattleView* v) {
        *v = view;
        return true;
    };
    CObjAnimation a(1, 100, 100, 1000, false);
    a.start();
    a.draw();
    EXPECT_EQ(a.getX(), 100);
    // One tile in x moves the animation by (-18, -9), from (100, 100) to (82, 91). Scrolling back
    // must restore exactly (100, 100), so repeated draws may not add up the shift.
    view.centreX = 21; // the view scrolled one tile in x
    a.draw();
    EXPECT_EQ(a.getX(), 82);
    EXPECT_EQ(a.getY(), 91);
    view.centreX = 20;
    a.draw();
    EXPECT_EQ(a.getX(), 100);
    EXPECT_EQ(a.getY(), 100);
}

TEST_F(AnimationTest, TheLastFrameStaysAndTheObjectHidesUnlessToldNot)
{
    for (bool hide : {true, false}) {
        const int32_t ids[] = {1, 2, 1};
        CObjAnimation a(3, ids);
        a.hideAtEnd = hide;
        a.play(10, 10, false, 30);
        // Three frames need three ticks: two reach frame 2, and the third ends the run without
        // changing the frame.
        tick(a, 3);
        EXPECT_FALSE(a.isPlaying());
        EXPECT_EQ(a.getCurrentFrame(), 2);
        EXPECT_EQ(a.getTimer(), nullptr);
        EXPECT_EQ(a.isVisible(), !hide);
        // Playing again starts from frame 0 with a new timer.
        a.play(10, 10, true, 30);
        EXPECT_TRUE(a.isPlaying());
        // From frame 0 the four ticks give 1, 2, 0, 1.
        tick(a, 4);
        EXPECT_EQ(a.getCurrentFrame(), 1); // looping
    }
}

TEST_F(AnimationTest, WaitingReturnsAtOnceWhenIdleAndAtTheEndOfTheCycleWhenLooping)
{
    const int32_t ids[] = {1, 2, 1};
    CObjAnimation idle(3, ids);
    idle.waitUntilDone();
    EXPECT_EQ(elapsed(), 0u);

    CObjAnimation looping(3, ids);
    looping.play(0, 0, true, 100);
    // At 150 ms the loop is in the middle of its cycle of 3 x 100 ms. The wait turns looping off
    // and lets the cycle finish, so it returns at about 300 ms on the last frame.
    runFor(150);
    looping.waitUntilDone();
    EXPECT_FALSE(looping.isPlaying());
    EXPECT_FALSE(looping.isLooping());
    EXPECT_EQ(looping.getCurrentFrame(), 2);
    EXPECT_GE(elapsed(), 300u);
    EXPECT_LT(elapsed(), 320u);

    CObjAnimation once(3, ids);
    const uint32_t before = elapsed();
    once.playAndWait(0, 0, 40);
    EXPECT_GE(elapsed() - before, 120u);
    EXPECT_LT(elapsed() - before, 140u);
}

TEST_F(AnimationTest, PausedAnimationsDoNotAdvance)
{
    const int32_t ids[] = {1, 2, 1};
    CObjAnimation a(3, ids);
    a.play(0, 0, false, 20);
    // 200 ms would be ten ticks at this interval, more than the three frames need, so only the
    // flag can hold frame 0. The animation still counts as playing, and it finishes once the flag
    // is cleared.
    animationPause = true;
    runFor(200);
    EXPECT_EQ(a.getCurrentFrame(), 0);
    EXPECT_TRUE(a.isPlaying());
    animationPause = false;
    runFor(100);
    EXPECT_FALSE(a.isPlaying());
}

TEST_F(AnimationTest, AReplayStartingToSeekEndsTheAnimationAtItsNextTick)
{
    const int32_t ids[] = {1, 2, 1, 2, 1};
    CObjAnimation a(5, ids);
    a.play(0, 0, false, 100);
    runFor(150);
    EXPECT_TRUE(a.isPlaying());
    replaySeeking = true;
    // One tick has passed, at 100 ms. The next, at 200 ms, sees the flag and jumps to the last
    // frame, 4; in normal play it would have reached only frame 2.
    runFor(110);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(a.getCurrentFrame(), 4);
    // The flag is global, so it must be put back or later animations would end at their first
    // tick.
    replaySeeking = false;
}

TEST_F(AnimationTest, AFadeShorterThanAFrameNeitherStartsNorDraws)
{
    // 50 ms is less than one 100 ms frame, so the count rounds down to 0. Even playAndWait() must
    // then return, though there is no timer to end the wait.
    CObjAnimation a(1, 100, 100, 50, false);
    EXPECT_EQ(a.getFrameCount(), 0);
    a.start();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(a.getTimer(), nullptr);
    a.playAndWait(100, 100, 10);
    clearScreen();
    a.draw();
    EXPECT_EQ(ink().w, 0);
}

TEST_F(AnimationTest, TextFlashesSmallThenLargeThenSettles)
{
    CObjAnimation a("武功+5", ZYR_RECT{200, 200, 200, 60}, 1500);
    EXPECT_EQ(a.getFrameCount(), 15);
    EXPECT_EQ(a.getInterval(), 100);
    EXPECT_EQ(box(ZYR_RECT{a.getX(), a.getY(), int(a.getWidth()), int(a.getHeight())}),
              (std::array<int, 4>{200, 200, 200, 60}));
    a.start();
    // Holds the height of the inked area for frames 0 to 3, which stands in for the font size each
    // frame was drawn with.
    std::vector<int> heights;
    for (int frame = 0; frame < 4; ++frame) {
        clearScreen();
        a.draw();
        heights.push_back(ink().h);
        tick(a);
    }
    EXPECT_LT(heights[0], heights[1]); // 10 pixels, then the normal size
    EXPECT_GT(heights[2], heights[1]); // once at 30
    EXPECT_EQ(heights[3], heights[1]);
    // The font size is a field of the shared screen surface, so it must read 20 after the frames
    // have been drawn in their different sizes.
    EXPECT_EQ(ScreenSurface->chineseFontSize, 20);
}

} // namespace
