// What tests and the screenshot runner set in the graphics, and nothing
// else: the game leaves it empty.
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"

#include <cstddef>
#include <cstdint>

// A listener told where texts go: every glyph a surface draws (the box of
// its inked pixels as they landed, clipped; nothing for a glyph that left no
// pixel; its colour and bytes), every part painted over whole, every box's
// fill laid over a part, every line a surface draws (a rule, a side
// of a frame or of a box's border), every picture by number (a figure, a
// plate, a piece of the scene) drawn on it, every copy of one surface's part
// onto another, every surface whose pixels are freed, and every text whose
// box leaves lines of it out.  Null (the
// default) costs nothing; the screenshot runner sets one to learn where the
// texts of a frame are and what is drawn through or over them.
class TextDrawListener {
public:
    virtual ~TextDrawListener() = default;
    virtual void glyphDrawn(const CGraphInterface* surface, const ZYR_RECT& ink, const ZYR_COLOR& colour,
                            const char* text) = 0;
    virtual void surfaceCopied(const CGraphInterface* source, const CGraphInterface* target, const ZYR_RECT& part,
                               int x, int y) = 0;
    virtual void surfaceFreed(const CGraphInterface* surface) = 0;
    // A straight line from (x1, y1) to (x2, y2), both ends drawn.
    virtual void strokeDrawn(const CGraphInterface* surface, int x1, int y1, int x2, int y2, const ZYR_COLOR& colour)
    {
        (void)surface, (void)x1, (void)y1, (void)x2, (void)y2, (void)colour;
    }
    // A part of the surface painted over whole (an opaque fill, a clearing):
    // what was drawn there before is gone.
    virtual void areaFilled(const CGraphInterface* surface, const ZYR_RECT& area)
    {
        (void)surface, (void)area;
    }
    // A box's fill laid over a part of the surface: a see-through fill, or a
    // round box's (whose cut corners keep what was there).
    virtual void boxFilled(const CGraphInterface* surface, const ZYR_RECT& area)
    {
        (void)surface, (void)area;
    }
    // A picture by number: the part of the surface it was drawn on (clipped;
    // its see-through margins left out).
    virtual void pictureDrawn(const CGraphInterface* surface, const ZYR_RECT& area)
    {
        (void)surface, (void)area;
    }
    // A text laid out past the last line its box holds (a page of a paged
    // text is not): the box, the text and the byte offset of the first line
    // left out.
    virtual void textCut(const CGraphInterface* surface, const ZYR_RECT& box, const char* text, int32_t from)
    {
        (void)surface, (void)box, (void)text, (void)from;
    }
};
extern TextDrawListener* textDrawListener;

// Told of each piece of a player's picture handed to the PNG decoder, in
// order: the signature with the header chunk, then whole chunks.  Null (the
// default) costs nothing; tests set one to see what reaches the decoder.
using PictureDecoderWatch = void (*)(const uint8_t* bytes, size_t length);
extern PictureDecoderWatch pictureDecoderWatch;
// The processor clock of a font's trial (fonts.h), in seconds.  Null (the
// default): this thread's processor time.
extern double (*fontTrialClock)();
