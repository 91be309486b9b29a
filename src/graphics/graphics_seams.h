// What tests and the screenshot runner set in the graphics, and nothing
// else: the game leaves it empty.
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"

// A listener told where texts go: every glyph a surface draws (the box of
// its inked pixels as they landed, clipped; nothing for a glyph that left no
// pixel; its colour and bytes), every copy of one surface's part onto
// another, and every surface whose pixels are freed.  Null (the default)
// costs nothing; the screenshot runner sets one to learn where the texts of a
// frame are.
class TextDrawListener {
public:
    virtual ~TextDrawListener() = default;
    virtual void glyphDrawn(const CGraphInterface* surface, const ZYR_RECT& ink, const ZYR_COLOR& colour,
                            const char* text) = 0;
    virtual void surfaceCopied(const CGraphInterface* source, const CGraphInterface* target, const ZYR_RECT& part,
                               int x, int y) = 0;
    virtual void surfaceFreed(const CGraphInterface* surface) = 0;
};
extern TextDrawListener* textDrawListener;
