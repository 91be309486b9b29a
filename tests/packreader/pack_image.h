// Pack images written byte by byte for the pack reader's tests, the Windows
// test program and the benchmarks: every field can be set, so damaged packs
// are as easy to make as good ones.  Names are hashed exactly as given.
#pragma once

#include "files/pak_name_hash.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pack_image {

inline constexpr size_t kHeaderSize = 40;
inline constexpr size_t kRecordSize = 12;
inline constexpr size_t kVersionAt = 32;
inline constexpr size_t kCountAt = 36;

struct Entry {
    std::string name;  // hashed as it stands
    std::string bytes;
};

inline std::string le32(uint32_t value)
{
    std::string out(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        out[i] = char(uint8_t(value >> (8 * i)));
    return out;
}

inline void putLe32(std::string& image, size_t at, uint32_t value)
{
    image.replace(at, 4, le32(value));
}

// Where index record `i` starts, and its size and offset fields.
inline size_t recordAt(size_t i) { return kHeaderSize + i * kRecordSize; }
inline size_t sizeFieldAt(size_t i) { return recordAt(i) + 4; }
inline size_t offsetFieldAt(size_t i) { return recordAt(i) + 8; }

// A well-formed pack: the header, one record per entry, the entries' bytes
// back to back in the same order.
inline std::string build(const std::vector<Entry>& entries)
{
    std::string image("Pack.morvath");
    image.resize(32, '\0');
    image += le32(1000);
    image += le32(uint32_t(entries.size()));
    uint32_t offset = uint32_t(kHeaderSize + entries.size() * kRecordSize);
    for (const Entry& entry : entries) {
        image += le32(pakNameHash(entry.name.c_str()));
        image += le32(uint32_t(entry.bytes.size()));
        image += le32(offset);
        offset += uint32_t(entry.bytes.size());
    }
    for (const Entry& entry : entries)
        image += entry.bytes;
    return image;
}

} // namespace pack_image
