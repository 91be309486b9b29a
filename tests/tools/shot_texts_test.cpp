// The checks of the screen-texts test on made-up pictures: what each one
// finds and what it leaves alone.
#include "shot_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
