/*
 * Packs up to 256 name bytes into little-endian 32-bit words, adds two fixed closing words and
 * mixes them into two running states whose xor is the hash; a changed constant or step would make
 * existing packs unreadable by name.
 */
#include "pak_name_hash.h"

#include <cstddef>

uint32_t pakNameHash(const char* name)
{
    if (!name)
        return 0;
    uint32_t words[66] = {};
    for (size_t i = 0; i < 256 && name[i]; ++i)
        words[i / 4] |= uint32_t(uint8_t(name[i])) << (8 * (i % 4));
    // At most 64 words count, which leaves room for the closing two; "abcde" gives 0x64636261 and
    // 0x65, so n is 2.
    size_t n = 0;
    while (n < 64 && words[n] != 0)
        ++n;
    words[n] = 0x9BE74448;
    words[n + 1] = 0x66F42C48;

    uint32_t a = 0x7758B42B, b = 0x37A8470E, r = 0xF4FA8928;
    for (size_t i = 0; i < n + 2; ++i) {
        uint32_t w = words[i];
        r = (r << 1) | (r >> 31);
        uint32_t x = r ^ 0x267B0B11;
        a ^= w;
        b ^= w;

        uint32_t m1 = ((a + x) & 0xBDEB77DE) | 0x02040801;
        uint64_t p1 = uint64_t(m1) * b;
        uint32_t l1 = uint32_t(p1), h1 = uint32_t(p1 >> 32);
        uint64_t t1 = uint64_t(l1) + h1 + (h1 != 0 ? 1 : 0);
        uint32_t nextB = uint32_t(t1) + uint32_t(t1 >> 32);

        uint32_t m2 = ((b + x) & 0x7D7EBBDE) | 0x00804021;
        uint64_t p2 = uint64_t(a) * m2;
        uint32_t l2 = uint32_t(p2), h2 = uint32_t(p2 >> 32);
        uint64_t t2 = uint64_t(l2) + 2 * uint64_t(h2) + (h2 >> 31);
        uint32_t nextA = uint32_t(t2) + (uint32_t(t2 >> 32) != 0 ? 2 : 0);

        a = nextA;
        b = nextB;
    }
    return a ^ b;
}
