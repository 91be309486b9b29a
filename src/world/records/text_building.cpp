/*
 * Formats text onto the end of a string, by way of a stack buffer when it is short, and cuts GBK
 * text between characters.
 */
#include "world/records/text_building.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

void appendFormat(std::string& text, const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0)
        return;
    // A length of 255 still fits beside the NUL; from 256 on the buffer holds a cut text and
    // formatting is repeated.
    if (size_t(length) < sizeof small) {
        text.append(small, size_t(length));
        return;
    }
    const size_t at = text.size();
    text.resize(at + size_t(length) + 1);
    // The first vsnprintf used up the argument list, so it must be started again.
    va_start(args, format);
    vsnprintf(&text[at], size_t(length) + 1, format, args);
    va_end(args);
    text.resize(at + size_t(length));
}

// The text cut to at most `bytes` bytes, never inside a character.
std::string cutOnCharacters(const std::string& text, size_t bytes)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = at + (uint8_t(text[at]) >= 128 ? 2 : 1);
        // Cut to 2 bytes, "A" plus a two-byte character gives "A".
        if (next > bytes || next > text.size())
            break;
        at = next;
    }
    return text.substr(0, at);
}
