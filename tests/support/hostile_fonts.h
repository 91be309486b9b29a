// TrueType files a player may drop into the data folder's font folder that
// are valid fonts but cost the game: one whose glyphs the font library
// refuses, one whose glyph programs run long.  Built here byte by byte (the
// tables the font library needs and nothing else), so that the tests, the
// benchmarks and the hostile folders hold the same bytes.
#pragma once

#include <string>

// A font whose characters in `drawn` (UTF-16) draw as a box; every other
// character is the font's first glyph, a composite of two outlines of 20,000
// points each: more points than an outline of the font library holds, so
// that it refuses to load it.
std::string refusingFont(const std::u16string& drawn);

// A font whose every character is its first glyph: a box with a glyph
// program that calls a function of the font program 3,000 times (the most
// loops the font library lets this glyph run), each call shifting the
// 64,000 points of the twilight zone twice.  Where the glyph programs
// run, a glyph costs seconds of processor time; where they do not, it costs
// what a box does.
std::string slowFont();

// A font whose every character draws as a box: the shape both fonts above
// draw where they draw, for comparison.
std::string boxFont();
