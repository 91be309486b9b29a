// Every blit kind against the pixel rules written out plainly: sources of 24
// bits with a colour key and of 32 bits with alpha, all modes and alpha
// factors, onto 24-bit, 32-bit (window order) and 32-bit-with-alpha targets.
// Odd widths reach the ends of the row loops.
#include "surface_fixture.h"

#include <memory>
#include <random>

#include "graphics/pixel_ops.h"
#include "graphics/surface_factory.h"

namespace {

using Surface = std::unique_ptr<CGraphInterface>;
using Bytes = std::array<uint8_t, 4>;

// A width of 37 leaves 1 pixel over after groups of four and 5 after groups of eight, and a 24-bit
// row takes 111 bytes, which is no multiple of four.
constexpr int kW = 37;
constexpr int kH = 3;

struct Pixel {
    int r = 0, g = 0, b = 0, a = 255;
};

Pixel readPixel(SDL_Surface* s, int x, int y)
{
    const Bytes bytes = rawPixel(s, x, y);
    const SDL_PixelFormat* f = s->format;
    Pixel p;
    p.r = bytes[f->Rshift / 8];
    p.g = bytes[f->Gshift / 8];
    p.b = bytes[f->Bshift / 8];
    // A surface without an alpha mask reads as 255, so the alpha comparison in the test holds
    // there by itself and only bites on targets that store alpha.
    p.a = f->Amask != 0 ? bytes[f->Ashift / 8] : 255;
    return p;
}

void fillRandom(SDL_Surface* s, std::mt19937& random, bool withKeys)
{
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Bytes bytes{};
            for (int i = 0; i < s->format->BytesPerPixel; ++i)
                bytes[i] = uint8_t(random());
            // Three random bytes are all zero about once in 16 million, so key pixels are planted:
            // roughly one in four is made black.
            if (withKeys && random() % 4 == 0)
                bytes = {};
            if (s->format->Amask != 0) {
                const int pick = int(random() % 4);
                // Alpha 0 and 255 take branches of their own in expected(), so each gets about a
                // quarter of the pixels and random values fill the rest.
                bytes[s->format->Ashift / 8] = pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(random());
            }
            putRaw(s, x, y, bytes);
        }
}

int mode(int c, int m)
{
    // The two divisions truncate separately: for 255, mode 1 gives 63 + 127 = 190, while 255 * 3 /
    // 4 would give 191. Mode 2 saturates, so 200 becomes 255 and not 300.
    return m == 1 ? c / 4 + c / 2 : m == 2 ? std::min(c + c / 2, 255) : c;
}

// The expected target pixel after one source pixel is drawn over it.
Pixel expected(const Pixel& source, bool isKey, bool sourceHasAlpha, const Pixel& before,
               bool targetHasAlphaFlag, int factor, int m)
{
    const bool copy = m != 0 || factor != 255;
    Pixel s = source;
    int a = sourceHasAlpha ? source.a : 255;
    if (copy) {
        if (isKey) {
            a = 0;
        } else {
            if (a != 0) {
                s.r = mode(s.r, m);
                s.g = mode(s.g, m);
                s.b = mode(s.b, m);
            }
            // Truncation can turn a faint pixel into an empty one: with factor 1 only alpha 255
            // stays at 1, and 254 already becomes 0.
            a = a * factor / 255;
        }
    }
    Pixel out = before;
    if (targetHasAlphaFlag) {
        // Composition onto a surface with alpha; key pixels stay out.
        if (!copy && isKey && !sourceHasAlpha)
            return out;
        if (a == 0)
            return out;
        // An empty target pixel has no colour worth mixing, so the source pixel is stored with its
        // own alpha, as an opaque source pixel is.
        if (before.a == 0 || a == 255) {
            out = Pixel{s.r, s.g, s.b, a};
            return out;
        }
        // The old pixel keeps the share the new one leaves. Alpha 128 over alpha 100 gives w = 100
        // * 127 / 255 = 49, colours weighted 128 to 49, and a final alpha of 255 - 155 * 127 / 255
        // = 178. The divisor a + w cannot be zero, because a is above 0 here.
        const int w = before.a * (255 - a) / 255;
        auto c = [&](int now, int old) { return std::min((now * a + w * old) / (a + w), 255); };
        return Pixel{c(s.r, before.r), c(s.g, before.g), c(s.b, before.b),
                     255 - (255 - before.a) * (255 - a) / 255};
    }
    // A factor below 255 makes even a colour-keyed source blend; its key pixels then carry alpha 0
    // and leave the target's colours unchanged.
    const bool blend = sourceHasAlpha || (copy && factor != 255);
    if (!copy && isKey && !sourceHasAlpha)
        return out;
    if (blend) {
        // With alpha 128, 200 over 100 gives (25600 + 12700) / 255 = 150. The target's own alpha
        // stays as it was.
        auto c = [&](int now, int old) { return (now * a + old * (255 - a)) / 255; };
        out.r = c(s.r, before.r);
        out.g = c(s.g, before.g);
        out.b = c(s.b, before.b);
        return out;
    }
    if (copy && isKey)
        return out;
    out.r = s.r;
    out.g = s.g;
    out.b = s.b;
    if (sourceHasAlpha)
        out.a = a;
    return out;
}

enum TargetKind { TARGET_24, TARGET_WINDOW_ORDER, TARGET_ALPHA, TARGET_SCREEN };

TEST_F(SurfaceTest, EveryBlitKindFollowsThePixelRules)
{
    ScreenSurface = createScreenSurface(64, 16, 0);
    // The fixed seed makes a failure repeat. One generator runs through all combinations, so the
    // pixels of each depend on the draws before it.
    std::mt19937 random(7);
    int compared = 0;
    for (bool sourceAlpha : {false, true}) {
        for (TargetKind kind : {TARGET_24, TARGET_WINDOW_ORDER, TARGET_ALPHA, TARGET_SCREEN}) {
            for (int m : {0, 1, 2}) {
                for (int factor : {255, 128, 1, 0}) {
                    SCOPED_TRACE(testing::Message() << "source alpha " << sourceAlpha << " target "
                                                    << kind << " mode " << m << " alpha " << factor);
                    Surface source(createSurface(kW, kH, sourceAlpha));
                    fillRandom(source->getSDLSurface(), random, !sourceAlpha);
                    SDL_Surface* target = nullptr;
                    Surface owned;
                    if (kind == TARGET_24 || kind == TARGET_ALPHA) {
                        owned.reset(createSurface(kW, kH, kind == TARGET_ALPHA));
                        target = owned->getSDLSurface();
                    } else if (kind == TARGET_WINDOW_ORDER) {
                        target = SDL_CreateRGBSurface(SDL_SWSURFACE, kW, kH, 32, 0xFF0000, 0xFF00,
                                                      0xFF, 0);
                    } else {
                        target = ScreenSurface->getSDLSurface();
                    }
                    fillRandom(target, random, false);
                    // The blit overwrites the target, so the old pixels must be read first;
                    // expected() mixes with them.
                    Pixel before[kH][kW];
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x)
                            before[y][x] = readPixel(target, x, y);

                    SDL_Rect to{0, 0, 0, 0};
                    SDLBlitWithAlphaMode(source->getSDLSurface(), nullptr, target, &to,
                                         uint8_t(factor), uint8_t(m));

                    // The flag, and not the alpha mask, picks the composition rule in expected().
                    const bool targetAlpha = (target->flags & SDL_SRCALPHA) != 0;
                    for (int y = 0; y < kH; ++y) {
                        for (int x = 0; x < kW; ++x) {
                            const Bytes raw = rawPixel(source->getSDLSurface(), x, y);
                            const bool isKey = !sourceAlpha && raw[0] == 0 && raw[1] == 0 &&
                                               raw[2] == 0;
                            const Pixel want = expected(readPixel(source->getSDLSurface(), x, y),
                                                        isKey, sourceAlpha, before[y][x],
                                                        targetAlpha, factor, m);
                            const Pixel got = readPixel(target, x, y);
                            ASSERT_EQ((std::array<int, 4>{got.r, got.g, got.b, got.a}),
                                      (std::array<int, 4>{want.r, want.g, want.b, want.a}))
                                << "pixel " << x << "," << y;
                            ++compared;
                        }
                    }
                    // This target alone has no owner here. The others belong to the smart pointer
                    // or are the screen, which the next combination fills anew.
                    if (kind == TARGET_WINDOW_ORDER)
                        SDL_FreeSurface(target);
                }
            }
        }
    }
    // 2 source kinds, 4 targets, 3 modes and 4 factors of 111 pixels make 10656 comparisons, so a
    // loop that skips its body cannot pass unnoticed.
    EXPECT_EQ(compared, 2 * 4 * 3 * 4 * kW * kH);
}

} // namespace
