/*
 * Records the glyphs reported by the text drawing, by surface, and later measures whether each can
 * be read against the pixels beside it. A BakedTexts object sits in the global listener slot while
 * it lives, and checkBakedTexts reaches it through `listening` and throws what faults() finds. The
 * pixels are read at the time of the check, so a surface must be checked after its texts are drawn
 * and before it is freed, when its glyphs are forgotten.
 */
#include "baked_texts.h"
#include "source_reader.h"

#include "graphics/graph_sdl.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Null while no build listens. One BakedTexts may live at a time, as the destructor clears this
// pointer and does not restore an earlier one.
BakedTexts* listening = nullptr;

double channelLuminance(int value)
{
    // Undoes the sRGB curve: values up to 10 fall on its straight part, 11 and above on the power.
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

double luminance(const Rgb& p)
{
    return 0.2126 * channelLuminance(p.r) + 0.7152 * channelLuminance(p.g) + 0.0722 * channelLuminance(p.b);
}

// Runs from 1 for equal colours to 21 for black and white (1.05 / 0.05), in either order.
double contrast(const Rgb& a, const Rgb& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb blended(const ZYR_COLOR& top, const Rgb& under)
{
    const int a = top.alpha;
    // Adding 127 rounds to the nearest: white at alpha 128 over black gives 128.
    const auto mix = [a](int t, int u) { return (t * a + u * (255 - a) + 127) / 255; };
    return {mix(top.red, under.r), mix(top.green, under.g), mix(top.blue, under.b)};
}

bool inside(const ZYR_RECT& r, int x, int y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

} // namespace

BakedTexts::BakedTexts() : before_(textDrawListener)
{
    textDrawListener = this;
    listening = this;
}

BakedTexts::~BakedTexts()
{
    textDrawListener = before_;
    listening = nullptr;
}

void BakedTexts::glyphDrawn(const CGraphInterface* surface, const ZYR_RECT& ink, const ZYR_COLOR& colour,
                            const char* text)
{
    drawn_[surface].push_back({ink, colour, text});
}

void BakedTexts::surfaceFreed(const CGraphInterface* surface)
{
    // A later surface may get the same address and must not inherit these glyphs.
    drawn_.erase(surface);
}

std::vector<std::string> BakedTexts::faults(const CGraphSDL& surface) const
{
    std::vector<std::string> found;
    const auto glyphs = drawn_.find(&surface);
    SDL_Surface* s = surface.sdlSurface;
    // The lock is tried last, so none of the early returns leaves the surface locked.
    if (glyphs == drawn_.end() || s == nullptr || s->format->BytesPerPixel != 4 || SDL_LockSurface(s) != 0)
        return found;
    const SDL_PixelFormat* f = s->format;
    const auto pixel = [&](int x, int y, Rgb& rgb) {
        const uint32_t p = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch +
                                                              x * 4);
        const int alpha = f->Amask != 0 ? int((p & f->Amask) >> f->Ashift) : 255;
        rgb = {int((p & f->Rmask) >> f->Rshift), int((p & f->Gmask) >> f->Gshift), int((p & f->Bmask) >> f->Bshift)};
        return alpha == 255;
    };
    const std::vector<Glyph>& all = glyphs->second;
    std::string run, runFault;
    int runX = 0, runY = 0;
    const auto endRun = [&] {
        // One fault a run, placed at the run's first glyph.
        if (!runFault.empty()) {
            char at[48];
            std::snprintf(at, sizeof at, " at %d,%d: ", runX, runY);
            found.push_back("[" + gbkToUtf8Text(run) + "]" + at + runFault);
        }
        run.clear();
        runFault.clear();
    };
    for (size_t i = 0; i < all.size(); ++i) {
        const Glyph& g = all[i];
        const bool continues = i > 0 && all[i - 1].colour == g.colour && g.ink.x > all[i - 1].ink.x &&
                               std::abs(g.ink.y + g.ink.h / 2 - all[i - 1].ink.y - all[i - 1].ink.h / 2) < 14;
        // A shadow: the same glyph drawn again a pixel or so away.
        int shadow = -1;
        // Of several twins the last one drawn is kept, so the earlier glyph of a pair is skipped
        // and the later one judged.
        for (size_t j = 0; j < all.size(); ++j)
            if (j != i && all[j].text == g.text && std::abs(all[j].ink.x - g.ink.x) <= 3 &&
                std::abs(all[j].ink.y - g.ink.y) <= 3 && !(all[j].colour == g.colour))
                shadow = int(j);
        if (shadow >= 0 && size_t(shadow) > i)
            continue; // the shadow itself is checked with its face
        if (!continues)
            endRun();
        if (run.empty()) {
            runX = g.ink.x;
            runY = g.ink.y;
        }
        run += g.text;
        if (g.colour.alpha < 128)
            continue;
        // The opaque pixels of a ring 1 to 2 pixels off the ink, outside
        // every glyph.
        std::vector<Rgb> around;
        for (int y = g.ink.y - 2; y < g.ink.y + g.ink.h + 2; ++y)
            for (int x = g.ink.x - 2; x < g.ink.x + g.ink.w + 2; ++x) {
                if (x < 0 || y < 0 || x >= s->w || y >= s->h || inside(g.ink, x, y))
                    continue;
                if (std::any_of(all.begin(), all.end(), [&](const Glyph& o) { return inside(o.ink, x, y); }))
                    continue;
                Rgb rgb;
                if (pixel(x, y, rgb))
                    around.push_back(rgb);
            }
        // The area of a border two pixels wide without its corners: 88 for ink of 10 by 12, of
        // which 44 must be usable.
        const int ring = 2 * (g.ink.w + g.ink.h) * 2;
        if (around.size() < 8 || int(around.size()) * 2 < ring)
            continue;
        // The median by luminance, so a few stray pixels do not decide.
        std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end(),
                         [](const Rgb& a, const Rgb& b) { return luminance(a) < luminance(b); });
        const Rgb under = around[around.size() / 2];
        const Rgb landed = blended(g.colour, under);
        const double ratio = contrast(landed, under);
        // Standing out from its own shadow is enough for a face; without a shadow the 0 never
        // helps.
        const double fromShadow = shadow >= 0 ? contrast(landed, blended(all[size_t(shadow)].colour, under)) : 0.0;
        if (ratio < 4.5 && fromShadow < 4.5 && runFault.empty()) {
            char text[96];
            std::snprintf(text, sizeof text, "%.1f:1, #%02x%02x%02x on #%02x%02x%02x", ratio, landed.r, landed.g,
                          landed.b, under.r, under.g, under.b);
            runFault = text;
        }
    }
    // No glyph follows to close the last run.
    endRun();
    SDL_UnlockSurface(s);
    return found;
}

void checkBakedTexts(const CGraphSDL& surface, const std::string& picture)
{
    if (listening == nullptr)
        return;
    const std::vector<std::string> faults = listening->faults(surface);
    if (faults.empty())
        return;
    std::string message =
        gbkToUtf8Text(picture) + ": a text it holds cannot be read against the picture (below 4.5:1):";
    for (const std::string& fault : faults)
        message += "\n  " + fault;
    throw BuildError(message);
}
