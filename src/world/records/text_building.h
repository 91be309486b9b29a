// Small pieces for the rule texts built from game data: rich-text control
// bytes and printf-style appending to a growing text.
#pragma once

#include <string>

// Rich-text switch to palette colour c (byte 27, byte c).
inline std::string richColour(int palette)
{
    return std::string{char(27), char(palette)};
}
// Rich-text bold style.
constexpr char kRichBold = 30;

// A record field and the label a text shows for it.
struct FieldLabel {
    int field;
    const char* label;
};

// Appends the formatted text, however long it is.
void appendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text cut to at most `bytes` bytes, never inside a GBK character (a byte
// of 128 or more starts a two-byte character).
std::string cutOnCharacters(const std::string& text, size_t bytes);
