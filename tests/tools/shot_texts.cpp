#include "shot_texts.h"

#include "shot_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

ShotMarks loadShotMarks(const std::string& path)
{
    ShotMarks marks;
    std::ifstream in(path);
    std::string line;
    size_t seq = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (readLayoutMark(line, seq, marks))
            continue;
        if (line.rfind("line ", 0) == 0) {
            std::string word;
            ShotStroke stroke;
            if (fields >> word >> stroke.x1 >> stroke.y1 >> stroke.x2 >> stroke.y2 >> stroke.colour.r >>
                stroke.colour.g >> stroke.colour.b >> stroke.alpha) {
                stroke.seq = seq;
                marks.strokes.push_back(stroke);
            }
            continue;
        }
        if (line.rfind("cut ", 0) == 0) {
            std::string word;
            int x = 0, y = 0, w = 0, h = 0;
            if (fields >> word >> x >> y >> w >> h) {
                std::string rest;
                std::getline(fields >> std::ws, rest);
                marks.cuts.push_back({{x, y, x + w - 1, y + h - 1}, rest});
            }
            continue;
        }
        if (line.rfind("picture ", 0) == 0 || line.rfind("box ", 0) == 0) {
            std::string word;
            int x = 0, y = 0, w = 0, h = 0;
            if (fields >> word >> x >> y >> w >> h && w > 0 && h > 0)
                marks.pictures.push_back({{x, y, x + w - 1, y + h - 1}, marks.glyphs.size(), word == "box", seq++});
            continue;
        }
        int x = 0, y = 0, w = 0, h = 0;
        ShotGlyph glyph;
        if (!(fields >> x >> y >> w >> h >> glyph.colour.r >> glyph.colour.g >> glyph.colour.b >> glyph.alpha))
            continue;
        fields >> glyph.text;
        glyph.ink = {x, y, x + w - 1, y + h - 1};
        glyph.seq = seq++;
        marks.glyphs.push_back(glyph);
    }
    return marks;
}

std::vector<ShotGlyph> loadShotGlyphs(const std::string& path)
{
    return loadShotMarks(path).glyphs;
}

namespace {

double channelLuminance(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const ShotPixel& p)
{
    return 0.2126 * channelLuminance(p.r) + 0.7152 * channelLuminance(p.g) + 0.0722 * channelLuminance(p.b);
}

PixelBox grown(const PixelBox& box, int by)
{
    return {box.left - by, box.top - by, box.right + by, box.bottom + by};
}

std::string hex(const ShotPixel& p)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", p.r, p.g, p.b);
    return text;
}

// A colour at an alpha of 0 to 255 laid over another.
ShotPixel blended(const ShotPixel& colour, int alpha, const ShotPixel& under)
{
    const auto mix = [alpha](int top, int bottom) { return (top * alpha + bottom * (255 - alpha) + 127) / 255; };
    return {mix(colour.r, under.r), mix(colour.g, under.g), mix(colour.b, under.b)};
}

// Whether a line runs through a glyph's inked box (two of its pixels or
// more inside it) and still shows there: one of its pixels on the box or
// next to it keeps about the line's colour, and that colour stands apart
// from what is under the glyph (a line of the ground's own colour cuts
// nothing).  A faint line (alpha below a quarter) is left alone.
bool lineCrosses(const Shot& shot, const ShotStroke& line, const PixelBox& ink, const ShotPixel* under)
{
    if (line.alpha < 64 || (under != nullptr && colourDistance(line.colour, *under) <= 48))
        return false;
    const double sx = shot.width / 640.0, sy = shot.height / 480.0;
    const int dx = line.x2 - line.x1, dy = line.y2 - line.y1;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const PixelBox near = grown(ink, 1);
    int inside = 0;
    bool shows = false;
    for (int k = 0; k <= steps; ++k) {
        const int x = steps == 0 ? line.x1 : line.x1 + int(std::lround(double(dx) * k / steps));
        const int y = steps == 0 ? line.y1 : line.y1 + int(std::lround(double(dy) * k / steps));
        if (x < near.left || x > near.right || y < near.top || y > near.bottom)
            continue;
        if (x >= ink.left && x <= ink.right && y >= ink.top && y <= ink.bottom)
            ++inside;
        const int px = int((x + 0.5) * sx), py = int((y + 0.5) * sy);
        if (px >= 0 && py >= 0 && px < shot.width && py < shot.height &&
            colourDistance(shot.at(px, py), line.colour) <= 48)
            shows = true;
    }
    return inside >= 2 && shows;
}

// A ground laid over what was drawn before it: a box's fill, a picture by
// number (a veil picture) or a picture or surface copied onto the screen,
// where it stands in the frame's order.
struct Ground {
    PixelBox box;
    size_t seq = 0;
};

std::vector<Ground> groundsOf(const ShotMarks& marks)
{
    std::vector<Ground> grounds;
    for (const ShotPicture& picture : marks.pictures)
        grounds.push_back({picture.box, picture.seq});
    for (const ShotArea& copy : marks.copies)
        grounds.push_back({copy.box, copy.seq});
    return grounds;
}

bool holdsMiddle(const PixelBox& box, const PixelBox& ink)
{
    return box.has((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
}

// The ground drawn last before `seq` that holds the middle of the ink; -1
// when none.
int topGround(const std::vector<Ground>& grounds, const PixelBox& ink, size_t seq)
{
    int top = -1;
    for (size_t k = 0; k < grounds.size(); ++k)
        if (grounds[k].seq < seq && holdsMiddle(grounds[k].box, ink) &&
            (top < 0 || grounds[k].seq > grounds[size_t(top)].seq))
            top = int(k);
    return top;
}

// The pixels of the shot on the lines drawn or next to them (a box's frame,
// a highlight's rule): what the box draws on its ground, or what it covers.
std::vector<char> lineMask(const Shot& shot, const std::vector<ShotStroke>& strokes)
{
    std::vector<char> mask(size_t(shot.width) * size_t(shot.height), 0);
    const double sx = shot.width / 640.0, sy = shot.height / 480.0;
    for (const ShotStroke& line : strokes) {
        const int dx = line.x2 - line.x1, dy = line.y2 - line.y1;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        for (int k = 0; k <= steps; ++k) {
            const double x = steps == 0 ? line.x1 : line.x1 + double(dx) * k / steps;
            const double y = steps == 0 ? line.y1 : line.y1 + double(dy) * k / steps;
            for (int py = int(std::floor((y - 1) * sy)); py <= int(std::ceil((y + 2) * sy)) - 1; ++py)
                for (int px = int(std::floor((x - 1) * sx)); px <= int(std::ceil((x + 2) * sx)) - 1; ++px)
                    if (px >= 0 && py >= 0 && px < shot.width && py < shot.height)
                        mask[size_t(py) * size_t(shot.width) + size_t(px)] = 1;
        }
    }
    return mask;
}

// The contrast at which a glyph in its own colours stands plainly on what is
// around it.
constexpr double kPlainlyShown = 3.0;

// The contrast at which what is left of a covered glyph still reads on its
// ground: a dense ground (alpha 230 and more) leaves far less.
constexpr double kReadThroughContrast = 1.4;

// How far past a glyph's box, on both sides, a line of the ground's picture
// is looked for, and how near in colour it keeps.
constexpr int kGroundLineReach = 3;
constexpr int kGroundLineLikeness = 24;

// Whether a glyph covered by `ground` still shows through it in the picture:
// a twentieth of its box within the ground's inside (past a frame), clear of
// what is drawn on the ground after it (glyphs, pictures, buttons, boxes) and
// of the lines, stands apart from the ground around the glyph (the median of
// a ring 1 to 2 pixels off its box, within the ground, clear of any glyph)
// by at least kReadThroughContrast.
bool readsThrough(const Shot& shot, const ShotMarks& marks, const std::vector<Ground>& grounds, const PixelBox& box,
                  const Ground& ground, const std::vector<char>& inked, const std::vector<char>& lined)
{
    const double sx = shot.width / 640.0, sy = shot.height / 480.0;
    // The ground's inside, within its frame.
    const PixelBox laid{int(std::floor((ground.box.left + kFrameDepth) * sx)),
                        int(std::floor((ground.box.top + kFrameDepth) * sy)),
                        int(std::ceil((ground.box.right - kFrameDepth + 1) * sx)) - 1,
                        int(std::ceil((ground.box.bottom - kFrameDepth + 1) * sy)) - 1};
    const PixelBox covered = commonPart(box, laid);
    if (covered.width() < 1 || covered.height() < 1)
        return false;
    std::vector<PixelBox> onTop;
    const auto scaled = [&](const PixelBox& b, int by) {
        return PixelBox{int(std::floor((b.left - by) * sx)), int(std::floor((b.top - by) * sy)),
                        int(std::ceil((b.right + by + 1) * sx)) - 1, int(std::ceil((b.bottom + by + 1) * sy)) - 1};
    };
    for (const ShotGlyph& g : marks.glyphs)
        if (g.seq > ground.seq)
            onTop.push_back(scaled(g.ink, 1));
    for (const Ground& laidOn : grounds)
        if (laidOn.seq > ground.seq)
            onTop.push_back(scaled(laidOn.box, 0));
    const auto isOnTop = [&](int x, int y) {
        return lined[size_t(y) * size_t(shot.width) + size_t(x)] ||
               std::any_of(onTop.begin(), onTop.end(), [&](const PixelBox& b) { return b.has(x, y); });
    };
    std::vector<ShotPixel> around;
    const PixelBox ring = commonPart(grown(box, 2), laid);
    for (int y = std::max(ring.top, 0); y <= std::min(ring.bottom, shot.height - 1); ++y)
        for (int x = std::max(ring.left, 0); x <= std::min(ring.right, shot.width - 1); ++x)
            if (!box.has(x, y) && !inked[size_t(y) * size_t(shot.width) + size_t(x)] && !isOnTop(x, y))
                around.push_back(shot.at(x, y));
    if (around.size() < 8)
        return false;
    std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end(),
                     [](const ShotPixel& a, const ShotPixel& b) { return luminance(a) < luminance(b); });
    const ShotPixel groundColour = around[around.size() / 2];
    // A line of the ground's own picture (a frame's band, a grid's rule)
    // that runs through the glyph's box stands apart from the ground too; it
    // runs on past the box on both sides, which no glyph under the ground
    // does.
    const auto groundLine = [&](int x, int y) {
        const ShotPixel& p = shot.at(x, y);
        const auto alike = [&](int ox, int oy) {
            return ox >= 0 && oy >= 0 && ox < shot.width && oy < shot.height &&
                   colourDistance(shot.at(ox, oy), p) <= kGroundLineLikeness;
        };
        const int left = box.left - kGroundLineReach, right = box.right + kGroundLineReach;
        const int top = box.top - kGroundLineReach, bottom = box.bottom + kGroundLineReach;
        return (alike(left, y) && alike(right, y)) || (alike(x, top) && alike(x, bottom));
    };
    int apart = 0;
    for (int y = std::max(covered.top, 0); y <= std::min(covered.bottom, shot.height - 1); ++y)
        for (int x = std::max(covered.left, 0); x <= std::min(covered.right, shot.width - 1); ++x)
            if (!isOnTop(x, y) && contrastRatio(shot.at(x, y), groundColour) >= kReadThroughContrast &&
                !groundLine(x, y))
                ++apart;
    return apart >= std::max(3, covered.width() * covered.height() / 20);
}

// How near a box laid over a line of text may come to a glyph of it, above
// or below, without covering it.
constexpr int kCrowdingGap = 3;

// Whether the ground is a lit row of the list the text is a row of: its own
// text starts in the text's column.
bool rowOfTheSameList(const ShotMarks& marks, const Ground& ground, const PixelBox& text)
{
    for (const ShotGlyph& own : marks.glyphs)
        if (own.seq > ground.seq && holdsMiddle(ground.box, own.ink))
            return std::abs(own.ink.left - text.left) <= 2;
    return false;
}

struct Checked {
    PixelBox box;        // in the shot's pixels
    int text = -1;       // the run it belongs to
    bool shown = true;
    int shadow = -1;     // the glyph drawn under it as its shadow
    int twin = -1;       // the glyph it repeats (bold, or its shadow)
};

} // namespace

double contrastRatio(const ShotPixel& a, const ShotPixel& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> shotTextFaults(const Shot& shot, const std::vector<ShotGlyph>& glyphs,
                                        double minimumContrast, const std::vector<ShotPixel>& inactive)
{
    return shotTextFaults(shot, ShotMarks{glyphs, {}, {}}, minimumContrast, inactive);
}

std::vector<std::string> shotTextFaults(const Shot& shot, const ShotMarks& marks, double minimumContrast,
                                        const std::vector<ShotPixel>& inactive)
{
    const std::vector<ShotGlyph>& glyphs = marks.glyphs;
    std::vector<std::string> faults;
    if (shot.empty())
        return faults;
    const double sx = shot.width / 640.0, sy = shot.height / 480.0;
    std::vector<Checked> checked(glyphs.size());
    // The runs: a glyph continues the one before it when drawn in its colour
    // just to its right on its line.
    std::vector<std::string> runText;
    std::vector<PixelBox> runBox;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const ShotGlyph& g = glyphs[i];
        Checked& c = checked[i];
        c.box = {int(std::floor(g.ink.left * sx)), int(std::floor(g.ink.top * sy)),
                 int(std::ceil((g.ink.right + 1) * sx)) - 1, int(std::ceil((g.ink.bottom + 1) * sy)) - 1};
        for (size_t j = i; j-- > 0 && j + 400 > i;)
            if (sameGlyphTwice(glyphs[j], g)) {
                c.twin = int(j);
                if (colourDistance(glyphs[j].colour, g.colour) > 0)
                    c.shadow = int(j);
                break;
            }
        const ShotGlyph* before = i > 0 ? &glyphs[i - 1] : nullptr;
        if (c.twin >= 0) {
            c.text = checked[size_t(c.twin)].text;
        } else if (before && colourDistance(before->colour, g.colour) == 0 && g.ink.left > before->ink.left &&
                   g.ink.left - before->ink.right < 2 * std::max(g.ink.height(), 12) &&
                   std::abs((g.ink.top + g.ink.bottom) - (before->ink.top + before->ink.bottom)) < 2 * 14) {
            c.text = checked[i - 1].text;
        } else {
            c.text = int(runText.size());
            runText.emplace_back();
            runBox.push_back(g.ink);
        }
        if (c.twin < 0) {
            runText[size_t(c.text)] += g.text;
            PixelBox& box = runBox[size_t(c.text)];
            box = {std::min(box.left, g.ink.left), std::min(box.top, g.ink.top), std::max(box.right, g.ink.right),
                   std::max(box.bottom, g.ink.bottom)};
        }
    }
    // Every glyph's box.
    std::vector<char> inked(size_t(shot.width) * size_t(shot.height), 0);
    for (const Checked& c : checked)
        for (int y = std::max(c.box.top, 0); y <= std::min(c.box.bottom, shot.height - 1); ++y)
            for (int x = std::max(c.box.left, 0); x <= std::min(c.box.right, shot.width - 1); ++x)
                inked[size_t(y) * size_t(shot.width) + size_t(x)] = 1;
    // What is under each glyph: the pixels of a ring 1 to 2 pixels off its
    // ink, without the pixels of any glyph (their median by luminance); and
    // the colour the glyph lands in, its own at its alpha over that.
    std::vector<ShotPixel> under(glyphs.size()), landed(glyphs.size());
    std::vector<char> underKnown(glyphs.size(), 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Checked& c = checked[i];
        std::vector<ShotPixel> around;
        const PixelBox outer = grown(c.box, 2), inner = grown(c.box, 0);
        for (int y = std::max(outer.top, 0); y <= std::min(outer.bottom, shot.height - 1); ++y)
            for (int x = std::max(outer.left, 0); x <= std::min(outer.right, shot.width - 1); ++x) {
                if (x >= inner.left && x <= inner.right && y >= inner.top && y <= inner.bottom)
                    continue;
                if (!inked[size_t(y) * size_t(shot.width) + size_t(x)])
                    around.push_back(shot.at(x, y));
            }
        landed[i] = glyphs[i].colour;
        if (around.size() < 8)
            continue;
        std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end(),
                         [](const ShotPixel& a, const ShotPixel& b) { return luminance(a) < luminance(b); });
        under[i] = around[around.size() / 2];
        underKnown[i] = 1;
        landed[i] = blended(glyphs[i].colour, glyphs[i].alpha, under[i]);
    }
    // Shown: a twentieth of its box (a glyph's strokes fill far more) still
    // has about the colour it lands in, not only the soft edges of another
    // glyph drawn over it.  A shadow counts as shown with its face.
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Checked& c = checked[i];
        int alike = 0;
        for (int y = std::max(c.box.top, 0); y <= std::min(c.box.bottom, shot.height - 1); ++y)
            for (int x = std::max(c.box.left, 0); x <= std::min(c.box.right, shot.width - 1); ++x)
                alike += colourDistance(shot.at(x, y), landed[i]) <= 48 ? 1 : 0;
        const bool shown = alike >= std::max(2, c.box.width() * c.box.height() / 20);
        checked[i].shown = shown;
        if (c.shadow >= 0 && shown)
            checked[size_t(c.shadow)].shown = true;
    }
    // What the picture still shows in the glyph's own colours, standing out
    // from what is around it, is not behind a ground laid over it (a
    // snapshot of the screen copied back over it).
    std::vector<char> inOwnColours(glyphs.size(), 0);
    for (size_t i = 0; i < glyphs.size(); ++i)
        inOwnColours[i] = checked[i].shown && underKnown[i] && contrastRatio(landed[i], under[i]) >= kPlainlyShown;
    // A glyph that a box copied over the screen after it covers, whole or in
    // part, where the box holds a text of its own (a message shown over a
    // screen), is the screen's behind that box: left out.
    // The boxes laid over the screen with a text or plates of their own:
    // where, and the marks before them.
    std::vector<std::pair<PixelBox, size_t>> panels;
    for (const ShotArea& copy : marks.copies) {
        const bool holdsText = std::any_of(glyphs.begin(), glyphs.end(), [&](const ShotGlyph& g) {
            return g.seq > copy.seq && copy.box.has((g.ink.left + g.ink.right) / 2, (g.ink.top + g.ink.bottom) / 2);
        });
        if (!holdsText)
            continue;
        panels.emplace_back(copy.box, copy.seq);
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i].seq < copy.seq && boxesCross(copy.box, glyphs[i].ink, 1))
                checked[i].shown = false;
    }
    // So is one behind a panel's fill laid after it (a dialog standing over
    // a page, taller than any plate) that holds a text or plates of its own:
    // the dialog's edge may cut the page's rows.  A plate over a text is still
    // judged, and so is a text that reads through the panel (below).
    for (const ShotPicture& panel : marks.pictures) {
        if (!panel.fill || panel.box.height() <= 64)
            continue;
        const bool holdsText = std::any_of(glyphs.begin(), glyphs.end(), [&](const ShotGlyph& g) {
            return g.seq > panel.seq && holdsMiddle(panel.box, g.ink);
        });
        // Or plates of its own (a palette's swatches).
        const bool holdsPlates = std::any_of(marks.pictures.begin(), marks.pictures.end(), [&](const ShotPicture& p) {
            return p.fill && p.seq > panel.seq && panel.box.has(p.box.left, p.box.top) &&
                   panel.box.has(p.box.right, p.box.bottom);
        });
        if (!holdsText && !holdsPlates)
            continue;
        panels.emplace_back(panel.box, panel.seq);
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i].seq < panel.seq && boxesCross(panel.box, glyphs[i].ink, 1))
                checked[i].shown = false;
    }
    std::vector<std::string> runFaults(runText.size());
    auto fault = [&](int run, const std::string& what) {
        if (runFaults[size_t(run)].empty())
            runFaults[size_t(run)] = what;
    };
    // A text that a ground laid after it covers (a box's fill, a veil
    // picture or a surface copied over it), where the ground holds a text of
    // its own, must not read through that ground, dimmed by it.
    const std::vector<Ground> grounds = groundsOf(marks);
    const std::vector<char> lined = lineMask(shot, marks.strokes);
    std::vector<char> heldText(grounds.size(), 0);
    for (const ShotGlyph& g : glyphs) {
        const int ground = topGround(grounds, g.ink, g.seq);
        if (ground >= 0)
            heldText[size_t(ground)] = 1;
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const ShotGlyph& g = glyphs[i];
        int ground = -1;
        for (size_t k = 0; k < grounds.size(); ++k)
            if (heldText[k] && grounds[k].seq > g.seq && holdsMiddle(grounds[k].box, g.ink) &&
                (ground < 0 || grounds[k].seq > grounds[size_t(ground)].seq))
                ground = int(k);
        if (ground < 0 || inOwnColours[i])
            continue;
        const Ground& over = grounds[size_t(ground)];
        const bool drawnAgain = std::any_of(glyphs.begin(), glyphs.end(), [&](const ShotGlyph& later) {
            return later.seq > over.seq && sameGlyphTwice(later, g);
        });
        if (!drawnAgain && readsThrough(shot, marks, grounds, checked[i].box, over, inked, lined))
            fault(checked[i].text, "reads through the box at " + std::to_string(over.box.left) + "," +
                                       std::to_string(over.box.top) + " laid over it");
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Checked& c = checked[i];
        const ShotGlyph& g = glyphs[i];
        if (!c.shown)
            continue;
        if (g.ink.left < 0 || g.ink.top < 0 || g.ink.right >= 640 || g.ink.bottom >= 480)
            fault(c.text, "past the edge");
        // Over another text: a shown glyph of another run whose ink crosses.
        for (size_t j = 0; j < i; ++j)
            if (checked[j].shown && checked[j].text != c.text && !sameGlyphTwice(glyphs[j], g) &&
                boxesCross(glyphs[j].ink, g.ink, 2))
                fault(c.text, "over [" + runText[size_t(checked[j].text)] + "]");
        // A line through it that still shows where it meets the glyph.
        // A line of the page that a box laid over it covers is no line
        // through the box's own text, whatever the pixels of that text.
        auto coveredLine = [&](const ShotStroke& stroke) {
            return std::any_of(panels.begin(), panels.end(), [&](const std::pair<PixelBox, size_t>& panel) {
                return stroke.seq <= panel.second && panel.second < g.seq && holdsMiddle(panel.first, g.ink);
            });
        };
        for (const ShotStroke& stroke : marks.strokes)
            if (!coveredLine(stroke) && lineCrosses(shot, stroke, g.ink, underKnown[i] ? &under[i] : nullptr))
                fault(c.text, "crossed by a line " + hex(stroke.colour) + " from " + std::to_string(stroke.x1) + "," +
                                  std::to_string(stroke.y1) + " to " + std::to_string(stroke.x2) + "," +
                                  std::to_string(stroke.y2));
        // A picture or a box drawn over part of it, unless the glyph is
        // drawn again on top after it (a box laid over all of it is a
        // panel or a veil drawn over the screen behind it).
        for (const ShotPicture& picture : marks.pictures) {
            if (picture.after <= i || !boxesCross(picture.box, g.ink, 2))
                continue;
            const PixelBox& b = picture.box;
            if (picture.fill && b.holds(g.ink))
                continue;
            bool drawnAgain = false;
            for (size_t j = picture.after; j < glyphs.size() && !drawnAgain; ++j)
                drawnAgain = sameGlyphTwice(glyphs[j], g);
            if (!drawnAgain)
                fault(c.text, std::string(picture.fill ? "under a box at " : "under a picture at ") +
                                  std::to_string(b.left) + "," + std::to_string(b.top));
        }
        // A box with a text of its own laid after it whose top or bottom
        // edge runs just past it (within kCrowdingGap), from the line's
        // start or before it on to over the glyph: the box's frame lies along
        // the line the text stands on, over what the line holds before it (a
        // label a picture holds, a name's other characters).  A lit row of
        // the same list, its text in the text's column, is no box laid over
        // the line, nor is a dialog whose corner comes near the end of a
        // longer text.
        const PixelBox& run = runBox[size_t(c.text)];
        for (size_t k = 0; k < grounds.size(); ++k) {
            const PixelBox& b = grounds[k].box;
            if (!heldText[k] || grounds[k].seq < g.seq || boxesCross(b, g.ink, 1) || b.left > run.left ||
                b.right < g.ink.left)
                continue;
            const int gap = std::max(b.top - g.ink.bottom, g.ink.top - b.bottom);
            if (gap < 1 || gap > kCrowdingGap || rowOfTheSameList(marks, grounds[k], run))
                continue;
            fault(c.text, "along the edge of the box at " + std::to_string(b.left) + "," + std::to_string(b.top) +
                              " laid over its line");
        }
        for (const std::string& what : glyphLayoutFaults(shot, marks, i))
            fault(c.text, what);
        // Something a shadow of another glyph is drawn for is checked with it.
        bool isShadow = false;
        for (size_t j = i + 1; j < glyphs.size() && j < i + 400 && !isShadow; ++j)
            isShadow = checked[j].shadow == int(i);
        if (isShadow || g.alpha < 128 || !underKnown[i] ||
            std::any_of(inactive.begin(), inactive.end(),
                        [&](const ShotPixel& p) { return colourDistance(p, g.colour) == 0; }))
            continue;
        const double ratio = contrastRatio(landed[i], under[i]);
        const double fromShadow = c.shadow >= 0 ? contrastRatio(landed[i], landed[size_t(c.shadow)]) : 0.0;
        if (ratio < minimumContrast && fromShadow < minimumContrast) {
            char text[128];
            if (g.alpha < 255)
                std::snprintf(text, sizeof text, "faint: contrast %.1f, %s at alpha %d lands as %s on %s", ratio,
                              hex(g.colour).c_str(), g.alpha, hex(landed[i]).c_str(), hex(under[i]).c_str());
            else
                std::snprintf(text, sizeof text, "faint: contrast %.1f, %s on %s", ratio, hex(g.colour).c_str(),
                              hex(under[i]).c_str());
            fault(c.text, text);
        }
    }
    for (size_t run = 0; run < runText.size(); ++run)
        if (!runFaults[run].empty()) {
            const PixelBox& b = runBox[run];
            faults.push_back("[" + runText[run] + "] at " + std::to_string(b.left) + "," + std::to_string(b.top) +
                             ": " + runFaults[run]);
        }
    for (const ShotCut& cut : marks.cuts)
        faults.push_back("[" + cut.text + "] at " + std::to_string(cut.box.left) + "," + std::to_string(cut.box.top) +
                         ": laid out past its box's last line (" + std::to_string(cut.box.width()) + " x " +
                         std::to_string(cut.box.height()) + ")");
    return faults;
}

namespace {

constexpr int kPlateLowest = 14, kPlateHighest = 64, kPlateNarrowest = 24;

// The box cut to the screen.
PixelBox onScreen(const PixelBox& box)
{
    return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, 639), std::min(box.bottom, 479)};
}

// Whether the shot shows the box's inside (3 pixels in from its edges, past
// a round box's cut corners and border) as one plain colour: nine tenths of
// it within a small distance of its median.
bool plainInShot(const Shot& shot, const PixelBox& box)
{
    const double sx = shot.width / 640.0, sy = shot.height / 480.0;
    const int left = int(std::ceil((box.left + 3) * sx)), right = int(std::floor((box.right - 2) * sx)) - 1;
    const int top = int(std::ceil((box.top + 3) * sy)), bottom = int(std::floor((box.bottom - 2) * sy)) - 1;
    std::vector<ShotPixel> inside;
    for (int y = std::max(top, 0); y <= std::min(bottom, shot.height - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, shot.width - 1); ++x)
            inside.push_back(shot.at(x, y));
    if (inside.size() < 16)
        return false;
    std::vector<ShotPixel> sorted = inside;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end(),
                     [](const ShotPixel& a, const ShotPixel& b) { return luminance(a) < luminance(b); });
    const ShotPixel median = sorted[sorted.size() / 2];
    const size_t near = size_t(std::count_if(inside.begin(), inside.end(),
                                             [&](const ShotPixel& p) { return colourDistance(p, median) <= 24; }));
    return near * 10 >= inside.size() * 9;
}

} // namespace

std::vector<std::string> shotEmptyPlates(const Shot& shot, const ShotMarks& marks)
{
    std::vector<std::string> plates;
    if (shot.empty())
        return plates;
    for (size_t i = 0; i < marks.pictures.size(); ++i) {
        const ShotPicture& plate = marks.pictures[i];
        const PixelBox box = onScreen(plate.box);
        if (!plate.fill || box.height() < kPlateLowest || box.height() > kPlateHighest ||
            box.width() < kPlateNarrowest)
            continue;
        bool holds = false;
        for (size_t g = plate.after; g < marks.glyphs.size() && !holds; ++g) {
            const PixelBox& ink = marks.glyphs[g].ink;
            holds = box.has((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
        }
        for (size_t p = i + 1; p < marks.pictures.size() && !holds; ++p) {
            const PixelBox drawn = onScreen(marks.pictures[p].box);
            holds = box.holds(drawn) && (drawn.width() < box.width() || drawn.height() < box.height());
        }
        const PixelBox inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        for (const ShotStroke& line : marks.strokes) {
            const PixelBox run{std::min(line.x1, line.x2), std::min(line.y1, line.y2), std::max(line.x1, line.x2),
                               std::max(line.y1, line.y2)};
            holds = holds || inner.holds(run);
        }
        if (!holds && plainInShot(shot, box))
            plates.push_back("empty plate at " + std::to_string(box.left) + "," + std::to_string(box.top) + " " +
                             std::to_string(box.width()) + " x " + std::to_string(box.height()));
    }
    return plates;
}

bool sameGlyphTwice(const ShotGlyph& a, const ShotGlyph& b)
{
    return a.text == b.text && std::abs(a.ink.left - b.ink.left) <= 3 && std::abs(a.ink.top - b.ink.top) <= 3;
}
