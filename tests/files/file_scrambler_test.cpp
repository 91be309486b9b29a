/*
 * Pins the word scrambler and the talk text decoder to exact bytes. Scrambling takes two bytes at
 * a time as a word, low byte first, XORs it with a fixed key and rotates it left; an odd last byte
 * has no partner and passes unchanged. The tests undo this in place, into a second buffer and over
 * part of a buffer, and compare the result with the plain bytes.
 */
#include "files/file_scrambler.h"
#include "files/scramble_constants.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

TEST(WordScrambler, UndoesItselfForEveryLength)
{
    std::mt19937 random(7);
    for (size_t length : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(101), size_t(4096)}) {
        SCOPED_TRACE(length);
        std::string original(length, '\0');
        for (char& c : original)
            c = char(random());
        std::string bytes = original;
        scrambleBuffer(bytes.data(), bytes.size());
        // No word can map to itself: 0x6B39 has nine set bits, so the XOR flips the parity of a
        // word's bit count and the rotation keeps it. One whole word is therefore enough for the
        // bytes to differ.
        if (length >= 2) {
            EXPECT_NE(bytes, original);
        }
        if (length % 2 == 1) {
            EXPECT_EQ(bytes.back(), original.back()); // an odd last byte stays plain
        }
        unscrambleBuffer(bytes.data(), bytes.size());
        EXPECT_EQ(bytes, original);
    }
}

TEST(WordScrambler, KeepsItsFixedKeys)
{
    // Every file the game has written depends on these bytes.
    std::string bytes("\x00\x00\x01\x02\xFF", 5);
    // The second word, stored as 01 02, is 0x0201; it XORs to 0x6938 and rotates to 0x270D, stored
    // as 0D 27.
    scrambleBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, std::string("\x2D\x67\x0D\x27\xFF", 5));
    static_assert(kScrambleWordKey == 0x6B39 && kScrambleWordRotation == 5);
}

TEST(WordScrambler, EveryWordValueMatchesTheWordFormula)
{
    // All 65536 words in one buffer, so that the wide path meets each of them.
    std::string bytes(2 * 65536 + 1, '\x5A');
    for (uint32_t w = 0; w < 65536; ++w) {
        bytes[2 * w] = char(w & 0xFF);
        bytes[2 * w + 1] = char(w >> 8);
    }
    const std::string plain = bytes;
    scrambleBuffer(bytes.data(), bytes.size());
    for (uint32_t w = 0; w < 65536; ++w) {
        const uint16_t x = uint16_t(w ^ kScrambleWordKey);
        const uint16_t expected = uint16_t((x << kScrambleWordRotation) | (x >> (16 - kScrambleWordRotation)));
        const uint16_t got = uint16_t(uint8_t(bytes[2 * w]) | (uint8_t(bytes[2 * w + 1]) << 8));
        ASSERT_EQ(got, expected) << "word " << w;
    }
    EXPECT_EQ(bytes.back(), '\x5A');
    std::string copy(bytes.size(), '\0');
    unscrambleInto(bytes.data(), copy.data(), bytes.size());
    EXPECT_EQ(copy, plain);
    unscrambleBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, plain);
}

TEST(WordScrambler, AnyRangeUnscramblesLikeTheWholeBuffer)
{
    std::mt19937 random(11);
    for (size_t length : {size_t(1), size_t(2), size_t(19), size_t(40)}) {
        std::string plain(length, '\0');
        for (char& c : plain)
            c = char(random());
        std::string scrambled = plain;
        scrambleBuffer(scrambled.data(), scrambled.size());
        for (size_t from = 0; from <= length; ++from)
            for (size_t to = from; to <= length; ++to) {
                // An odd from or to cuts a word in two, and each half depends on the other, so the
                // call gets the whole buffer and its length.
                std::string out(to - from, '\0');
                unscrambleRange(scrambled.data(), length, from, to, out.data());
                ASSERT_EQ(out, plain.substr(from, to - from)) << length << ": " << from << ".." << to;
            }
    }
}

TEST(TalkText, MarkersBecomeZeroAndOtherBytesAreInverted)
{
    // A zero byte stays zero where inversion would give 0xFF, and the byte after it is still
    // decoded: 0x9E becomes 0x61.
    std::string text("\xB7\xCE\x00\x9E", 4);
    decodeTalkText(text.data(), text.size());
    EXPECT_EQ(text, std::string("\x48\x31\x00\x61", 4));
    EXPECT_STREQ(text.c_str(), "H1"); // a decoded text ends at the first marker
}
