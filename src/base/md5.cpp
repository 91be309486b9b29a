/*
 * Computes an MD5 digest from bytes that arrive in pieces of whatever size. update counts the bits
 * and gathers bytes in a 64-byte buffer, and transform mixes each full block into the four state
 * words. finalize sends its padding through update as well, writes the state out as the digest and
 * sets the flag that stops later updates and lets hexdigest answer.
 */
#include "base/md5.h"

#include <cstdio>
#include <cstring>

namespace {

// Left rotation of each of the 64 steps, one row per round of sixteen.
constexpr uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// floor(abs(sin(i + 1)) * 2^32), the table T of RFC 1321.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// `n` must lie in 1..31, since a shift by 32 is undefined; kShift holds 4 to 23.
inline uint32_t rotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

} // namespace

MD5::MD5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

MD5::MD5(const std::string& text) : MD5()
{
    update(text.data(), text.size());
    finalize();
}

void MD5::transform(const uint8_t block[64])
{
    uint32_t x[16];
    // Words are built from bytes, lowest first, so the machine's byte order does not matter: 01 02
    // 00 00 gives 0x0201.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;

    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            // Each round visits all sixteen words in its own order; here i = 16 takes word 81 % 16
            // = 1 and i = 17 word 6.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t next = b + rotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Added to the old state, not stored over it, which chains each block to those before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void MD5::update(const unsigned char* bytes, size_t length)
{
    if (finalized_)
        return;
    // Bits to bytes, modulo 64: after 70 bytes the count is 560 and 6 bytes wait in the buffer.
    size_t index = (count_[0] >> 3) & 0x3F;
    uint64_t bits = (uint64_t(count_[1]) << 32 | count_[0]) + uint64_t(length) * 8;
    count_[0] = uint32_t(bits);
    count_[1] = uint32_t(bits >> 32);

    size_t room = 64 - index;
    size_t done = 0;
    // With 60 bytes waiting and 100 coming, 4 fill the buffer, the next 64 are transformed
    // straight from the input and the last 32 are kept. Fewer than 64 bytes wait after every call.
    if (length >= room) {
        memcpy(buffer_ + index, bytes, room);
        transform(buffer_);
        for (done = room; done + 64 <= length; done += 64)
            transform(bytes + done);
        index = 0;
    }
    memcpy(buffer_ + index, bytes + done, length - done);
}

void MD5::update(const char* bytes, size_t length)
{
    update(reinterpret_cast<const unsigned char*>(bytes), length);
}

MD5& MD5::finalize()
{
    if (finalized_)
        return *this;
    uint8_t lengthBytes[8];
    // The length is saved before the padding, because update counts the padding bytes too.
    for (int i = 0; i < 4; ++i) {
        lengthBytes[i] = uint8_t(count_[0] >> (8 * i));
        lengthBytes[i + 4] = uint8_t(count_[1] >> (8 * i));
    }
    static const uint8_t padding[64] = {0x80};
    size_t index = (count_[0] >> 3) & 0x3F;
    // Fills up to 56 bytes modulo 64, leaving 8 for the length: index 10 needs 46 bytes, index 60
    // needs 60 and so runs into another block. At least the byte 0x80 is added.
    size_t padLength = index < 56 ? 56 - index : 120 - index;
    update(padding, padLength);
    update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest_[i * 4 + j] = uint8_t(state_[i] >> (8 * j));

    memset(buffer_, 0, sizeof buffer_);
    count_[0] = count_[1] = 0;
    // Set only after the padding has passed through update, which refuses bytes once this is true.
    finalized_ = true;
    return *this;
}

std::string MD5::hexdigest() const
{
    if (!finalized_)
        return "";
    char text[33];
    // Each call writes two digits and a null that the next one overwrites; the last null needs the
    // 33rd byte.
    for (int i = 0; i < 16; ++i)
        snprintf(text + i * 2, 3, "%02x", digest_[i]);
    return std::string(text, 32);
}

std::ostream& operator<<(std::ostream& out, const MD5& md5)
{
    return out << md5.hexdigest();
}
