// 32-bit little-endian integers of the file formats (packs, compressed
// documents and archives).
#pragma once

#include <cstdint>
#include <vector>

inline uint32_t readLe32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline void writeLe32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value >> 16);
    bytes[3] = uint8_t(value >> 24);
}

inline void appendLe32(std::vector<uint8_t>& out, uint32_t value)
{
    // Byte by byte: GCC 12 takes a range insert into a vector that has just
    // grown for an overflow of the old buffer (-Wstringop-overflow).
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}
