// Blits between surfaces: the alpha factor, the dark and bright modes, colour
// keys, and the per-pixel composition onto surfaces with alpha.
#include "surface_fixture.h"

#include <memory>

#include "graphics/pixel_ops.h"
#include "graphics/surface_factory.h"

namespace {

using Surface = std::unique_ptr<CGraphInterface>;
using Bytes = std::array<uint8_t, 4>;

// A 3 x 1 source of 24 bits: colour-key black, (200, 100, 40), (100, 20, 0).
Surface keyedSource()
{
    // The source has no alpha channel, so only the colour key can keep pixel 0 out of a blit.
    Surface s(createSurface(3, 1, 0));
    putRaw(s->getSDLSurface(), 0, 0, {0, 0, 0});
    putRaw(s->getSDLSurface(), 1, 0, {200, 100, 40});
    putRaw(s->getSDLSurface(), 2, 0, {100, 20, 0});
    return s;
}

void blit(CGraphInterface* source, CGraphInterface* target, uint8_t alpha, uint8_t mode)
{
    SDL_Rect to{0, 0, 0, 0};
    SDLBlitWithAlphaMode(source->getSDLSurface(), nullptr, target->getSDLSurface(), &to, alpha,
                         mode);
}

// Each mode is run onto a target without and with alpha, and both must give the same colours. For
// 200, mode 1 gives 50 + 100 = 150, and mode 2 gives 200 + 100 = 300, which is held at 255 instead
// of wrapping round.
TEST_F(SurfaceTest, DarkAndBrightModesScaleEachColour)
{
    const struct {
        uint8_t mode;
        Bytes second, third;
    } cases[] = {
        {0, {200, 100, 40}, {100, 20, 0}},
        {1, {150, 75, 30}, {75, 15, 0}},    // c / 4 + c / 2
        {2, {255, 150, 60}, {150, 30, 0}},  // c + c / 2, at most 255
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Surface source = keyedSource();
        for (bool alphaTarget : {false, true}) {
            Surface target(createSurface(3, 1, alphaTarget));
            // The short list leaves the fourth byte 0. The comparisons take in all four bytes, so
            // rawPixel has to give 0 there for a surface without alpha.
            const Bytes background = alphaTarget ? Bytes{9, 9, 9, 255} : Bytes{9, 9, 9};
            for (int x = 0; x < 3; ++x)
                putRaw(target->getSDLSurface(), x, 0, background);
            blit(source.get(), target.get(), 255, c.mode);
            Bytes second = c.second, third = c.third;
            // A drawn pixel must leave a target with alpha fully opaque, so the table's missing
            // fourth byte becomes 255 here.
            if (alphaTarget)
                second[3] = third[3] = 255;
            EXPECT_EQ(rawPixel(target->getSDLSurface(), 1, 0), second);
            EXPECT_EQ(rawPixel(target->getSDLSurface(), 2, 0), third);
            // The key pixel stays transparent onto every target.
            EXPECT_EQ(rawPixel(target->getSDLSurface(), 0, 0), background) << alphaTarget;
        }
    }
}

TEST_F(SurfaceTest, AlphaFactorBlendsOntoEveryTarget)
{
    Surface source = keyedSource();
    // Onto a surface with alpha: composed pixel by pixel (w = 255 - a).
    Surface withAlpha(createSurface(3, 1, 1));
    // Without an alpha channel the blit would not take the pixel-by-pixel path that the exact
    // values below belong to.
    ASSERT_TRUE(withAlpha->hasAlpha());
    for (int x = 0; x < 3; ++x)
        putRaw(withAlpha->getSDLSurface(), x, 0, {50, 50, 50, 255});
    blit(source.get(), withAlpha.get(), 102, 0);
    EXPECT_EQ(rawPixel(withAlpha->getSDLSurface(), 0, 0), (Bytes{50, 50, 50, 255}));
    // With alpha 102 the background weighs 255 - 102 = 153. For red that is (20400 + 7650) / 255 =
    // 110; green comes to 70 and blue to 46.
    EXPECT_EQ(rawPixel(withAlpha->getSDLSurface(), 1, 0),
              (Bytes{uint8_t((200 * 102 + 153 * 50) / 255), uint8_t((100 * 102 + 153 * 50) / 255),
                     uint8_t((40 * 102 + 153 * 50) / 255), 255}));

    // Onto a plain 24-bit surface SDL blends (its rounding may differ by a
    // step); the key pixel stays transparent.
    Surface plain(createSurface(3, 1, 0));
    for (int x = 0; x < 3; ++x)
        putRaw(plain->getSDLSurface(), x, 0, {50, 50, 50});
    blit(source.get(), plain.get(), 102, 0);
    EXPECT_EQ(rawPixel(plain->getSDLSurface(), 0, 0), (Bytes{50, 50, 50}));
    const Bytes got = rawPixel(plain->getSDLSurface(), 1, 0);
    // The same blend written as a step from the background towards the source: 50 + 150 * 102 /
    // 255 = 110, then 70, and 50 - 4 = 46 where the source is darker. The product comes before the
    // division, since 102 / 255 alone would be 0 in whole numbers.
    const int expected[3] = {50 + (200 - 50) * 102 / 255, 50 + (100 - 50) * 102 / 255,
                             50 + (40 - 50) * 102 / 255};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], 2) << i;
}

TEST_F(SurfaceTest, AlphaZeroDrawsNothing)
{
    Surface source = keyedSource();
    Surface target(createSurface(3, 1, 1));
    for (int x = 0; x < 3; ++x)
        putRaw(target->getSDLSurface(), x, 0, {7, 8, 9, 255});
    // Factor 0 must leave the target's alpha byte alone as well as its colours, for the key pixel
    // and the coloured ones alike.
    blit(source.get(), target.get(), 0, 0);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(rawPixel(target->getSDLSurface(), x, 0), (Bytes{7, 8, 9, 255}));
}

TEST_F(SurfaceTest, BlitToClipsAndTakesWholeSizeForEmptySourceSides)
{
    Surface source(createSurface(4, 4, 0));
    source->fillRect(0, 0, 4, 4, 10, 20, 30, 255);
    // One corner differs from the rest, so the blits at negative positions can show which source
    // pixel arrived.
    source->setPixel(3, 3, 200, 0, 0, 255);
    Surface target(createSurface(6, 6, 1));
    // Source width and height below 1 mean the whole source.
    const ZYR_RECT from{0, 0, 0, -1};
    // Only the position counts here: the zero size does not stop the copy. The 4 x 4 source put at
    // (4, 4) of a 6 x 6 target is cut to the 2 x 2 pixels that fit.
    const ZYR_RECT to{4, 4, 0, 0};
    source->blitTo(target.get(), &from, &to);
    EXPECT_EQ(rgba(target->getPixel(4, 4)), (std::array<int, 4>{10, 20, 30, 255}));
    EXPECT_EQ(rgba(target->getPixel(5, 5)), (std::array<int, 4>{10, 20, 30, 255}));
    // Just outside the copied area the new surface still reads as zero in all four values, alpha
    // included.
    EXPECT_EQ(rgba(target->getPixel(3, 3)), (std::array<int, 4>{}));

    // A negative target position moves the source origin with it.
    Surface plain(createSurface(2, 2, 0));
    source->blitTo(plain.get(), -2, -2);
    // At -2 the target's (1, 1) shows the source's (3, 3), the marked corner. Had the origin
    // stayed at 0, it would show the plain (10, 20, 30) of (1, 1).
    EXPECT_EQ(rgba(plain->getPixel(1, 1)), (std::array<int, 4>{200, 0, 0, 255}));
    Surface alpha(createSurface(2, 2, 1));
    source->blitTo(alpha.get(), -2, -2);
    EXPECT_EQ(rgba(alpha->getPixel(1, 1)), (std::array<int, 4>{200, 0, 0, 255}));
}

TEST_F(SurfaceTest, BlitClippedLimitsToClipAndTarget)
{
    Surface source(createSurface(4, 4, 0));
    source->fillRect(0, 0, 4, 4, 10, 20, 30, 255);
    Surface target(createSurface(8, 8, 0));
    const ZYR_RECT clip{3, 3, 2, 2};
    // The source would cover 2 to 5 on both axes; the clip starts at 3 and is 2 wide and high, so
    // just 3 and 4 may be drawn. The loop looks at the whole target, so a pixel drawn outside the
    // clip fails too.
    blitClipped(source.get(), target.get(), 2, 2, &clip);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target->getPixel(x, y).red, (x >= 3 && x < 5 && y >= 3 && y < 5) ? 10 : 0)
                << x << "," << y;
}

} // namespace
