// Run-length pictures: header, bounded decoding, encoding and drawing.
#include "graphics/rle8_picture.h"

#include <SDL/SDL.h>

#include <algorithm>

#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"
#include "graphics/pixel_ops.h"
#include "base/log.h"
#include "base/zyr_exception.h"
#include "base/game_palette.h"

namespace {

// The bytes are joined low byte first, whatever the machine's own order, and the final cast
// restores the sign: FF FF reads as -1, so offsets can be negative. The caller must have checked
// that two bytes are there.
int16_t readInt16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

// The counterpart of readInt16: low byte first, negatives in two's complement, so -3 becomes FD
// FF.
void appendInt16(std::string& out, int value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

// A 24-bit copy of the decoded picture in the normal colours, colour key 0
// marking the pixels outside the runs; null when SDL cannot make it.
SDL_Surface* makeCachedCopy(const RLE8Pixels& pixels)
{
    // The masks put red in the lowest byte, which on a little-endian machine matches the order in
    // which p[0], p[1] and p[2] are written below. There is no alpha mask; transparency rests on
    // the colour key alone.
    SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, pixels.width, pixels.height, 24, 0xFF,
                                             0xFF00, 0xFF0000, 0);
    if (copy == nullptr)
        return nullptr;
    SDL_SetColorKey(copy, SDL_SRCCOLORKEY, 0);
    SDL_LockSurface(copy);
    for (int row = 0; row < pixels.height; ++row) {
        // Rows are reached through the pitch because SDL may pad them: 5 pixels take 15 bytes, but
        // the next row can start at 16.
        uint8_t* p = static_cast<uint8_t*>(copy->pixels) + row * copy->pitch;
        // Pixels skipped by the mask test keep this zero, which is the colour key.
        std::fill(p, p + 3 * pixels.width, uint8_t(0));
        for (int column = 0; column < pixels.width; ++column, p += 3) {
            const size_t at = size_t(row) * pixels.width + column;
            if (!pixels.mask[at])
                continue;
            const uint8_t* entry = GamePalette[pixels.indices[at]];
            p[0] = uint8_t(entry[0] * 4);
            p[1] = uint8_t(entry[1] * 4);
            p[2] = uint8_t(entry[2] * 4);
        }
    }
    SDL_UnlockSurface(copy);
    return copy;
}

} // namespace

RLE8Pic readRLE8Pic(const uint8_t* bytes, uint32_t size)
{
    RLE8Pic pic;
    if (bytes == nullptr || size < kRLE8HeaderSize)
        return pic;
    const int16_t w = readInt16(bytes);
    const int16_t h = readInt16(bytes + 2);
    if (w <= 0 || h <= 0)
        return pic;
    // The bytes are set only once the checks have passed, so a picture that tests true has a full
    // header and a positive width and height. The walk and the decoder rely on this.
    pic.bytes = bytes;
    pic.size = size;
    pic.width = w;
    pic.height = h;
    pic.xOffset = readInt16(bytes + 4);
    pic.yOffset = readInt16(bytes + 6);
    return pic;
}

ZYR_RECT pictureRect(const RLE8Pic& pic)
{
    if (!pic)
        return ZYR_RECT{};
    return ZYR_RECT{-pic.xOffset, -pic.yOffset, pic.width, pic.height};
}

namespace {

// Walks the rows of a picture, handing every run to `run` (row, column,
// first index, count); false when a row is damaged: a run passing its row's
// byte count or the width, or a row passing the end of the entry.
template <class Run>
bool walkRLE8Rows(const RLE8Pic& pic, Run run)
{
    const uint8_t* end = pic.bytes + pic.size;
    const uint8_t* p = pic.bytes + kRLE8HeaderSize;
    for (int row = 0; row < pic.height; ++row) {
        if (p >= end)
            return false;
        const int rowBytes = *p++;
        // The count is compared with what is left, so no pointer is formed beyond the entry. A
        // count of 0 is a valid, fully transparent row.
        if (end - p < rowBytes)
            return false;
        int used = 0;
        int column = 0;
        while (used < rowBytes) {
            // A run needs its skip and count bytes, so a single leftover byte makes the row
            // damaged.
            if (rowBytes - used < 2)
                return false;
            const int skip = p[used];
            const int count = p[used + 1];
            // With width 10 and column 6, skip 3 and count 2 would end at 11 and is refused; count
            // 1 ends at 10 and passes. Both tests come before `run` is called, so the callback can
            // write without checks of its own.
            if (used + 2 + count > rowBytes || column + skip + count > pic.width)
                return false;
            column += skip;
            run(row, column, p + used + 2, count);
            column += count;
            used += 2 + count;
        }
        p += rowBytes;
    }
    // Runs may stop short of the width, and bytes after the last row are ignored.
    return true;
}

} // namespace

bool decodeRLE8Pic(const RLE8Pic& pic, RLE8Pixels& out)
{
    out = RLE8Pixels{};
    // The rows are checked before the pixels are allocated: a damaged entry
    // of a few bytes must not cost width x height bytes.
    if (!pic || !walkRLE8Rows(pic, [](int, int, const uint8_t*, int) {}))
        return false;
    const int w = pic.width;
    const int h = pic.height;
    out.indices.assign(size_t(w) * h, 0);
    out.mask.assign(size_t(w) * h, 0);
    // This walk sees the same bytes as the checking one, so its result needs no test. Pixels that
    // no run reaches keep index 0 and mask 0.
    walkRLE8Rows(pic, [&](int row, int column, const uint8_t* indices, int count) {
        const size_t at = size_t(row) * w + column;
        std::copy(indices, indices + count, out.indices.data() + at);
        std::fill(out.mask.data() + at, out.mask.data() + at + count, uint8_t(1));
    });
    out.width = w;
    out.height = h;
    return true;
}

std::string encodeRLE8Pic(int width, int height, int xOffset, int yOffset,
                          const uint8_t* indices, const uint8_t* mask)
{
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX)
        throw ZYR_Exception(ERR_INTERNAL, "Cannot encode a picture of %d x %d.", width, height);
    std::string out;
    appendInt16(out, width);
    appendInt16(out, height);
    appendInt16(out, xOffset);
    appendInt16(out, yOffset);
    std::string row;
    for (int r = 0; r < height; ++r) {
        row.clear();
        const size_t base = size_t(r) * width;
        int column = 0; // end of the previous run
        int i = 0;
        while (true) {
            while (i < width && !mask[base + i])
                ++i;
            // Transparent pixels at the end of a row are not stored; a row with no opaque pixel
            // becomes the single byte 0.
            if (i == width)
                break;
            // Gaps longer than a skip byte are bridged with empty runs.
            while (i - column > 255) {
                // A gap of 600 becomes two empty runs of 255, and the real run then has skip 90.
                row += char(255);
                row += char(0);
                column += 255;
            }
            const int start = i;
            while (i < width && mask[base + i] && i - start < 255)
                ++i;
            row += char(start - column);
            row += char(i - start);
            row.append(reinterpret_cast<const char*>(indices + base + start), size_t(i - start));
            // The next skip counts from here, the same point where the decoder's column stands
            // after the run.
            column = i;
        }
        // The row's length must fit its one count byte. A single run costs two bytes more than its
        // pixels, so 253 opaque pixels in a row just fit and 254 throw.
        if (row.size() > 255)
            throw ZYR_Exception(ERR_INTERNAL, "Row %d of a %d x %d picture needs %d bytes.", r,
                                width, height, int(row.size()));
        out += char(row.size());
        out += row;
    }
    return out;
}

ZYR_COLOR rle8Colour(uint8_t index, uint8_t mode, uint8_t alpha)
{
    // A mode that is neither dark nor bright gets the normal factor. A component of 50 gives 150
    // dark, 200 normal, and 300 cut to 255 when bright.
    const int factor = mode == DRAW_DARK ? 3 : mode == DRAW_BRIGHT ? 6 : 4;
    const uint8_t* entry = GamePalette[index];
    return ZYR_COLOR(std::min(entry[0] * factor, 255), std::min(entry[1] * factor, 255),
                     std::min(entry[2] * factor, 255), alpha);
}

ZYR_RECT pictureDrawArea(const CGraphSDL* target, const ZYR_RECT* clip, int x, int y, int w, int h)
{
    const SDL_Surface* surface = target->sdlSurface;
    // A null clip yields an empty area here, not an unlimited one.
    if (surface == nullptr || clip == nullptr || w < 1 || h < 1)
        return ZYR_RECT{};
    const ZYR_RECT area = intersectRect(clip, &target->bounds);
    const ZYR_RECT placed{x, y, w, h};
    ZYR_RECT visible = intersectRect(&area, &placed);
    if (area.w < 1 || area.h < 1 || visible.w < 1 || visible.h < 1)
        return ZYR_RECT{};
    // The pixels limit it exactly (they equal the bounds unless only the
    // recorded size changed).
    const int right = std::min(visible.x + visible.w, surface->w);
    const int bottom = std::min(visible.y + visible.h, surface->h);
    visible.x = std::max(visible.x, 0);
    visible.y = std::max(visible.y, 0);
    // The right and bottom edges were taken before x and y were raised to 0, so what is cut off on
    // the left also shortens the width: x -10 with width 50 has its right edge at 40 and ends as x
    // 0, width 40.
    visible.w = right - visible.x;
    visible.h = bottom - visible.y;
    if (visible.w < 1 || visible.h < 1)
        return ZYR_RECT{};
    return visible;
}

void drawRLE8Pic(CGraphSDL* target, int x, int y, const RLE8Pic& pic, const ZYR_RECT* clip,
                 uint8_t alpha, uint8_t mode, int32_t id)
{
    SDL_Surface* surface = target->sdlSurface;
    if (surface == nullptr || !pic)
        return;
    ZYR_RECT placed = pictureRect(pic);
    placed.x += x;
    placed.y += y;
    // Testing the area before decoding spares the work for a picture wholly out of view; such a
    // picture is not cached either.
    const ZYR_RECT visible = pictureDrawArea(target, clip, placed.x, placed.y, placed.w, placed.h);
    if (visible.w < 1 || visible.h < 1)
        return;

    RLE8Pixels pixels;
    if (!decodeRLE8Pic(pic, pixels))
        return;

    // Palette colours of this mode, computed once per picture.
    uint8_t colours[256][3];
    for (int i = 0; i < 256; ++i) {
        const ZYR_COLOR c = rle8Colour(uint8_t(i), mode, alpha);
        colours[i][0] = c.red;
        colours[i][1] = c.green;
        colours[i][2] = c.blue;
    }
    // The lock spans the whole loop because drawPixelWithoutLock leaves locking to its caller.
    SDL_LockSurface(surface);
    for (int py = visible.y; py < visible.y + visible.h; ++py) {
        // Screen rows are turned back into picture rows: with placed.y at -5, screen row 0 reads
        // picture row 5.
        const size_t rowBase = size_t(py - placed.y) * pixels.width;
        for (int px = visible.x; px < visible.x + visible.w; ++px) {
            const size_t at = rowBase + (px - placed.x);
            if (!pixels.mask[at])
                continue;
            const uint8_t* c = colours[pixels.indices[at]];
            drawPixelWithoutLock(px, py, c[0], c[1], c[2], alpha, surface);
        }
    }
    SDL_UnlockSurface(surface);

    if (id < 0 || pictureIdCache.holds(id))
        return;
    applyCacheLimits();
    // The copy is made from the whole decoded picture, not just the visible part, and ignores this
    // call's mode and alpha, so it does not depend on which draw came first.
    SDL_Surface* copy = makeCachedCopy(pixels);
    if (copy == nullptr) {
        logError("Fatal error! Create surface error in drawing RLE8 pic.\n");
        return;
    }
    // When the insert is refused, the copy still belongs to this function and must be freed here.
    if (!pictureIdCache.insert(id, copy))
        SDL_FreeSurface(copy);
}
