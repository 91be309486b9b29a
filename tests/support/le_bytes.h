// Little-endian byte strings, for building and checking file layouts.
#pragma once

#include <cstdint>
#include <string>

// The 4 bytes of `value`, lowest first.
inline std::string le32(uint32_t value)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = char(value >> (8 * i));
    return out;
}
