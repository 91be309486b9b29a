// Run-length pictures of palette indices (the game's sprites): reading the
// header, bounded decoding, encoding, and drawing onto a software surface.
//
// Layout (little-endian): int16 width, height, x offset, y offset, then one
// row after another.  A row is a byte N (the bytes of the row that follow)
// and runs of {skip, count, count palette indices}; skips count from the end
// of the previous run (from the row start for the first).  The picture's left
// edge lies x offset pixels left of the drawing point, its top edge y offset
// pixels above it.
//
// The bytes come from files, so decoding is bounded: a run that would pass its
// row's byte count, the picture's width or the entry's end refuses the whole
// picture; a width or height of 0 or less, or an entry shorter than its 8-byte
// header, is no picture at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graph_interface.h"

class CGraphSDL;

// Bytes of a picture's header.
constexpr uint32_t kRLE8HeaderSize = 8;

// One run-length picture: a view of an entry's bytes (owned by the table the
// entry lives in) with its header read.  An absent picture has null bytes.
struct RLE8Pic {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;

    explicit operator bool() const { return bytes != nullptr; }
};

// The picture held by an entry, or an absent one when the entry is null,
// shorter than the header or has a width or height of 0 or less.
RLE8Pic readRLE8Pic(const uint8_t* bytes, uint32_t size);

// {-x offset, -y offset, w, h}; all zero for an absent picture.  Moved by the
// drawing point it is where the picture lands.
ZYR_RECT pictureRect(const RLE8Pic& pic);

// The decoded picture: w x h palette indices and a mask (1 = opaque), row by
// row.
struct RLE8Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> mask;
};

// Decodes the rows into `out`.  False (and `out` emptied) for an absent
// picture or a damaged row: a run passing its row's byte count or the width,
// or a row passing the end of the entry.
bool decodeRLE8Pic(const RLE8Pic& pic, RLE8Pixels& out);

// Encodes w x h indices with their mask (non-zero = opaque) as a picture
// entry with the given offsets.  Gaps longer than 255 pixels are bridged with
// empty runs.  Throws ZYR_Exception 19 when the size is not positive or does
// not fit 16 bits, or when a row needs more than 255 bytes.
std::string encodeRLE8Pic(int width, int height, int xOffset, int yOffset,
                          const uint8_t* indices, const uint8_t* mask);

// Where a picture of w x h placed with its top-left corner at (x, y) is drawn
// on the target: inside clip, the target's bounds and its pixels (which an
// off-screen surface keeps when only its recorded size changes).  Empty (w or
// h below 1) when nothing is drawn.  Both drawing paths of pictures use it.
ZYR_RECT pictureDrawArea(const CGraphSDL* target, const ZYR_RECT* clip, int x, int y, int w, int h);

// Colour of a palette index in a draw mode: normal (components x 4), dark
// (x 3) or bright (x 6, at most 255).
ZYR_COLOR rle8Colour(uint8_t index, uint8_t mode, uint8_t alpha);

// Decodes the picture and draws it onto the surface with its top-left corner
// at (x, y) moved by the offsets, limited to clip and the surface, in the
// mode's colours with the alpha.  When id >= 0 and the picture-id cache holds
// nothing for id, a 24-bit copy in the normal colours (colour key 0) is
// cached under id.  A damaged picture draws and caches nothing.
void drawRLE8Pic(CGraphSDL* target, int x, int y, const RLE8Pic& pic, const ZYR_RECT* clip,
                 uint8_t alpha, uint8_t mode, int32_t id);
