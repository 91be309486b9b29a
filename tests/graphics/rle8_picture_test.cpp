// Run-length pictures: encoding and decoding round trips, the byte layout,
// damaged entries refused without reading past them, and drawing in the three
// modes with offsets, clipping and the cached normal copy.
#include "picture_fixture.h"

#include <SDL/SDL.h>

#include "graphics/graph_sdl.h"
#include "graphics/rle8_picture.h"
#include "base/zyr_exception.h"
#include "support/picture_bytes.h"

namespace {

// A picture description: indices and mask, one char per pixel ('.' clear,
// 'a'.. opaque with index 1 + letter - 'a').
struct Art {
    int w = 0, h = 0;
    std::vector<uint8_t> indices, mask;
};

// The width comes from the first row alone, so the list must not be empty and its rows must have
// equal length; otherwise w * h no longer matches the vectors. "ab." gives indices 1, 2, 0 and
// mask 1, 1, 0.
Art art(const std::vector<std::string>& rows)
{
    Art a;
    a.h = int(rows.size());
    a.w = int(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row) {
            a.indices.push_back(c == '.' ? 0 : uint8_t(1 + c - 'a'));
            a.mask.push_back(c == '.' ? 0 : 1);
        }
    return a;
}

std::string encode(const Art& a, int xOffset = 0, int yOffset = 0)
{
    return encodeRLE8Pic(a.w, a.h, xOffset, yOffset, a.indices.data(), a.mask.data());
}

// Decodes from a buffer of exactly the entry's size, so that AddressSanitizer
// sees any read past it.
bool decodeExact(const std::string& entry, RLE8Pixels& out)
{
    // The copy has no spare byte at its end, unlike a string, whose terminating zero would hide a
    // read one past the entry. An empty entry goes in as a null pointer with size 0.
    std::vector<uint8_t> bytes(entry.begin(), entry.end());
    return decodeRLE8Pic(readRLE8Pic(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size())),
                         out);
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

TEST(RLE8Picture, EncodedPicturesDecodeToTheSamePixels)
{
    // A wide picture whose gaps pass a skip byte and whose runs pass a count byte.
    Art wide;
    // Row 0 starts with 600 clear pixels and a skip byte holds at most 255, so the encoder has to
    // spread the gap over at least three skips, such as 255 + 255 + 90. Row 1 stays wholly clear.
    wide.w = 700;
    wide.h = 3;
    wide.indices.assign(size_t(wide.w) * wide.h, 0);
    wide.mask.assign(size_t(wide.w) * wide.h, 0);
    for (int x = 0; x < 100; ++x)
        wide.mask[size_t(600 + x)] = 1, wide.indices[size_t(600 + x)] = uint8_t(x);
    for (int x = 300; x < 500; ++x)
        wide.mask[size_t(2 * 700 + x)] = 1, wide.indices[size_t(2 * 700 + x)] = 77;

    const Art cases[] = {
        art({"a"}),
        art({"...", "...", "..."}),
        art({"abc", "...", ".b.", "c.a"}),
        art({"a.b.c.d", ".......", "abcdefg"}),
        wide,
    };
    for (const Art& a : cases) {
        SCOPED_TRACE(std::to_string(a.w) + "x" + std::to_string(a.h));
        RLE8Pixels out;
        ASSERT_TRUE(decodeExact(encode(a), out));
        EXPECT_EQ(out.width, a.w);
        EXPECT_EQ(out.height, a.h);
        EXPECT_EQ(out.mask, a.mask);
        // The mask is compared in full, but an index counts just where the pixel is opaque; the
        // value under a clear pixel is left open here.
        for (size_t i = 0; i < a.mask.size(); ++i) {
            if (a.mask[i]) {
                ASSERT_EQ(out.indices[i], a.indices[i]) << i;
            }
        }
    }
}

TEST(RLE8Picture, LayoutOfHeaderRowsAndRuns)
{
    // 5 x 2, offsets (3, -4): row 0 ".ab.c", row 1 empty.
    const std::string expected = bytes({5, 0, 2, 0, 3, 0, 0xFC, 0xFF, // header
                                        7, 1, 2, 1, 2, 1, 1, 3,        // row 0: two runs
                                        0});                          // row 1: empty
    // The header is four 16-bit numbers, low byte first, so -4 becomes 0xFC 0xFF. Each row starts
    // with the number of bytes that follow in it, and a run is a skip, a count and that many
    // indices. Row 0 has 7: skip 1, count 2, indices 1 and 2 make four, then skip 1, count 1,
    // index 3 make three.
    EXPECT_EQ(encode(art({".ab.c", "....."}), 3, -4), expected);

    const RLE8Pic pic = readRLE8Pic(reinterpret_cast<const uint8_t*>(expected.data()),
                                    uint32_t(expected.size()));
    ASSERT_TRUE(pic);
    EXPECT_EQ(pictureRect(pic), (ZYR_RECT{-3, 4, 5, 2}));
    EXPECT_EQ(pictureRect(RLE8Pic{}), (ZYR_RECT{0, 0, 0, 0}));

    // The game-data writer's pictures read the same way.
    RLE8Pixels out;
    ASSERT_TRUE(decodeExact(datafolder::makePicture(4, 2, 9), out));
    EXPECT_EQ(out.indices, std::vector<uint8_t>(8, 9));
}

TEST(RLE8Picture, DamagedOrAbsentEntriesAreRefused)
{
    const std::string header21 = bytes({2, 0, 1, 0, 0, 0, 0, 0}); // 2 x 1
    // With a 2 x 1 header the limits are easy to count. In {3, 0, 2, 1, 1} the row has 3 bytes,
    // but skip, count and two indices need 4; the entry does hold the fourth, so the row's own
    // count must stop the run. In {4, 1, 2, 1, 1} the bytes fit, but skip 1 + count 2 reaches 3
    // pixels.
    const struct {
        const char* what;
        std::string entry;
    } cases[] = {
        {"shorter than its header", bytes({2, 0, 1, 0, 0, 0, 0})},
        {"width 0", bytes({0, 0, 1, 0, 0, 0, 0, 0, 0})},
        {"negative height", bytes({2, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0})},
        {"rows missing", header21},
        {"32767 x 32767 with its rows missing", bytes({0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 0, 0, 0})},
        {"row passes the entry", header21 + bytes({4, 0, 2, 1})},
        {"run passes its row's byte count by one", header21 + bytes({3, 0, 2, 1, 1})},
        {"run count byte outside the row", header21 + bytes({1, 0})},
        {"run passes the width", header21 + bytes({4, 1, 2, 1, 1})},
        {"second run passes the width", header21 + bytes({6, 0, 1, 1, 0, 2, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RLE8Pixels out;
        EXPECT_FALSE(decodeExact(c.entry, out));
        EXPECT_TRUE(out.indices.empty());
    }
    // The same row with an exact byte count is fine.
    RLE8Pixels out;
    EXPECT_TRUE(decodeExact(header21 + bytes({4, 0, 2, 1, 1}), out));
}

TEST(RLE8Picture, EveryTruncationAndByteFlipIsSafe)
{
    const std::string entry = encode(art({"ab.cd", ".....", "a.b.c", "abcde"}), 1, 2);
    RLE8Pixels out;
    for (size_t length = 0; length < entry.size(); ++length)
        EXPECT_FALSE(decodeExact(entry.substr(0, length), out)) << length;
    // Flipped bytes: refused or decoded, never read or written out of bounds.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = entry;
        // A fixed seed and arithmetic that wraps at 32 bits give the same damage on each run, so a
        // failure can be repeated. The position comes from bits 8 and up, the new value from the
        // top byte.
        seed = seed * 1103515245u + 12345u;
        // The header is left alone, so the size stays 5 x 4 and a picture that still decodes must
        // have 20 indices.
        const size_t at = kRLE8HeaderSize + (seed >> 8) % (entry.size() - kRLE8HeaderSize);
        damaged[at] = char(seed >> 24);
        if (decodeExact(damaged, out)) {
            EXPECT_EQ(out.indices.size(), 20u);
        }
    }
}

TEST(RLE8Picture, EncoderRefusesWhatTheFormatCannotHold)
{
    Art full;
    full.w = 300;
    full.h = 1;
    full.indices.assign(300, 5);
    full.mask.assign(300, 1); // 300 opaque pixels need more than 255 row bytes
    EXPECT_THROW(encode(full), ZYR_Exception);
    EXPECT_THROW(encodeRLE8Pic(0, 1, 0, 0, nullptr, nullptr), ZYR_Exception);
}

TEST(RLE8Picture, ModeColoursScaleThePalette)
{
    setTestPalette();
    // Red at 63 tells the modes apart and reaches the cap: 63 x 4 = 252, 63 x 3 = 189, and 63 x 6
    // = 378 is held at 255.
    GamePalette[9][0] = 63;
    for (const auto& [mode, factor] : {std::pair{DRAW_NORMAL, 4}, {DRAW_DARK, 3}, {DRAW_BRIGHT, 6}}) {
        const ZYR_COLOR c = rle8Colour(9, mode, 200);
        EXPECT_EQ((std::array<int, 3>{c.red, c.green, c.blue}), paletteRGB(9, factor)) << int(mode);
        EXPECT_EQ(c.alpha, 200);
    }
    EXPECT_EQ(rle8Colour(9, DRAW_BRIGHT, 255).red, 255); // 63 x 6 capped
    // The palette is global and this test has no fixture to reset it, so it is cleared here for
    // the tests that follow.
    std::memset(GamePalette, 0, sizeof GamePalette);
}

using RLE8Draw = PictureTest;

TEST_F(RLE8Draw, DrawsEveryModePixelExactAtItsOffsets)
{
    const Art a = art({"ab.", ".c.", "..d"});
    const std::string entry = encode(a, 2, 1); // lands at (x - 2, y - 1)
    const RLE8Pic pic = readRLE8Pic(reinterpret_cast<const uint8_t*>(entry.data()),
                                    uint32_t(entry.size()));
    for (const auto& [mode, factor] : {std::pair{DRAW_NORMAL, 4}, {DRAW_DARK, 3}, {DRAW_BRIGHT, 6}}) {
        SCOPED_TRACE(int(mode));
        CGraphSDL target(8, 8);
        drawRLE8Pic(&target, 5, 5, pic, &target.bounds, 255, mode, -1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Drawn at (5, 5) with offsets (2, 1), the picture starts at (3, 4). The range
                // tests must come before the mask lookup, as px and py are negative to the left of
                // the picture and above it.
                const int px = x - 3, py = y - 4;
                const bool inside = px >= 0 && px < 3 && py >= 0 && py < 3 &&
                                    a.mask[size_t(py * 3 + px)];
                const std::array<int, 3> want =
                    inside ? paletteRGB(a.indices[size_t(py * 3 + px)], factor)
                           : std::array<int, 3>{0, 0, 0};
                ASSERT_EQ(rgbAt(&target, x, y), want) << x << "," << y;
            }
    }
}

TEST_F(RLE8Draw, ClipLimitsThePixelsAndAlphaBlends)
{
    const Art a = art({"aaaa", "aaaa", "aaaa"});
    const std::string entry = encode(a);
    const RLE8Pic pic = readRLE8Pic(reinterpret_cast<const uint8_t*>(entry.data()),
                                    uint32_t(entry.size()));
    CGraphSDL target(6, 4);
    // The picture covers x 1 to 4 and y 0 to 2; the clip, given as x, y, width and height, leaves
    // x 2 to 3 and y 1 to 2.
    const ZYR_RECT clip{2, 1, 2, 2};
    drawRLE8Pic(&target, 1, 0, pic, &clip, 255, DRAW_NORMAL, -1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool drawn = (y == 1 || y == 2) && (x == 2 || x == 3);
            const std::array<int, 3> want = drawn ? paletteRGB(1, 4) : std::array<int, 3>{};
            EXPECT_EQ(rgbAt(&target, x, y), want) << x << "," << y;
        }

    // Half alpha over white: each component half-way.
    CGraphSDL white(4, 2);
    white.fillRect(0, 0, 4, 2, 255, 255, 255, 255);
    drawRLE8Pic(&white, 0, 0, pic, &white.bounds, 128, DRAW_NORMAL, -1);
    const auto full = paletteRGB(1, 4);
    const auto got = rgbAt(&white, 1, 1);
    // A component of 200 would give (255 * 127 + 200 * 128) / 255 = 227; the tolerance of 1 allows
    // for another way of rounding.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], (255 * 127 + full[i] * 128) / 255, 1) << i;
}

TEST_F(RLE8Draw, CachesANormalCopyOnceAndNothingForDamagedPictures)
{
    applyCacheLimits();
    const Art a = art({"ab", ".c"});
    const std::string entry = encode(a, 0, 0);
    const RLE8Pic pic = readRLE8Pic(reinterpret_cast<const uint8_t*>(entry.data()),
                                    uint32_t(entry.size()));
    CGraphSDL target(4, 4);
    // This draw is dark and translucent, yet the copy checked below holds the normal colours of
    // factor 4: what is stored does not depend on the mode or alpha of the draw that stored it.
    drawRLE8Pic(&target, 0, 0, pic, &target.bounds, 100, DRAW_DARK, 7);
    SDL_Surface* cached = pictureIdCache.find(7);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->format->BitsPerPixel, 24);
    EXPECT_TRUE(cached->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(cached->format->colorkey, 0u);
    // Pixel 'b' has index 2. A 24-bit pixel is three bytes, so rawPixel leaves the fourth at 0.
    EXPECT_EQ(rawPixel(cached, 1, 0), (std::array<uint8_t, 4>{uint8_t(paletteRGB(2, 4)[0]),
                                                              uint8_t(paletteRGB(2, 4)[1]),
                                                              uint8_t(paletteRGB(2, 4)[2]), 0}));
    // A clear pixel holds the colour key 0, which SDL leaves out when it blits.
    EXPECT_EQ(rawPixel(cached, 0, 1), (std::array<uint8_t, 4>{}));
    // A second draw does not replace the stored copy; a negative id is never cached.
    drawRLE8Pic(&target, 0, 0, pic, &target.bounds, 255, DRAW_NORMAL, 7);
    EXPECT_EQ(pictureIdCache.find(7), cached);
    drawRLE8Pic(&target, 0, 0, pic, &target.bounds, 255, DRAW_NORMAL, -3);
    EXPECT_EQ(pictureIdCache.count(), 1u);

    // A damaged picture draws and caches nothing.
    std::string damaged = entry;
    // Byte 8 comes right after the header and is row 0's byte count. Lowering it from 4 to 3 makes
    // the run of two pass its row by one byte.
    damaged[8] = char(damaged[8] - 1);
    const RLE8Pic bad = readRLE8Pic(reinterpret_cast<const uint8_t*>(damaged.data()),
                                    uint32_t(damaged.size()));
    CGraphSDL clean(4, 4);
    drawRLE8Pic(&clean, 0, 0, bad, &clean.bounds, 255, DRAW_NORMAL, 8);
    EXPECT_FALSE(pictureIdCache.holds(8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(rgbAt(&clean, x, y), (std::array<int, 3>{}));
}

} // namespace
