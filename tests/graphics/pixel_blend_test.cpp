// One blended pixel on every kind of surface, and reading pixels back.
#include "surface_fixture.h"

#include <cstring>
#include <memory>

#include "graphics/pixel_ops.h"
#include "graphics/surface_factory.h"

namespace {

using Surface = std::unique_ptr<CGraphInterface>;

// The rules written out plainly, as the reference for the fast paths.
int mix(int old, int now, int a)
{
    // Each term is rounded down by itself, so the sum can be one lower than a single division
    // would give: 100 over 100 at alpha 128 gives 49 + 50 = 99.
    return old * (255 - a) / 255 + now * a / 255;
}

TEST_F(SurfaceTest, PixelOn24BitSurfaceBlendsExceptOverBlack)
{
    Surface s(createSurface(4, 1, 0));
    SDL_Surface* sdl = s->getSDLSurface();
    ASSERT_EQ(sdl->format->BytesPerPixel, 3);
    const struct {
        // The 24-bit cases name three bytes, which leaves the fourth 0; rawPixel has to return 0
        // there too for the comparison to hold.
        std::array<uint8_t, 4> before;
        uint8_t r, g, b, a;
        std::array<uint8_t, 4> after;
    } cases[] = {
        {{200, 100, 0}, 10, 20, 30, 128,
         {uint8_t(mix(200, 10, 128)), uint8_t(mix(100, 20, 128)), uint8_t(mix(0, 30, 128))}},
        {{200, 100, 0}, 10, 20, 30, 255, {10, 20, 30}},
        {{200, 100, 0}, 10, 20, 30, 0, {200, 100, 0}},
        // Over the colour key a translucent pixel is stored at full strength.
        {{0, 0, 0}, 10, 20, 30, 128, {10, 20, 30}},
        {{0, 0, 1}, 100, 100, 100, 51, {uint8_t(mix(0, 100, 51)), uint8_t(mix(0, 100, 51)),
                                         uint8_t(mix(1, 100, 51))}},
    };
    // The last case is one blue step away from the colour key and must still blend: 100 * 51 / 255
    // = 20 in each component, where a pixel taken for black would end at 100.
    for (const auto& c : cases) {
        putRaw(sdl, 1, 0, c.before);
        s->setPixel(1, 0, c.r, c.g, c.b, c.a);
        EXPECT_EQ(rawPixel(sdl, 1, 0), c.after) << int(c.a);
    }
}

TEST_F(SurfaceTest, PixelOn32BitSurfaceComposesAlpha)
{
    Surface s(createSurface(2, 1, 1));
    SDL_Surface* sdl = s->getSDLSurface();
    ASSERT_EQ(sdl->format->BytesPerPixel, 4);
    const struct {
        std::array<uint8_t, 4> before;
        uint8_t r, g, b, a;
        std::array<uint8_t, 4> after;
    } cases[] = {
        {{1, 2, 3, 200}, 50, 60, 70, 0, {1, 2, 3, 200}},       // alpha 0 leaves it
        {{1, 2, 3, 0}, 50, 60, 70, 100, {50, 60, 70, 100}},    // over alpha 0: as it comes
        {{1, 2, 3, 200}, 50, 60, 70, 255, {50, 60, 70, 255}},  // opaque: as it comes
        // Over an opaque pixel: w = 255 - a, the result is opaque.
        {{200, 100, 0, 255}, 0, 255, 50, 128,
         {uint8_t((0 * 128 + 127 * 200) / 255), uint8_t((255 * 128 + 127 * 100) / 255),
          uint8_t((50 * 128 + 127 * 0) / 255), 255}},
    };
    // In the last case the whole sum is divided once, unlike in mix(): red 25400 / 255 = 99, green
    // 45340 / 255 = 177, blue 6400 / 255 = 25.
    for (const auto& c : cases) {
        putRaw(sdl, 0, 0, c.before);
        s->setPixel(0, 0, c.r, c.g, c.b, c.a);
        EXPECT_EQ(rawPixel(sdl, 0, 0), c.after) << int(c.a);
    }
}

TEST_F(SurfaceTest, PixelCompositionMatchesTheRuleForEveryAlphaPair)
{
    Surface s(createSurface(1, 1, 1));
    SDL_Surface* sdl = s->getSDLSurface();
    int checked = 0;
    // The bounds leave out a new alpha of 0 or 255 and an old alpha of 0, whose separate results
    // the test above checks. Starting a at 1 also keeps the divisor a + w above 0.
    for (int da = 1; da < 256; da += 7) {
        for (int a = 1; a < 255; a += 3) {
            for (int old : {0, 1, 77, 128, 254, 255}) {
                const int now = 255 - old / 2;
                putRaw(sdl, 0, 0, {uint8_t(old), uint8_t(old), uint8_t(old), uint8_t(da)});
                s->setPixel(0, 0, uint8_t(now), uint8_t(now), uint8_t(now), uint8_t(a));
                // The old pixel keeps the share of its alpha that the new one lets through. With
                // da 253, a 127, old 77 and now 217, w is 126, the colour (27559 + 9702) / 253 =
                // 147 and the alpha 255 - 256 / 255 = 254. The colour is divided by a + w = 253,
                // not by the resulting alpha, as the two round differently.
                const int w = da * (255 - a) / 255;
                const int colour = std::min((now * a + w * old) / (a + w), 255);
                const int alpha = 255 - (255 - da) * (255 - a) / 255;
                const auto got = rawPixel(sdl, 0, 0);
                ASSERT_EQ(got[0], colour) << "da " << da << " a " << a << " old " << old;
                ASSERT_EQ(got[3], alpha) << "da " << da << " a " << a;
                ++checked;
            }
        }
    }
    // The loops make 37 * 85 * 6 = 18870 checks; this fails if changed bounds or steps leave them
    // almost empty.
    EXPECT_GT(checked, 1000);
}

TEST_F(SurfaceTest, SetPixelOutsideTheSurfaceDoesNothing)
{
    Surface s(createSurface(3, 2, 0));
    // Each point lies one step past one edge; reading the pixels back shows that no write wrapped
    // round into the surface.
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}})
        s->setPixel(x, y, 255, 255, 255, 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(rawPixel(s->getSDLSurface(), x, y), (std::array<uint8_t, 4>{}));
}

TEST_F(SurfaceTest, GetPixelReadsComponentsAndIsZeroOutside)
{
    Surface opaque(createSurface(2, 2, 0));
    putRaw(opaque->getSDLSurface(), 1, 1, {10, 20, 30});
    // A 3-byte pixel stores no alpha, so getPixel has to report it as opaque.
    EXPECT_EQ(rgba(opaque->getPixel(1, 1)), (std::array<int, 4>{10, 20, 30, 255}));
    // Red is the lowest byte of packed and alpha the highest, here 0xFF1E140A.
    EXPECT_EQ(opaque->getPixel(1, 1).packed, 10u | 20u << 8 | 30u << 16 | 255u << 24);

    Surface translucent(createSurface(2, 2, 1));
    putRaw(translucent->getSDLSurface(), 0, 1, {10, 20, 30, 40});
    EXPECT_EQ(rgba(translucent->getPixel(0, 1)), (std::array<int, 4>{10, 20, 30, 40}));

    // Alpha is 0 as well, which tells a point outside from a black pixel inside, whose alpha reads
    // 255.
    for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, 2}}) {
        const ZYR_COLOR outside = opaque->getPixel(x, y);
        EXPECT_EQ(rgba(outside), (std::array<int, 4>{}));
        EXPECT_EQ(outside.packed, 0u);
    }
}

TEST_F(SurfaceTest, WindowSurfaceIsWrittenAndReadThroughItsFormat)
{
    ScreenSurface = createScreenSurface(64, 48, 0);
    SDL_Surface* sdl = ScreenSurface->getSDLSurface();
    ASSERT_NE(sdl, nullptr);
    ASSERT_GE(sdl->format->BytesPerPixel, 3);
    ScreenSurface->setPixel(5, 5, 200, 100, 50, 255);
    EXPECT_EQ(rgba(ScreenSurface->getPixel(5, 5)), (std::array<int, 4>{200, 100, 50, 255}));
    uint8_t r, g, b;
    SDL_LockSurface(sdl);
    // The address is worked out by hand, as a check independent of getPixel. Rows are pitch bytes
    // apart, which can be more than the width needs.
    const uint8_t* p = static_cast<const uint8_t*>(sdl->pixels) + 5 * sdl->pitch +
                       5 * sdl->format->BytesPerPixel;
    // Starting from 0 keeps the top byte defined when the window has only 3 bytes per pixel.
    uint32_t value = 0;
    std::memcpy(&value, p, sdl->format->BytesPerPixel);
    SDL_UnlockSurface(sdl);
    SDL_GetRGB(value, sdl->format, &r, &g, &b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{200, 100, 50}));

    // On the window even a black pixel is blended, never stored as it comes.
    ScreenSurface->setPixel(6, 5, 0, 0, 0, 255);
    ScreenSurface->setPixel(6, 5, 200, 100, 50, 128);
    // The blend gives 100, 50, 25; the off-screen rule for black would have stored 200, 100, 50.
    EXPECT_EQ(rgba(ScreenSurface->getPixel(6, 5)),
              (std::array<int, 4>{mix(0, 200, 128), mix(0, 100, 128), mix(0, 50, 128), 255}));
}

TEST_F(SurfaceTest, ColourKeyOfAnOffscreenSurfaceIsOpaqueBlack)
{
    Surface s(createSurface(2, 2, 0));
    EXPECT_EQ(s->getColorKey().packed, 0xFF000000u);
    EXPECT_EQ(rgba(s->getColorKey()), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST_F(SurfaceTest, MapRGBAUsesTheSurfaceFormat)
{
    Surface s(createSurface(1, 1, 1));
    EXPECT_EQ(s->mapRGBA(1, 2, 3, 4), 0x04030201u);
}

} // namespace
