/*
 * Formats trace lines of whatever length for the sink, and writes a command's bytes as hex text.
 */
#include "battle/loop/battle_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

void traceBattle(const char* format, ...)
{
    if (!battleTraceSink)
        return;
    va_list arguments;
    va_start(arguments, format);
    // The first pass only measures and uses up its argument list, so the second pass needs its
    // own.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One more for the terminator; a failed measurement leaves an empty line.
    std::vector<char> line(size_t(length > 0 ? length : 0) + 1);
    std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    battleTraceSink(std::string(line.data()));
}

std::string commandHex(const attack_info& command)
{
    static const char digits[] = "0123456789abcdef";
    uint8_t bytes[attack_info::kBytes];
    std::memcpy(bytes, &command, sizeof bytes);
    std::string text;
    text.reserve(2 * sizeof bytes);
    for (uint8_t byte : bytes) {
        // High half first: byte 0x2f gives "2f".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}
