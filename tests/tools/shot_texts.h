// The texts of a screenshot as the game drew them (the runner's .texts file
// beside the picture: one line per glyph drawn on the window's surface) and
// what a player would find wrong with them: a text too faint against what is
// under it, a text drawn over another, a text running past the screen's edge.
#pragma once

#include "shot_pixels.h"

#include <string>
#include <vector>

struct ShotGlyph {
    PixelBox ink;       // its inked pixels on the 640 x 480 screen
    ShotPixel colour;
    int alpha = 255;
    std::string text;   // the glyph, UTF-8
};

// The glyphs of a .texts file in drawing order; empty when it cannot be read.
std::vector<ShotGlyph> loadShotGlyphs(const std::string& path);

// WCAG's contrast ratio of two colours, 1 to 21.
double contrastRatio(const ShotPixel& a, const ShotPixel& b);

// The faults of the shot's texts, one line per text (a run of glyphs drawn
// one after the other on a line in one colour):
// - "faint": the glyphs' colour has a contrast ratio below `minimumContrast`
//   against the pixels around them (their median by luminance; a shadowed
//   glyph may instead stand out from its shadow);
// - "over": its inked pixels cross those of another text;
// - "past the edge": its inked pixels reach beyond the screen.
// A glyph that the finished picture no longer shows (a panel drawn over it)
// is left out.  The shot may be larger than 640 x 480 (a window shown
// larger): the boxes are scaled to it.
// Captions in one of the `inactive` colours (a menu's disabled entries)
// are not held to the contrast, as WCAG leaves inactive controls out.
std::vector<std::string> shotTextFaults(const Shot& shot, const std::vector<ShotGlyph>& glyphs,
                                        double minimumContrast = 4.5,
                                        const std::vector<ShotPixel>& inactive = {});
