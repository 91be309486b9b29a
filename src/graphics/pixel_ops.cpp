// Pixels, blending and transforms of the software surfaces.
#include "graphics/pixel_ops.h"
#include "graphics/graphics_seams.h"

#include <SDL/SDL.h>
#include <SDL/SDL_gfxPrimitives.h>
#include <SDL/SDL_rotozoom.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "graphics/graph_sdl.h"
#include "graphics/row_kernel.h"
#include "base/log.h"
#include "graphics/surface_factory.h"

namespace {

// x / 255 for 0 <= x <= 255 * 255, without a division.
constexpr uint32_t div255(uint32_t x)
{
    // Adding x >> 8 makes up for shifting by 8, which divides by 256 instead of 255. With x =
    // 65025: 65025 + 1 + 254 = 65280, and 65280 >> 8 = 255; with x = 254 the sum is 255 and the
    // result 0.
    return (x + 1 + (x >> 8)) >> 8;
}

// Tries the whole promised range at compile time, so a change to div255 that is off by one for a
// single value stops the build. The blending code relies on this exactness, and several row
// kernels repeat the formula inline.
constexpr bool div255IsExact()
{
    for (uint32_t x = 0; x <= 255u * 255u; ++x)
        if (div255(x) != x / 255)
            return false;
    return true;
}
static_assert(div255IsExact());

// ceil(2^32 / d) for d = 1 .. 510: n / d == (n * table[d]) >> 32 for every
// n <= 255 * d (the error n / 2^32 stays below 1 / d).
struct ReciprocalTable {
    // Entry 0 stays 0, so a divisor of 0 would give 0 and not a fault; callers still have to pass
    // a divisor of at least 1 for a meaningful quotient.
    uint64_t value[511] = {};
    constexpr ReciprocalTable()
    {
        // Adding d - 1 before dividing rounds up. For d = 3 the entry is 1431655766, and 8 *
        // 1431655766 >> 32 gives 2, as 8 / 3 does; an entry rounded down would turn exact
        // quotients such as 9 / 3 into 2.
        for (uint64_t d = 1; d < 511; ++d)
            value[d] = ((uint64_t(1) << 32) + d - 1) / d;
    }
};
constexpr ReciprocalTable kReciprocal;

// Needs d in 1 .. 510 and n <= 255 * d. The table entries are 64 bits wide, so the product is
// formed in 64 bits and keeps the high half that holds the quotient.
inline uint32_t divideSmall(uint32_t n, uint32_t d)
{
    return uint32_t((n * kReciprocal.value[d]) >> 32);
}

// How pixels are written into one target surface; worked out once per blit.
struct PixelTarget {
    // The kind decides how blendPixel writes: WINDOW and BYTES3 have no alpha to keep up, BYTES4
    // composes alpha too, and the MAPPED kinds store a value mapped by SDL without mixing.
    enum Kind { WINDOW, BYTES3, BYTES4, MAPPED1, MAPPED2, UNKNOWN };
    Kind kind = UNKNOWN;
    SDL_Surface* surface = nullptr;
    int bytesPerPixel = 0;
    int red = 0, green = 1, blue = 2; // byte offsets of the colours
    int alpha = -1;                   // byte offset of alpha, -1 when none
};

// Turns a channel's bit position into its byte position within the pixel, as little-endian memory
// lays it out: a shift of 16 gives byte 2. It holds only for channels that start on a byte
// boundary.
int byteOffset(uint32_t mask, uint8_t shift)
{
    (void)mask;
    return shift / 8;
}

// Callers work this out once and then pass it to blendPixel for each pixel. For surfaces of one or
// two bytes the offsets keep their defaults, which the MAPPED kinds do not read.
PixelTarget describeTarget(SDL_Surface* surface)
{
    PixelTarget t;
    t.surface = surface;
    const SDL_PixelFormat* f = surface->format;
    t.bytesPerPixel = f->BytesPerPixel;
    if (t.bytesPerPixel >= 3) {
        t.red = byteOffset(f->Rmask, f->Rshift);
        t.green = byteOffset(f->Gmask, f->Gshift);
        t.blue = byteOffset(f->Bmask, f->Bshift);
        t.alpha = f->Amask != 0 ? byteOffset(f->Amask, f->Ashift) : -1;
    }
    // The window is tested before the plain sizes. Otherwise a 32-bit window would be taken as
    // BYTES4, and drawing would compose with, and write to, its fourth byte.
    if (isWindowSDLSurface(surface) && t.bytesPerPixel >= 3)
        t.kind = PixelTarget::WINDOW;
    else if (t.bytesPerPixel == 3)
        t.kind = PixelTarget::BYTES3;
    else if (t.bytesPerPixel == 4)
        t.kind = PixelTarget::BYTES4;
    else if (t.bytesPerPixel == 1)
        t.kind = PixelTarget::MAPPED1;
    else if (t.bytesPerPixel == 2)
        t.kind = PixelTarget::MAPPED2;
    return t;
}

// Each product is rounded down on its own, so the result can be one below a blend that divides the
// sum once: 100 over 100 with a = 128 gives 49 + 50 = 99. The two parts are at most 255 - a and a,
// so the byte cannot overflow.
inline uint8_t mixByte(uint8_t old, uint8_t now, uint32_t a)
{
    return uint8_t(div255(old * (255 - a)) + div255(now * a));
}

// The colour channels of a pixel without alpha: stored as they are, or mixed
// with the old pixel by `a`.
inline void storeOrMixRGB(const PixelTarget& t, uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                          bool store)
{
    if (store) {
        p[t.red] = r;
        p[t.green] = g;
        p[t.blue] = b;
    } else {
        p[t.red] = mixByte(p[t.red], r, a);
        p[t.green] = mixByte(p[t.green], g, a);
        p[t.blue] = mixByte(p[t.blue], b, a);
    }
}

// Writes one pixel by the rules of the target's kind. The address must lie in a locked surface;
// nothing is clipped here. The alpha passed in is the final one, with any surface or fade factor
// already multiplied in.
inline void blendPixel(const PixelTarget& t, uint8_t* p, uint8_t r, uint8_t g, uint8_t b,
                       uint8_t a)
{
    switch (t.kind) {
    case PixelTarget::WINDOW:
        storeOrMixRGB(t, p, r, g, b, a, a == 255);
        return;
    case PixelTarget::BYTES3:
        // A black destination takes the colour as it is.
        storeOrMixRGB(t, p, r, g, b, a, a == 255 || (p[0] == 0 && p[1] == 0 && p[2] == 0));
        return;
    case PixelTarget::BYTES4: {
        // A fully transparent pixel has to leave before the next test. Over an empty destination
        // (da == 0) it would otherwise store its invisible colours.
        if (a == 0)
            return;
        // A 32-bit surface without an alpha mask counts as opaque, so the formulas below turn into
        // an ordinary blend over it.
        const uint32_t da = t.alpha >= 0 ? p[t.alpha] : 255;
        // With nothing visible underneath, or an opaque new pixel, there is nothing to mix, and
        // the colours are stored unchanged together with their alpha.
        if (da == 0 || a == 255) {
            p[t.red] = r;
            p[t.green] = g;
            p[t.blue] = b;
            // Without an alpha channel the spare byte is cleared. The four byte offsets 0 to 3 add
            // up to 6, so subtracting the three colour offsets leaves the fourth: colours at 2, 1
            // and 0 give byte 3.
            if (t.alpha >= 0)
                p[t.alpha] = a;
            else
                p[6 - t.red - t.green - t.blue] = 0;
            return;
        }
        // w is the share of the old pixel that still shows through the new one. With da = 128 and
        // a = 128 it is 128 * 127 / 255 = 63, and sum is 191. As a is at least 1 here and w at
        // most 255 - a, sum stays within 1 .. 255.
        const uint32_t w = div255(da * (255 - a));
        const uint32_t sum = a + w;
        // The colours are not stored multiplied by alpha, so the weighted sum is divided by the
        // total weight. White over black with the weights 128 and 63 gives 255 * 128 / 191 = 170.
        // The numerator is at most 255 * sum, the range divideSmall needs.
        auto compose = [&](uint8_t now, uint8_t old) {
            const uint32_t v = divideSmall(now * uint32_t(a) + w * old, sum);
            return uint8_t(v > 255 ? 255 : v);
        };
        p[t.red] = compose(r, p[t.red]);
        p[t.green] = compose(g, p[t.green]);
        p[t.blue] = compose(b, p[t.blue]);
        // The new alpha is what is left after both layers have let light through: for 128 over 128
        // it is 255 - 127 * 127 / 255 = 192. It is computed after the colours, which use the old
        // alpha through da and w.
        if (t.alpha >= 0)
            p[t.alpha] = uint8_t(255 - div255((255 - da) * (255 - a)));
        return;
    }
    // Surfaces of one or two bytes get the colour SDL maps into their palette or masks. The old
    // pixel plays no part, so a partial alpha does not blend here.
    case PixelTarget::MAPPED1:
        *p = uint8_t(SDL_MapRGBA(t.surface->format, r, g, b, a));
        return;
    case PixelTarget::MAPPED2:
        *reinterpret_cast<uint16_t*>(p) = uint16_t(SDL_MapRGBA(t.surface->format, r, g, b, a));
        return;
    // Reached only for a pixel size outside 1 to 4 bytes. It logs once for each pixel drawn, not
    // once for each blit.
    case PixelTarget::UNKNOWN:
        logError("Error: Unknown video mode in drawPixelWithoutLock. BPP = %d. \n",
                 t.bytesPerPixel);
        return;
    }
}

// Steps by pitch and not by width times pixel size, since rows may be padded. There is no range
// check: callers clip first, and read the address only while the surface is locked.
inline uint8_t* pixelAddress(SDL_Surface* s, int x, int y)
{
    return static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
}

// Reads one pixel's red, green, blue and alpha through the surface's format.
struct PixelSource {
    SDL_Surface* surface = nullptr;
    int bytesPerPixel = 0;
    int red = 0, green = 1, blue = 2, alpha = -1;
    // When false, pixels of one or two bytes go through SDL_GetRGB, which knows the palette or the
    // packed masks.
    bool direct = false; // 3 or 4 bytes: read the bytes at the offsets

    explicit PixelSource(SDL_Surface* s) : surface(s)
    {
        const SDL_PixelFormat* f = s->format;
        bytesPerPixel = f->BytesPerPixel;
        direct = bytesPerPixel >= 3;
        if (direct) {
            red = f->Rshift / 8;
            green = f->Gshift / 8;
            blue = f->Bshift / 8;
            // Only a 4-byte pixel with an alpha mask has an alpha byte to read; for the rest
            // read() reports 255.
            alpha = bytesPerPixel == 4 && f->Amask != 0 ? f->Ashift / 8 : -1;
        }
    }

    // The pixel's value in the surface's format (what a colour key is).
    uint32_t rawValue(const uint8_t* p) const
    {
        // Three-byte pixels are put together low byte first, to match how SDL stores a 24-bit
        // colour key. Reading four bytes instead would take in the next pixel, or run past the end
        // of the row.
        switch (bytesPerPixel) {
        case 1: return *p;
        case 2: return *reinterpret_cast<const uint16_t*>(p);
        case 3: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        }
    }

    void read(const uint8_t* p, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const
    {
        if (direct) {
            r = p[red];
            g = p[green];
            b = p[blue];
            a = alpha >= 0 ? p[alpha] : 255;
            return;
        }
        // The small formats carry their colour as a palette index or as packed bits, so SDL
        // unpacks it. Their pixels count as opaque.
        const uint32_t value = bytesPerPixel == 1 ? *p : *reinterpret_cast<const uint16_t*>(p);
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        a = 255;
    }
};

// Holds the surface lock for one scope, so that each early return releases it. SDL surface locks
// nest, so taking one on a surface that is already locked is allowed. Check ok() before touching
// pixels.
class SurfaceLock {
public:
    explicit SurfaceLock(SDL_Surface* s) : surface_(s), locked_(SDL_LockSurface(s) == 0) {}
    ~SurfaceLock()
    {
        // Only a lock that succeeded is released; an unlock without its lock would upset SDL's
        // count for an outer holder.
        if (locked_)
            SDL_UnlockSurface(surface_);
    }
    // A copy would release the same lock a second time.
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool ok() const { return locked_; }

private:
    SDL_Surface* surface_;
    bool locked_;
};

// Describes the 32-bit layout with red in the lowest byte and alpha in the highest. prepareCopy
// takes its pixels apart by these fixed shifts, so the two have to change together.
SDL_PixelFormat rgbaFormat()
{
    SDL_PixelFormat f;
    // Zeroing leaves the palette null and the channel losses 0, which is right for channels of a
    // full 8 bits.
    std::memset(&f, 0, sizeof f);
    f.BitsPerPixel = 32;
    f.BytesPerPixel = 4;
    f.Rmask = 0xFF;
    f.Gmask = 0xFF00;
    f.Bmask = 0xFF0000;
    f.Amask = 0xFF000000;
    f.Rshift = 0;
    f.Gshift = 8;
    f.Bshift = 16;
    f.Ashift = 24;
    f.alpha = 255;
    return f;
}

// Whole-surface rectangle clipped by an optional rectangle.
SDL_Rect clipToSurface(const SDL_Rect* rect, const SDL_Surface* s)
{
    // The edges are worked out in int, because an SDL_Rect holds 16-bit fields and x + w could
    // wrap in them.
    int x = 0, y = 0, w = s->w, h = s->h;
    if (rect != nullptr) {
        x = rect->x;
        y = rect->y;
        w = rect->w;
        h = rect->h;
    }
    // Works with both edges and not with a width, so that a cut on the left also shortens the
    // result: x = -5 and w = 20 on a surface 10 wide gives 0 .. 10. A rectangle wholly outside
    // ends with size 0, not a negative one.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, s->w), y1 = std::min(y + h, s->h);
    SDL_Rect r;
    r.x = Sint16(x0);
    r.y = Sint16(y0);
    r.w = Uint16(std::max(x1 - x0, 0));
    r.h = Uint16(std::max(y1 - y0, 0));
    return r;
}

// The pixel changes of the alpha and mode copy, over the part that is drawn.
void prepareCopy(SDL_Surface* copy, const SDL_Rect& part, uint8_t alpha, uint8_t mode)
{
    // Expects the copy in the layout of rgbaFormat and already locked. The source itself is never
    // changed, only this copy.
    const bool keyed = (copy->flags & SDL_SRCCOLORKEY) != 0;
    // The key is compared with its alpha bits set, so only opaque pixels of the key colour match.
    // A half transparent pixel of the same colour is kept and drawn.
    const uint32_t key = copy->format->colorkey | 0xFF000000u;
    for (int y = part.y; y < part.y + part.h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(copy->pixels) +
                                                    y * copy->pitch);
        for (int x = part.x; x < part.x + part.w; ++x) {
            uint32_t v = row[x];
            // Key pixels become fully transparent, with zero colour, before the mode can shift
            // their colour away from the key.
            if (keyed && v == key) {
                row[x] = 0;
                continue;
            }
            uint32_t a = v >> 24;
            if (a == 0)
                continue;
            uint32_t c0 = v & 0xFF, c1 = (v >> 8) & 0xFF, c2 = (v >> 16) & 0xFF;
            // Mode 1 darkens to about three quarters, with each part rounded down: 200 becomes 50
            // + 100 = 150 and 3 becomes 0 + 1 = 1. Mode 2 brightens by half and stops at 255.
            // takePixel and applyMode hold the same sums and must stay in step, or a picture would
            // change with the path that draws it.
            if (mode == 1) {
                c0 = c0 / 4 + c0 / 2;
                c1 = c1 / 4 + c1 / 2;
                c2 = c2 / 4 + c2 / 2;
            } else if (mode == 2) {
                c0 = std::min<uint32_t>(c0 + c0 / 2, 255);
                c1 = std::min<uint32_t>(c1 + c1 / 2, 255);
                c2 = std::min<uint32_t>(c2 + c2 / 2, 255);
            }
            // The pixel's own alpha and the factor multiply: 128 with a factor of 128 gives 16384
            // / 255 = 64.
            if (alpha != 255)
                a = div255(a * alpha);
            row[x] = c0 | c1 << 8 | c2 << 16 | a << 24;
        }
    }
}

// Composes source pixels onto a target with surface alpha, one by one.  With
// `honourKey`, key pixels stay out unless the source's alpha channel is in
// use (as in the direct blits); a prepared copy has made them transparent
// already.
void composeOnto(SDL_Surface* source, const SDL_Rect* sourceRect, SDL_Surface* target,
                 const SDL_Rect* targetRect, bool honourKey)
{
    // The source rectangle is clipped first and the target position follows, so the pixels that
    // remain land where they would have without clipping.
    SDL_Rect from = clipToSurface(sourceRect, source);
    int tx = targetRect != nullptr ? targetRect->x : 0;
    int ty = targetRect != nullptr ? targetRect->y : 0;
    // A source rectangle that started outside the source moves the target too.
    if (sourceRect != nullptr) {
        // A rectangle starting at x = -5 is cut to 0, so the target moves right by the 5 columns
        // that do not exist.
        tx += from.x - sourceRect->x;
        ty += from.y - sourceRect->y;
    }
    int sx = from.x, sy = from.y, w = from.w, h = from.h;
    // A target position left of the surface skips source columns: tx = -3 moves sx forward by 3
    // and shortens w by 3. The same is done for rows below.
    if (tx < 0) {
        sx -= tx;
        w += tx;
        tx = 0;
    }
    if (ty < 0) {
        sy -= ty;
        h += ty;
        ty = 0;
    }
    // The limit is the whole target, not its clip rectangle; directBlit uses the same limit for
    // targets with alpha. After this step w or h may be zero or negative, which means nothing is
    // visible.
    w = std::min(w, target->w - tx);
    h = std::min(h, target->h - ty);
    if (w <= 0 || h <= 0)
        return;

    SurfaceLock sourceLock(source);
    SurfaceLock targetLock(target);
    if (!sourceLock.ok() || !targetLock.ok())
        return;
    const PixelSource in(source);
    const PixelTarget out = describeTarget(target);
    const int inStep = in.bytesPerPixel, outStep = out.bytesPerPixel;
    // Alpha bits are left out of the key comparison, so a pixel of the key colour matches whatever
    // its alpha byte holds.
    const uint32_t colourBits = ~source->format->Amask;
    const bool keyed = honourKey && (source->flags & SDL_SRCCOLORKEY) != 0 &&
                       !((source->flags & SDL_SRCALPHA) != 0 && source->format->Amask != 0);
    const uint32_t key = source->format->colorkey & colourBits;
    for (int j = 0; j < h; ++j) {
        const uint8_t* s = pixelAddress(source, sx, sy + j);
        uint8_t* d = pixelAddress(target, tx, ty + j);
        for (int i = 0; i < w; ++i, s += inStep, d += outStep) {
            if (keyed && (in.rawValue(s) & colourBits) == key)
                continue;
            uint8_t r, g, b, a;
            in.read(s, r, g, b, a);
            // Each pixel goes through blendPixel with its own alpha. Formats without alpha arrive
            // as 255 and so overwrite the target.
            blendPixel(out, d, r, g, b, a);
        }
    }
}


// --- Direct blits between byte-addressed formats -----------------------------
//
// The common blits (the game's own 24- and 32-bit formats and the window's
// 32-bit format) run in loops over locked memory instead of going through a
// copy of the source or SDL's generic converters.  They give SDL's results for
// keyed and opaque copies, blend per-pixel alpha exactly (x / 255 rounding
// down) and follow drawPixelWithoutLock onto surfaces with alpha.

// A format whose colours (and alpha) are whole bytes.
struct ByteLayout {
    // Holds offsets only for formats that byteLayout accepts. Those have whole-byte channels, so
    // the direct loops can load and store single bytes without shifting or masking.
    int bytes = 0;
    int red = 0, green = 0, blue = 0, alpha = -1;
    uint32_t colourMask = 0; // bits compared for the colour key
};

bool byteLayout(const SDL_Surface* s, ByteLayout& out)
{
    const SDL_PixelFormat* f = s->format;
    // Paletted surfaces and other pixel sizes are refused, and the caller then falls back to SDL.
    if ((f->BytesPerPixel != 3 && f->BytesPerPixel != 4) || f->palette != nullptr)
        return false;
    // A channel qualifies when its mask is exactly eight bits on a byte boundary: 0xFF00 with
    // shift 8 passes, while a 5-bit or 6-bit channel does not.
    auto whole = [](uint32_t mask, uint8_t shift) {
        return shift % 8 == 0 && mask == (0xFFu << shift);
    };
    if (!whole(f->Rmask, f->Rshift) || !whole(f->Gmask, f->Gshift) || !whole(f->Bmask, f->Bshift))
        return false;
    if (f->Amask != 0 && !whole(f->Amask, f->Ashift))
        return false;
    out.bytes = f->BytesPerPixel;
    out.red = f->Rshift / 8;
    out.green = f->Gshift / 8;
    out.blue = f->Bshift / 8;
    out.alpha = f->Amask != 0 ? f->Ashift / 8 : -1;
    // With alpha in the top byte the mask is 0x00FFFFFF. The key and the pixel must both be masked
    // with it before they are compared.
    out.colourMask = (f->BytesPerPixel == 3 ? 0xFFFFFFu : 0xFFFFFFFFu) & ~f->Amask;
    return true;
}

// Source and target areas of one blit, already clipped.
struct BlitArea {
    int sx = 0, sy = 0, tx = 0, ty = 0, w = 0, h = 0;
};

// Cuts one axis of a blit (target start, source start, length) to the limit
// from `start` for `size`.
void clipToLimit(int& target, int& source, int& length, int start, int size)
{
    // With a limit starting at 10 for 20, a target of 5, source 0 and length 30 lose 5 in front
    // (target 10, source 5, length 25) and then 5 at the end (length 20). A span outside the limit
    // ends with a length of 0 or less, which callers test.
    const int before = start - target;
    if (before > 0) {
        length -= before;
        target += before;
        source += before;
    }
    const int after = target + length - (start + size);
    if (after > 0)
        length -= after;
}

// Clips as SDL_BlitSurface does: the source rectangle to the source (moving
// the target by what was cut on the left and top), then the target to limit.
BlitArea clipBlit(const SDL_Surface* source, const SDL_Rect* sourceRect, const SDL_Rect* targetRect,
                  const SDL_Rect& limit)
{
    BlitArea a;
    a.tx = targetRect != nullptr ? targetRect->x : 0;
    a.ty = targetRect != nullptr ? targetRect->y : 0;
    if (sourceRect != nullptr) {
        a.sx = sourceRect->x;
        a.sy = sourceRect->y;
        a.w = sourceRect->w;
        a.h = sourceRect->h;
        // Only a cut on the left or top moves the target. What sticks out on the right or bottom
        // is simply dropped by the two minimums below.
        if (a.sx < 0) {
            a.w += a.sx;
            a.tx -= a.sx;
            a.sx = 0;
        }
        if (a.sy < 0) {
            a.h += a.sy;
            a.ty -= a.sy;
            a.sy = 0;
        }
        a.w = std::min(a.w, source->w - a.sx);
        a.h = std::min(a.h, source->h - a.sy);
    } else {
        a.w = source->w;
        a.h = source->h;
    }
    // The limit is applied last, to the target position already corrected for the source cut. In
    // the other order that shift could push pixels back outside the limit.
    clipToLimit(a.tx, a.sx, a.w, limit.x, limit.w);
    clipToLimit(a.ty, a.sy, a.h, limit.y, limit.h);
    return a;
}

template <int N>
using Stride = std::integral_constant<int, N>;

// Calls pixel(source address, target address) over the area, with the pixel
// sizes known to the compiler.
template <typename Pixel>
void forEachPixel(SDL_Surface* source, SDL_Surface* target, const BlitArea& a, Pixel pixel)
{
    // Both surfaces must be locked, the area clipped, and both pixel sizes 3 or 4. The strides are
    // passed as types, so each of the four pairings below gets its own loop with constant steps.
    auto run = [&](auto sourceStride, auto targetStride) {
        constexpr int SB = decltype(sourceStride)::value;
        constexpr int TB = decltype(targetStride)::value;
        for (int j = 0; j < a.h; ++j) {
            const uint8_t* s = pixelAddress(source, a.sx, a.sy + j);
            uint8_t* t = pixelAddress(target, a.tx, a.ty + j);
            for (int i = 0; i < a.w; ++i, s += SB, t += TB)
                pixel(s, t);
        }
    };
    // Whatever is not 3 is taken as 4; byteLayout has turned other sizes away before this point.
    const int sb = source->format->BytesPerPixel, tb = target->format->BytesPerPixel;
    if (sb == 3 && tb == 3)
        run(Stride<3>{}, Stride<3>{});
    else if (sb == 3)
        run(Stride<3>{}, Stride<4>{});
    else if (tb == 3)
        run(Stride<4>{}, Stride<3>{});
    else
        run(Stride<4>{}, Stride<4>{});
}

inline uint32_t rawValue(const uint8_t* p, int bytes)
{
    if (bytes == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// How the source's pixels are taken: the colour key, the mode, the alpha
// factor and whether the pixel's own alpha counts.
struct SourceRule {
    // Filled once by directBlit and then shared by the fast rows and the general loops, so both
    // see the same key, mode and alpha decisions.
    bool keyed = false;        // pixels of the key colour are transparent
    uint32_t key = 0;          // key, masked to the colour bits
    bool ownAlpha = false;     // read the alpha byte (else 255)
    uint8_t mode = 0;
    // 255 leaves alpha as it is; smaller values fade the picture.
    uint8_t factor = 255;
};

// One source pixel as red, green, blue, alpha; false when it is a key pixel.
inline bool takePixel(const uint8_t* s, const ByteLayout& in, const SourceRule& rule, uint32_t& r,
                      uint32_t& g, uint32_t& b, uint32_t& a)
{
    // The key is tested on the stored bytes, before the mode changes the colours. Otherwise
    // darkening or brightening could hide a key pixel or produce a false one.
    if (rule.keyed && (rawValue(s, in.bytes) & in.colourMask) == rule.key)
        return false;
    r = s[in.red];
    g = s[in.green];
    b = s[in.blue];
    // A pixel without an alpha byte counts as opaque, so the factor alone decides how strongly it
    // is drawn.
    a = rule.ownAlpha && in.alpha >= 0 ? s[in.alpha] : 255;
    if (a != 0 && rule.mode == 1) {
        r = r / 4 + r / 2;
        g = g / 4 + g / 2;
        b = b / 4 + b / 2;
    } else if (a != 0 && rule.mode == 2) {
        r = std::min<uint32_t>(r + r / 2, 255);
        g = std::min<uint32_t>(g + g / 2, 255);
        b = std::min<uint32_t>(b + b / 2, 255);
    }
    // Applied last, because the mode tests above look at the pixel's own alpha. The function also
    // returns true for a pixel whose alpha ends at 0; what to do with such a pixel is up to the
    // caller.
    if (rule.factor != 255)
        a = div255(a * rule.factor);
    return true;
}

// --- Row kernels of the hot blits (plain loops the compiler vectorises) ----

// 3-byte pixels (colours at 0, 1, 2) to 4-byte pixels: each colour shifted to
// its place, `fill` or'ed in; key pixels (when keyed) are left alone.
MIREL_ROW_KERNEL
void copyRow3To4(const uint8_t* __restrict s, uint32_t* __restrict t, int n, bool keyed,
                 uint32_t key, int shift0, int shift1, int shift2, uint32_t fill)
{
    // The keyed choice is made once outside the loop, so the plain copy has no comparison for each
    // pixel. The rows must not overlap, as __restrict promises; directBlit refuses a surface drawn
    // onto itself.
    if (!keyed) {
        for (int i = 0; i < n; ++i)
            t[i] = uint32_t(s[3 * i]) << shift0 | uint32_t(s[3 * i + 1]) << shift1 |
                   uint32_t(s[3 * i + 2]) << shift2 | fill;
        return;
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t c0 = s[3 * i], c1 = s[3 * i + 1], c2 = s[3 * i + 2];
        const uint32_t raw = c0 | c1 << 8 | c2 << 16;
        const uint32_t value = c0 << shift0 | c1 << shift1 | c2 << shift2 | fill;
        // Key pixels write back the old target value instead of skipping the store, so every step
        // of the loop does the same work. The key must have been cut to 24 bits, as raw has no
        // higher bits to match.
        t[i] = raw == key ? t[i] : value;
    }
}

// 4-byte pixels of one layout to another (byte shuffle), key pixels left.
MIREL_ROW_KERNEL
void copyRow4To4(const uint32_t* __restrict s, uint32_t* __restrict t, int n, bool keyed,
                 uint32_t key, uint32_t keyMask, int from0, int from1, int from2, int from3,
                 int to0, int to1, int to2, int to3, uint32_t fill)
{
    // Four bytes are moved, the fourth being alpha or the spare byte. fill can then force the
    // target's alpha to opaque when the source has none to offer.
    for (int i = 0; i < n; ++i) {
        const uint32_t v = s[i];
        const uint32_t value = ((v >> from0) & 0xFF) << to0 | ((v >> from1) & 0xFF) << to1 |
                               ((v >> from2) & 0xFF) << to2 | ((v >> from3) & 0xFF) << to3 | fill;
        t[i] = keyed && (v & keyMask) == key ? t[i] : value;
    }
}

// Source pixels with their own alpha (colours at 0, 1, 2, alpha at 3) blended
// over 4-byte target pixels (colours at the shifts; the fourth byte kept):
// c = (s x a + d x (255 - a)) / 255, exact; alpha scaled by factor / 255.
MIREL_ROW_KERNEL
void blendRow4To4(const uint32_t* __restrict s, uint32_t* __restrict t, int n, int shift0,
                  int shift1, int shift2, uint32_t factor)
{
    // Selects the bits outside the three colours: with the shifts 0, 8 and 16 it is 0xFF000000.
    // The target's alpha or spare byte thus survives the blend.
    const uint32_t keep = ~(0xFFu << shift0 | 0xFFu << shift1 | 0xFFu << shift2);
    for (int i = 0; i < n; ++i) {
        const uint32_t v = s[i], d = t[i];
        uint32_t a = v >> 24;
        // This is div255 written out. A factor of 255 returns the alpha unchanged, so one loop
        // serves faded and unfaded pictures.
        a = (a * factor + 1 + ((a * factor) >> 8)) >> 8;
        const uint32_t rest = 255 - a;
        auto mixChannel = [&](uint32_t sc, uint32_t dc) {
            // Both products are added before the single division, so equal colours stay equal: 100
            // over 100 with a = 128 is 25500 / 255 = 100. The sum is at most 255 * 255, the range
            // in which the formula is exact.
            const uint32_t x = sc * a + dc * rest;
            return (x + 1 + (x >> 8)) >> 8;
        };
        const uint32_t c0 = mixChannel(v & 0xFF, (d >> shift0) & 0xFF);
        const uint32_t c1 = mixChannel((v >> 8) & 0xFF, (d >> shift1) & 0xFF);
        const uint32_t c2 = mixChannel((v >> 16) & 0xFF, (d >> shift2) & 0xFF);
        t[i] = (d & keep) | c0 << shift0 | c1 << shift1 | c2 << shift2;
    }
}

// The mode is a template argument, so the choice is settled at compile time and costs nothing
// inside a pixel loop. Results match takePixel: dark turns 200 into 150, bright turns 100 into 150
// and 200 into 255.
template <int Mode>
[[gnu::always_inline]] inline uint32_t applyMode(uint32_t c)
{
    if constexpr (Mode == 1)
        return (c >> 2) + (c >> 1);
    else if constexpr (Mode == 2)
        return std::min<uint32_t>(c + (c >> 1), 255);
    else
        return c;
}

// Here a is the fade factor alone, because 3-byte pixels have no alpha of their own. One weight
// therefore serves the whole row.
template <int Mode>
[[gnu::always_inline]] inline void blendLoop3To4(const uint8_t* __restrict s, uint32_t* __restrict t,
                                                 int n, bool keyed, uint32_t key, uint32_t a,
                                                 int shift0, int shift1, int shift2)
{
    const uint32_t keep = ~(0xFFu << shift0 | 0xFFu << shift1 | 0xFFu << shift2);
    const uint32_t rest = 255 - a;
    for (int i = 0; i < n; ++i) {
        const uint32_t r0 = s[3 * i], r1 = s[3 * i + 1], r2 = s[3 * i + 2];
        const uint32_t d = t[i];
        auto mixChannel = [&](uint32_t sc, uint32_t dc) {
            const uint32_t x = sc * a + dc * rest;
            return (x + 1 + (x >> 8)) >> 8;
        };
        const uint32_t c0 = mixChannel(applyMode<Mode>(r0), (d >> shift0) & 0xFF);
        const uint32_t c1 = mixChannel(applyMode<Mode>(r1), (d >> shift1) & 0xFF);
        const uint32_t c2 = mixChannel(applyMode<Mode>(r2), (d >> shift2) & 0xFF);
        const uint32_t value = (d & keep) | c0 << shift0 | c1 << shift1 | c2 << shift2;
        // The key is compared with the stored bytes r0, r1 and r2, not with the colours changed by
        // the mode.
        t[i] = keyed && (r0 | r1 << 8 | r2 << 16) == key ? d : value;
    }
}

// 3-byte source pixels (key pixels skipped) in the mode's colours, blended
// with one alpha over 4-byte target pixels.
MIREL_ROW_KERNEL
void blendRow3To4(const uint8_t* __restrict s, uint32_t* __restrict t, int n, bool keyed,
                  uint32_t key, int mode, uint32_t a, int shift0, int shift1, int shift2)
{
    // Turns the run-time mode into one of three compiled loops, once for each row. A value other
    // than 1 or 2 draws in normal colours.
    if (mode == 1)
        blendLoop3To4<1>(s, t, n, keyed, key, a, shift0, shift1, shift2);
    else if (mode == 2)
        blendLoop3To4<2>(s, t, n, keyed, key, a, shift0, shift1, shift2);
    else
        blendLoop3To4<0>(s, t, n, keyed, key, a, shift0, shift1, shift2);
}

template <int Mode>
[[gnu::always_inline]] inline void modeLoop3To4(const uint8_t* __restrict s, uint32_t* __restrict t,
                                                int n, bool keyed, uint32_t key, int shift0,
                                                int shift1, int shift2, uint32_t fill)
{
    // Unlike blendLoop3To4 this replaces the whole target pixel, its fourth byte included, which
    // becomes whatever fill holds.
    for (int i = 0; i < n; ++i) {
        const uint32_t r0 = s[3 * i], r1 = s[3 * i + 1], r2 = s[3 * i + 2];
        const uint32_t value = applyMode<Mode>(r0) << shift0 | applyMode<Mode>(r1) << shift1 |
                               applyMode<Mode>(r2) << shift2 | fill;
        t[i] = keyed && (r0 | r1 << 8 | r2 << 16) == key ? t[i] : value;
    }
}

// 3-byte source pixels in the mode's colours onto 4-byte pixels, opaque.
MIREL_ROW_KERNEL
void modeRow3To4(const uint8_t* __restrict s, uint32_t* __restrict t, int n, bool keyed,
                 uint32_t key, int mode, int shift0, int shift1, int shift2, uint32_t fill)
{
    // fastRows sends only pictures with a mode other than 0 here, as plain ones have gone to
    // copyRow3To4. What is not mode 1 is therefore taken as mode 2.
    if (mode == 1)
        modeLoop3To4<1>(s, t, n, keyed, key, shift0, shift1, shift2, fill);
    else
        modeLoop3To4<2>(s, t, n, keyed, key, shift0, shift1, shift2, fill);
}

// Pixels with alpha composed over the game's 32-bit pixels with alpha
// (colours at 0, 1, 2, alpha at 3 on both sides), as drawPixelWithoutLock.
void composeRowRGBA(const uint32_t* __restrict s, uint32_t* __restrict t, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint32_t v = s[i];
        const uint32_t a = v >> 24;
        if (a == 0)
            continue;
        const uint32_t d = t[i];
        const uint32_t da = d >> 24;
        // The whole value is stored, alpha included, as both sides share one layout. This is the
        // same shortcut that blendPixel takes for BYTES4.
        if (da == 0 || a == 255) {
            t[i] = v;
            continue;
        }
        // The same arithmetic as blendPixel, so a picture looks the same whichever of the two
        // draws it; a change in one has to be made in the other. a is at least 1 here, so sum is
        // never 0.
        const uint32_t w = div255(da * (255 - a));
        const uint32_t sum = a + w;
        auto compose = [&](int shift) {
            const uint32_t c = divideSmall(((v >> shift) & 0xFF) * a + w * ((d >> shift) & 0xFF), sum);
            return (c > 255 ? 255 : c) << shift;
        };
        t[i] = compose(0) | compose(8) | compose(16) | (255 - div255((255 - da) * (255 - a))) << 24;
    }
}

// Whether every pixel of a row of the game's 32-bit format is opaque.
MIREL_ROW_KERNEL
bool allOpaque(const uint32_t* __restrict t, int n)
{
    // Starts with all alpha bits set, and each pixel can only clear some. A single pixel with an
    // alpha below 255 makes the final test fail; a row of no pixels counts as opaque.
    uint32_t all = 0xFF000000u;
    for (int i = 0; i < n; ++i)
        all &= t[i];
    return all == 0xFF000000u;
}

// Runs a hot kernel when the blit is one of the common kinds; false otherwise.
bool fastRows(SDL_Surface* source, SDL_Surface* target, const BlitArea& area, const ByteLayout& in,
              const ByteLayout& out, const SourceRule& rule, bool blend, bool compose)
{
    // The area must be clipped and both surfaces locked. Returning false has to happen before any
    // pixel is written, because the general loops of directBlit then draw the same area from the
    // start.
    const bool plainColours = rule.mode == 0 && rule.factor == 255;
    // The same layout without key, blending or composing: row copies.
    if (!blend && !compose && !rule.keyed && plainColours && in.bytes == out.bytes &&
        in.red == out.red && in.green == out.green && in.blue == out.blue &&
        in.alpha == out.alpha) {
        for (int j = 0; j < area.h; ++j)
            std::memcpy(pixelAddress(target, area.tx, area.ty + j),
                        pixelAddress(source, area.sx, area.sy + j), size_t(area.w) * in.bytes);
        return true;
    }
    const bool rgbIn = in.red == 0 && in.green == 1 && in.blue == 2;
    const bool rgbaIn = rgbIn && in.bytes == 4 && in.alpha == 3;
    // The kernels below read red, green and blue from bytes 0, 1 and 2 and write whole 32-bit
    // pixels. Other orders and 24-bit targets are left to the general loops.
    if (out.bytes != 4 || !rgbIn)
        return false;
    const int sh0 = out.red * 8, sh1 = out.green * 8, sh2 = out.blue * 8;
    // An opaque alpha byte at the target's alpha position, or 0 when the target has none, which
    // clears its spare byte.
    const uint32_t fill = out.alpha >= 0 ? 0xFFu << (out.alpha * 8) : 0;
    auto rows = [&](auto kernel) {
        for (int j = 0; j < area.h; ++j)
            kernel(pixelAddress(source, area.sx, area.sy + j),
                   reinterpret_cast<uint32_t*>(pixelAddress(target, area.tx, area.ty + j)));
    };

    if (compose) {
        const bool rgbaOut = out.red == 0 && out.green == 1 && out.blue == 2 && out.alpha == 3;
        // The window is turned away because blendPixel handles it by other rules: its fourth byte
        // is not composed. A key, mode or factor is also left to the general loop, since
        // composeRowRGBA knows none of them.
        if (!rgbaIn || !rgbaOut || !plainColours || rule.keyed || isWindowSDLSurface(target))
            return false;
        // Where the target alpha is 255, w is 255 - a and sum is 255, so composing reduces to the
        // exact blend and the alpha stays 255. The test is made for each row, so one translucent
        // row does not slow the others.
        rows([&](const uint8_t* s, uint32_t* t) {
            // Over opaque pixels the composition is the plain blend.
            if (allOpaque(t, area.w))
                blendRow4To4(reinterpret_cast<const uint32_t*>(s), t, area.w, 0, 8, 16, 255);
            else
                composeRowRGBA(reinterpret_cast<const uint32_t*>(s), t, area.w);
        });
        return true;
    }
    if (!blend) {
        // Without blending the factor is 255 here, so a 3-byte source needs only its key and, in
        // the next case, its mode.
        if (in.bytes == 3 && plainColours) {
            rows([&](const uint8_t* s, uint32_t* t) {
                copyRow3To4(s, t, area.w, rule.keyed, rule.key, sh0, sh1, sh2, fill);
            });
            return true;
        }
        if (in.bytes == 3 && rule.factor == 255) {
            rows([&](const uint8_t* s, uint32_t* t) {
                modeRow3To4(s, t, area.w, rule.keyed, rule.key, rule.mode, sh0, sh1, sh2, fill);
            });
            return true;
        }
        if (in.bytes == 4 && plainColours) {
            // The fourth source byte is alpha or, with the colours in bytes 0 to 2, the spare byte
            // at bit 24. The target's fourth position comes from the shifts 0, 8, 16 and 24 adding
            // up to 48: colours at 16, 8 and 0 leave 24.
            const int from3 = in.alpha >= 0 ? in.alpha * 8 : 24;
            const int to3 = out.alpha >= 0 ? out.alpha * 8 : 6 * 8 - sh0 - sh1 - sh2;
            // Only a source without alpha going to a target with alpha needs the fill. Its spare
            // byte is carried along, and or'ing 0xFF over it makes the pixel opaque.
            const uint32_t alphaFill = in.alpha >= 0 || out.alpha < 0 ? 0 : fill;
            const bool sameLayout = !rule.keyed && in.alpha >= 0 && out.alpha == 3 && sh0 == 0 &&
                                    sh1 == 8 && sh2 == 16;
            rows([&](const uint8_t* s, uint32_t* t) {
                if (sameLayout)
                    std::memcpy(t, s, size_t(area.w) * 4);
                else
                    copyRow4To4(reinterpret_cast<const uint32_t*>(s), t, area.w, rule.keyed,
                                rule.key, in.colourMask, 0, 8, 16, from3, sh0, sh1, sh2, to3,
                                alphaFill);
            });
            return true;
        }
        return false;
    }
    // Each pixel's alpha is multiplied by the fade factor inside the kernel. Keys and modes are
    // not handled there, so such pictures go on to the general loop.
    if (rgbaIn && rule.mode == 0 && !rule.keyed) {
        rows([&](const uint8_t* s, uint32_t* t) {
            blendRow4To4(reinterpret_cast<const uint32_t*>(s), t, area.w, sh0, sh1, sh2, rule.factor);
        });
        return true;
    }
    // The factor is passed as the blend weight of the whole picture, because these pixels are
    // opaque in themselves.
    if (in.bytes == 3) {
        rows([&](const uint8_t* s, uint32_t* t) {
            blendRow3To4(s, t, area.w, rule.keyed, rule.key, rule.mode, rule.factor, sh0, sh1, sh2);
        });
        return true;
    }
    return false;
}

// Blits within the byte formats; false when the formats need SDL.
//  copySemantics: the alpha factor or a mode applies (key pixels become
//  transparent, colours and alpha change first).
bool directBlit(SDL_Surface* source, const SDL_Rect* sourceRect, SDL_Surface* target,
                const SDL_Rect* targetRect, uint8_t alpha, uint8_t mode)
{
    // True means the blit is finished, also when nothing was visible or a surface could not be
    // locked; the caller must not draw again. False is returned only before a pixel has been
    // touched. RLE-accelerated sources are refused because SDL keeps their pixels encoded.
    ByteLayout in, out;
    // A surface drawn onto itself may overlap: SDL's own blit handles that.
    if (source == target || (source->flags & SDL_RLEACCEL) != 0 || !byteLayout(source, in) ||
        !byteLayout(target, out))
        return false;
    // Marks the cases in which SDLBlitWithAlphaMode would otherwise work on a converted copy. Key
    // pixels have to disappear then even if the source uses its alpha channel.
    const bool copySemantics = mode != 0 || alpha != 255;
    const bool sourceAlpha = (source->flags & SDL_SRCALPHA) != 0;
    // On a target with alpha the target's own alpha must be worked out as well, which a plain
    // blend does not do.
    const bool compose = (target->flags & SDL_SRCALPHA) != 0;
    // Surface alpha on a source without an alpha byte is SDL's to blend.
    if (sourceAlpha && in.alpha < 0 && !copySemantics && !compose)
        return false;

    SourceRule rule;
    rule.mode = mode;
    rule.factor = alpha;
    rule.ownAlpha = in.alpha >= 0;
    const bool sourceKeyed = (source->flags & SDL_SRCCOLORKEY) != 0;
    // The key counts, as in SDL's blits, unless the source's own alpha
    // channel is in use; without a copy that holds onto surfaces with alpha
    // too, so a keyed picture leaves its holes as they were.
    rule.keyed = sourceKeyed && (copySemantics || !(sourceAlpha && in.alpha >= 0));
    // Masked the same way as the pixels in takePixel. A key with stray alpha bits would match
    // nothing.
    rule.key = source->format->colorkey & in.colourMask;

    // A plain blit respects the target's clip rectangle, as SDL does. Composing uses the whole
    // surface, as composeOnto does.
    SDL_Rect limit = target->clip_rect;
    if (compose)
        limit = SDL_Rect{0, 0, Uint16(target->w), Uint16(target->h)};
    const BlitArea area = clipBlit(source, sourceRect, targetRect, limit);
    if (area.w <= 0 || area.h <= 0)
        return true;

    // Locks are taken only after clipping has left something to draw, and are released in reverse
    // order on every way out below.
    SurfaceLock sourceLock(source);
    SurfaceLock targetLock(target);
    if (!sourceLock.ok() || !targetLock.ok())
        return true;

    // Blending is needed if the source has its alpha switched on or a fade factor applies. A mode
    // alone does not ask for it, so an opaque picture is simply overwritten in its changed
    // colours.
    const bool blend = !compose && (sourceAlpha || (copySemantics && alpha != 255));
    if (fastRows(source, target, area, in, out, rule, blend, compose))
        return true;

    const int tr = out.red, tg = out.green, tb = out.blue, ta = out.alpha;
    // The offset of the unused byte in a 32-bit target without alpha, found from the sum 6 as in
    // blendPixel; -1 when there is no such byte.
    const int spare = out.bytes == 4 && ta < 0 ? 6 - tr - tg - tb : -1;

    // From here on come the general loops, for byte orders, modes and keys that fastRows turned
    // down. Window pixels change in their three colours only, while other targets go through
    // blendPixel.
    if (compose) {
        const PixelTarget kind = describeTarget(target);
        if (kind.kind == PixelTarget::WINDOW) {
            forEachPixel(source, target, area, [=](const uint8_t* s, uint8_t* t) {
                uint32_t r, g, b, a;
                if (!takePixel(s, in, rule, r, g, b, a))
                    return;
                if (a == 255) {
                    t[tr] = uint8_t(r);
                    t[tg] = uint8_t(g);
                    t[tb] = uint8_t(b);
                } else {
                    t[tr] = mixByte(t[tr], uint8_t(r), a);
                    t[tg] = mixByte(t[tg], uint8_t(g), a);
                    t[tb] = mixByte(t[tb], uint8_t(b), a);
                }
            });
        } else {
            forEachPixel(source, target, area, [=](const uint8_t* s, uint8_t* t) {
                uint32_t r, g, b, a;
                if (!takePixel(s, in, rule, r, g, b, a))
                    return;
                blendPixel(kind, t, uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
            });
        }
        return true;
    }

    // The target's alpha or spare byte is left alone. The products are summed before the one
    // division, as in blendRow4To4, so fast and general rows agree.
    if (blend) {
        forEachPixel(source, target, area, [=](const uint8_t* s, uint8_t* t) {
            uint32_t r, g, b, a;
            if (!takePixel(s, in, rule, r, g, b, a) || a == 0)
                return;
            if (a == 255) {
                t[tr] = uint8_t(r);
                t[tg] = uint8_t(g);
                t[tb] = uint8_t(b);
                return;
            }
            const uint32_t rest = 255 - a;
            t[tr] = uint8_t(div255(r * a + t[tr] * rest));
            t[tg] = uint8_t(div255(g * a + t[tg] * rest));
            t[tb] = uint8_t(div255(b * a + t[tb] * rest));
        });
        return true;
    }

    // The opaque copy also takes over the alpha byte: the source's own alpha where it has one,
    // otherwise 255. A source with its alpha switched off thus keeps its alpha values in the copy.
    forEachPixel(source, target, area, [=](const uint8_t* s, uint8_t* t) {
        uint32_t r, g, b, a;
        if (!takePixel(s, in, rule, r, g, b, a))
            return;
        t[tr] = uint8_t(r);
        t[tg] = uint8_t(g);
        t[tb] = uint8_t(b);
        if (ta >= 0)
            t[ta] = uint8_t(a);
        else if (spare >= 0)
            t[spare] = 0;
    });
    return true;
}

} // namespace

// Compares the pointers, not the formats. Before the screen surface exists the answer is false for
// any surface.
bool isWindowSDLSurface(const SDL_Surface* surface)
{
    return ScreenSurface != nullptr && surface != nullptr &&
           ScreenSurface->getSDLSurface() == surface;
}

// The caller must hold the lock and pass a position inside the surface. The target is described
// anew on each call, which suits single pixels; the loops over areas describe it once.
void drawPixelWithoutLock(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                          SDL_Surface* target)
{
    const PixelTarget t = describeTarget(target);
    blendPixel(t, pixelAddress(target, x, y), r, g, b, a);
}

void SDLBlitWithAlphaMode(SDL_Surface* source, const SDL_Rect* sourceRect, SDL_Surface* target,
                          const SDL_Rect* targetRect, uint8_t alpha, uint8_t mode)
{
    if (source == nullptr || target == nullptr)
        return;
    // Most formats the game uses end here. What follows serves sources or targets whose pixels are
    // not whole bytes, RLE sources, and a surface drawn onto itself.
    if (directBlit(source, sourceRect, target, targetRect, alpha, mode))
        return;
    SDL_Surface* drawn = source;
    SDL_Surface* copy = nullptr;
    if (mode != 0 || alpha != 255) {
        SDL_PixelFormat format = rgbaFormat();
        // The source's flags are passed on so that its colour key and alpha settings reach the
        // copy; prepareCopy looks for the key there.
        copy = SDL_ConvertSurface(source, &format, source->flags);
        if (copy == nullptr) {
            logError("Error: cannot copy pic in SDLBlitWithAlphaMode.\n");
            return;
        }
        // SDL's blit blends the copy's alpha bytes where the source has alpha
        // or an alpha factor applies (also where the source had only a colour
        // key); otherwise the copy is drawn like its source, through its key,
        // which keeps opaque pixels exact.
        const bool blend = alpha != 255 || (source->flags & SDL_SRCALPHA) != 0;
        SDL_SetAlpha(copy, blend ? SDL_SRCALPHA : 0, 255);
        // Only the part that will be drawn is changed, which saves work when a small piece of a
        // large picture is shown.
        const SDL_Rect part = clipToSurface(sourceRect, copy);
        if (SDL_LockSurface(copy) == 0) {
            prepareCopy(copy, part, alpha, mode);
            SDL_UnlockSurface(copy);
        }
        drawn = copy;
    }
    if ((target->flags & SDL_SRCALPHA) != 0) {
        // With a prepared copy the key pixels are already transparent, so the key is honoured only
        // when the source itself is drawn.
        composeOnto(drawn, sourceRect, target, targetRect, copy == nullptr);
    } else {
        // SDL_BlitSurface writes the clipped result back into the target rectangle, so it gets
        // local copies and the caller's const rectangles stay as they were.
        SDL_Rect from, to{};
        if (sourceRect != nullptr)
            from = *sourceRect;
        if (targetRect != nullptr)
            to = *targetRect;
        SDL_BlitSurface(drawn, sourceRect != nullptr ? &from : nullptr, target,
                        targetRect != nullptr ? &to : nullptr);
    }
    if (copy != nullptr)
        SDL_FreeSurface(copy);
}

// --- The pixel operations of CGraphSDL ---------------------------------------

void CGraphSDL::setPixel(int x, int y, const ZYR_COLOR* colour)
{
    // Positions outside the surface are ignored, which gives drawPixelWithoutLock the valid
    // position it needs. A colour with partial alpha is mixed in and does not replace the old
    // pixel.
    if (sdlSurface == nullptr || x < 0 || y < 0 || x >= sdlSurface->w || y >= sdlSurface->h)
        return;
    SurfaceLock lock(sdlSurface);
    if (!lock.ok())
        return;
    drawPixelWithoutLock(x, y, colour->red, colour->green, colour->blue, colour->alpha,
                         sdlSurface);
}

ZYR_COLOR CGraphSDL::getPixel(int x, int y)
{
    // Without a surface, outside it, or if the lock fails, the default colour is returned; a
    // caller cannot tell this from a pixel that holds the same colour.
    if (sdlSurface == nullptr || x < 0 || y < 0 || x >= sdlSurface->w || y >= sdlSurface->h)
        return ZYR_COLOR();
    SurfaceLock lock(sdlSurface);
    if (!lock.ok())
        return ZYR_COLOR();
    const uint8_t* p = pixelAddress(sdlSurface, x, y);
    uint32_t value = 0;
    switch (sdlSurface->format->BytesPerPixel) {
    case 1: value = *p; break;
    case 2: value = *reinterpret_cast<const uint16_t*>(p); break;
    case 3: value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; break;
    default: value = *reinterpret_cast<const uint32_t*>(p); break;
    }
    uint8_t r, g, b, a;
    SDL_GetRGBA(value, sdlSurface->format, &r, &g, &b, &a);
    // A 24-bit pixel and the window have no alpha of their own to report, so they read as opaque.
    if (sdlSurface->format->BytesPerPixel == 3 || this == ScreenSurface)
        a = 255;
    return ZYR_COLOR(r, g, b, a);
}

void CGraphSDL::clearRect(const ZYR_RECT* rect)
{
    if (sdlSurface == nullptr || rect == nullptr)
        return;
    // Cut to the object's bounds first and then to the real size of the SDL surface, so the writes
    // below stay inside the pixel memory on the right and bottom even if the two sizes differ.
    ZYR_RECT area = intersectRect(rect, &bounds);
    area.w = std::min(area.w, sdlSurface->w - area.x);
    area.h = std::min(area.h, sdlSurface->h - area.y);
    if (area.w < 1 || area.h < 1)
        return;
    SurfaceLock lock(sdlSurface);
    if (!lock.ok())
        return;
    const int bpp = sdlSurface->format->BytesPerPixel;
    const uint32_t key = sdlSurface->format->colorkey;
    for (int j = area.y; j < area.y + area.h; ++j) {
        uint8_t* p = pixelAddress(sdlSurface, area.x, j);
        // Zero bytes mean fully transparent where the format has alpha. A 24-bit surface has none,
        // so its cleared pixels take the colour key, which a keyed blit leaves out.
        if (bpp != 3) {
            std::memset(p, 0, size_t(area.w) * bpp);
            continue;
        }
        for (int i = 0; i < area.w; ++i, p += 3) {
            p[0] = uint8_t(key);
            p[1] = uint8_t(key >> 8);
            p[2] = uint8_t(key >> 16);
        }
    }
    if (textDrawListener != nullptr)
        textDrawListener->areaFilled(this, area);
}

void CGraphSDL::fillRect(int x, int y, int w, int h, const ZYR_COLOR* colour)
{
    if (sdlSurface == nullptr || w <= 0 || h <= 0)
        return;
    // A fill one or two pixels thin is a rule line.
    if (textDrawListener != nullptr && (w <= 2 || h <= 2) && colour->alpha != 0) {
        // The longer side sets the direction, with one stroke for each pixel of thickness: 100 x 2
        // is reported as two horizontal strokes at y and y + 1. The end points are inclusive,
        // hence the - 1.
        if (h <= w)
            for (int j = 0; j < h; ++j)
                textDrawListener->strokeDrawn(this, x, y + j, x + w - 1, y + j, *colour);
        else
            for (int i = 0; i < w; ++i)
                textDrawListener->strokeDrawn(this, x + i, y, x + i, y + h - 1, *colour);
    }
    // An opaque colour is written straight into the surface, and the listener hears of an area
    // that covers what was below. A translucent one is reported as a box instead.
    if (colour->alpha == 255) {
        SDL_Rect area{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
        SDL_FillRect(sdlSurface, &area,
                     SDL_MapRGB(sdlSurface->format, colour->red, colour->green, colour->blue));
        if (textDrawListener != nullptr)
            textDrawListener->areaFilled(this, ZYR_RECT{x, y, w, h});
        return;
    }
    // SDL_FillRect overwrites and does not blend, so a translucent fill is drawn on a layer of its
    // own size and then blitted. If the layer cannot be created, nothing is drawn.
    SDL_Surface* layer = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF, 0xFF00, 0xFF0000,
                                              0xFF000000);
    if (layer == nullptr)
        return;
    // With this flag the blit blends by the layer's alpha bytes; without it the colour would
    // replace the target.
    SDL_SetAlpha(layer, SDL_SRCALPHA, 255);
    SDL_FillRect(layer, nullptr,
                 SDL_MapRGBA(layer->format, colour->red, colour->green, colour->blue,
                             colour->alpha));
    // Only the position counts: SDL takes the size from the source, so the zeros are harmless.
    SDL_Rect to{Sint16(x), Sint16(y), 0, 0};
    SDL_BlitSurface(layer, nullptr, sdlSurface, &to);
    SDL_FreeSurface(layer);
    if (textDrawListener != nullptr && colour->alpha != 0)
        textDrawListener->boxFilled(this, ZYR_RECT{x, y, w, h});
}

void CGraphSDL::drawRect(int x, int y, int w, int h, const ZYR_COLOR* colour)
{
    if (sdlSurface == nullptr)
        return;
    // SDL_gfx takes corners that are part of the outline, so a width of 10 at x = 5 ends at 14.
    rectangleRGBA(sdlSurface, Sint16(x), Sint16(y), Sint16(x + w - 1), Sint16(y + h - 1),
                  colour->red, colour->green, colour->blue, colour->alpha);
    // The outline is reported as four strokes, top, bottom, left and right; each corner belongs to
    // two of them. An empty rectangle is not reported.
    if (textDrawListener != nullptr && w > 0 && h > 0) {
        const int right = x + w - 1, bottom = y + h - 1;
        textDrawListener->strokeDrawn(this, x, y, right, y, *colour);
        textDrawListener->strokeDrawn(this, x, bottom, right, bottom, *colour);
        textDrawListener->strokeDrawn(this, x, y, x, bottom, *colour);
        textDrawListener->strokeDrawn(this, right, y, right, bottom, *colour);
    }
}

void CGraphSDL::drawLine(int x1, int y1, int x2, int y2, const ZYR_COLOR* colour)
{
    if (sdlSurface == nullptr)
        return;
    // Both end points belong to the line. The listener gets the coordinates before they are
    // narrowed to 16 bits or clipped.
    lineRGBA(sdlSurface, Sint16(x1), Sint16(y1), Sint16(x2), Sint16(y2), colour->red,
             colour->green, colour->blue, colour->alpha);
    if (textDrawListener != nullptr)
        textDrawListener->strokeDrawn(this, x1, y1, x2, y2, *colour);
}

void CGraphSDL::drawRoundBox(int x, int y, int w, int h, const ZYR_COLOR* border,
                             const ZYR_COLOR* fill)
{
    if (sdlSurface == nullptr || w == 0)
        return;
    // The box is an octagon whose corners are cut by 4 pixels, listed clockwise from the top edge.
    // With x = 10 and w = 20 the x values are 14, 25, 29, 29, 25, 14, 10, 10. The x and y lists
    // are paired by index, so they must be changed together.
    const Sint16 vx[8] = {Sint16(x + 4),     Sint16(x + w - 5), Sint16(x + w - 1),
                          Sint16(x + w - 1), Sint16(x + w - 5), Sint16(x + 4),
                          Sint16(x),         Sint16(x)};
    const Sint16 vy[8] = {Sint16(y),         Sint16(y),         Sint16(y + 4),
                          Sint16(y + h - 5), Sint16(y + h - 1), Sint16(y + h - 1),
                          Sint16(y + h - 5), Sint16(y + 4)};
    // The fill is drawn first so that the border lies on top of its edge.
    if (fill->alpha != 0) {
        filledPolygonRGBA(sdlSurface, vx, vy, 8, fill->red, fill->green, fill->blue, fill->alpha);
        if (textDrawListener != nullptr)
            textDrawListener->boxFilled(this, ZYR_RECT{x, y, w, h});
    }
    polygonRGBA(sdlSurface, vx, vy, 8, border->red, border->green, border->blue, border->alpha);
    // The modulo closes the outline: the last stroke runs from point 7 back to point 0.
    if (textDrawListener != nullptr && border->alpha != 0)
        for (int i = 0; i < 8; ++i)
            textDrawListener->strokeDrawn(this, vx[i], vy[i], vx[(i + 1) % 8], vy[(i + 1) % 8], *border);
}

uint32_t CGraphSDL::mapRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Without a surface there is no format to map into, so the base class decides the value.
    if (sdlSurface == nullptr)
        return CGraphInterface::mapRGBA(r, g, b, a);
    return SDL_MapRGBA(sdlSurface->format, r, g, b, a);
}

void CGraphSDL::setSurfaceAlpha(uint8_t alpha)
{
    if (sdlSurface == nullptr)
        return;
    // At 255 the alpha flag is switched off, so later blits copy instead of blending, and alpha
    // bytes in the pixels no longer count. The pixels themselves are not changed, unlike in
    // applyAlpha.
    if (alpha == 255)
        SDL_SetAlpha(sdlSurface, 0, 255);
    else
        SDL_SetAlpha(sdlSurface, SDL_SRCALPHA, alpha);
}

void CGraphSDL::applyAlpha(uint8_t alpha)
{
    if (sdlSurface == nullptr || alpha == 255)
        return;
    const SDL_PixelFormat* f = sdlSurface->format;
    // With an alpha channel the fade is multiplied into the pixels for good, so calls add up: 200
    // faded by 128 becomes 100, and 50 after a second call.
    if (f->BytesPerPixel == 4 && f->Amask != 0) {
        SurfaceLock lock(sdlSurface);
        if (!lock.ok())
            return;
        const int offset = f->Ashift / 8;
        for (int j = 0; j < sdlSurface->h; ++j) {
            uint8_t* p = pixelAddress(sdlSurface, 0, j) + offset;
            for (int i = 0; i < sdlSurface->w; ++i, p += 4)
                *p = uint8_t(div255(uint32_t(*p) * alpha));
        }
        return;
    }
    // Without alpha bytes the whole surface gets one alpha value. A further call replaces it
    // instead of multiplying, and alphaFlag is brought in line with the SDL flag.
    SDL_SetAlpha(sdlSurface, SDL_SRCALPHA, alpha);
    alphaFlag = (sdlSurface->flags & SDL_SRCALPHA) != 0 ? 1 : 0;
}

void CGraphSDL::scaleBrightness(double factor)
{
    if (sdlSurface == nullptr)
        return;
    const ZYR_COLOR key = getColorKey();
    SurfaceLock lock(sdlSurface);
    if (!lock.ok())
        return;
    const SDL_PixelFormat* f = sdlSurface->format;
    const int bpp = f->BytesPerPixel;
    if (bpp < 3)
        return;
    const bool window = this == ScreenSurface;
    const int alphaOffset = bpp == 4 && f->Amask != 0 ? f->Ashift / 8 : -1;
    const int colour[3] = {f->Rshift / 8, f->Gshift / 8, f->Bshift / 8};
    // The factor is worked out once for each of the 256 byte values and then looked up. Results
    // are cut to whole numbers and held within 0 .. 255: with 1.5, 101 becomes 151 and 200 becomes
    // 255.
    uint8_t scaled[256];
    for (int v = 0; v < 256; ++v) {
        const double product = v * factor;
        scaled[v] = product >= 255 ? 255 : product <= 0 ? 0 : uint8_t(product);
    }
    const uint32_t keyColour = key.packed & 0xFFFFFF;
    for (int j = 0; j < sdlSurface->h; ++j) {
        uint8_t* p = pixelAddress(sdlSurface, 0, j);
        for (int i = 0; i < sdlSurface->w; ++i, p += bpp) {
            // Transparent pixels are passed over: key pixels in 24-bit surfaces, because a changed
            // key colour would become visible, and pixels with alpha 0 in 32-bit ones. The window
            // has neither, so all its pixels are scaled.
            if (!window) {
                if (bpp == 3) {
                    const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                    if (c == keyColour)
                        continue;
                } else if (alphaOffset >= 0 && p[alphaOffset] == 0) {
                    continue;
                }
            }
            // Only the three colour bytes are scaled; alpha keeps its value.
            for (int k : colour)
                p[k] = scaled[p[k]];
        }
    }
}

void CGraphSDL::zoomTo(int w, int h, uint8_t smooth)
{
    // The test for positive sides also guards the divisions by width and height below.
    if (sdlSurface == nullptr || (w == width && h == height) || width <= 0 || height <= 0)
        return;
    auto fits = [](int side) { return side >= -kZoomSideLimit && side <= kZoomSideLimit; };
    if (!fits(width) || !fits(height) || !fits(w) || !fits(h)) {
        logWarning("A surface of %d x %d is not zoomed to %d x %d: a zoom takes sides of at most %d pixels.\n", width,
                   height, w, h, kZoomSideLimit);
        return;
    }
    // The library takes ratios, not sizes: 100 to 50 is 0.5. The result is a new surface, and the
    // old one stays in use if the zoom fails.
    SDL_Surface* zoomed =
        zoomSurface(sdlSurface, double(w) / width, double(h) / height, smooth ? 1 : 0);
    if (zoomed == nullptr) {
        logError("Cannot zoom a surface of %d x %d to %d x %d.\n", width, height, w, h);
        return;
    }
    adoptTransformed(zoomed);
}

void CGraphSDL::rotate(int degrees)
{
    if (sdlSurface == nullptr)
        return;
    // The remainder keeps its sign, so -450 turns by -90. The new surface is sized to hold the
    // turned picture, so width and height may change. Without smoothing no mixed colours arise
    // along the edges.
    SDL_Surface* turned = rotozoomSurface(sdlSurface, double(degrees % 360), 1.0, SMOOTHING_OFF);
    if (turned == nullptr) {
        logError("Cannot rotate a surface by %d degrees.\n", degrees);
        return;
    }
    adoptTransformed(turned);
}

void CGraphSDL::adoptTransformed(SDL_Surface* transformed)
{
    // The screen's surface belongs to SDL and must not be freed here. This test has to come before
    // isScreen is cleared below.
    if (!isScreen)
        SDL_FreeSurface(sdlSurface);
    sdlSurface = transformed;
    // The object now owns an ordinary surface, so the next transform will free it.
    isScreen = 0;
    setSize(transformed->w, transformed->h, fullScreen);
    // Pixels of raw value 0 become the transparent ones, whatever key the surface had before.
    SDL_SetColorKey(sdlSurface, SDL_SRCCOLORKEY, 0);
}

void CGraphSDL::blitTo(CGraphInterface* target, const ZYR_RECT* source, const ZYR_RECT* targetRect)
{
    if (sdlSurface == nullptr || target == nullptr)
        return;
    SDL_Surface* to = target->getSDLSurface();
    if (to == nullptr)
        return;
    SDL_Rect from{0, 0, Uint16(width), Uint16(height)};
    if (source != nullptr) {
        from.x = Sint16(source->x);
        from.y = Sint16(source->y);
        // A width or height below 1 stands for the full size. Together with an offset this reaches
        // past the edge, and the blit clips it.
        from.w = Uint16(source->w < 1 ? width : source->w);
        from.h = Uint16(source->h < 1 ? height : source->h);
    }
    SDL_Rect place{0, 0, 0, 0};
    // Only the position of the target rectangle is used; nothing is scaled to its size. Without
    // one the picture goes to the top left corner.
    if (targetRect != nullptr) {
        place.x = Sint16(targetRect->x);
        place.y = Sint16(targetRect->y);
    }
    // Reported before the blit and unclipped, so the listener hears of the requested area even if
    // part of it falls outside the target.
    if (textDrawListener != nullptr)
        textDrawListener->surfaceCopied(this, target, ZYR_RECT{from.x, from.y, from.w, from.h}, place.x, place.y);
    // A target with alpha needs composing, which SDL's own blit would not do, so it takes the path
    // that ends in composeOnto. Other targets try the direct loops first and SDL second.
    if ((to->flags & SDL_SRCALPHA) != 0)
        SDLBlitWithAlphaMode(sdlSurface, &from, to, &place, 255, 0);
    else if (!directBlit(sdlSurface, &from, to, &place, 255, 0))
        SDL_BlitSurface(sdlSurface, &from, to, &place);
}

int CGraphSDL::drawPicFile(const char* path, const ZYR_RECT* source, const ZYR_RECT* target,
                           uint8_t alpha)
{
    // Returns 1 when the file gives no picture and 0 otherwise; 0 does not say that a pixel was
    // visible. The loaded picture belongs to this call, so fading it in place affects nothing
    // else, and it is deleted after the blit.
    CGraphInterface* picture = loadImageSurface(path);
    if (picture == nullptr)
        return 1;
    picture->applyAlpha(alpha);
    picture->blitTo(this, source, target);
    delete picture;
    return 0;
}
