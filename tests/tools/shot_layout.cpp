#include "shot_layout.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

std::string at(const char* what, const PixelBox& box)
{
    return std::string(what) + " at " + std::to_string(box.left) + "," + std::to_string(box.top);
}

// Whether a box, a copied picture or a picture laid after `from` and before
// `to` (in the marks' order) holds the part `part` of the screen.
bool coveredBetween(const ShotMarks& marks, size_t from, size_t to, const PixelBox& part)
{
    for (const ShotPicture& picture : marks.pictures)
        if (picture.seq > from && picture.seq < to && picture.box.holds(part))
            return true;
    for (const ShotArea& copy : marks.copies)
        if (copy.seq > from && copy.seq < to && copy.box.holds(part))
            return true;
    return false;
}

// The box a glyph stands on: the box's fill or copied picture (short of the
// whole screen, and large enough to hold the glyph) drawn last before `seq`
// that holds the middle of its ink; null when none does.
const PixelBox* boxUnder(const ShotMarks& marks, size_t seq, const PixelBox& ink)
{
    const PixelBox* found = nullptr;
    size_t foundSeq = 0;
    const int x = (ink.left + ink.right) / 2, y = (ink.top + ink.bottom) / 2;
    const auto consider = [&](const PixelBox& box, size_t drawn) {
        if (drawn >= seq || (found && drawn < foundSeq) || (box.width() >= 640 && box.height() >= 480) ||
            box.width() < ink.width() || box.height() < ink.height() || !box.has(x, y))
            return;
        found = &box;
        foundSeq = drawn;
    };
    for (const ShotPicture& picture : marks.pictures)
        if (picture.fill)
            consider(picture.box, picture.seq);
    for (const ShotArea& copy : marks.copies)
        consider(copy.box, copy.seq);
    return found;
}

// The middle colour (by the sum of its channels) of the shot's pixels on a
// line of the 640 x 480 screen, from (x, y) `count` steps of (dx, dy),
// leaving out the points in a glyph's ink; false when less than a quarter
// of the line is left.
bool middleColour(const Shot& shot, const std::vector<ShotGlyph>& glyphs, int x, int y, int dx, int dy, int count,
                  ShotPixel& middle)
{
    const double sx = shot.width / 640.0, sy = shot.height / 480.0;
    std::vector<ShotPixel> line;
    for (int k = 0; k < count; ++k, x += dx, y += dy) {
        const int px = int((x + 0.5) * sx), py = int((y + 0.5) * sy);
        if (px < 0 || py < 0 || px >= shot.width || py >= shot.height ||
            std::any_of(glyphs.begin(), glyphs.end(), [&](const ShotGlyph& g) {
                return g.ink.has(x, y);
            }))
            continue;
        line.push_back(shot.at(px, py));
    }
    if (line.empty() || int(line.size()) * 4 < count)
        return false;
    std::nth_element(line.begin(), line.begin() + long(line.size() / 2), line.end(),
                     [](const ShotPixel& a, const ShotPixel& b) { return a.r + a.g + a.b < b.r + b.g + b.b; });
    middle = line[line.size() / 2];
    return true;
}

// How thick a frame a side of the box shows in the picture, 0 for none: its
// outermost line stands apart both from the line a few pixels inside and
// from the line just outside (when that is on the screen), and the frame
// runs on inwards while the lines keep its colour (at most kFrameDepth).  A
// see-through picture, or a text's own surface, shows what is around it
// there: no frame.
int frameThickness(const Shot& shot, const std::vector<ShotGlyph>& glyphs, const PixelBox& box, int side)
{
    const int in = kFrameDepth + 1;
    if (box.width() <= 2 * in || box.height() <= 2 * in)
        return 0;
    // The side's outermost line: its first point, its step along the side,
    // its length, and the step inwards.
    struct Side {
        int x, y, dx, dy, count, inX, inY;
    };
    const Side sides[4] = {{box.left, box.top, 0, 1, box.height(), 1, 0},
                           {box.left, box.top, 1, 0, box.width(), 0, 1},
                           {box.right, box.top, 0, 1, box.height(), -1, 0},
                           {box.left, box.bottom, 1, 0, box.width(), 0, -1}};
    const Side& s = sides[side];
    const auto lineAt = [&](int depth, ShotPixel& colour) {
        return middleColour(shot, glyphs, s.x + depth * s.inX, s.y + depth * s.inY, s.dx, s.dy, s.count, colour);
    };
    ShotPixel edge, inner, outside;
    if (!lineAt(0, edge) || !lineAt(in, inner) || colourDistance(edge, inner) <= 48)
        return 0;
    const int outX = s.x - s.inX, outY = s.y - s.inY;
    if (outX >= 0 && outY >= 0 && outX < 640 && outY < 480 &&
        (!lineAt(-1, outside) || colourDistance(edge, outside) <= 48))
        return 0;
    int thickness = 1;
    ShotPixel next;
    while (thickness < kFrameDepth && lineAt(thickness, next) && colourDistance(edge, next) <= 48)
        ++thickness;
    return thickness;
}

} // namespace

bool readLayoutMark(const std::string& line, size_t& seq, ShotMarks& marks)
{
    std::istringstream fields(line);
    std::string word;
    int x = 0, y = 0, w = 0, h = 0;
    if (!(fields >> word) || (word != "figure" && word != "copy" && word != "hotkey" && word != "face"))
        return false;
    if (!(fields >> x >> y >> w >> h) || w <= 0 || h <= 0)
        return true;
    const PixelBox box{x, y, x + w - 1, y + h - 1};
    if (word == "figure")
        marks.figures.push_back({box, seq++});
    else if (word == "copy")
        marks.copies.push_back({box, seq++});
    else if (word == "face")
        marks.faces.push_back(box);
    else if (!marks.glyphs.empty()) {
        // The letter, and its shadow drawn just before it.
        const size_t n = marks.glyphs.size();
        marks.glyphs[n - 1].hotKey = true;
        if (n >= 2 && sameGlyphTwice(marks.glyphs[n - 2], marks.glyphs[n - 1]))
            marks.glyphs[n - 2].hotKey = true;
    }
    return true;
}

std::vector<std::string> glyphLayoutFaults(const Shot& shot, const ShotMarks& marks, size_t index)
{
    std::vector<std::string> faults;
    const ShotGlyph& glyph = marks.glyphs[index];
    for (const ShotArea& figure : marks.figures)
        if (figure.seq < glyph.seq && boxesCross(figure.box, glyph.ink, 2) &&
            !coveredBetween(marks, figure.seq, glyph.seq, commonPart(figure.box, glyph.ink)))
            faults.push_back(at("over a walking figure", figure.box));
    if (glyph.hotKey)
        for (const PixelBox& face : marks.faces)
            if (boxesCross(face, glyph.ink, 2))
                faults.push_back(at("hot key over a control's face", face));
    if (const PixelBox* box = boxUnder(marks, glyph.seq, glyph.ink)) {
        // How far into the box its ink comes from each side, in the order
        // left, top, right, bottom: on a side's frame when that is less
        // than the frame is thick.
        const int depth[4] = {glyph.ink.left - box->left, glyph.ink.top - box->top, box->right - glyph.ink.right,
                              box->bottom - glyph.ink.bottom};
        for (int side = 0; side < 4; ++side) {
            if (depth[side] >= kFrameDepth)
                continue;
            const int frame = frameThickness(shot, marks.glyphs, *box, side);
            if (frame > 0 && depth[side] < frame) {
                faults.push_back(at("across its box's frame", *box) + " " + std::to_string(box->width()) + " x " +
                                 std::to_string(box->height()));
                break;
            }
        }
    }
    return faults;
}
