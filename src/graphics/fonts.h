// Fonts of the drawing surfaces: every surface draws double-byte (GBK)
// characters with its Chinese font ("resource/" + FontName, falling back once
// to "resource/MSYH.TTF") and single-byte characters with its English font
// ("resource/consola.ttf"), by default at 20 and 22 pixels; rich text reopens
// them at other sizes.  The font operations are members of CGraphInterface:
// setChineseFont / setEnglishFont and the glyphs are the back end's, the styled
// glyphs, the shadow and bold texts and the top-offset probe are here, and
// the trial a font passes before the game takes it.
#pragma once

#include <string>

#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"

// The sample whose first drawn row `measureFontTopOffset` reports.
extern const char* const kFontProbeSample;

// The game's own Chinese font: it stands in for a font that is refused or
// cannot be opened.
extern const char* const kGameFontPath; // "resource/MSYH.TTF"

// A font is tried before the game takes it (the one config.xml names, at
// start; one chosen in the settings): it draws the trial's sample, the
// characters of the game's own texts and their punctuation (GBK), at the
// sizes the game draws text in (the smallest, the usual, a name's and the
// largest size code), within kFontTrialSeconds of processor time.
extern const char* const kFontTrialSample;
inline constexpr int kFontTrialSizes[] = {14, 20, 24, 36};
inline constexpr double kFontTrialSeconds = 0.5;

// Why a font was refused.
enum class FontRefusal {
    None,
    Unreadable,    // missing, no regular file, past the font's bound, or not read whole
    NoFont,        // the font library does not open it
    GlyphRefused,  // the font library refuses a glyph of the sample
    Slow,          // the sample took more than kFontTrialSeconds
};

struct FontTrial {
    FontRefusal refusal = FontRefusal::None;
    std::string reason;  // what failed, for the log (GBK): "cannot draw 国 at 14 px (...)"
    double seconds = 0;  // processor time the trial took
    bool taken() const { return refusal == FontRefusal::None; }
};

// The trial of the font file at `gbkPath` (see above).  Its verdict is
// remembered for the file (its path, size and time of change): a file tried
// before is not read again, and a refused one is not read again by any font
// change while it stays as it is.  Logs nothing; the caller tells.
FontTrial tryFont(const char* gbkPath);
