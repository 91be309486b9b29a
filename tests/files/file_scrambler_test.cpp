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
    scrambleBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, std::string("\x2D\x67\x0D\x27\xFF", 5));
    static_assert(kScrambleWordKey == 0x6B39 && kScrambleWordRotation == 5);
}

TEST(TalkText, MarkersBecomeZeroAndOtherBytesAreInverted)
{
    std::string text("\xB7\xCE\x00\x9E", 4);
    decodeTalkText(text.data(), text.size());
    EXPECT_EQ(text, std::string("\x48\x31\x00\x61", 4));
    EXPECT_STREQ(text.c_str(), "H1"); // a decoded text ends at the first marker
}
