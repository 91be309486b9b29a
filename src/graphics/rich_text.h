// Rich text: GBK byte strings with control codes for line breaks, alpha,
// colours, sizes, styles and inline pictures, and the four story-text bracket
// pairs that switch to the player's bracket colours.
//
//   10, 13 (13 10 and 10 13 are one break), '#'   line break
//   26 n       alpha := n
//   27 n       colour := palette entry n (n = 1: the base colour)
//   28 n       size := n (n = 1: the base size)
//   29/30/31   plain / bold / shadow
//   `path`     inline picture from the file
//   |1 .. |9   size := 4 x digit        |# ||   a literal '#' or '|'
//   |A |a      alpha 255 / 95           |B |N |S   bold / plain / shadow
//   |n         the base colour          |b |e |g |i |k |o |p |r |w |y   palette colours
//   〈 「 『 【   colour := Color1 .. Color4 until the matching 〉 」 』 】
//
// Layout measures by fixed advances: a double-byte character advances by the
// size, a single-byte one by half of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graph_interface.h"
#include "base/zyr_color.h"

// One laid-out line and the text state where it begins.
struct RichTextLine {
    int32_t height = 0;      // the largest size on the line, or a taller inline picture
    int32_t startSize = 0;   // size in effect where the line begins
    int32_t startOffset = 0; // byte offset in the text where the line begins
    ZYR_COLOR startColour;   // colour in effect; packed 0 = unset (the caller's base colour)
    uint8_t startStyle = 0;  // 0 plain, 1 bold, 2 shadow
    uint8_t startAlpha = 255;
};

// The lines of the last layout, in order; replaced by every layout that lays
// out a non-empty text.
extern std::vector<RichTextLine> richTextLines;

// What one position of a text holds.
enum class RichCode : uint8_t {
    LineBreak,
    Alpha,        // value: the alpha
    Palette,      // 27 n; value: n
    Size,         // value: the size (1: back to the base size)
    Style,        // value: 0 plain, 1 bold, 2 shadow
    Picture,      // value: offset of the path, pathLength: its bytes
    PaletteLetter,// '|' letter; value: palette entry
    BaseColour,   // '|' 'n'
    OpenBracket,  // value: 0 .. 3; the bracket is drawn as a double-byte character
    CloseBracket, // value: 0 .. 3
    Wide,         // double-byte character
    Narrow,       // single-byte character; value: offset of the byte to draw
    End,          // a lead byte with no second byte: the text (or line) ends here
    Nothing,      // a code byte without its argument at the very end
};

struct RichToken {
    RichCode code = RichCode::End;
    int32_t length = 0; // bytes taken from the text
    int32_t value = 0;
    int32_t pathLength = 0;
};

// The code or character at `pos` of text[0 .. end).
RichToken nextRichToken(const char* text, int32_t pos, int32_t end);

// The text as rich text that shows it as it is (a message, a file name):
// '#' and '|' written as "|#" and "||", a '`' (which would open a picture) as
// "'", the codes 26 to 31 (alpha, colour, size, style) left out; double-byte
// characters and line ends stay.
std::string richTextLiteral(const char* text);

// The longest beginning of the text of at most `bytes` bytes that parts no
// code from its argument and no character from its second byte ("||" stays
// whole or goes), so that a text cut to a field's width reads as before.
std::string cutRichText(const std::string& text, size_t bytes);

// Lays the text out at the size (negative: 20) within the wrap width and fills
// `richTextLines`; returns {0, 0, widest line, sum of (line height + 2)}.
// {0, 0, 0, 0} for a null or empty text or a wrap below size / 2 (the line
// table then keeps its previous contents).
ZYR_RECT layoutRichText(const char* text, int32_t size, int32_t wrap);

// Draws the lines of the text that fit into the box onto the surface, at the
// surface's current Chinese size (the default fonts are opened first when the
// surface has none yet), in the base colour; colour codes and the bracket
// colours take effect only when colourCodes is set (the '|' colour letters
// always do).  Glyphs are limited to clip when one is given.  Returns the
// text's length when every line was drawn, else the offset of the first line
// that was not (0 when none was).
int drawRichText(CGraphInterface* surface, const ZYR_RECT* box, const char* text,
                 const ZYR_RECT* clip, const ZYR_COLOR* baseColour, bool colourCodes);

// One page of a paged text (a dialogue), as drawRichText with colour codes
// on and no clip: the lines that do not fit are the next page's, not lost.
int drawRichTextPage(CGraphInterface* surface, const ZYR_RECT* box, const char* text, const ZYR_COLOR* baseColour);

// Rich text in the box {x, y, 640, 480}, no clip, colour codes on.
int drawTextAt(CGraphInterface* surface, int x, int y, const char* text, const ZYR_COLOR* colour);

// Draws the laid-out lines [first, last) of the text (a line table made by
// layoutRichText for that text) with the top of line `first` at (x, y),
// lines `width` wide, each line starting from its own recorded state.  The
// base size is the size the table was laid out at.  For texts too tall for
// one surface, drawn a band at a time.
void drawRichTextLines(CGraphInterface* surface, int x, int y, int width, const char* text, int32_t length,
                       const std::vector<RichTextLine>& lines, size_t first, size_t last, int32_t baseSize,
                       const ZYR_COLOR* baseColour, bool colourCodes);
