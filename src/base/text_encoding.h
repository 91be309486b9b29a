// Text conversions between the game's GBK and the encodings at its edges:
// UTF-8 (GTK, window caption, font paths, console), Big5 (text fields of save
// games, talk texts) and 16-bit units (TrueType glyphs), plus simplified and
// traditional characters.
//
// Every conversion takes a NUL-terminated source and a destination with its
// capacity in bytes.  The destination is zero-filled over its whole capacity
// and receives at most capacity - 1 bytes, so the result is always terminated
// and never cut inside a character.  Conversion stops at the first byte
// sequence that cannot be converted; what came before it stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The `Language` setting (0 simplified, 1 traditional characters): read and
// stored with the other settings (files/settings.h), kept here because the
// conversions below read it.
extern int Language;

// One iconv pass of `length` source bytes from one encoding to another ("gbk",
// "utf8", "big5", "unicode").  Returns the number of source bytes converted;
// when the converter cannot be opened the destination stays empty and 0 is
// returned.
size_t convertEncoding(const char* from, const char* to, const char* source, size_t length,
                       char* destination, size_t capacity);

// GBK to UTF-8; 3 * source length + 1 always suffices.  Returns the number of
// source bytes converted, the terminating NUL included when everything fit.
size_t gbkToUtf8(const char* source, char* destination, size_t capacity);
// UTF-8 to GBK; source length + 1 always suffices.  Returns as gbkToUtf8.
size_t utf8ToGbk(const char* source, char* destination, size_t capacity);

// GBK to UTF-8 for messages and the console log, where outside bytes (a name
// read from a damaged file) may go into the text: a byte that does not
// convert is shown as "\xFF" and the rest of the text follows, so a message
// always arrives whole.  Time linear in the length.
std::string gbkToUtf8Escaped(const char* source);
// Bytes from outside the game that are meant as text (a file's name, a text
// field read from a file) as GBK that shows them: GBK as it is; bytes that
// are not, but are UTF-8 (as the desktop names files), converted, each
// character GBK lacks as '?'; else each byte outside a GBK character as '?'.
// Time linear in the length.
std::string readableGbkText(const std::string& text);
// UTF-8 text with its simplified characters made traditional (the text as it
// is when the converter is not open).
std::string toTraditionalUtf8(const std::string& utf8);

// Simplified and traditional characters; 2 * source length + 1 always
// suffices.  When the character conversion is unavailable or fails, the text
// keeps its characters (only the encoding changes), never an empty result.
void toSimplifiedGbk(const char* source, char* destination, size_t capacity);
void toTraditionalGbk(const char* source, char* destination, size_t capacity);
// Simplified GBK to traditional Big5 (text fields written into saves).
void gbkToTraditionalBig5(const char* source, char* destination, size_t capacity);
// Traditional Big5 to simplified GBK (text fields read from saves, talk texts).
void big5ToSimplifiedGbk(const char* source, char* destination, size_t capacity);

// The two conversions of the Big5 pair above (the Taiwan standard forms) on
// UTF-8 text, for callers that keep Unicode text: no character is lost in a
// code-page step.  When the converter is not open the text comes back
// unchanged.
std::string big5PairToSimplifiedUtf8(const std::string& utf8);
std::string big5PairToTraditionalUtf8(const std::string& utf8);

// A GBK character as 16-bit units for glyph rendering.  A one-byte source gives
// that byte as one unit; otherwise the units are the byte-order mark U+FEFF and
// the character, in traditional form when `Language` is not 0.  A zero unit
// always follows.  8 bytes suffice for one character.
void toUnicodeText(const char* source, uint16_t* destination, size_t capacityBytes);

// Opens the traditional-to-simplified and simplified-to-traditional converters
// and the Big5 pair (start-up does this through initPlatform); logs one
// warning when they cannot be opened.  Returns whether all are open.
bool openChineseConverters();
// Closes whichever converter is open.
void closeChineseConverters();
// Maps an older converter name ("zht2zhs.ini", "zhs2zht.ini") to the
// configuration the installed library uses; other names pass unchanged.
const char* chineseConverterConfig(const char* name);
