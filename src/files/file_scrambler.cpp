#include "files/file_scrambler.h"

#include "files/scramble_constants.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

inline uint16_t rotateLeft16(uint16_t value, unsigned count)
{
    return uint16_t((value << count) | (value >> (16 - count)));
}

inline uint16_t rotateRight16(uint16_t value, unsigned count)
{
    return uint16_t((value >> count) | (value << (16 - count)));
}

// Eight 16-bit words at a time in one vector register (a little-endian load
// puts each word in its own lane).
typedef uint16_t WordLanes __attribute__((vector_size(16)));
constexpr WordLanes kLaneKey = {kScrambleWordKey, kScrambleWordKey, kScrambleWordKey, kScrambleWordKey,
                                kScrambleWordKey, kScrambleWordKey, kScrambleWordKey, kScrambleWordKey};

inline uint16_t scrambleWord(uint16_t word)
{
    return rotateLeft16(uint16_t(word ^ kScrambleWordKey), kScrambleWordRotation);
}

inline uint16_t unscrambleWord(uint16_t word)
{
    return uint16_t(rotateRight16(word, kScrambleWordRotation) ^ kScrambleWordKey);
}

inline WordLanes scrambleLanes(WordLanes lanes)
{
    lanes ^= kLaneKey;
    return (lanes << kScrambleWordRotation) | (lanes >> (16 - kScrambleWordRotation));
}

inline WordLanes unscrambleLanes(WordLanes lanes)
{
    return ((lanes >> kScrambleWordRotation) | (lanes << (16 - kScrambleWordRotation))) ^ kLaneKey;
}

// Applies a word transform to the whole words of `source` into `target`
// (which may be the same buffer); an odd last byte is copied unchanged.
template <uint16_t (*transformWord)(uint16_t), WordLanes (*transformLanes)(WordLanes)>
void transformWords(const uint8_t* source, uint8_t* target, size_t length)
{
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + sizeof(WordLanes) <= length; i += sizeof(WordLanes)) {
            WordLanes lanes;
            memcpy(&lanes, source + i, sizeof lanes);
            lanes = transformLanes(lanes);
            memcpy(target + i, &lanes, sizeof lanes);
        }
    }
    for (; i + 1 < length; i += 2) {
        const uint16_t word = transformWord(uint16_t(source[i] | (source[i + 1] << 8)));
        target[i] = uint8_t(word);
        target[i + 1] = uint8_t(word >> 8);
    }
    if (i < length && target != source)
        target[i] = source[i];
}

} // namespace

void scrambleBuffer(void* buffer, size_t length)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    transformWords<scrambleWord, scrambleLanes>(bytes, bytes, length);
}

void unscrambleBuffer(void* buffer, size_t length)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    transformWords<unscrambleWord, unscrambleLanes>(bytes, bytes, length);
}

void unscrambleInto(const void* source, void* target, size_t length)
{
    transformWords<unscrambleWord, unscrambleLanes>(static_cast<const uint8_t*>(source),
                                                    static_cast<uint8_t*>(target), length);
}

void unscrambleRange(const void* origin, size_t length, size_t from, size_t to, void* target)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(origin);
    uint8_t* out = static_cast<uint8_t*>(target);
    if (to > length)
        to = length;
    if (from >= to)
        return;
    if (from % 2) {
        // The second byte of the word that starts one byte earlier.
        *out++ = uint8_t(unscrambleWord(uint16_t(bytes[from - 1] | (bytes[from] << 8))) >> 8);
        ++from;
    }
    const size_t whole = (to - from) & ~size_t(1);
    unscrambleInto(bytes + from, out, whole);
    if (from + whole < to) {
        // The first byte of a word that goes on past `to`, or the odd last
        // byte of the buffer, which was never scrambled.
        out[whole] = to < length ? uint8_t(unscrambleWord(uint16_t(bytes[to - 1] | (bytes[to] << 8))))
                                 : bytes[to - 1];
    }
}

void decodeTalkText(void* buffer, size_t length)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = bytes[i] == kTalkTextMarker ? 0 : uint8_t(bytes[i] ^ kTalkTextKey);
}
