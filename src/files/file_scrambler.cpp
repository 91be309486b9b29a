#include "files/file_scrambler.h"

#include "files/scramble_constants.h"

#include <cstdint>

namespace {

inline uint16_t rotateLeft16(uint16_t value, unsigned count)
{
    return uint16_t((value << count) | (value >> (16 - count)));
}

inline uint16_t rotateRight16(uint16_t value, unsigned count)
{
    return uint16_t((value >> count) | (value << (16 - count)));
}

} // namespace

void scrambleBuffer(void* buffer, size_t length)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i + 1 < length; i += 2) {
        uint16_t word = uint16_t(bytes[i] | (bytes[i + 1] << 8));
        word = rotateLeft16(uint16_t(word ^ kScrambleWordKey), kScrambleWordRotation);
        bytes[i] = uint8_t(word);
        bytes[i + 1] = uint8_t(word >> 8);
    }
}

void unscrambleBuffer(void* buffer, size_t length)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i + 1 < length; i += 2) {
        uint16_t word = uint16_t(bytes[i] | (bytes[i + 1] << 8));
        word = uint16_t(rotateRight16(word, kScrambleWordRotation) ^ kScrambleWordKey);
        bytes[i] = uint8_t(word);
        bytes[i + 1] = uint8_t(word >> 8);
    }
}

void decodeTalkText(void* buffer, size_t length)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = bytes[i] == kTalkTextMarker ? 0 : uint8_t(bytes[i] ^ kTalkTextKey);
}
