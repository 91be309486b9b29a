// The texts the builder writes into its pictures, checked as it writes
// them: each glyph must stand out from the picture's own pixels around it
// (a contrast ratio of at least 4.5:1, judged in the colour it lands in at
// its alpha).  A glyph whose surroundings are see-through is left to the
// screen that draws the picture.
#pragma once

#include "graphics/graphics_seams.h"

#include <map>
#include <string>
#include <vector>

class CGraphSDL;

class BakedTexts : public TextDrawListener {
public:
    // Listens for the scope of a build; the listener before it is put back.
    BakedTexts();
    ~BakedTexts() override;
    BakedTexts(const BakedTexts&) = delete;
    BakedTexts& operator=(const BakedTexts&) = delete;

    void glyphDrawn(const CGraphInterface* surface, const ZYR_RECT& ink, const ZYR_COLOR& colour,
                    const char* text) override;
    void surfaceCopied(const CGraphInterface*, const CGraphInterface*, const ZYR_RECT&, int, int) override {}
    void surfaceFreed(const CGraphInterface* surface) override;

    // The faults of the glyphs drawn on the surface, in UTF-8: "[TEXT] at
    // X,Y: 2.1:1, #rrggbb on #rrggbb" (the colour it lands in on the
    // picture's), one for each text (a run of glyphs of a colour).
    std::vector<std::string> faults(const CGraphSDL& surface) const;

private:
    struct Glyph {
        ZYR_RECT ink;
        ZYR_COLOR colour;
        std::string text; // GBK
    };
    std::map<const CGraphInterface*, std::vector<Glyph>> drawn_;
    TextDrawListener* before_ = nullptr;
};

// Throws BuildError naming the picture (its path in the program's GBK) and
// its texts that cannot be read, when a build's check listens; does nothing
// otherwise.
void checkBakedTexts(const CGraphSDL& surface, const std::string& picture);
