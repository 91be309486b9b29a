// The viewer's texts are UTF-16 ("wide") inside.  At its edges they meet
// Big5 (code page 950: record text fields and talk texts), GBK (code page
// 936: column widths and the BIFF worksheet) and UTF-8 (the console, file
// names, the toolkit's own texts).  A "character" of a count ("the first n
// characters", the wrap width) is one UTF-16 unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using WideText = std::u16string;

// Big5 bytes to UTF-16, up to the first NUL within `length`.  A byte that does
// not start a Big5 character becomes '?' and decoding goes on after it.
WideText Big5ToWide(const char* bytes, size_t length);
// GBK bytes to UTF-16, the same way.
WideText GbkToWide(std::string_view bytes);
// UTF-16 to GBK; a unit GBK cannot hold becomes '?'.
std::string WideToGbk(const WideText& text);
// Bytes of one UTF-16 unit in GBK (1 or 2; '?' counts 1).
int GbkUnitLength(char16_t unit);
// Bytes of a text in GBK, as WideToGbk would write it.
size_t GbkLength(std::u16string_view text);

std::string WideToUtf8(std::u16string_view text);
// Malformed UTF-8 bytes become U+FFFD.
WideText Utf8ToWide(std::string_view text);

// Decimal digits, with a leading "-" for negative numbers.
WideText IntToWide(long long value);
// The first n UTF-16 units of a text (all of it when shorter).
WideText FirstChars(const WideText& text, size_t n);
