// Screenshots of the runners read back for the tests that look at them: the
// pixels of a PNG, and the lit parts of a picture as a player tells them
// apart (glyphs, frames).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShotPixel {
    int r = 0, g = 0, b = 0;
    int brightest() const { return r > g ? (r > b ? r : b) : (g > b ? g : b); }
};

struct Shot {
    int width = 0, height = 0;
    std::vector<ShotPixel> pixels; // row by row

    bool empty() const { return pixels.empty(); }
    const ShotPixel& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The picture of a PNG file; an empty one when it cannot be read.
Shot loadShot(const std::string& path);

// A box of pixels, edges included.
struct PixelBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool inside(const PixelBox& outer) const
    {
        return left > outer.left && right < outer.right && top > outer.top && bottom < outer.bottom;
    }
    // Whether the box holds `inner` whole, its edges included.
    bool holds(const PixelBox& inner) const
    {
        return left <= inner.left && top <= inner.top && right >= inner.right && bottom >= inner.bottom;
    }
    // Whether the pixel (x, y) lies in the box.
    bool has(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The pixels two boxes share (empty, width or height below 1, when none).
PixelBox commonPart(const PixelBox& a, const PixelBox& b);
// Whether two boxes share at least `least` pixels across and down.
bool boxesCross(const PixelBox& a, const PixelBox& b, int least);

// The bounding boxes of the parts (8-connected) of the pixels whose
// brightest channel reaches `threshold`, in `area` of the shot, from left to right.
std::vector<PixelBox> litParts(const Shot& shot, const PixelBox& area, int threshold);

// How far apart two colours are: the sum of the channel differences.
int colourDistance(const ShotPixel& a, const ShotPixel& b);
