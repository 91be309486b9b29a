#include "demo_pictures.h"

#include "graphics/rle8_picture.h"
#include "world/rules/new_playthrough.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Palette ramps: eight shades each, dark to light, starting at these indexes.
// They leave free the indexes the game writes text in (the colour codes of
// rich text, button and label captions; see kTextColours).
enum Ramp : int {
    kGrass = 8, kSand = 24, kStone = 40, kRoof = 224, kBlueCloth = 72, kHair = 88, kWhite = 96, kMountain = 112,
    kGold = 120, kPurple = 128, kBrownCloth = 136, kCyanCloth = 144, kFlowerRed = 152, kWood = 160, kForest = 168,
    kWater = 176, kSkin = 184, kRedCloth = 192, kDirt = 208, kPine = 232,
};

struct Rgb {
    int r, g, b;
};

// Darkest and lightest colour (8-bit) of each ramp.
constexpr struct {
    Ramp start;
    Rgb dark, light;
} kRamps[] = {
    {kGrass, {40, 84, 28}, {150, 200, 90}},         {kForest, {16, 52, 24}, {80, 150, 70}},
    {kSand, {150, 120, 70}, {250, 230, 170}},       {kWater, {20, 50, 110}, {120, 190, 240}},
    {kStone, {60, 60, 66}, {200, 200, 205}},        {kRoof, {90, 20, 20}, {230, 90, 70}},
    {kSkin, {150, 100, 70}, {250, 210, 170}},       {kBlueCloth, {20, 30, 90}, {110, 140, 230}},
    {kRedCloth, {90, 10, 20}, {240, 80, 80}},       {kHair, {12, 10, 10}, {90, 70, 60}},
    {kWhite, {150, 150, 150}, {252, 252, 252}},     {kDirt, {90, 64, 36}, {200, 160, 110}},
    {kMountain, {70, 60, 55}, {190, 175, 160}},     {kGold, {140, 100, 10}, {255, 230, 90}},
    {kPurple, {60, 20, 80}, {200, 130, 230}},       {kBrownCloth, {60, 40, 25}, {170, 120, 80}},
    {kCyanCloth, {10, 70, 80}, {90, 210, 210}},     {kFlowerRed, {150, 20, 60}, {255, 120, 160}},
    {kWood, {70, 40, 20}, {190, 140, 80}},          {kPine, {10, 36, 34}, {64, 128, 92}},
};

// The colours the game writes text and marks in, light enough for the demo's
// dark frames and panels (a contrast of at least 4.5:1 on them): the letters
// of the colour codes ('|w' ...) say the colour.  33 is the captions of
// buttons and labels, 48 also the outline of a walkable cell under the mouse
// and the hot keys, 6 also the entrance outlines and a cell that is not
// walkable, 105 a disabled caption, 240 a hovered caption; 5 the labels of
// the item and art details, 36 the status pages' and the battle card's
// titles and counters, 56 poisoning and the battle card's marks, 107 and
// 221 the status pages' values.  (207 'i' and 254 'k' keep their greys.)
constexpr struct {
    int index;
    char letter;
    Rgb colour;
} kTextColours[] = {
    {5, '\0', {200, 220, 255}}, {36, '\0', {235, 225, 200}}, {56, '\0', {255, 150, 220}},
    {107, '\0', {176, 176, 186}}, {221, '\0', {130, 230, 150}},
    {6, 'y', {255, 230, 40}},   {20, 'r', {255, 150, 130}}, {33, 'o', {250, 208, 128}},
    {48, 'g', {64, 255, 64}},   {70, 'b', {120, 176, 255}}, {80, 'p', {228, 140, 255}},
    {105, 'e', {150, 150, 150}}, {240, 'w', {255, 255, 255}},
};

// Every ramp keeps to its eight indexes, clear of the others and of the text colours.
constexpr bool rampsStayApart()
{
    for (const auto& ramp : kRamps) {
        for (const auto& other : kRamps)
            if (&other != &ramp && other.start < ramp.start + 8 && ramp.start < other.start + 8)
                return false;
        for (const auto& text : kTextColours)
            if (text.index >= ramp.start && text.index < ramp.start + 8)
                return false;
    }
    return true;
}
static_assert(rampsStayApart());

uint8_t shade(int ramp, int level) { return uint8_t(ramp + std::clamp(level, 0, 7)); }

// A repeatable pseudo-random value 0..n-1 for a pixel.
int noise(int x, int y, int seed, int n)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) % uint32_t(n));
}

// A picture being drawn: palette indexes and an opacity mask.
struct Canvas {
    int w, h;
    std::vector<uint8_t> index, mask;

    Canvas(int width, int height) : w(width), h(height), index(size_t(width * height)), mask(size_t(width * height)) {}

    void set(int x, int y, uint8_t colour)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        index[size_t(y * w + x)] = colour;
        mask[size_t(y * w + x)] = 1;
    }
    bool opaque(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && mask[size_t(y * w + x)]; }
    void rect(int x0, int y0, int x1, int y1, uint8_t colour)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                set(x, y, colour);
    }
    // Encoded with the reference point (the cell's centre) at (ox, oy).
    std::string encode(int ox, int oy) const { return encodeRLE8Pic(w, h, ox, oy, index.data(), mask.data()); }
};

// True inside the diamond of half sizes hw, hh around (cx, cy).
bool inDiamond(double x, double y, double cx, double cy, double hw, double hh)
{
    return std::abs(x - cx) / hw + std::abs(y - cy) / hh <= 1.0;
}

// ---------------------------------------------------------------------------
// Ground tiles: 36 x 18 diamonds centred on the cell.

enum class Ground { Grass, DarkGrass, Sand, Dirt, ShallowWater, DeepWater, Paving, Planks, ForestFloor, Scree };

std::string groundTile(Ground kind, int seed)
{
    Canvas c(36, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 36; ++x) {
            if (!inDiamond(x + 0.5, y + 0.5, 18, 9, 18, 9))
                continue;
            const int n = noise(x, y, seed, 8);
            const int edge = (y > 9) ? -1 : 0; // the lower half a shade darker
            int level = 4;
            int ramp = kGrass;
            switch (kind) {
            case Ground::Grass:
                level = 4 + edge + (n == 0) * 2 - (n == 1);
                break;
            case Ground::DarkGrass:
                ramp = kGrass;
                level = 2 + edge + (n == 0) * 2;
                break;
            case Ground::Sand:
                ramp = kSand;
                level = 5 + edge - (n == 0) * 2;
                break;
            case Ground::Dirt:
                ramp = kDirt;
                level = 4 + edge + (n == 0) - 2 * (n == 1 && (x + y) % 3 == 0);
                break;
            case Ground::ShallowWater:
                ramp = kWater;
                level = 5 + ((x + 2 * y + seed) % 12 == 0 ? 2 : 0) + edge;
                break;
            case Ground::DeepWater:
                ramp = kWater;
                level = 2 + ((x + 2 * y + seed) % 14 == 0 ? 1 : 0);
                break;
            case Ground::Paving:
                ramp = kStone;
                level = ((x / 2 + y) % 9 == 0 || (x / 2 - y + 36) % 9 == 0) ? 2 : 5 + edge - (n == 0);
                break;
            case Ground::Planks:
                ramp = kWood;
                level = ((x / 2 + y) % 4 == 0) ? 2 : 5 + edge - (n == 0);
                break;
            case Ground::ForestFloor: // dark turf strewn with needles and leaves
                ramp = n == 0 ? kDirt : n == 1 ? kPine : kGrass;
                level = n == 0 ? 3 : 1 + edge + (noise(x, y, seed + 1, 4) == 0);
                break;
            case Ground::Scree: // stones and grit of the mountain
                ramp = n < 2 ? kStone : kMountain;
                level = 3 + edge + (n == 0) * 2 - (n == 3);
                break;
            }
            c.set(x, y, shade(ramp, level));
        }
    return c.encode(18, 9);
}

// ---------------------------------------------------------------------------
// Blocks, roofs and objects standing on a cell.  A canvas of w x h has the
// cell's centre at (w / 2, h - 9).

// A box on the footprint diamond of half sizes hw, hh around (ox, oy), of the
// given height: light top, lit left face, dark right face.
void box(Canvas& c, int ox, int oy, int hw, int hh, int height, int ramp, int seed, bool bricks)
{
    for (int x = ox - hw; x < ox + hw; ++x) {
        const double t = double(x - (ox - hw)) / hw; // 0 .. 2 across
        const double bottom = t <= 1 ? oy + hh * t : oy + hh * (2 - t);
        const bool left = x < ox;
        for (int y = int(bottom - height); y <= int(bottom); ++y) {
            int level = left ? 5 : 3;
            if (bricks && ((int(bottom) - y) % 6 == 0 || (x + ((int(bottom) - y) / 6) * 4) % 8 == 0))
                level -= 2;
            level -= noise(x, y, seed, 6) == 0;
            c.set(x, y, shade(ramp, level));
        }
    }
    for (int y = oy - height - hh; y <= oy - height + hh; ++y)
        for (int x = ox - hw; x < ox + hw; ++x)
            if (inDiamond(x + 0.5, y + 0.5, ox, oy - height, hw, hh))
                c.set(x, y, shade(ramp, 6 - (noise(x, y, seed + 1, 7) == 0)));
}

// A hipped roof over the footprint, its eaves at height `base` above (ox, oy).
void roof(Canvas& c, int ox, int oy, int hw, int hh, int base, int rise, int ramp)
{
    for (int y = oy - base - rise - hh; y <= oy - base + hh + 2; ++y)
        for (int x = ox - hw - 2; x < ox + hw + 2; ++x) {
            // Distance from the ridge line decides the height of the roof there.
            const double dx = std::abs(x + 0.5 - ox) / (hw + 2);
            const double top = oy - base - rise * (1 - dx);
            const double bottom = oy - base + (hh + 2) * (1 - dx);
            if (y < top - hh * (1 - dx) * 0.6 || y > bottom)
                continue;
            const bool leftSide = x < ox;
            const int tile = ((y + (x / 3)) % 4 == 0) ? -1 : 0;
            c.set(x, y, shade(ramp, (leftSide ? 5 : 3) + tile));
        }
}

std::string wallBlock()
{
    Canvas c(36, 18 + 28);
    box(c, 18, c.h - 9, 18, 9, 28, kStone, 3, true);
    return c.encode(18, c.h - 9);
}

std::string house(int hw, int wallHeight, int roofRamp)
{
    const int h = 2 * hw / 2 + wallHeight + 30;
    Canvas c(2 * hw + 4, h);
    const int ox = c.w / 2, oy = h - 9;
    box(c, ox, oy, hw, hw / 2, wallHeight, kWhite, 5, false);
    // A door on the right face and a window on the left.
    for (int y = oy - 2; y > oy - 2 - wallHeight * 2 / 3; --y)
        for (int x = ox + hw / 3; x < ox + hw / 3 + 5; ++x)
            c.set(x, y + (x - ox) / 2 - hw / 6, shade(kWood, 1));
    for (int y = oy - wallHeight + 5; y < oy - wallHeight + 10; ++y)
        for (int x = ox - hw * 2 / 3; x < ox - hw * 2 / 3 + 5; ++x)
            c.set(x, y + (x - (ox - hw)) / 2, shade(kWood, 2));
    roof(c, ox, oy, hw, hw / 2, wallHeight, 14, roofRamp);
    return c.encode(ox, oy);
}

void treeAt(Canvas& c, int x, int feet, int size, int seed)
{
    c.rect(x - 1, feet - size, x + 1, feet, shade(kWood, 2));
    const int cy = feet - size - size / 2;
    for (int y = cy - size; y <= cy + size; ++y)
        for (int dx = -size; dx <= size; ++dx) {
            const int dy = y - cy;
            if (dx * dx + dy * dy > size * size)
                continue;
            int level = 4 - (dx + dy > size / 2) - (dx + dy > size) + (dx + dy < -size / 2) * 2;
            level -= noise(x + dx, y, seed, 5) == 0;
            c.set(x + dx, y, shade(kForest, level));
        }
}

std::string tree()
{
    Canvas c(40, 66);
    treeAt(c, 20, c.h - 9, 14, 7);
    return c.encode(20, c.h - 9);
}

std::string forestPatch()
{
    Canvas c(36, 36);
    treeAt(c, 10, c.h - 11, 6, 1);
    treeAt(c, 25, c.h - 9, 7, 2);
    treeAt(c, 17, c.h - 5, 6, 3);
    return c.encode(18, c.h - 9);
}

std::string fence()
{
    Canvas c(36, 18 + 16);
    const int oy = c.h - 9;
    for (int x = 0; x < 36; ++x) {
        const double t = x / 18.0;
        const int bottom = int(t <= 1 ? oy - 9 + 9 * t : oy - 9 + 9 * (2 - t)) + 9;
        const bool post = x % 9 == 0;
        if (post)
            for (int y = bottom - 14; y <= bottom; ++y)
                c.set(x, y, shade(kWood, 5));
        c.set(x, bottom - 11, shade(kWood, 3));
        c.set(x, bottom - 5, shade(kWood, 3));
    }
    return c.encode(18, oy);
}

std::string rock()
{
    Canvas c(36, 40);
    const int ox = 18, oy = c.h - 9;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double dx = (x - ox) / 16.0, dy = (y - (oy - 10)) / 17.0;
            if (dx * dx + dy * dy > 1 || y > oy + 6)
                continue;
            int level = 4 - int(2 * (dx + dy)) - (noise(x, y, 11, 6) == 0);
            c.set(x, y, shade(kMountain, level));
        }
    return c.encode(ox, oy);
}

// ---------------------------------------------------------------------------
// The terrain beyond a scene's drawn layout: pines, trees and boulders on
// forest floor and scree, each standing on (and blocking) its cell.

// A pine of tiers narrowing upwards, its feet at (x, feet).
void pineAt(Canvas& c, int x, int feet, int height, int seed)
{
    c.rect(x - 1, feet - height / 4, x + 1, feet, shade(kWood, 1));
    const int tiers = 4;
    for (int t = 0; t < tiers; ++t) {
        const int bottom = feet - height / 5 - t * (height * 3 / 4) / tiers;
        const int top = bottom - height / 3;
        const int half = (height / 3) * (tiers - t) / tiers + 3;
        for (int y = top; y <= bottom; ++y) {
            const int w = half * (y - top) / std::max(1, bottom - top);
            for (int dx = -w; dx <= w; ++dx) {
                int level = 3 + (dx < 0) * 2 - (y > bottom - 2) - (dx > w / 2);
                level += noise(x + dx, y, seed, 6) == 0;
                c.set(x + dx, y, shade(kPine, level));
            }
        }
    }
}

std::string pine(int seed)
{
    Canvas c(36, 76);
    pineAt(c, 18, c.h - 9, 62 + seed % 3 * 3, seed);
    return c.encode(18, c.h - 9);
}

std::string pinePair()
{
    Canvas c(36, 64);
    pineAt(c, 11, c.h - 12, 44, 31);
    pineAt(c, 24, c.h - 6, 50, 32);
    return c.encode(18, c.h - 9);
}

std::string treePair()
{
    Canvas c(36, 56);
    treeAt(c, 12, c.h - 12, 9, 41);
    treeAt(c, 24, c.h - 6, 10, 42);
    return c.encode(18, c.h - 9);
}

// A heap of boulders, moss on their tops.
std::string boulders()
{
    Canvas c(36, 40);
    const int ox = 18, oy = c.h - 9;
    const struct {
        int cx, cy, rx, ry;
    } stones[] = {{11, oy - 8, 10, 10}, {24, oy - 12, 11, 14}, {17, oy - 2, 8, 7}};
    for (const auto& stone : stones)
        for (int y = stone.cy - stone.ry; y <= stone.cy + stone.ry; ++y)
            for (int x = stone.cx - stone.rx; x <= stone.cx + stone.rx; ++x) {
                const double dx = double(x - stone.cx) / stone.rx, dy = double(y - stone.cy) / stone.ry;
                if (dx * dx + dy * dy > 1)
                    continue;
                const int n = noise(x, y, 51, 7);
                if (dy < -0.55 && n < 3) {
                    c.set(x, y, shade(kGrass, 2 + n)); // moss
                    continue;
                }
                c.set(x, y, shade(kStone, 4 - int(2.2 * (dx + dy)) - (n == 0)));
            }
    return c.encode(ox, oy);
}

std::string mountain()
{
    Canvas c(52, 54);
    const int ox = 26, oy = c.h - 9;
    const int peak = 4;
    for (int y = peak; y <= oy + 6; ++y) {
        const double t = double(y - peak) / (oy + 6 - peak);
        const int half = int(24 * t) + 1;
        for (int x = ox - half; x <= ox + half; ++x) {
            int level = x < ox ? 5 : 3;
            level -= noise(x, y, 17, 5) == 0;
            if (y < peak + 12 && noise(x, y, 19, 3) != 0)
                c.set(x, y, shade(kWhite, x < ox ? 7 : 5)); // snow
            else
                c.set(x, y, shade(kMountain, level));
        }
    }
    return c.encode(ox, oy);
}

std::string city()
{
    Canvas c(60, 58);
    const int ox = 30, oy = c.h - 9;
    box(c, ox, oy, 26, 13, 12, kStone, 9, true);
    // Battlements along the front edges, a gate, two halls and a flag.
    for (int x = ox - 26; x < ox + 26; x += 4) {
        const double t = double(x - (ox - 26)) / 26;
        const int bottom = int(t <= 1 ? oy + 13 * t : oy + 13 * (2 - t));
        c.rect(x, bottom - 15, x + 1, bottom - 12, shade(kStone, 6));
    }
    c.rect(ox + 8, oy + 2, ox + 12, oy + 6, shade(kWood, 0));
    roof(c, ox - 8, oy - 8, 10, 5, 14, 9, kRoof);
    roof(c, ox + 8, oy - 6, 10, 5, 12, 9, kRoof);
    c.rect(ox, oy - 44, ox, oy - 30, shade(kWood, 2));
    c.rect(ox + 1, oy - 44, ox + 6, oy - 40, shade(kRedCloth, 6));
    return c.encode(ox, oy);
}

// A walled town over a footprint of 3 x 3 cells, anchored at its frontmost
// cell: the footprint's centre lies one cell row (18 pixels) above the anchor.
std::string walledTown()
{
    Canvas c(116, 126);
    const int ox = 58, oy = c.h - 9 - 18;
    box(c, ox, oy, 54, 27, 14, kStone, 9, true);
    // Battlements along the two front walls.
    for (int x = ox - 54; x < ox + 54; x += 4) {
        const double t = double(x - (ox - 54)) / 54;
        const int bottom = int(t <= 1 ? oy + 27 * t : oy + 27 * (2 - t));
        c.rect(x, bottom - 17, x + 1, bottom - 14, shade(kStone, 6));
    }
    // The two gates: on the left front wall (the west gate) and on the right one.
    c.rect(ox - 30, oy + 6, ox - 24, oy + 12, shade(kWood, 0));
    c.rect(ox + 36, oy - 4, ox + 42, oy + 2, shade(kWood, 0));
    // Halls inside, back to front, and the flag.
    roof(c, ox, oy - 22, 16, 8, 20, 12, kRoof);
    roof(c, ox - 22, oy - 8, 12, 6, 16, 9, kRoof);
    roof(c, ox + 22, oy - 8, 12, 6, 16, 9, kRoof);
    roof(c, ox, oy + 6, 12, 6, 14, 9, kRoof);
    c.rect(ox, oy - 80, ox, oy - 58, shade(kWood, 2));
    c.rect(ox + 1, oy - 80, ox + 8, oy - 75, shade(kRedCloth, 6));
    return c.encode(ox, oy + 18);
}

std::string village()
{
    Canvas c(50, 44);
    const int oy = c.h - 9;
    box(c, 16, oy - 3, 10, 5, 9, kWhite, 13, false);
    roof(c, 16, oy - 3, 10, 5, 9, 8, kWood);
    box(c, 33, oy + 3, 10, 5, 9, kWhite, 14, false);
    roof(c, 33, oy + 3, 10, 5, 9, 8, kWood);
    return c.encode(25, oy);
}

std::string shrine()
{
    Canvas c(44, 62);
    const int ox = 22, oy = c.h - 9;
    box(c, ox, oy, 12, 6, 12, kRedCloth, 21, false);
    roof(c, ox, oy, 16, 8, 12, 7, kStone);
    box(c, ox, oy - 18, 9, 4, 9, kRedCloth, 22, false);
    roof(c, ox, oy - 18, 12, 6, 9, 6, kStone);
    roof(c, ox, oy - 32, 8, 4, 4, 8, kStone);
    c.rect(ox, oy - 52, ox, oy - 44, shade(kGold, 6));
    return c.encode(ox, oy);
}

std::string flowers()
{
    Canvas c(36, 18);
    const int ramps[3] = {kFlowerRed, kGold, kWhite};
    for (int i = 0; i < 9; ++i) {
        const int x = 6 + noise(i, 1, 31, 24), y = 4 + noise(i, 2, 31, 10);
        const uint8_t colour = shade(ramps[i % 3], 6);
        c.set(x, y, colour);
        c.set(x + 1, y, colour);
        c.set(x, y + 1, shade(kForest, 3));
    }
    return c.encode(18, 9);
}

std::string chest(bool open)
{
    Canvas c(30, 30);
    const int ox = 15, oy = c.h - 9;
    box(c, ox, oy, 10, 5, 9, kWood, 23, false);
    c.rect(ox - 10, oy - 6, ox + 9, oy - 5, shade(kGold, 5));
    if (open) {
        for (int y = oy - 13; y <= oy - 9; ++y)
            for (int x = ox - 8; x < ox + 8; ++x)
                if (inDiamond(x + 0.5, y + 0.5, ox, oy - 9, 8, 4))
                    c.set(x, y, shade(kWood, 0));
        c.rect(ox - 10, oy - 20, ox + 9, oy - 17, shade(kWood, 5)); // the lid standing up
    } else {
        c.set(ox, oy - 3, shade(kGold, 7));
    }
    return c.encode(ox, oy);
}

std::string well()
{
    Canvas c(36, 46);
    const int ox = 18, oy = c.h - 9;
    box(c, ox, oy, 12, 6, 8, kStone, 25, true);
    for (int y = oy - 12; y <= oy - 4; ++y)
        for (int x = ox - 9; x < ox + 9; ++x)
            if (inDiamond(x + 0.5, y + 0.5, ox, oy - 8, 9, 4))
                c.set(x, y, shade(kWater, 1));
    c.rect(ox - 11, oy - 30, ox - 10, oy - 6, shade(kWood, 3));
    c.rect(ox + 9, oy - 30, ox + 10, oy - 6, shade(kWood, 3));
    roof(c, ox, oy - 22, 14, 7, 8, 6, kWood);
    return c.encode(ox, oy);
}

std::string tablet()
{
    Canvas c(24, 44);
    const int ox = 12, oy = c.h - 9;
    c.rect(ox - 6, oy - 32, ox + 5, oy, shade(kStone, 4));
    c.rect(ox - 6, oy - 32, ox - 5, oy, shade(kStone, 6));
    for (int line = 0; line < 5; ++line)
        c.rect(ox - 3 + (line % 2), oy - 28 + 5 * line, ox + 2, oy - 27 + 5 * line, shade(kStone, 1));
    c.rect(ox - 9, oy - 2, ox + 8, oy + 2, shade(kStone, 2));
    return c.encode(ox, oy);
}

std::string gate()
{
    Canvas c(48, 60);
    const int ox = 24, oy = c.h - 9;
    c.rect(ox - 16, oy - 38, ox - 13, oy + 2, shade(kRedCloth, 4));
    c.rect(ox + 13, oy - 38, ox + 16, oy + 2, shade(kRedCloth, 3));
    c.rect(ox - 20, oy - 44, ox + 20, oy - 40, shade(kHair, 2));
    c.rect(ox - 16, oy - 34, ox + 16, oy - 32, shade(kRedCloth, 5));
    c.rect(ox - 5, oy - 39, ox + 4, oy - 35, shade(kGold, 6));
    for (int y = oy - 30; y <= oy + 2; ++y)
        for (int x = ox - 12; x <= ox + 12; ++x)
            c.set(x, y, shade(kWood, (x / 3) % 2 ? 3 : 4));
    return c.encode(ox, oy);
}

// Shallow water of a stream with three flat stones across: the ford.
std::string fordTile()
{
    Canvas c(36, 18);
    const std::string water = groundTile(Ground::ShallowWater, 25);
    RLE8Pixels pixels;
    decodeRLE8Pic(readRLE8Pic(reinterpret_cast<const uint8_t*>(water.data()), uint32_t(water.size())), pixels);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 36; ++x)
            if (pixels.mask[size_t(y * pixels.width + x)])
                c.set(x, y, pixels.indices[size_t(y * pixels.width + x)]);
    for (const auto& [sx, sy] : {std::pair{10, 6}, {18, 9}, {26, 12}})
        for (int y = sy - 2; y <= sy + 2; ++y)
            for (int x = sx - 4; x <= sx + 4; ++x)
                if (inDiamond(x + 0.5, y + 0.5, sx, sy, 4.5, 2.5))
                    c.set(x, y, shade(kStone, y < sy ? 6 : 4));
    return c.encode(18, 9);
}

// A pine: a trunk under three tiers of dark needles.
std::string pine()
{
    Canvas c(30, 62);
    const int ox = 15, feet = c.h - 9;
    c.rect(ox - 1, feet - 10, ox + 1, feet, shade(kWood, 2));
    for (int tier = 0; tier < 3; ++tier) {
        const int base = feet - 8 - 13 * tier, half = 12 - 3 * tier, height = 16;
        for (int y = base - height; y <= base; ++y) {
            const int reach = half * (y - (base - height)) / height;
            for (int x = ox - reach; x <= ox + reach; ++x)
                c.set(x, y, shade(kForest, (x < ox ? 4 : 2) - (noise(x, y, 41 + tier, 6) == 0)));
        }
    }
    return c.encode(ox, feet);
}

// A stone incense burner; the flame of the frame (0-2) leans and grows.
std::string incenseBurner(int frame)
{
    Canvas c(24, 44);
    const int ox = 12, oy = c.h - 9;
    c.rect(ox - 8, oy - 12, ox + 7, oy, shade(kStone, 3));
    c.rect(ox - 8, oy - 12, ox - 7, oy, shade(kStone, 5));
    c.rect(ox - 10, oy - 14, ox + 9, oy - 13, shade(kStone, 6));
    c.rect(ox - 5, oy + 1, ox + 4, oy + 2, shade(kStone, 2));
    const int lean = frame - 1;
    const int height = 8 + 3 * frame;
    for (int k = 0; k < height; ++k) {
        const int half = std::max(0, 3 - k / 3);
        const int x = ox + (k > height / 2 ? lean : 0);
        c.rect(x - half, oy - 15 - k, x + half, oy - 15 - k, shade(kGold, k < height / 2 ? 7 : 5));
    }
    return c.encode(ox, oy);
}

// ---------------------------------------------------------------------------
// People.  A figure stands with its feet 2 pixels below the cell's centre.

struct Look {
    int robe;
    int hair;
    bool longHair;
    bool whiteHair;
    int extra; // 0 none, 1 sword on the back, 2 headband, 3 gold belt
};

// How a figure is seen: from behind or from the front, turned to the
// viewer's right (+1), left (-1) or not at all (0).
struct View {
    bool away;
    int turn;
};
constexpr View kFront = {false, 0};

// The lead as a man and as a woman (walking, and in battle as figures 0 and
// 528): the woman in the rose of her portrait and her menu pictures, apart
// from the apothecary's purple.
const Look kLeadMan{kBlueCloth, kHair, false, false, 0};
const Look kLeadWoman{kFlowerRed, kHair, true, false, 0};

// The lead walks the isometric grid: facing 0 (up) goes to the upper right of
// the screen, 1 (right) to the lower right, 2 (left) to the upper left and
// 3 (down) to the lower left.
View leadView(int facing)
{
    return {facing == 0 || facing == 2, facing == 0 || facing == 1 ? 1 : -1};
}

// frame: 0 standing, 1..6 walking.  Drawn into c with the feet's middle
// at (ox, feet + 2).
void drawPerson(Canvas& c, int ox, int feet, const Look& look, View view, int frame, bool seated)
{
    static const int swingOf[7] = {0, 2, 3, 2, -2, -3, -2};
    const int swing = swingOf[std::clamp(frame, 0, 6)];
    const bool side = view.turn != 0;
    const int dir = view.turn < 0 ? -1 : 1;
    const int hairRamp = look.whiteHair ? kWhite : look.hair;

    if (!seated) {
        // Legs.
        for (int leg = 0; leg < 2; ++leg) {
            int x = ox - 3 + leg * 4;
            int lift = 0;
            if (side)
                x = ox - 1 + (leg == 0 ? swing : -swing) * dir;
            else
                lift = std::max(0, leg == 0 ? swing : -swing);
            c.rect(x, feet - 12, x + 1, feet - lift, shade(kBrownCloth, 1 + leg));
            const int toe = side ? x + dir : x;
            c.rect(std::min(x, toe), feet - lift - 1, std::max(x + 1, toe + 1), feet - lift, shade(kHair, 1));
        }
    }
    // Robe: a trapezoid, lit on its left.
    const int top = feet - 32, bottom = seated ? feet - 10 : feet - 9;
    for (int y = top; y <= bottom; ++y) {
        const int half = 4 + (y - top) / 5;
        for (int x = ox - half; x <= ox + half; ++x)
            c.set(x, y, shade(look.robe, x < ox - 1 ? 5 : x > ox + 2 ? 3 : 4));
    }
    c.rect(ox - 5, feet - 20, ox + 5, feet - 19, shade(look.extra == 3 ? kGold : look.robe, look.extra == 3 ? 6 : 1));
    // Arms swing against the legs.
    if (side) {
        c.rect(ox - 1 - swing * dir, top + 3, ox + 1 - swing * dir, top + 15, shade(look.robe, 2));
        c.rect(ox - 1 - swing * dir, top + 15, ox + 1 - swing * dir, top + 17, shade(kSkin, 5));
    } else {
        for (int arm = -1; arm <= 1; arm += 2) {
            const int x = ox + arm * 7;
            const int end = top + 14 + (arm < 0 ? swing : -swing) / 2;
            c.rect(x - 1, top + 2, x + 1, end, shade(look.robe, arm < 0 ? 4 : 2));
            c.rect(x - 1, end, x + 1, end + 2, shade(kSkin, 5));
        }
    }
    if (look.extra == 1) // a sword across the back
        for (int i = 0; i < 18; ++i)
            c.set(ox - 7 + i * 14 / 18 * (dir < 0 ? -1 : 1) + (dir < 0 ? 14 : 0), top - 3 + i,
                  view.away ? shade(kStone, 7) : shade(kStone, 6));
    // Head.
    const int hx = ox + (side ? dir : 0), hy = top - 6;
    for (int y = hy - 6; y <= hy + 6; ++y)
        for (int x = hx - 6; x <= hx + 6; ++x) {
            const int dx = x - hx, dy = y - hy;
            if (dx * dx + dy * dy > 30)
                continue;
            bool hair = dy < -2;
            if (view.away)
                hair = !side || hair || dx * dir < 4; // from behind a turned head shows a cheek
            else if (side)
                hair = hair || dx * dir < -1;
            c.set(x, y, hair ? shade(hairRamp, 3 + (dx < 0)) : shade(kSkin, 5 - (dx > 2)));
        }
    if (!view.away && !side) {
        c.set(hx - 2, hy, shade(kHair, 0));
        c.set(hx + 2, hy, shade(kHair, 0));
        c.set(hx, hy + 3, shade(kRedCloth, 4));
    } else if (!view.away) {
        // Three quarters from the front: both eyes, shifted the way it turns.
        c.set(hx + dir, hy, shade(kHair, 0));
        c.set(hx + 4 * dir, hy, shade(kHair, 0));
        c.set(hx + 2 * dir, hy + 3, shade(kRedCloth, 4));
    }
    if (look.longHair && (view.away || side))
        c.rect(hx - 4 + (side ? -2 * dir : 0), hy, hx + 4 + (side ? -2 * dir : 0), hy + 12, shade(hairRamp, 3));
    if (look.extra == 2)
        c.rect(hx - 6, hy - 3, hx + 6, hy - 2, shade(kRedCloth, 5));
}

std::string person(const Look& look, View view, int frame, bool seated = false)
{
    Canvas c(28, 52);
    const int ox = 14, feet = c.h - 7;
    drawPerson(c, ox, feet, look, view, frame, seated);
    return c.encode(ox, feet - 2);
}

// The look of each battle figure (RoleRecord field 0) of the demo.
Look figureLook(int figure)
{
    switch (figure) {
    case 0: return {kBlueCloth, kHair, false, false, 0};
    case 1: return {kStone, kHair, false, true, 0};
    case 2: return {kPurple, kHair, true, false, 0};
    case 3: return {kBrownCloth, kHair, false, false, 0};
    case 4: return {kCyanCloth, kHair, false, false, 1};
    case 5: return {kHair, kHair, false, false, 2};
    case 6: return {kCyanCloth, kHair, true, false, 0};
    case kOtherLeadFigure: return kLeadWoman;
    default: return {kRedCloth, kHair, true, false, 3};
    }
}

// One frame of a strike: the figure steps into the blow and its fist, sword
// (long and thin) or blade (short and broad) swings out in the facing's
// screen direction over the frames.
std::string strikeFrame(int figure, int kind, int facing, int frame, int frames)
{
    Canvas c(72, 72);
    const int ox = 36, feet = c.h - 9;
    const View view = leadView(facing);
    // Facing 0 and 1 strike to the screen's right, 2 and 3 to its left; 0 and
    // 2 upwards, 1 and 3 downwards.
    const int sx = view.turn < 0 ? -1 : 1, sy = view.away ? -1 : 1;
    const int lean = frame * 2 / std::max(frames - 1, 1);
    drawPerson(c, ox + sx * lean, feet, figureLook(figure), view, 0, false);
    const double t = frames > 1 ? double(frame) / (frames - 1) : 1.0;
    const int hx = ox + sx * (lean + 6), hy = feet - 30;
    const int length = kind == 1 ? 6 + int(8 * t) : kind == 2 ? 14 + int(14 * t) : 10 + int(10 * t);
    const int width = kind == 3 ? 2 : kind == 2 ? 0 : 1;
    const uint8_t colour = kind == 1 ? shade(kSkin, 5) : shade(kStone, 7);
    // The swing: from raised (-60 degrees) to the thrust (+30) over the frames.
    const double angle = (-60.0 + 90.0 * t) * M_PI / 180.0;
    for (int i = 0; i <= length; ++i) {
        const int x = hx + int(std::lround(sx * i * std::cos(angle)));
        const int y = hy + int(std::lround(sy * i * std::sin(angle) * 0.5 + (sy < 0 ? -i * 0.2 : i * 0.2)));
        c.rect(x - width / 2, y - width / 2, x + (width + 1) / 2, y + (width + 1) / 2, colour);
    }
    if (frame == frames - 1) // the blow lands: a spark at the tip
        for (int k = -2; k <= 2; ++k) {
            const int x = hx + int(std::lround(sx * length * std::cos(angle)));
            const int y = hy + int(std::lround(sy * length * std::sin(angle) * 0.5));
            c.set(x + k, y, shade(kGold, 7));
            c.set(x, y + k, shade(kGold, 7));
        }
    return c.encode(ox, feet - 2);
}

std::string boat(const Look& look, View view, int frame)
{
    Canvas c(52, 62);
    const int ox = 26, oy = c.h - 12;
    // The rider first, seated, then the hull in front of the legs.
    {
        const std::string bytes = person(look, view, 0, true);
        RLE8Pixels pixels;
        decodeRLE8Pic(readRLE8Pic(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())), pixels);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (pixels.mask[size_t(y * pixels.width + x)])
                    c.set(x + ox - 14, y + oy - 50 + 2, pixels.indices[size_t(y * pixels.width + x)]);
    }
    const bool across = view.turn != 0;
    const int half = across ? 22 : 12;
    // The hull: a flat deck, the keel rising towards bow and stern.
    for (int y = oy - 9; y <= oy + 2; ++y)
        for (int x = ox - half; x <= ox + half; ++x) {
            const double t = std::abs(x - ox) / double(half);
            if (y > oy + 2 - int(9 * t * t))
                continue;
            c.set(x, y, shade(kWood, y == oy - 9 ? 6 : 3 + (x < ox) - (y > oy - 2)));
        }
    // Ripples move with the frame.
    for (int i = 0; i < 4; ++i) {
        const int x = ox - half - 4 + ((i * 13 + frame * 3) % (2 * half + 8));
        c.rect(x, oy + 4 + (i % 2), x + 3, oy + 4 + (i % 2), shade(kWater, 7));
    }
    return c.encode(ox, oy);
}

std::string effectFrame(int effect, int frame)
{
    static const int ramps[4] = {kGold, kCyanCloth, kWhite, kFlowerRed};
    const int r = 6 + 7 * frame;
    Canvas c(2 * r + 5, 2 * r + 5);
    const int cx = c.w / 2, cy = c.h / 2;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (std::abs(d - r) < 2.2 || (frame == 0 && d < 4))
                c.set(x, y, shade(ramps[(effect - 1) % 4], 7 - int(std::abs(d - r) * 2)));
        }
    return c.encode(cx, cy);
}

void put(std::vector<std::string>& pictures, size_t number, std::string bytes)
{
    if (pictures.size() <= number)
        pictures.resize(number + 1);
    pictures[number] = std::move(bytes);
}

} // namespace

std::string demoPalette()
{
    std::string palette(768, '\0');
    auto setColour = [&](int i, const Rgb& c) {
        palette[size_t(3 * i)] = char(std::clamp(c.r, 0, 255) / 4);
        palette[size_t(3 * i + 1)] = char(std::clamp(c.g, 0, 255) / 4);
        palette[size_t(3 * i + 2)] = char(std::clamp(c.b, 0, 255) / 4);
    };
    // Indexes without a ramp: a grey scale, so that nothing is drawn black by mistake.
    for (int i = 0; i < 256; ++i)
        setColour(i, {40 + i * 3 / 4, 40 + i * 3 / 4, 40 + i * 3 / 4});
    setColour(0, {0, 0, 0});
    setColour(1, {8, 8, 8});
    setColour(2, {252, 252, 252});
    setColour(3, {220, 40, 40});
    setColour(4, {40, 200, 60});
    setColour(7, {128, 128, 128});
    for (const auto& ramp : kRamps)
        for (int s = 0; s < 8; ++s)
            setColour(ramp.start + s, {ramp.dark.r + (ramp.light.r - ramp.dark.r) * s / 7,
                                       ramp.dark.g + (ramp.light.g - ramp.dark.g) * s / 7,
                                       ramp.dark.b + (ramp.light.b - ramp.dark.b) * s / 7});
    for (const auto& text : kTextColours)
        setColour(text.index, text.colour);
    return palette;
}

std::vector<std::string> worldMapPictures()
{
    std::vector<std::string> p(1);
    put(p, 1, groundTile(Ground::Grass, 1));
    put(p, 2, groundTile(Ground::DarkGrass, 2));
    put(p, 3, groundTile(Ground::Sand, 3));
    put(p, 4, groundTile(Ground::Dirt, 4));
    put(p, 10, forestPatch());
    put(p, 20, mountain());
    put(p, 30, city());
    put(p, 31, village());
    put(p, 32, shrine());
    put(p, 33, walledTown());
    put(p, 260, groundTile(Ground::ShallowWater, 5));
    put(p, 310, groundTile(Ground::DeepWater, 6));
    for (int facing = 0; facing < 4; ++facing) {
        for (int frame = 0; frame < 7; ++frame) {
            put(p, size_t(2501 + 7 * facing + frame), person(kLeadMan, leadView(facing), frame));
            put(p, size_t(2561 + 7 * facing + frame), person(kLeadWoman, leadView(facing), frame));
        }
        for (int frame = 0; frame < 4; ++frame)
            put(p, size_t(3715 + 4 * facing + frame), boat(kLeadMan, leadView(facing), frame));
    }
    return p;
}

std::vector<std::string> scenePictures()
{
    std::vector<std::string> p(1);
    put(p, 1, groundTile(Ground::Grass, 11));
    put(p, 2, groundTile(Ground::Paving, 12));
    put(p, 3, groundTile(Ground::Planks, 13));
    put(p, 4, groundTile(Ground::Dirt, 14));
    put(p, 260, groundTile(Ground::ShallowWater, 15));
    put(p, 10, wallBlock());
    put(p, 11, house(18, 20, kRoof));
    put(p, 12, tree());
    put(p, 13, fence());
    put(p, 14, rock());
    put(p, 5, groundTile(Ground::ForestFloor, 16));
    put(p, 6, groundTile(Ground::Scree, 17));
    put(p, 15, pine(7));
    put(p, 16, pinePair());
    put(p, 17, boulders());
    put(p, 18, treePair());
    put(p, 20, flowers());
    put(p, 30, person({kBrownCloth, kHair, false, false, 0}, kFront, 0));
    put(p, 31, person({kStone, kHair, false, true, 0}, kFront, 0));
    put(p, 32, chest(false));
    put(p, 33, chest(true));
    put(p, 34, well());
    put(p, 35, person({kPurple, kHair, true, false, 0}, kFront, 0));
    put(p, 36, tablet());
    put(p, 37, person({kRedCloth, kHair, false, false, 3}, kFront, 0));
    put(p, 38, person({kCyanCloth, kHair, false, false, 1}, kFront, 0));
    put(p, 39, gate());
    put(p, 40, person({kHair, kHair, false, false, 2}, kFront, 0));
    for (int frame = 0; frame < 3; ++frame)
        put(p, size_t(60 + frame), incenseBurner(frame));
    // The lead: facing 0 at base + frame, facing f at base + 1 + 7f + frame.
    for (int facing = 0; facing < 4; ++facing)
        for (int frame = 0; frame < 7; ++frame) {
            const size_t offset = size_t(facing == 0 ? frame : 1 + 7 * facing + frame);
            put(p, 2500 + offset, person(kLeadMan, leadView(facing), frame));
            put(p, 5696 + offset, person(kLeadWoman, leadView(facing), frame));
        }
    return p;
}

std::vector<std::string> battlePictures()
{
    std::vector<std::string> p(1);
    put(p, 1, groundTile(Ground::Grass, 21));
    put(p, 2, groundTile(Ground::Dirt, 22));
    put(p, 3, groundTile(Ground::Paving, 23));
    put(p, 4, groundTile(Ground::Scree, 24));
    put(p, 5, fordTile());
    put(p, 12, pine());
    put(p, 14, rock());
    put(p, 260, groundTile(Ground::ShallowWater, 26));
    // The fighters: battle figure f facing d at 2553 + 4 f + d, standing.
    const Look fighters[] = {
        kLeadMan,                                  // 0 the lead
        {kBlueCloth, kHair, false, true, 0},       // 1 the old boatman
        {kPurple, kHair, true, false, 0},          // 2 the apothecary
        {kRedCloth, kHair, false, false, 3},       // 3 the innkeeper, the woodcutter
        {kCyanCloth, kHair, false, false, 1},      // 4 the swordsman
        {kRedCloth, kHair, false, false, 2},       // 5 the bandits
        {kCyanCloth, kHair, true, false, 0},       // 6 the tea picker
        {kPurple, kHair, true, true, 2},           // 7 the zither player
    };
    for (size_t f = 0; f < std::size(fighters); ++f)
        for (int facing = 0; facing < 4; ++facing)
            put(p, 2553 + 4 * f + size_t(facing), person(fighters[f], leadView(facing), 0));
    // The lead as a woman, whom the new game gives figure 528.
    for (int facing = 0; facing < 4; ++facing)
        put(p, 2553 + 4 * size_t(kOtherLeadFigure) + size_t(facing),
            person(figureLook(kOtherLeadFigure), leadView(facing), 0));
    return p;
}

std::vector<std::string> effectPictures()
{
    std::vector<std::string> p(1);
    for (int effect : kDrawnEffects)
        for (int frame = 0; frame < kEffectFrames; ++frame)
            p.push_back(effectFrame(effect, frame));
    return p;
}

std::vector<std::string> actionFramePictures(int figure, const int16_t counts[5])
{
    std::vector<std::string> p;
    for (int kind = 0; kind < 5; ++kind)
        for (int facing = 0; facing < 4 && counts[kind] > 0; ++facing)
            for (int frame = 0; frame < counts[kind]; ++frame)
                p.push_back(strikeFrame(figure, kind, facing, frame, counts[kind]));
    return p;
}

std::vector<std::string> largeEffectFrames(int& width, int& height)
{
    // A ring of light that opens over the whole field, with rays.
    width = 400;
    height = 300;
    std::vector<std::string> frames;
    for (int frame = 0; frame < kLargeEffectFrames; ++frame) {
        std::vector<uint8_t> rgba(size_t(4 * width * height), 0);
        const double cx = width / 2.0, cy = height / 2.0;
        const double r = 20.0 + 26.0 * frame;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double dx = x - cx, dy = (y - cy) * 1.4;
                const double d = std::hypot(dx, dy);
                const double ring = std::max(0.0, 1.0 - std::abs(d - r) / 9.0);
                const double ray = (int(std::atan2(dy, dx) * 8 / M_PI + 16 + frame) % 2 == 0 && d < r) ? 0.35 : 0.0;
                const double a = std::max(ring, ray * (1.0 - d / (r + 1)));
                if (a <= 0.02)
                    continue;
                uint8_t* px = &rgba[size_t(4 * (y * width + x))];
                px[0] = 255;
                px[1] = uint8_t(200 + 55 * ring);
                px[2] = uint8_t(80 + 120 * ring);
                px[3] = uint8_t(std::min(255.0, 255 * a));
            }
        frames.push_back(std::string(rgba.begin(), rgba.end()));
    }
    return frames;
}

std::vector<uint8_t> iconPixels()
{
    const std::string palette = demoPalette();
    std::vector<uint8_t> rgba(size_t(4 * kIconSize * kIconSize), 0);
    auto put = [&](int x, int y, int index) {
        uint8_t* p = &rgba[size_t(4 * (y * kIconSize + x))];
        for (int k = 0; k < 3; ++k)
            p[k] = uint8_t(std::min(int(uint8_t(palette[size_t(3 * index + k)])) * 4, 255));
        p[3] = 255;
    };
    const double c = (kIconSize - 1) / 2.0;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (d <= 15.5)
                put(x, y, d > 13.5 ? shade(kGold, 6) : shade(kWater, 2 + (y > 20) * 2));
        }
    const std::string figure = person(kLeadMan, kFront, 0);
    RLE8Pixels pixels;
    decodeRLE8Pic(readRLE8Pic(reinterpret_cast<const uint8_t*>(figure.data()), uint32_t(figure.size())), pixels);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const int ix = x + (kIconSize - pixels.width) / 2, iy = y + 3;
            if (iy < kIconSize && pixels.mask[size_t(y * pixels.width + x)] && std::hypot(ix - c, iy - c) <= 13.5)
                put(ix, iy, pixels.indices[size_t(y * pixels.width + x)]);
        }
    return rgba;
}
