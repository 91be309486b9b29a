// Fonts of the drawing surfaces: every surface draws double-byte (GBK)
// characters with its Chinese font ("resource/" + FontName, falling back once
// to "resource/MSYH.TTF") and single-byte characters with its English font
// ("resource/consola.ttf"), by default at 20 and 22 pixels; rich text reopens
// them at other sizes.  The font operations are members of CGraphInterface:
// setChineseFont / setEnglishFont and the glyphs are the back end's, the styled
// glyphs, the shadow and bold texts and the top-offset probe are here.
#pragma once

#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"

// The sample whose first drawn row `measureFontTopOffset` reports.
extern const char* const kFontProbeSample;
