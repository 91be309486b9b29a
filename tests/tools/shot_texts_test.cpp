// The checks of the screen-texts test on made-up pictures: what each one
// finds and what it leaves alone.
#include "shot_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

Shot filledShot(const ShotPixel& colour)
{
    Shot shot;
    shot.width = 640;
    shot.height = 480;
    shot.pixels.assign(size_t(640 * 480), colour);
    return shot;
}

// Paints a glyph's box solid in its colour, as a block letter.
void paint(Shot& shot, const ShotGlyph& glyph)
{
    for (int y = std::max(glyph.ink.top, 0); y <= std::min(glyph.ink.bottom, 479); ++y)
        for (int x = std::max(glyph.ink.left, 0); x <= std::min(glyph.ink.right, 639); ++x)
            shot.pixels[size_t(y * 640 + x)] = glyph.colour;
}

ShotGlyph glyph(int x, int y, const ShotPixel& colour, const std::string& text)
{
    return {{x, y, x + 11, y + 11}, colour, 255, text};
}

const ShotPixel kParchment{230, 215, 180}, kBlack{20, 20, 20}, kPale{250, 245, 235}, kNavy{20, 30, 70};

TEST(ShotTexts, ContrastRatioFollowsTheWcagFigures)
{
    EXPECT_NEAR(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio({128, 128, 128}, {128, 128, 128}), 1.0, 0.001);
    EXPECT_NEAR(contrastRatio({118, 118, 118}, {255, 255, 255}), 4.54, 0.02);
}

TEST(ShotTexts, FindsFaintTextsTextsOverTextsAndTextsPastTheEdge)
{
    struct Case {
        const char* name;
        ShotPixel under;
        std::vector<ShotGlyph> glyphs;
        size_t faults;
        const char* word; // in the first fault
    };
    const std::vector<Case> cases = {
        {"dark text on parchment", kParchment, {glyph(100, 100, kBlack, "暂"), glyph(113, 100, kBlack, "无")}, 0, ""},
        {"pale text on parchment", kParchment, {glyph(100, 100, kPale, "暂"), glyph(113, 100, kPale, "无")}, 1,
         "faint"},
        {"a shadowed pale text on parchment",
         kParchment,
         {glyph(102, 102, kBlack, "暂"), glyph(100, 100, kPale, "暂")},
         0,
         ""},
        {"a text over another", kNavy, {glyph(100, 100, kPale, "本"), glyph(100, 106, {250, 250, 120}, "累")}, 1,
         "over"},
        {"bold: the same glyph a pixel apart", kNavy, {glyph(100, 100, kPale, "本"), glyph(101, 100, kPale, "本")}, 0,
         ""},
        {"past the right edge", kNavy, {glyph(630, 100, kPale, "数")}, 1, "past the edge"},
        {"a disabled entry in its grey", kParchment, {glyph(100, 100, {159, 159, 159}, "毒")}, 0, ""},
    };
    for (const Case& c : cases) {
        Shot shot = filledShot(c.under);
        for (const ShotGlyph& g : c.glyphs)
            paint(shot, g);
        const std::vector<std::string> faults = shotTextFaults(shot, c.glyphs, 4.5, {{159, 159, 159}});
        EXPECT_EQ(faults.size(), c.faults) << c.name;
        if (!faults.empty()) {
            EXPECT_NE(faults[0].find(c.word), std::string::npos) << c.name << ": " << faults[0];
        }
    }
}

TEST(ShotTexts, LeavesOutAGlyphThatAPictureCoversAndScalesToALargerWindow)
{
    // Drawn but covered: nothing of its colour in its box.
    const Shot covered = filledShot(kParchment);
    EXPECT_TRUE(shotTextFaults(covered, {glyph(100, 100, kPale, "暂")}).empty());

    // A window of twice the size: the boxes are doubled.
    Shot large;
    large.width = 1280;
    large.height = 960;
    large.pixels.assign(size_t(1280 * 960), kParchment);
    for (int y = 200; y < 224; ++y)
        for (int x = 200; x < 224; ++x)
            large.pixels[size_t(y * 1280 + x)] = kPale;
    const std::vector<std::string> faults = shotTextFaults(large, {glyph(100, 100, kPale, "暂")});
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("faint"), std::string::npos) << faults[0];
}

// A glyph of some alpha is seen in the colour it lands in over what is
// under it, not in its own: white at three quarters over grass is a pale
// green that the grass hardly sets off.
TEST(ShotTexts, JudgesAGlyphByTheColourItLandsInAtItsAlpha)
{
    const ShotPixel grass{70, 110, 50}, white{255, 255, 255};
    struct Case {
        int alpha;
        size_t faults;
    };
    for (const Case& c : {Case{255, 0}, Case{191, 1}}) {
        Shot shot = filledShot(grass);
        ShotGlyph a = glyph(100, 100, white, "名"), b = glyph(113, 100, white, "字");
        a.alpha = b.alpha = c.alpha;
        for (ShotGlyph g : {a, b}) {
            g.colour = {(255 * c.alpha + grass.r * (255 - c.alpha) + 127) / 255,
                        (255 * c.alpha + grass.g * (255 - c.alpha) + 127) / 255,
                        (255 * c.alpha + grass.b * (255 - c.alpha) + 127) / 255};
            paint(shot, g);
        }
        const std::vector<std::string> faults = shotTextFaults(shot, {a, b});
        ASSERT_EQ(faults.size(), c.faults) << "alpha " << c.alpha;
        if (c.faults > 0) {
            EXPECT_NE(faults[0].find("faint"), std::string::npos) << faults[0];
            EXPECT_NE(faults[0].find("alpha 191"), std::string::npos) << faults[0];
        }
    }
}

// Paints a line's pixels in its colour.
void paint(Shot& shot, const ShotStroke& line)
{
    const int steps = std::max(std::abs(line.x2 - line.x1), std::abs(line.y2 - line.y1));
    for (int k = 0; k <= steps; ++k) {
        const int x = steps == 0 ? line.x1 : line.x1 + (line.x2 - line.x1) * k / steps;
        const int y = steps == 0 ? line.y1 : line.y1 + (line.y2 - line.y1) * k / steps;
        if (x >= 0 && y >= 0 && x < 640 && y < 480)
            shot.pixels[size_t(y * 640 + x)] = line.colour;
    }
}

// A rule or a frame's side through a text's ink is as bad as a text over
// it; one that passes clear of the ink, one a panel drew over, or one that
// does not stand out from the ground is not.
TEST(ShotTexts, FindsALineThroughAText)
{
    const ShotPixel gold{200, 170, 90};
    struct Case {
        const char* name;
        ShotStroke line;
        bool painted; // still in the picture
        size_t faults;
    };
    // The text: two glyphs at (100, 100) to (124, 111).
    const std::vector<Case> cases = {
        {"a rule through the middle", {80, 105, 200, 105, gold, 255}, true, 1},
        {"a box's right side through the second glyph", {120, 90, 120, 130, gold, 255}, true, 1},
        {"a slanting line across", {95, 95, 130, 116, gold, 255}, true, 1},
        {"a rule a pixel clear under the ink", {80, 113, 200, 113, gold, 255}, true, 0},
        {"a frame round it, clear of the ink", {97, 97, 127, 97, gold, 255}, true, 0},
        {"a rule a panel covered later", {80, 105, 200, 105, gold, 255}, false, 0},
        {"a rule in the ground's own colour", {80, 105, 200, 105, kNavy, 255}, true, 0},
        {"a faint rule", {80, 105, 200, 105, gold, 40}, true, 0},
    };
    for (const Case& c : cases) {
        Shot shot = filledShot(kNavy);
        ShotMarks marks;
        marks.glyphs = {glyph(100, 100, kPale, "本"), glyph(113, 100, kPale, "页")};
        marks.strokes = {c.line};
        if (c.painted)
            paint(shot, c.line);
        for (const ShotGlyph& g : marks.glyphs)
            paint(shot, g);
        const std::vector<std::string> faults = shotTextFaults(shot, marks);
        ASSERT_EQ(faults.size(), c.faults) << c.name << (faults.empty() ? "" : ": " + faults[0]);
        if (c.faults > 0) {
            EXPECT_NE(faults[0].find("crossed by a line"), std::string::npos) << c.name << ": " << faults[0];
        }
    }
}

// A figure or a plate's box drawn over part of a text after it is a fault;
// one that hides it whole, one drawn before it, one beside it, or one the
// text is drawn over again is not.
TEST(ShotTexts, FindsAPictureDrawnOverPartOfAText)
{
    const ShotPixel brown{90, 60, 30};
    struct Case {
        const char* name;
        PixelBox picture;
        size_t after;
        bool drawnAgain;
        size_t faults;
        bool fill() const { return std::string(name).find("box") != std::string::npos; }
    };
    const std::vector<Case> cases = {
        {"a figure over the second glyph's right half", {119, 95, 140, 130}, 2, false, 1},
        {"a figure hiding the whole text", {90, 90, 140, 130}, 2, false, 0},
        {"a picture drawn before the text", {119, 95, 140, 130}, 0, false, 0},
        {"a figure beside the text", {130, 95, 150, 130}, 2, false, 0},
        {"a figure the text is drawn over again", {119, 95, 140, 130}, 2, true, 0},
        {"a plate's box over the second glyph's right half", {119, 95, 140, 130}, 2, false, 1},
        {"a panel's box over the whole text", {90, 90, 140, 130}, 2, false, 0},
    };
    for (const Case& c : cases) {
        Shot shot = filledShot(kNavy);
        ShotMarks marks;
        marks.glyphs = {glyph(100, 100, kPale, "本"), glyph(113, 100, kPale, "页")};
        const auto paintPicture = [&] {
            for (int y = c.picture.top; y <= c.picture.bottom; ++y)
                for (int x = c.picture.left; x <= c.picture.right; ++x)
                    shot.pixels[size_t(y * 640 + x)] = brown;
        };
        if (c.after == 0)
            paintPicture();
        for (const ShotGlyph& g : marks.glyphs)
            paint(shot, g);
        if (c.after > 0)
            paintPicture();
        marks.pictures = {{c.picture, c.after, c.fill()}};
        if (c.drawnAgain) {
            marks.glyphs.push_back(marks.glyphs[1]);
            paint(shot, marks.glyphs[1]);
        }
        const std::vector<std::string> faults = shotTextFaults(shot, marks);
        ASSERT_EQ(faults.size(), c.faults) << c.name << (faults.empty() ? "" : ": " + faults[0]);
        if (c.faults > 0) {
            EXPECT_NE(faults[0].find(c.fill() ? "under a box" : "under a picture"), std::string::npos)
                << c.name << ": " << faults[0];
        }
    }
}

// A plate's box on which nothing is drawn is a fault where it shows plain;
// one holding a text, a picture, a smaller box or a rule, one too thin or
// too tall for a plate, and one over a figure (not plain) are not.
TEST(ShotTexts, FindsAPlateThatHoldsNothing)
{
    const ShotPixel plateInk{4, 4, 8}, red{255, 0, 0};
    // The red hint of a status page on its black tab, hanging from the
    // screen's top edge: drawn from (437, -8) to (645, 26).
    const PixelBox tab{437, -8, 645, 26};
    struct Case {
        const char* name;
        PixelBox plate;
        bool textAfter, textBefore, figureUnder;
        std::vector<ShotPicture> more; // drawn after the plate
        std::vector<ShotStroke> lines;
        const char* found; // "" for none
    };
    const std::vector<Case> cases = {
        {"the tab with its hint", tab, true, false, false, {}, {}, ""},
        {"the tab of a page that shows no hint", tab, false, false, false, {}, {}, "empty plate at 437,0 203 x 27"},
        {"a slip laid over its text instead of under it", {72, 445, 171, 474}, false, true, false, {}, {},
         "empty plate at 72,445"},
        {"a plate under a figure", {100, 200, 160, 236}, false, false, true, {}, {}, ""},
        {"a plate holding a picture", {100, 200, 160, 236}, false, false, false, {{{110, 205, 130, 230}, 0, false}},
         {}, ""},
        {"a plate holding a smaller box", {100, 200, 160, 236}, false, false, false, {{{104, 204, 120, 212}, 0, true}},
         {}, ""},
        {"a plate with a rule across it", {100, 200, 160, 236}, false, false, false, {}, {{104, 218, 156, 218}},
         ""},
        {"a plate with only its border", {100, 200, 160, 236}, false, false, false, {},
         {{100, 200, 160, 200}, {100, 236, 160, 236}, {100, 200, 100, 236}, {160, 200, 160, 236}},
         "empty plate at 100,200 61 x 37"},
        {"a bar too thin for a plate", {100, 200, 300, 210}, false, false, false, {}, {}, ""},
        {"a panel too tall for one", {100, 100, 300, 300}, false, false, false, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot shot = filledShot(kNavy);
        ShotMarks marks;
        const ShotGlyph hint = glyph(c.plate.left + 9, std::max(c.plate.top, 0) + 4, red, "按");
        if (c.textBefore) {
            marks.glyphs.push_back(hint);
            paint(shot, hint);
        }
        if (c.figureUnder)
            for (int y = c.plate.top; y <= c.plate.bottom; ++y)
                for (int x = c.plate.left; x <= c.plate.right; ++x)
                    shot.pixels[size_t(y * 640 + x)] = (x / 3 + y / 4) % 2 ? ShotPixel{200, 150, 90} : kNavy;
        else
            for (int y = std::max(c.plate.top, 0); y <= c.plate.bottom; ++y)
                for (int x = c.plate.left; x <= std::min(c.plate.right, 639); ++x)
                    shot.pixels[size_t(y * 640 + x)] = plateInk;
        marks.pictures.push_back({c.plate, marks.glyphs.size(), true});
        if (c.textAfter) {
            marks.glyphs.push_back(hint);
            paint(shot, hint);
        }
        for (ShotPicture picture : c.more) {
            picture.after = marks.glyphs.size();
            marks.pictures.push_back(picture);
        }
        marks.strokes = c.lines;
        const std::vector<std::string> plates = shotEmptyPlates(shot, marks);
        if (*c.found == '\0') {
            EXPECT_TRUE(plates.empty()) << plates.front();
        } else {
            ASSERT_EQ(plates.size(), 1u);
            EXPECT_EQ(plates[0].rfind(c.found, 0), 0u) << plates[0];
        }
    }
}

// Marks in drawing order, as the runner's file gives them: each takes the
// next number of the frame's order.
struct Drawn {
    ShotMarks marks;
    size_t seq = 0;
    void glyph(ShotGlyph g)
    {
        g.seq = seq++;
        marks.glyphs.push_back(g);
    }
    void figure(const PixelBox& box) { marks.figures.push_back({box, seq++}); }
    void copy(const PixelBox& box) { marks.copies.push_back({box, seq++}); }
    void fill(const PixelBox& box) { marks.pictures.push_back({box, marks.glyphs.size(), true, seq++}); }
    void picture(const PixelBox& box) { marks.pictures.push_back({box, marks.glyphs.size(), false, seq++}); }
};

// The faults of the marks over a navy screen with the glyphs painted, and
// with the boxes `framed` painted dark in a gold rim first.
std::vector<std::string> layoutFaultsOf(const Drawn& drawn, const std::vector<PixelBox>& framed = {})
{
    Shot shot = filledShot(kNavy);
    for (const PixelBox& box : framed)
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                shot.pixels[size_t(y * 640 + x)] = x == box.left || x == box.right || y == box.top || y == box.bottom
                                                       ? ShotPixel{200, 170, 90}
                                                       : ShotPixel{20, 20, 20};
    for (const ShotGlyph& g : drawn.marks.glyphs)
        paint(shot, g);
    return shotTextFaults(shot, drawn.marks);
}

// A gold text that a box copied over the screen later leaves three rows of
// is faint on that box; where the box holds a text of its own (a message
// over the screen) the text under it is the screen's behind it, no fault.
TEST(ShotTexts, LeavesOutATextBehindAMessageLaidOverTheScreen)
{
    const ShotPixel gold{248, 208, 128};
    // The box copied over the screen, or a panel's fill (a dialog over a
    // page, taller than a plate), with a line of the page under it: the
    // dialog's edge cuts the page's text, which is no fault.
    for (const bool copied : {true, false})
    for (const bool withText : {false, true}) {
        SCOPED_TRACE(std::string(copied ? "copied, " : "a panel's fill, ") +
                     (withText ? "the box holds a text" : "a bare box"));
        Drawn drawn;
        drawn.glyph(glyph(100, 100, gold, "5"));
        drawn.marks.strokes.push_back({125, 120, 125, 150, kBlack, 255, drawn.seq});
        const PixelBox box{60, 103, 260, 180};
        if (copied)
            drawn.copy(box);
        else
            drawn.fill(box);
        if (withText)
            drawn.glyph(glyph(120, 140, kBlack, "需"));
        Shot shot = filledShot(kNavy);
        paint(shot, drawn.marks.glyphs[0]);
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                shot.pixels[size_t(y * 640 + x)] = kParchment;
        if (withText)
            paint(shot, drawn.marks.glyphs[1]);
        const std::vector<std::string> faults = shotTextFaults(shot, drawn.marks);
        ASSERT_EQ(faults.size(), withText ? 0u : 1u) << (faults.empty() ? "" : faults[0]);
        if (!withText) {
            EXPECT_NE(faults[0].find(copied ? "[5] at 100,100: faint" : "[5] at 100,100: under a box"),
                      std::string::npos)
                << faults[0];
        }
    }
}

// A box laid over a text (a fill, a veil picture, a picture copied there)
// that holds a text of its own must hide the text under it: one that lets
// the text read through its ground is a fault, whether its own text stands
// beside the one under it or on it; a dense ground (a notice's), a veil
// with no text of its own and the screen copied back unchanged are not;
// nor is a line of the box's own picture (a grid's rule, a frame's band)
// that runs through the text under it and on past it.
TEST(ShotTexts, FindsATextReadingThroughTheBoxLaidOverIt)
{
    struct Case {
        const char* name;
        int alpha;       // of the box's black ground
        char laid;       // 'f': a box's fill, 'c': a picture copied there, 'p': a picture by number
        int ownTextAt;   // where the box's own text stands (x, y); 0: none
        bool fault;
        ShotPixel screen = kNavy, text = kPale;
        char line = ' '; // the box's picture has a gold rule through the text: '-' across, '|' down
    };
    const std::vector<Case> cases = {
        {"a dense ground", 235, 'f', 150, false},
        {"a solid ground", 255, 'f', 150, false},
        {"a see-through ground", 175, 'f', 150, true},
        {"a see-through picture copied over the text", 175, 'c', 150, true},
        {"a see-through veil picture under a list", 175, 'p', 150, true},
        {"a see-through ground with its text on the text under", 175, 'f', 104, true},
        {"a veil with no text of its own", 175, 'f', 0, false},
        {"a veil picture with no text of its own", 175, 'p', 0, false},
        {"a dense picture copied over the text", 240, 'c', 150, false},
        {"dark text on a pale card under a see-through veil picture", 175, 'c', 150, true, kParchment, kBlack},
        {"dark text on a pale card under a dense ground", 235, 'f', 150, false, kParchment, kBlack},
        {"the screen copied back over its text, unchanged", 0, 'c', 150, false},
        {"a solid picture whose grid's rule runs across the text", 255, 'c', 150, false, kNavy, kPale, '-'},
        {"a solid picture whose grid's rule runs down the text", 255, 'c', 150, false, kNavy, kPale, '|'},
        {"a see-through picture whose rule runs across the text", 175, 'c', 150, true, kNavy, kPale, '-'},
    };
    const PixelBox box{80, 90, 260, 160};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn;
        drawn.glyph(glyph(100, 100, kPale, "持"));
        drawn.glyph(glyph(113, 100, kPale, "有"));
        if (c.laid == 'c')
            drawn.copy(box);
        else if (c.laid == 'p')
            drawn.picture(box);
        else
            drawn.fill(box);
        if (c.ownTextAt > 0)
            drawn.glyph(glyph(c.ownTextAt, c.ownTextAt, {250, 250, 120}, "阮"));
        drawn.marks.glyphs[0].colour = drawn.marks.glyphs[1].colour = c.text;
        Shot shot = filledShot(c.screen);
        paint(shot, drawn.marks.glyphs[0]);
        paint(shot, drawn.marks.glyphs[1]);
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                ShotPixel& p = shot.pixels[size_t(y * 640 + x)];
                p = {p.r * (255 - c.alpha) / 255, p.g * (255 - c.alpha) / 255, p.b * (255 - c.alpha) / 255};
                if ((c.line == '-' && (y == 104 || y == 105)) || (c.line == '|' && (x == 106 || x == 107)))
                    p = {110, 90, 50};
            }
        if (c.ownTextAt > 0)
            paint(shot, drawn.marks.glyphs[2]);
        const std::vector<std::string> faults = shotTextFaults(shot, drawn.marks);
        ASSERT_EQ(faults.size(), c.fault ? 1u : 0u) << (faults.empty() ? "" : faults[0]);
        if (c.fault) {
            EXPECT_EQ(faults[0].rfind("[持有] at 100,100: reads through the box at 80,90", 0), 0u) << faults[0];
        }
    }
}

// A box laid over the screen with a text of its own whose top or bottom edge
// runs just past a text, from the text's start or before it on to over it,
// lies along that text's line (over a label of a picture before it, a
// name's other characters): a fault.  A lit row of a list just under the row above it, a
// box farther off, and one whose corner comes near the end of a longer text
// (a dialog over a page) are not.
TEST(ShotTexts, FindsABoxLaidAlongTheLineOfAText)
{
    struct Case {
        const char* name;
        PixelBox box;
        int ownTextX; // where the box's own text starts
        bool fault;
    };
    // The text: two glyphs at 100..124 x 100..111.
    const std::vector<Case> cases = {
        {"its bottom edge 2 pixels above the text", {60, 40, 200, 97}, 70, true},
        {"its top edge 3 pixels below the text", {60, 114, 200, 170}, 70, true},
        {"its bottom edge above the text's start, ending over it", {60, 40, 104, 97}, 70, true},
        {"a lit row of the same list just below", {96, 114, 200, 140}, 100, false},
        {"5 pixels off", {60, 40, 200, 95}, 70, false},
        {"its corner near the text's end", {120, 40, 300, 97}, 130, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn;
        drawn.glyph(glyph(100, 100, kPale, "周"));
        drawn.glyph(glyph(113, 100, kPale, "目"));
        drawn.fill(c.box);
        drawn.glyph(glyph(c.ownTextX, c.box.top + 4, kPale, "林"));
        Shot shot = filledShot(kNavy);
        for (int y = c.box.top; y <= c.box.bottom; ++y)
            for (int x = c.box.left; x <= c.box.right; ++x)
                shot.pixels[size_t(y * 640 + x)] = {10, 10, 10};
        for (const ShotGlyph& g : drawn.marks.glyphs)
            paint(shot, g);
        const std::vector<std::string> faults = shotTextFaults(shot, drawn.marks);
        ASSERT_EQ(faults.size(), c.fault ? 1u : 0u) << (faults.empty() ? "" : faults[0]);
        if (c.fault) {
            EXPECT_EQ(faults[0].rfind("[周目] at 100,100: along the edge of the box at " + std::to_string(c.box.left) +
                                          "," + std::to_string(c.box.top) + " laid over its line",
                                      0),
                      0u)
                << faults[0];
        }
    }
}

// A place's name on the lead's figure is a fault; one clear of him, one a
// talk box laid over him holds, or a figure drawn over the text (which
// hides it there) is not.
TEST(ShotTexts, FindsATextOverAWalkingFigure)
{
    const PixelBox lead{312, 199, 328, 242};
    struct Case {
        const char* name;
        int top;          // of the name's two glyphs, at x 322
        int boxOver;      // -1: no box; else its top, a talk box to the screen's bottom laid after the figure
        bool figureFirst; // the figure drawn before the name
        size_t faults;
    };
    const std::vector<Case> cases = {
        {"the name's last glyph on his head", 180, -1, true, 1},
        {"the name above his head", 150, -1, true, 0},
        {"a talk box over him, its text on him", 200, 190, true, 0},
        {"a box over only his feet (each glyph of the upright name a text)", 200, 235, true, 2},
        {"the figure drawn over the name", 180, -1, false, 0},
    };
    for (const Case& c : cases) {
        Drawn drawn;
        if (c.figureFirst)
            drawn.figure(lead);
        if (c.boxOver >= 0)
            drawn.fill({0, c.boxOver, 639, 479});
        drawn.glyph(glyph(322, c.top, kPale, "青"));
        drawn.glyph(glyph(322, c.top + 13, kPale, "禾"));
        if (!c.figureFirst)
            drawn.figure(lead);
        const std::vector<std::string> faults = layoutFaultsOf(drawn);
        ASSERT_EQ(faults.size(), c.faults) << c.name << (faults.empty() ? "" : ": " + faults[0]);
        if (c.faults > 0) {
            EXPECT_NE(faults[0].find("over a walking figure at 312,199"), std::string::npos) << faults[0];
        }
    }
}

// A control's hot-key letter on a check box's box (over the tick) or on a
// button's picture is a fault; the letter beside the box, and a caption that
// is no hot key on a button's picture, are not.
TEST(ShotTexts, FindsAHotKeyOverAControlsFace)
{
    const PixelBox tick{150, 392, 169, 411};
    struct Case {
        const char* name;
        int x;
        bool hotKey;
        size_t faults;
    };
    const std::vector<Case> cases = {
        {"the letter over the tick", 149, true, 1},
        {"the letter left of the box", 136, true, 0},
        {"a caption on the face", 152, false, 0},
    };
    for (const Case& c : cases) {
        Drawn drawn;
        drawn.marks.faces = {tick};
        ShotGlyph key = glyph(c.x, 393, {64, 252, 64}, "4");
        key.ink.right = key.ink.left + 7;
        key.hotKey = c.hotKey;
        drawn.glyph(key);
        const std::vector<std::string> faults = layoutFaultsOf(drawn);
        ASSERT_EQ(faults.size(), c.faults) << c.name << (faults.empty() ? "" : ": " + faults[0]);
        if (c.faults > 0) {
            EXPECT_NE(faults[0].find("hot key over a control's face at 150,392"), std::string::npos) << faults[0];
        }
    }
}

// A text reaching into the frame of the box it stands on (the box or copied
// picture drawn last before it that holds its middle) is a fault: the
// playback bar's time on its bottom frame.  A text clear of the frame, one
// on a plate inside the bar, one at the foot of a picture of the whole
// screen or of a see-through picture that shows no frame there, or one
// under which the box is laid only later is not.
TEST(ShotTexts, FindsATextAcrossItsBoxsFrame)
{
    const PixelBox bar{5, 399, 254, 478};
    struct Case {
        const char* name;
        int top;          // of the two glyphs at x 126
        bool barFirst;    // the bar's picture drawn before the text
        bool plate;       // a plate inside the bar, round the text
        bool wholeScreen; // the bar's picture is of the whole screen
        bool framed;      // the picture shows the bar's rim
        size_t faults;
    };
    const std::vector<Case> cases = {
        {"the time on the bar's bottom frame", 467, true, false, false, true, 1},
        {"the time a pixel above the frame", 466, true, false, false, true, 0},
        {"the time three pixels above the frame", 464, true, false, false, true, 0},
        {"the time on a plate in the bar", 440, true, true, false, true, 0},
        {"a text at the foot of the whole screen", 466, true, false, true, true, 0},
        {"a text at the foot of a see-through picture", 466, true, false, false, false, 0},
        {"the bar laid after the text", 466, false, false, false, true, 0},
    };
    for (const Case& c : cases) {
        Drawn drawn;
        if (c.barFirst)
            drawn.copy(c.wholeScreen ? PixelBox{0, 0, 639, 479} : bar);
        if (c.plate)
            drawn.fill({120, 436, 200, 456});
        drawn.glyph(glyph(126, c.top, kPale, "时"));
        drawn.glyph(glyph(139, c.top, kPale, "间"));
        if (!c.barFirst)
            drawn.copy(bar);
        const std::vector<std::string> faults =
            layoutFaultsOf(drawn, c.framed ? std::vector<PixelBox>{bar} : std::vector<PixelBox>{});
        ASSERT_EQ(faults.size(), c.faults) << c.name << (faults.empty() ? "" : ": " + faults[0]);
        if (c.faults > 0) {
            EXPECT_NE(faults[0].find("across its box's frame at 5,399 250 x 80"), std::string::npos) << faults[0];
        }
    }
}

// The runner's file: a glyph per line, a line as "line ...", a picture as
// "picture ..." and a box's fill as "box ..." after the glyphs drawn before
// it; lines that are none of these are passed over.
TEST(ShotTexts, ReadsGlyphsLinesAndPicturesInTheirOrder)
{
    TempDir folder;
    folder.write("shot.texts", "10 20 12 13 255 255 255 191 名\n"
                               "line 5 6 105 6 200 170 90 255\n"
                               "picture 30 40 16 24\n"
                               "22 20 12 13 255 255 255 255 字\n"
                               "picture 1 2 0 5\n"
                               "box 0 0 640 480\n"
                               "something else\n");
    const ShotMarks marks = loadShotMarks(folder.file("shot.texts"));
    ASSERT_EQ(marks.glyphs.size(), 2u);
    EXPECT_EQ(marks.glyphs[0].alpha, 191);
    EXPECT_EQ(marks.glyphs[1].text, "字");
    EXPECT_EQ(marks.glyphs[1].ink.right, 33);
    ASSERT_EQ(marks.strokes.size(), 1u);
    EXPECT_EQ(marks.strokes[0].x2, 105);
    EXPECT_EQ(marks.strokes[0].colour.g, 170);
    ASSERT_EQ(marks.pictures.size(), 2u);
    EXPECT_EQ(marks.pictures[0].after, 1u);
    EXPECT_EQ(marks.pictures[0].box.bottom, 63);
    EXPECT_FALSE(marks.pictures[0].fill);
    EXPECT_TRUE(marks.pictures[1].fill);
    EXPECT_EQ(marks.pictures[1].after, 2u);
    EXPECT_EQ(loadShotGlyphs(folder.file("shot.texts")).size(), 2u);
    EXPECT_TRUE(loadShotMarks(folder.file("none.texts")).glyphs.empty());
}

// A text whose box left lines out comes as "cut X Y W H TEXT" (the text
// may hold blanks) and is a fault of its own, whatever its glyphs show.
TEST(ShotTexts, FindsATextLaidOutPastItsBoxsLastLine)
{
    TempDir folder;
    folder.write("shot.texts", "box 170 150 300 100\n"
                               "180 160 12 12 20 20 20 255 如\n"
                               "cut 175 155 290 60 请按Alt-D 并重启游戏即可\n"
                               "cut 1 2\n");
    const ShotMarks marks = loadShotMarks(folder.file("shot.texts"));
    ASSERT_EQ(marks.cuts.size(), 1u);
    EXPECT_EQ(marks.cuts[0].text, "请按Alt-D 并重启游戏即可");
    EXPECT_EQ(marks.cuts[0].box.bottom, 214);
    ASSERT_EQ(marks.glyphs.size(), 1u);
    Shot shot = filledShot(kParchment);
    paint(shot, marks.glyphs[0]);
    EXPECT_EQ(shotTextFaults(shot, marks),
              std::vector<std::string>{
                  "[请按Alt-D 并重启游戏即可] at 175,155: laid out past its box's last line (290 x 60)"});
    EXPECT_TRUE(shotTextFaults(shot, ShotMarks{marks.glyphs, {}, {}}).empty());
}

// The layout's lines: a figure and a copied picture in the frame's order
// with the glyphs and boxes, a hot key marking the glyph before it, the
// controls' faces; a line of these words without its numbers is passed over.
TEST(ShotTexts, ReadsFiguresCopiesHotKeysAndFacesInTheirOrder)
{
    TempDir folder;
    folder.write("shot.texts", "box 0 0 640 480\n"
                               "figure 312 199 17 44\n"
                               "copy 164 392 20 20\n"
                               "155 395 8 12 1 1 1 255 4\n"
                               "153 393 8 12 64 252 64 255 4\n"
                               "hotkey 153 393 8 12\n"
                               "178 392 20 20 207 207 175 255 自\n"
                               "copy 1 2\n"
                               "face 164 392 20 20\n");
    const ShotMarks marks = loadShotMarks(folder.file("shot.texts"));
    ASSERT_EQ(marks.glyphs.size(), 3u);
    EXPECT_TRUE(marks.glyphs[0].hotKey) << "the letter's shadow";
    EXPECT_TRUE(marks.glyphs[1].hotKey);
    EXPECT_FALSE(marks.glyphs[2].hotKey);
    ASSERT_EQ(marks.pictures.size(), 1u);
    ASSERT_EQ(marks.figures.size(), 1u);
    ASSERT_EQ(marks.copies.size(), 1u);
    EXPECT_EQ(marks.figures[0].box.bottom, 242);
    EXPECT_EQ(marks.copies[0].box.right, 183);
    // The order: the box, the figure, the copy, the glyphs.
    EXPECT_LT(marks.pictures[0].seq, marks.figures[0].seq);
    EXPECT_LT(marks.figures[0].seq, marks.copies[0].seq);
    EXPECT_LT(marks.copies[0].seq, marks.glyphs[0].seq);
    EXPECT_LT(marks.glyphs[1].seq, marks.glyphs[2].seq);
    ASSERT_EQ(marks.faces.size(), 1u);
    EXPECT_EQ(marks.faces[0].left, 164);
}

} // namespace
