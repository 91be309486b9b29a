// The texts of a screenshot as the game drew them (the runner's .texts file
// beside the picture: one line per glyph drawn on the window's surface) and
// what a player would find wrong with them: a text too faint against what is
// under it, a text drawn over another, a text running past the screen's
// edge; and a plate laid with nothing on it.
#pragma once

#include "shot_pixels.h"

#include <string>
#include <vector>

struct ShotGlyph {
    PixelBox ink;       // its inked pixels on the 640 x 480 screen
    ShotPixel colour;
    int alpha = 255;
    std::string text;   // the glyph, UTF-8
    bool hotKey = false; // a control's hot-key letter
    size_t seq = 0;     // the marks of the file before it
};

// The same glyph drawn twice a few pixels apart: bold, a shadow and its
// face, or a caption drawn again in place.
bool sameGlyphTwice(const ShotGlyph& a, const ShotGlyph& b);

// A line the frame drew (a rule, a side of a frame or of a box's border),
// from one end to the other, both drawn.
struct ShotStroke {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ShotPixel colour;
    int alpha = 255;
    size_t seq = 0; // the glyphs, pictures and boxes of the file before it
};

// A picture by number the frame drew after some of its glyphs (a figure):
// the box of its pixels that are not see-through; or a box's fill.
struct ShotPicture {
    PixelBox box;
    size_t after = 0; // the number of glyphs drawn before it
    bool fill = false; // a box's fill (a plate, a panel, a veil), not a picture
    size_t seq = 0;    // the marks of the file before it
};

// Where something is drawn in the frame's order (`seq`: the marks of the
// file before it): a walking figure, a picture copied onto the screen.
struct ShotArea {
    PixelBox box;
    size_t seq = 0;
};

// A text whose box left lines of it out: the box and the first bytes left
// out (UTF-8).
struct ShotCut {
    PixelBox box;
    std::string text;
};

// What a .texts file tells of a frame: its glyphs in drawing order, its
// lines, and the pictures drawn over what was there.
struct ShotMarks {
    std::vector<ShotGlyph> glyphs;
    std::vector<ShotStroke> strokes;
    std::vector<ShotPicture> pictures;
    std::vector<ShotArea> figures;  // the walking figures (the lead)
    std::vector<ShotArea> copies;   // pictures and surfaces copied onto the screen
    std::vector<PixelBox> faces;    // the controls' faces: a check box's box, a button's picture
    std::vector<ShotCut> cuts;      // the texts laid out past their boxes' last lines
};

// The glyphs of a .texts file in drawing order; empty when it cannot be read.
std::vector<ShotGlyph> loadShotGlyphs(const std::string& path);
// All of a .texts file; empty when it cannot be read.
ShotMarks loadShotMarks(const std::string& path);

// WCAG's contrast ratio of two colours, 1 to 21.
double contrastRatio(const ShotPixel& a, const ShotPixel& b);

// The faults of the shot's texts, one line per text (a run of glyphs drawn
// one after the other on a line in one colour):
// - "faint": the colour the glyphs land in (their colour at their alpha over
//   the pixels around them) has a contrast ratio below `minimumContrast`
//   against those pixels (their median by luminance; a shadowed glyph may
//   instead stand out from its shadow);
// - "over": its inked pixels cross those of another text;
// - "crossed by a line": a line still shown (a rule, the side of a frame,
//   the border of the box it stands in) runs through its inked pixels;
// - "under a picture": a picture drawn after it (a figure) covers part of
//   its inked pixels while the rest still shows;
// - "under a box": a box's fill laid after it (a plate, a panel) covers
//   part of its inked pixels, not all of them, while the rest still shows;
// - "reads through the box laid over it": a ground laid after it (a box's
//   fill, a picture or surface copied there) that holds a text of its own
//   covers the middle of its ink, and in the picture its glyphs still stand
//   apart from that ground (a twentieth of its box, clear of what the box
//   draws on it, at a contrast of 1.4 or more, and not on a line of the
//   ground's own picture that runs on past the glyph on both sides): a
//   see-through box over text.
//   A dense ground, and a veil with no text of its own, leave it alone;
// - "along the edge of the box ... laid over its line": a box with a text
//   of its own laid after it stops just short of it (its top or bottom edge
//   within 3 pixels, from the text's start or before it on to over the
//   glyph), its frame along the line the text stands on (a lit row of the
//   same list is no such box);
// - "past the edge": its inked pixels reach beyond the screen;
// - "laid out past its box's last line": lines of it that its box left out
//   (a line of its own for each such text, with what was left out);
// - and the faults of its layout (shot_layout.h): over a walking figure, a
//   hot key over a control's face, across its own box's frame.
// A glyph that the finished picture no longer shows (a panel drawn over it),
// and one behind a box copied over the screen after it that holds a text of
// its own (a message shown over a screen, whose edge may cut it), or behind
// a panel's fill taller than a plate that holds a text or plates of its own
// (a dialog over a page), is left out of the other checks, and so is a line
// such a box covers where it meets the box's own text.  The shot may be larger than 640 x 480 (a window shown
// larger): the boxes are scaled to it.
// Captions in one of the `inactive` colours (a menu's disabled entries)
// are not held to the contrast, as WCAG leaves inactive controls out.
std::vector<std::string> shotTextFaults(const Shot& shot, const ShotMarks& marks, double minimumContrast = 4.5,
                                        const std::vector<ShotPixel>& inactive = {});
// The same for glyphs alone (no line, no picture drawn with them).
std::vector<std::string> shotTextFaults(const Shot& shot, const std::vector<ShotGlyph>& glyphs,
                                        double minimumContrast = 4.5,
                                        const std::vector<ShotPixel>& inactive = {});

// The plates of the shot that hold nothing, one line per plate ("empty
// plate at X,Y W x H"): a box's fill of a plate's size on the screen (14 to
// 64 pixels high and at least 24 wide: a line or two of text, not a bar, a
// panel or a veil) on which nothing is drawn after it (no glyph with its
// ink's middle on it, no picture or smaller box within it) and no line runs
// inside its edges, and which shows in the finished picture as a plain patch
// (nine tenths of its inside within a small distance of one colour): a box
// drawn under a figure or a button's face with a caption of its own is not
// plain.
std::vector<std::string> shotEmptyPlates(const Shot& shot, const ShotMarks& marks);
