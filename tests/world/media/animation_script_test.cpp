// Animation scripts: reading lines, times and tokens, and playing them on the
// real modal loop with the fake clock.
#include "world/media/animation_script.h"

#include "support/log_guard.h"
#include "support/text.h"
#include "support/widget_fixture.h"

#include "graphics/surface_factory.h"
#include "ui/loop/obj_animation.h"
#include "ui/objects/zyr_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- Reading ----------------------------------------------------------------

struct Parsed {
    bool ok = false;
    std::vector<uint32_t> times;       // in playing order
    std::vector<std::string> commands; // in playing order
    std::string log;
};

// Runs the parser on text held in memory and gathers what a row can check. The log is read from
// just before the parse to just after it, so it holds this call's lines alone. On a refused script
// the tests expect times and commands to stay empty.
Parsed parse(const std::string& text)
{
    Parsed result;
    AnimationScript script;
    LoggedSince logged;
    result.ok = parseAnimationScript(text.data(), text.size(), "test.txt", script);
    result.log = logged.consoleText();
    // script.order holds indexes into script.lines, so walking it gives the lines by time,
    // whatever their place in the text.
    for (uint32_t i : script.order) {
        result.times.push_back(script.lines[i].time);
        result.commands.push_back(script.lines[i].command);
    }
    return result;
}

// One text that must parse without a log line, with the times in milliseconds and the commands
// expected in playing order.
struct TimeCase {
    std::string text;
    std::vector<uint32_t> times;
    std::vector<std::string> commands;
};

// A time is minutes:seconds.hundredths, so [0:02.50] is 2 * 1000 + 50 * 10 = 2500 ms. A part left
// out is taken from the line before: [5] after [0:03.00] gives 5 * 60000 + 3000 = 303000. Without
// a colon the number counts as minutes, so [2.50] after [0:01.00] gives 2 * 60000 + 1000 = 121000.
// Lines with equal times keep their order in the text.
TEST(AnimationScriptReading, TimesCountHundredthsAndMissingPartsKeepThePreviousLine)
{
    // The row with a NUL passes its length, since a string built from the bare literal would stop
    // at that byte. The 26 bytes are 11 + 2 for the first line, 1 for the NUL, 11 for the second
    // line and 1 for the literal's own terminator.
    const TimeCase cases[] = {
        {"[0:02.50] a.png 0", {2500}, {"a.png"}},
        {"[1:00.00] end", {60000}, {"end"}},
        {"[0:03.00] a\r\n[5] b", {3000, 303000}, {"a", "b"}},
        {"[0:01.00] a\r\n[2.50] b", {1000, 121000}, {"a", "b"}},
        {"[0:01.20] a\r\n[] b", {1200, 1200}, {"a", "b"}},
        {"[0:09.00] late\r\n[0:01.00] early\r\n[0:05.00] middle", {1000, 5000, 9000}, {"early", "middle", "late"}},
        {"[0:01.00] first\r\n[0:01.00] second\r\n[0:00.50] zero\r\n[0:01.00] third",
         {500, 1000, 1000, 1000},
         {"zero", "first", "second", "third"}},
        // Line ends: CR, LF and CR LF alike.
        {"[0:01.00] a\r[0:02.00] b\n[0:03.00] c\r\n[0:04.00] d", {1000, 2000, 3000, 4000}, {"a", "b", "c", "d"}},
        // Separators and the bytes skipped before a token.
        {"\t [ 0:01.00 ]a.png,101,500", {1000}, {"a.png"}},
        {"\a[0:01.00]\tfade 300", {1000}, {"fade"}},
        // Comments and blank lines.
        {"; a comment\r\n\r\n   \r\n ;indented\r\n[0:01.00] end", {1000}, {"end"}},
        // A GBK character whose second byte is '[' or ']' stays in its token.
        {"[0:01.00] \x81[\x81].png 0", {1000}, {"\x81[\x81].png"}},
        {"[0:01.00] 青禾渡.png 0", {1000}, {"青禾渡.png"}},
        // The text ends at its first NUL.
        {std::string("[0:01.00] a\r\n\0[0:02.00] b", 26), {1000}, {"a"}},
    };
    for (const TimeCase& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_TRUE(p.ok) << c.text;
        EXPECT_EQ(p.times, c.times) << c.text;
        EXPECT_EQ(p.commands, c.commands) << c.text;
        EXPECT_EQ(p.log, "") << c.text;
    }
}

// The blanks between the command and its first argument are dropped, and so is the line end.
// Commas and blanks further on stay as written, for the command to split later.
TEST(AnimationScriptReading, TheArgumentsAreTheRestOfTheLine)
{
    AnimationScript script;
    const std::string text = "[0:01.00] pic.png   101, 2000 extra\r\n";
    ASSERT_TRUE(parseAnimationScript(text.data(), text.size(), "t", script));
    ASSERT_EQ(script.lines.size(), 1u);
    EXPECT_EQ(script.lines[0].arguments, "101, 2000 extra");
}

struct AbortCase {
    std::string text;
    std::vector<std::string> log; // UTF-8 lines, in order
};

// One bad line voids the good ones too: in the first row the valid end line is not kept either. A
// line whose time cannot be read logs two lines, one for the time and one for the refusal. A line
// with a time but a missing or overlong command, or one that is too long as a whole, logs only the
// refusal.
TEST(AnimationScriptReading, AMalformedLineAbortsTheWholeScriptWithItsLog)
{
    const std::string longCommand(200, 'p');
    // The prefix is 12 bytes, so this line has 20012, past the 20000 that are allowed.
    const std::string longLine = "[0:01.00] a " + std::string(20000, 'x');
    // The prefix and the 277 letters make 289 bytes, an odd number, so the two-byte characters
    // that follow start at odd offsets. A cut at 300 would split the sixth of them. The log
    // therefore keeps five, 289 + 5 * 2 = 299 bytes, before the dots.
    std::string longGbkLine = "[0:01.00] a " + std::string(277, 'x');
    while (longGbkLine.size() < 20010)
        longGbkLine += "青";
    const AbortCase cases[] = {
        {"[0:01.00] end\r\nplaymusic music/1.mp3\r\n",
         {"no time data found in script: playmusic music/1.mp3", utf8(u8"脚本有错误，退出执行:playmusic music/1.mp3")}},
        {"[0:01.00]\r\n", {utf8(u8"脚本有错误，退出执行:[0:01.00]")}},
        {"[0:01.00 end\r\n",
         {"no time data found in script: [0:01.00 end", utf8(u8"脚本有错误，退出执行:[0:01.00 end")}},
        {"[-1:00.00] a\r\n",
         {"no time data found in script: [-1:00.00] a", utf8(u8"脚本有错误，退出执行:[-1:00.00] a")}},
        {"[99999999999:00.00] a\r\n",
         {"no time data found in script: [99999999999:00.00] a",
          utf8(u8"脚本有错误，退出执行:[99999999999:00.00] a")}},
        {"[0:01.00] " + longCommand + " 0\r\n", {utf8(u8"脚本有错误，退出执行:[0:01.00] ") + longCommand + " 0"}},
        {longLine, {utf8(u8"脚本有错误，退出执行:") + longLine.substr(0, 300) + "..."}},
        // Cut between two characters: 289 bytes, then GBK characters from byte 289 on.
        {longGbkLine, {utf8(u8"脚本有错误，退出执行:") + longGbkLine.substr(0, 289) + utf8(u8"青青青青青") + "..."}},
    };
    for (const AbortCase& c : cases) {
        LogComparedInFull compared; // below, with the row's log
        const Parsed p = parse(c.text);
        EXPECT_FALSE(p.ok) << c.text.substr(0, 60);
        EXPECT_TRUE(p.times.empty());
        EXPECT_EQ(linesOf(p.log), c.log) << c.text.substr(0, 60);
    }
    // The longest command and line that are allowed.
    EXPECT_TRUE(parse("[0:01.00] " + std::string(199, 'p') + " 0").ok);
    // 12 bytes of prefix and 19988 letters make exactly 20000 bytes, the longest line still read.
    const std::string widest = "[0:01.00] a " + std::string(20000 - 12, 'x');
    EXPECT_TRUE(parse(widest).ok);
}

// Too many lines is no error: the script still parses, with the first 1000 lines kept. The 5 lines
// beyond them share one message.
TEST(AnimationScriptReading, LinesPastTheThousandthAreDroppedWithOneLogLine)
{
    std::string text;
    for (int i = 0; i < 1005; ++i)
        text += "[0:00." + std::to_string(i % 100) + "] p" + std::to_string(i) + ".png 0\r\n";
    ExpectLogged dropped("Animation script test.txt holds more than 1000 timed lines; the rest is not played.");
    const Parsed p = parse(text);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.times.size(), 1000u);
    EXPECT_EQ(linesOf(p.log),
              std::vector<std::string>{"Animation script test.txt holds more than 1000 timed lines; the rest is "
                                       "not played."});
}

// Blanks and tabs are skipped, while brackets, commas and the carriage return come out as tokens
// of their own. The colon and the dot do not split, so a time stays in one piece.
TEST(AnimationScriptReading, TokensSplitAtSeparatorsThatStandAlone)
{
    const std::string line = " [0:01.00],,a b\t\r";
    const char* cursor = line.data();
    const char* end = cursor + line.size();
    std::vector<std::string> tokens;
    // Each call moves cursor past the token it returns, and an empty string means the end is
    // reached. That is what ends the loop.
    for (std::string t; !(t = nextScriptToken(cursor, end)).empty();)
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"[", "0:01.00", "]", ",", ",", "a", "b", "\r"}));
}

// ---- Playing ------------------------------------------------------------------

class AnimationScriptTest : public WidgetTest {
protected:
    // The three coloured pictures fill 640 x 480, so the last one drawn hides those before it. The
    // small grey one covers only 40 x 30 pixels, so its tests read points near the top left
    // corner.
    void SetUp() override
    {
        WidgetTest::SetUp();
        solid("red.png", 640, 480, 200, 0, 0);
        solid("green.png", 640, 480, 0, 200, 0);
        solid("blue.png", 640, 480, 0, 0, 200);
        solid("small.png", 40, 30, 90, 90, 90);
    }

    // Writes a picture of one colour into the test folder, making the directories on its path
    // first. A failed ASSERT here leaves only this helper, and the test that called it runs on.
    void solid(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
    {
        std::unique_ptr<CGraphInterface> s(createSurface(w, h, 0));
        s->fillRect(0, 0, w, h, r, g, b, 255);
        std::filesystem::create_directories(std::filesystem::path(folder().file(path)).parent_path());
        ASSERT_EQ(s->savePNG(folder().file(path).c_str()), 0);
    }

    // Plays the script text (written as "mirel/ani_script/t.txt"); returns the log.
    std::string play(const std::string& text)
    {
        folder().write("mirel/ani_script/t.txt", text);
        LoggedSince logged;
        // This call returns only when the script is over. Whatever a test wants to see or press
        // during play must be scheduled with at() before play() is called.
        playAnimationScript("mirel/ani_script/t.txt");
        return logged.consoleText();
    }

    // Collects the animations now in the script layer, in list order, and passes over objects of
    // other types. The pointers still belong to the layer, so use them only within the callback
    // that asked for them.
    static std::vector<CObjAnimation*> running()
    {
        std::vector<CObjAnimation*> found;
        const ObjectList& layer = DrawLayer[LAYER_ANIMATION_SCRIPTS];
        for (const ListNode* n = layer.head.next; n != &layer.tail; n = n->next)
            if (auto* a = dynamic_cast<CObjAnimation*>(static_cast<ZYR_Object*>(n->data)))
                found.push_back(a);
        return found;
    }

    // Without a canvas the result is -1 in each channel, which equals no colour, so a sample taken
    // too early or too late fails its comparison instead of reading through a null pointer.
    static std::array<int, 3> canvasPixel(int x, int y)
    {
        if (!AnimationScriptCanvas)
            return {-1, -1, -1};
        const ZYR_COLOR c = AnimationScriptCanvas->getPixel(x, y);
        return {c.red, c.green, c.blue};
    }

    // Counts the entries of a layer whatever their type, so leftovers that running() would pass
    // over show up as well.
    static size_t layerSize(int layer)
    {
        size_t n = 0;
        for (const ListNode* p = DrawLayer[layer].head.next; p != &DrawLayer[layer].tail; p = p->next)
            ++n;
        return n;
    }
};

// The end line stands first in the text but has the latest time, so this also shows that the lines
// are sorted. The three pictures share the time 1000 and still start one after another.
TEST_F(AnimationScriptTest, LinesRunByTimeOnePerTickTiesInFileOrderUntilEnd)
{
    // Sampled at every pass of the loop (before the script's timer ticks).
    std::vector<size_t> counts;
    std::array<int, 3> canvasAfterRed{};
    // Sampling at each millisecond and noting only changes turns the samples into the sequence 0,
    // 1, 2, 3. Two lines started in the same tick would skip a number.
    for (uint32_t t = 980; t < 1100; ++t)
        at(t, [&counts] {
            const size_t n = running().size();
            if (counts.empty() || counts.back() != n)
                counts.push_back(n);
        });
    at(1500, [&canvasAfterRed] { canvasAfterRed = canvasPixel(5, 5); });
    std::array<int, 3> canvasAtEnd{};
    // Five milliseconds before the end line, as the canvas is gone once play() returns.
    at(2995, [&canvasAtEnd] { canvasAtEnd = canvasPixel(320, 240); });
    const std::string log = play("; the three colours\r\n"
                                 "[0:03.00] end\r\n"
                                 "[0:01.00] red.png 0\r\n"
                                 "[0:01.00] green.png 0\r\n"
                                 "[0:01.00] blue.png 0\r\n");
    EXPECT_EQ(log, "");
    // The next check builds a range of four elements, which would run past the end of a shorter
    // vector, so this has to stop the test.
    ASSERT_GE(counts.size(), 4u);
    EXPECT_EQ(std::vector<size_t>(counts.begin(), counts.begin() + 4), (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(canvasAfterRed, (std::array<int, 3>{0, 0, 200})); // blue was the last of the three
    EXPECT_EQ(canvasAtEnd, (std::array<int, 3>{0, 0, 200}));
    EXPECT_GE(elapsed(), 3000u);
    EXPECT_LT(elapsed(), 3100u);
    // Everything is gone and the layers are shown again.
    EXPECT_EQ(AnimationScriptCanvas, nullptr);
    EXPECT_EQ(layerSize(LAYER_ANIMATION_SCRIPTS), 0u);
    for (int layer : {2, 3, 4})
        EXPECT_TRUE(layerShown[layer]);
}

TEST_F(AnimationScriptTest, LayersTwoToFourAreHiddenWhileItPlaysAndTheCanvasIsDrawnFirst)
{
    startFrameTimer();
    // These start as true, so the check for false below also fails if the callback never ran. The
    // sample at 500 comes before the first line at 1000, so the layers must be hidden from the
    // start of play.
    std::array<bool, 3> shown{true, true, true};
    std::array<int, 3> screenPixel{};
    at(500, [&shown] {
        for (int i = 0; i < 3; ++i)
            shown[size_t(i)] = layerShown[i + 2];
    });
    at(1800, [this, &screenPixel] { screenPixel = pixel(600, 400); });
    play("[0:01.00] green.png 0\r\n[0:02.00] end\r\n");
    EXPECT_EQ(shown, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(screenPixel, (std::array<int, 3>{0, 200, 0}));
}

TEST_F(AnimationScriptTest, WithoutEndTheLastPictureStaysUntilEscapeOrARightClick)
{
    for (int way = 0; way < 2; ++way) {
        std::array<int, 3> seen{};
        // The clock is not reset between the two rounds and at() takes times on that same clock,
        // so both the stop and the measured duration count from the present moment.
        const uint32_t stop = elapsed() + 20000;
        at(stop - 10, [&seen] { seen = canvasPixel(1, 1); });
        at(stop, [this, way] {
            if (way == 0)
                ui().tapKey(SDLK_ESCAPE);
            else
                ui().clickButton(3, 100, 100);
        });
        const uint32_t before = elapsed();
        play("[0:00.10] red.png 0\r\n");
        EXPECT_EQ(seen, (std::array<int, 3>{200, 0, 0})) << way;
        EXPECT_GE(elapsed() - before, 20000u - 10) << way;
        EXPECT_LT(elapsed() - before, 20100u) << way;
        EXPECT_EQ(layerSize(LAYER_ANIMATION_SCRIPTS), 0u);
    }
}

// The key comes 200 ms into two animations of 5000 ms and long before the end line at 30000.
// Returning before 1300 with both layers empty shows that the running animations are removed, not
// waited for.
TEST_F(AnimationScriptTest, EscapeEndsTheScriptAtOnceWithAnimationsRunning)
{
    at(1200, [this] { ui().tapKey(SDLK_ESCAPE); });
    play("[0:01.00] red.png 1,5000\r\n[0:01.00] green.png 110,5000\r\n[0:30.00] end\r\n");
    EXPECT_LT(elapsed(), 1300u);
    EXPECT_EQ(layerSize(LAYER_ANIMATION_SCRIPTS), 0u);
    EXPECT_EQ(layerSize(LAYER_ANIMATIONS), 0u);
    EXPECT_EQ(AnimationScriptCanvas, nullptr);
}

// All 21 lines are due at time 0 and each animation lasts 3000 ms, so at 500 none has finished to
// make room. The refused line is logged and dropped, and the script goes on to its end line.
TEST_F(AnimationScriptTest, TheTwentyFirstAnimationIsRefusedAndTheOthersGoOn)
{
    std::string text;
    for (int i = 0; i < 21; ++i)
        text += "[0:00.00] small.png 1,3000\r\n";
    text += "[0:04.00] end\r\n";
    size_t most = 0;
    at(500, [&most] { most = running().size(); });
    ExpectLogged refused("Cannot run more than 20 animations at a time.");
    const std::string log = play(text);
    EXPECT_EQ(most, 20u);
    EXPECT_EQ(linesOf(log), std::vector<std::string>{"Cannot run more than 20 animations at a time."});
}

// The digits of a code stand for fade, turn and motion, from hundreds to ones: 117 is a fade, a
// turn and motion 7. The duration gives the frames at 50 ms each, so 1000 ms makes 20 and 2000 ms
// makes 40.
TEST_F(AnimationScriptTest, EffectCodesSetTheMotionTurnAndFade)
{
    struct Seen {
        int32_t subKind, frames, startX, startY;
    };
    std::vector<Seen> seen;
    const char* lines[] = {"small.png 3,1000", "small.png 8,500", "small.png 10,1000", "small.png 100,1000",
                           "small.png 117,2000", "small.png 5,20", "small.png 0"};
    std::string text;
    for (size_t i = 0; i < std::size(lines); ++i) {
        text += "[0:0" + std::to_string(i) + ".00] " + lines[i] + "\r\n";
        // Line i is due at i * 1000 and is sampled 30 ms later. The last entry is taken because
        // the animation before it may still be in the layer.
        at(uint32_t(i * 1000 + 30), [&seen] {
            const std::vector<CObjAnimation*> now = running();
            ASSERT_FALSE(now.empty());
            const CObjAnimation* a = now.back();
            seen.push_back({a->getSubKind(), a->getFrameCount(), a->getMoveParams().startX,
                            a->getMoveParams().startY});
        });
    }
    text += "[0:08.00] end\r\n";
    EXPECT_EQ(play(text), "");
    using K = CObjAnimation;
    const std::vector<std::array<int32_t, 4>> expected = {
        {K::MOVE_BIT, 20, 0, -479},
        {K::MOVE_BIT, 10, 639, 479},
        {K::ROTATE_BIT, 20, 0, 0},
        {K::FADE_BIT, 20, 0, 0},
        {K::MOVE_BIT | K::ROTATE_BIT | K::FADE_BIT, 40, 639, -479},
        {0, 1, 0, 0}, // shorter than a frame: lands at once
        {0, 1, 0, 0},
    };
    // The ASSERT inside a callback leaves only that callback, so an animation that was not found
    // shows up here as a missing entry.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ((std::array<int32_t, 4>{seen[i].subKind, seen[i].frames, seen[i].startX, seen[i].startY}),
                  expected[i])
            << lines[i];
}

// The motion runs from 100 to about 1600. At 1000 the canvas is still black at this point, and at
// 2200 it holds the picture: a moving picture is copied to the canvas only when it arrives.
TEST_F(AnimationScriptTest, AMovedPictureLandsOnTheCanvasWhereItEnds)
{
    std::array<int, 3> during{}, after{};
    at(1000, [&during] { during = canvasPixel(10, 10); });
    at(2200, [&after] { after = canvasPixel(10, 10); });
    play("[0:00.10] small.png 1,1500\r\n[0:03.00] end\r\n");
    EXPECT_EQ(during, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(after, (std::array<int, 3>{90, 90, 90}));
}

struct ArgumentCase {
    const char* line;
    std::vector<std::string> log;
    bool shown; // small.png reaches the canvas
};

// A bad line is logged and the script goes on, unlike a malformed one, which stops it from playing
// at all. An effect other than 0 needs a duration, so "5" alone is an error. The word "plain" is
// logged as well, yet its picture is still shown.
TEST_F(AnimationScriptTest, BadArgumentsVoidOnlyTheirLine)
{
    const ArgumentCase cases[] = {
        {"fade", {"fade command error:"}, false},
        {"fade soon", {"fade command error:soon"}, false},
        {"small.png", {"Script error:small.png "}, false},
        {"small.png 5", {"Script error:small.png 5"}, false},
        {"small.png 5,later", {"Script error:small.png 5,later"}, false},
        {"small.png plain", {"Script error:small.png plain"}, true},
        {"small.png 0", {}, true},
        {"missing.png 0", {"cannot open missing.png to play"}, false},
        {"missing.png 1,300", {"cannot open missing.png to play"}, false},
    };
    // The dot covers only pixels 0 and 1 each way, so it proves that the next line ran without
    // touching (5, 5), where the small picture is read.
    solid("dot.png", 2, 2, 7, 70, 170);
    for (const ArgumentCase& c : cases) {
        std::array<int, 3> picture{}, dot{};
        const uint32_t start = elapsed();
        LogComparedInFull compared; // below, with the row's log
        at(start + 700, [&picture, &dot] {
            picture = canvasPixel(5, 5);
            dot = canvasPixel(0, 0);
        });
        const std::string log =
            play(std::string("[0:00.10] ") + c.line + "\r\n[0:00.20] dot.png 0\r\n[0:00.80] end\r\n");
        EXPECT_EQ(linesOf(log), c.log) << c.line;
        EXPECT_EQ(picture == (std::array<int, 3>{90, 90, 90}), c.shown) << c.line;
        // The next line runs all the same.
        EXPECT_EQ(dot, (std::array<int, 3>{7, 70, 170})) << c.line;
    }
}

// The picture file is nearly white and the canvas is red before the fade, so an almost black pixel
// can come from neither. Reading the far corner as well as the centre shows that the whole area is
// covered.
TEST_F(AnimationScriptTest, FadeBlackensTheWholePictureAndFadesItIn)
{
    solid("resource/ending/pics/01.png", 640, 480, 250, 250, 250);
    std::array<int, 3> corner{}, centre{};
    at(1900, [&corner, &centre] {
        corner = canvasPixel(639, 479);
        centre = canvasPixel(320, 240);
    });
    EXPECT_EQ(play("[0:00.00] red.png 0\r\n[0:01.00] fade 500\r\n[0:02.00] end\r\n"), "");
    EXPECT_EQ(corner, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(centre, (std::array<int, 3>{1, 1, 1}));
}

// No test picture is written to that path here, so loading fails. The sample at the right edge
// shows that the substitute spans the full width.
TEST_F(AnimationScriptTest, FadeWithoutItsPictureUsesABlackOneAndSaysSo)
{
    std::array<int, 3> seen{};
    at(1900, [&seen] { seen = canvasPixel(639, 0); });
    ExpectLogged black("resource/ending/pics/01.png cannot be loaded: the fade uses a black picture of 640 x 480.");
    const std::string log = play("[0:00.00] red.png 0\r\n[0:01.00] fade 40\r\n[0:02.00] end\r\n");
    EXPECT_EQ(seen, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(linesOf(log), std::vector<std::string>{"resource/ending/pics/01.png cannot be loaded: the fade uses "
                                                     "a black picture of 640 x 480."});
}

// The expected kinds come from repeating the draws with the same seed: motion, then fade, then
// turn, and all three again if all are zero. The order and number of draws must match the
// player's, since one extra call to rand would shift each later result.
TEST_F(AnimationScriptTest, RandomEffectsDrawRandThreeTimesAndNeverNone)
{
    // What the seed gives, worked out the same way.
    std::srand(7);
    std::vector<int32_t> bits;
    for (int i = 0; i < 3; ++i) {
        int motion = 0, fade = 0, turn = 0;
        do {
            motion = std::rand() % 9;
            fade = std::rand() % 2;
            turn = std::rand() % 2;
        } while (motion == 0 && fade == 0 && turn == 0);
        bits.push_back((motion ? CObjAnimation::MOVE_BIT : 0) | (fade ? CObjAnimation::FADE_BIT : 0) |
                       (turn ? CObjAnimation::ROTATE_BIT : 0));
    }
    // Seeding again puts the generator back to where the prediction began.
    std::srand(7);
    std::vector<int32_t> seen;
    for (uint32_t t : {130u, 1130u, 2130u})
        at(t, [&seen] {
            const auto now = running();
            seen.push_back(now.empty() ? -1 : now.back()->getSubKind());
        });
    play("[0:00.10] small.png random,800\r\n[0:01.10] small.png random 800\r\n"
         "[0:02.10] small.png random,800\r\n[0:03.00] end\r\n");
    EXPECT_EQ(seen, bits);
}

// An empty path does nothing and logs nothing, so the only line so far is the one for the missing
// file. The malformed script has a valid first line, but the clock stays at 0: the script is
// refused before any time is spent playing.
TEST_F(AnimationScriptTest, NothingPlaysForAMissingFileOrAMalformedScript)
{
    ExpectLogged missing("File mirel/ani_script/none.txt open error!");
    ExpectLogged untimed("no time data found in script: playmusic music/1.mp3");
    ExpectLogged malformed("脚本有错误，退出执行:playmusic music/1.mp3");
    LoggedSince logged;
    playAnimationScript("");
    playAnimationScript("mirel/ani_script/none.txt");
    EXPECT_EQ(linesOf(logged.consoleText()),
              std::vector<std::string>{"File mirel/ani_script/none.txt open error!"});
    const std::string log = play("[0:00.10] red.png 0\r\nplaymusic music/1.mp3\r\n");
    EXPECT_EQ(linesOf(log), (std::vector<std::string>{"no time data found in script: playmusic music/1.mp3",
                                                      utf8(u8"脚本有错误，退出执行:playmusic music/1.mp3")}));
    EXPECT_EQ(elapsed(), 0u);
    EXPECT_TRUE(layerShown[3]);
}

// The watchdog throws out of the loop at 3000, in the middle of a 9000 ms animation. The canvas,
// the script layer and the hidden layers must then be restored while the exception passes through,
// as the normal end is never reached.
TEST_F(AnimationScriptTest, TheWatchdogLeavesNothingBehind)
{
    ui().clock().armWatchdog(3000);
    EXPECT_THROW(play("[0:00.10] red.png 1,9000\r\n"), WatchdogExpired);
    EXPECT_EQ(AnimationScriptCanvas, nullptr);
    EXPECT_EQ(layerSize(LAYER_ANIMATION_SCRIPTS), 0u);
    for (int layer : {2, 3, 4})
        EXPECT_TRUE(layerShown[layer]);
    // The limit of 3000 is used up, so a later one is set before the next script runs.
    ui().clock().armWatchdog(60000);
    // A second script plays after it.
    EXPECT_EQ(play("[0:00.10] end\r\n"), "");
}

} // namespace
