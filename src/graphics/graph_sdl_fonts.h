// The fonts of the software back end: font files read once and shared, the
// fonts of a file at each size pooled, the files that failed remembered, the
// glyphs a font refuses drawn by the game's font, and the trial of a font
// (fonts.h) on the font library.
#pragma once

#include <cstdint>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

// The font file at `gbkPath` at `size` pixels, opened with light hinting (no
// glyph program of the font runs) and shared with every surface that asks
// for the same file at the same size; close it with closeFont.  Null, with
// SDL's error set, when the file is missing, past the font's bound, no font
// or a file that failed before and has not changed since.
TTF_Font* openFont(const char* gbkPath, int size);
void closeFont(TTF_Font* font);

// `units` (UTF-16, 0-ended; `text` as GBK, for the log) drawn in `font` in
// the colour, blended.  Where the font refuses a glyph, the game's font at
// the font's size draws the text, and the first refusal of each font file is
// logged.  Null when neither font can draw it.
SDL_Surface* renderGlyphs(TTF_Font* font, const uint16_t* units, const char* text, uint8_t red, uint8_t green,
                          uint8_t blue);
