// A line of rich text made to fit the room a screen gives it: drawn at a
// smaller size, or, where even the smallest is too wide, cut after a whole
// character and ended with a mark.  For names (roles, items, arts, scenes,
// files) in places laid out for shorter ones.
#pragma once

#include <cstdint>
#include <string>

// What ends a text cut to fit.
inline constexpr const char* kCutMark = "…";

// The width of the widest line of the rich text at the size, laid out without
// wrapping.  The line table of the last layout (richTextLines) stays as it
// was.
int32_t richTextWidth(const std::string& text, int32_t size);

struct FittedText {
    std::string text; // the text, or its first characters and kCutMark
    int32_t size = 0;
    bool cut = false;
};

// The text at the largest size from `size` down to `smallest` at which no
// line of it is wider than `width`; when even `smallest` is too wide, at
// that size and cut after its last character that leaves room for the mark
// (codes past the cut are left out).  A text that fits is the same text.
FittedText fitTextToWidth(const std::string& text, int32_t size, int32_t smallest, int32_t width);

// The fitted text as a part of a rich text laid out at the size `base`: the
// text alone at that size, else between a switch to its own size and one
// back to the base size.
std::string sizedRichText(const FittedText& fitted, int32_t base);

// A column of a rich text laid out at the size `base`: the text fitted into
// `room` (fitTextToWidth from `base` down to `smallest`), then blanks up to
// `width` pixels in all, so that what follows it starts at the same place
// whatever the text; the last blank narrower where a whole one would pass
// that place.  A text that fits `width` is the text and its blanks.
std::string richTextColumn(const std::string& text, int32_t base, int32_t smallest, int32_t room, int32_t width);
