// What a player finds wrong with where a shot's texts stand, beyond their
// reading (shot_texts.h): a text over a walking figure, a control's hot key
// over its face, a text across the frame of the box it stands in.  The marks
// these need come in the runner's .texts file with the glyphs.
#pragma once

#include "shot_texts.h"

#include <string>
#include <vector>

// Reads a line of the .texts file that tells of the frame's layout into
// `marks`: "figure X Y W H" (a walking figure) and "copy X Y W H" (a
// picture copied onto the screen) take `seq` and move it on, "hotkey X Y W
// H" marks the glyph read last as a control's hot-key letter (with its
// shadow, the same glyph drawn just before it a little apart), "face X Y W
// H" is a control's face.  False for any other line.
bool readLayoutMark(const std::string& line, size_t& seq, ShotMarks& marks);

// The layout faults of glyph `index` of the marks, a glyph the finished
// picture shows:
// - "over a walking figure": its ink crosses a figure drawn before it that
//   no box, copied picture or picture laid between the two covers there;
// - "hot key over a control's face": a hot-key letter whose ink crosses a
//   control's face (a check box's box with its tick, a button's picture);
// - "across its box's frame": its ink reaches onto the frame of the box it
//   stands on, or past it: the box's fill or copied picture drawn last
//   before it that holds the middle of its ink (short of the whole screen),
//   on a side where the picture shows a frame: the side's outermost lines
//   in a colour apart from both the box's inside and what is around it.
std::vector<std::string> glyphLayoutFaults(const Shot& shot, const ShotMarks& marks, size_t index);

// The thickest frame looked for along a box's side.
constexpr int kFrameDepth = 4;
