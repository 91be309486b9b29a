/*
 * Checks the conversions between GBK, UTF-8, Big5 and UTF-16 units, and between simplified and
 * traditional characters. Most cases go through convertInto, which checks the buffer rules of
 * every conversion alongside its text. The tests on the ChineseConversion fixture need the
 * converters open; the others run without opening them, and one closes them first to see what is
 * left. Expected values are given as raw bytes or through utf8(), because a plain literal is
 * stored as GBK.
 */
#include "base/text_encoding.h"

#include "support/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes int values so that bytes above 0x7F can be listed without a narrowing error; each is cast
// to char.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

// Runs a conversion into a buffer with a sentinel past its capacity, checks
// that the capacity was zero-filled after the result and that nothing beyond
// it was touched, and returns the text.
template <typename Convert>
std::string convertInto(Convert convert, const std::string& source, size_t capacity)
{
    // Four sentinel bytes follow the capacity. The fill is not zero, so a zero found later was
    // written by the conversion.
    std::vector<char> buffer(capacity + 4, '\x5A');
    convert(source.c_str(), buffer.data(), capacity);
    std::string text(buffer.data());
    // The text must be shorter than the capacity, which leaves room for the terminating NUL.
    EXPECT_LT(text.size(), capacity);
    for (size_t i = text.size(); i < capacity; ++i)
        EXPECT_EQ(buffer[i], 0) << "byte " << i << " not cleared";
    for (size_t i = capacity; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '\x5A') << "byte " << i << " written past the capacity";
    return text;
}

// Spelled as bytes because a literal here would be GBK and could not give the Big5 form. GBK holds
// both the simplified and the traditional characters, so the first two differ in characters but
// not in encoding.
const std::string kSimplifiedGbk = bytes({0xBC, 0xF2, 0xCC, 0xE5, 0xD6, 0xD0, 0xCE, 0xC4});  // 简体中文
const std::string kTraditionalGbk = bytes({0xBA, 0x86, 0xF3, 0x77, 0xD6, 0xD0, 0xCE, 0xC4}); // 簡體中文
const std::string kTraditionalBig5 = bytes({0xC2, 0xB2, 0xC5, 0xE9, 0xA4, 0xA4, 0xA4, 0xE5}); // 簡體中文

// Opens the converters before each test and closes them afterwards, so that no other test finds
// them open. A failed opening stops the test before its body.
class ChineseConversion : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openChineseConverters()); }
    void TearDown() override { closeChineseConverters(); }
};

} // namespace

TEST(TextEncoding, GbkAndUtf8ConvertBothWays)
{
    struct Case {
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {bytes({0xD6, 0xD0}), bytes({0xE4, 0xB8, 0xAD})}, // 中 = U+4E2D
        {kSimplifiedGbk, utf8(u8"简体中文")},
        {"游戏关键数据缺失", utf8(u8"游戏关键数据缺失")}, // a literal of the program is GBK
        {"Mixed 文字 and ASCII", utf8(u8"Mixed 文字 and ASCII")},
        {"", ""},
    };
    for (const Case& c : cases) {
        // A two-byte GBK character becomes three bytes here and an ASCII byte stays one, so three
        // times the source plus the NUL is ample. The empty text gets a capacity of 1, for the NUL
        // alone.
        EXPECT_EQ(convertInto(gbkToUtf8, c.gbk, 3 * c.gbk.size() + 1), c.utf8) << c.utf8;
        EXPECT_EQ(convertInto(utf8ToGbk, c.utf8, c.utf8.size() + 1), c.gbk) << c.utf8;
    }
}

TEST(TextEncoding, GbkToUtf8ReportsWhatItConverted)
{
    char out[16];
    EXPECT_EQ(gbkToUtf8("\xD6\xD0", out, sizeof out), 3u); // both bytes and the NUL
    EXPECT_EQ(std::string(out), bytes({0xE4, 0xB8, 0xAD}));
    // Stopped by the bad pair, the result counts only the A and no NUL. The literal is split
    // before the B, which would otherwise be read as a further hex digit of the escape.
    EXPECT_EQ(gbkToUtf8("A\xFF\xFF" "B", out, sizeof out), 1u);
    EXPECT_EQ(std::string(out), "A");
}

TEST(TextEncoding, SmallDestinationsReceiveWholeCharactersOnly)
{
    // One byte of the capacity is kept for the NUL: 6 leaves 5 bytes, enough for one character of
    // three, and 7 leaves the 6 that both need.
    struct Case {
        size_t capacity;
        std::string expected;
    };
    // 中文 is three UTF-8 bytes per character.
    const Case cases[] = {
        {1, ""}, {3, ""}, {4, utf8(u8"中")}, {6, utf8(u8"中")}, {7, utf8(u8"中文")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertInto(gbkToUtf8, "中文", c.capacity), c.expected) << c.capacity;
    // Back to GBK: two bytes per character.
    EXPECT_EQ(convertInto(utf8ToGbk, utf8(u8"中文"), 4), "中");
    // Capacity 5 holds both characters and the NUL, while 4 leaves three bytes and so room for one
    // character only.
    EXPECT_EQ(convertInto(utf8ToGbk, utf8(u8"中文"), 5), "中文");
}

TEST(TextEncoding, ConversionStopsAtUnconvertibleBytes)
{
    struct Case {
        const char* name;
        std::string source;
        std::string expected;
    };
    // 0x20 cannot be the second byte of a GBK pair, and a lone 0xD6 lacks its second byte. In each
    // case the text before the damage is kept and everything after it is dropped.
    const Case cases[] = {
        {"invalid GBK pair", "ab" + bytes({0xFF, 0xFF}) + "cd", "ab"},
        {"lead byte cut off at the end", "ab" + bytes({0xD6}), "ab"},
        {"invalid pair after a character", "中" + bytes({0x81, 0x20}) + "x", utf8(u8"中")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertInto(gbkToUtf8, c.source, 64), c.expected) << c.name;
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
    EXPECT_EQ(convertInto(utf8ToGbk, "ok" + bytes({0xC3, 0x28}), 64), "ok");
}

TEST(TextEncoding, MessageTextShowsBytesThatDoNotConvertAndGoesOn)
{
    struct Case {
        const char* name;
        std::string source;
        std::string expected;
    };
    // After a bad pair only the byte that cannot be converted is escaped: of 81 20 the first is
    // shown as \x81 and the second stays a space.
    const Case cases[] = {
        {"plain", "Open pak/a.pak error!", "Open pak/a.pak error!"},
        {"GBK", "中文", utf8(u8"中文")},
        {"invalid GBK pair", "ab" + bytes({0xFF, 0xFE}) + "cd", "ab\\xFF\\xFEcd"},
        {"lead byte cut off at the end", "ab" + bytes({0xD6}), "ab\\xD6"},
        {"invalid pair after a character", "中" + bytes({0x81, 0x20}) + "x", utf8(u8"中") + "\\x81 x"},
        {"empty", "", ""},
        {"a whole line of them", std::string(20000, '\xFF'), [] {
             std::string out;
             for (int i = 0; i < 20000; ++i)
                 out += "\\xFF";
             return out;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gbkToUtf8Escaped(c.source.c_str()), c.expected) << c.name;
}

// A file's name as the game shows it: GBK as it is, a name the desktop wrote
// in UTF-8 converted when it is not GBK, and any other byte as '?'.
TEST(TextEncoding, TextFromOutsideIsShownAsReadableGbk)
{
    struct Case {
        const char* name;
        std::string source;
        std::string expected;
    };
    // GBK is tried first. The six UTF-8 bytes of 战斗 also form three GBK pairs, so they stay as
    // they are, while 战 followed by a point does not and is converted. The four bytes of a
    // character GBK lacks give a single '?'.
    const Case cases[] = {
        {"plain", "auto3", "auto3"},
        {"GBK", "录像一", "录像一"},
        {"rich-text codes stay", "|rRED|gGR`resource`a#b", "|rRED|gGR`resource`a#b"},
        {"UTF-8 that is not GBK", utf8(u8"战.zyrrep"), "战.zyrrep"},
        {"UTF-8 with a character GBK lacks", utf8(u8"\U0001F600战"), "?战"},
        {"UTF-8 that is also GBK", utf8(u8"战斗"), utf8(u8"战斗")},
        {"neither", "ab" + bytes({0xFF, 0xFE}) + "cd", "ab??cd"},
        {"lead byte cut off at the end", "ab" + bytes({0xD6}), "ab?"},
        {"invalid pair after a character", "中" + bytes({0x81, 0x20}) + "x", "中? x"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readableGbkText(c.source), c.expected) << c.name;
}

TEST(TextEncoding, UnknownEncodingLeavesTheDestinationEmpty)
{
    char out[8];
    // Filled beforehand, so that eight zeros at the end prove that the whole destination was
    // cleared.
    memset(out, 'x', sizeof out);
    EXPECT_EQ(convertEncoding("no-such-encoding", "utf8", "abc", 3, out, sizeof out), 0u);
    EXPECT_EQ(std::string(out, sizeof out), std::string(8, '\0'));
}

TEST(TextEncoding, OlderConverterNamesMapToInstalledConfigurations)
{
    EXPECT_STREQ(chineseConverterConfig("zht2zhs.ini"), "t2s.json");
    EXPECT_STREQ(chineseConverterConfig("zhs2zht.ini"), "s2t.json");
    // A name that is already a .json configuration is passed through.
    EXPECT_STREQ(chineseConverterConfig("s2tw.json"), "s2tw.json");
}

TEST_F(ChineseConversion, SimplifiedAndTraditionalBothWays)
{
    EXPECT_EQ(convertInto(toTraditionalGbk, kSimplifiedGbk, 2 * kSimplifiedGbk.size() + 1),
              kTraditionalGbk);
    EXPECT_EQ(convertInto(toSimplifiedGbk, kTraditionalGbk, 2 * kTraditionalGbk.size() + 1),
              kSimplifiedGbk);
    EXPECT_EQ(convertInto(gbkToTraditionalBig5, kSimplifiedGbk, 2 * kSimplifiedGbk.size() + 1),
              kTraditionalBig5);
    EXPECT_EQ(convertInto(big5ToSimplifiedGbk, kTraditionalBig5, 2 * kTraditionalBig5.size() + 1),
              kSimplifiedGbk);
    // Text without Chinese passes unchanged.
    EXPECT_EQ(convertInto(toTraditionalGbk, "Hero 1", 16), "Hero 1");
}

TEST_F(ChineseConversion, Big5TakesTheFormsBig5Holds)
{
    // 为着 becomes 為著 in Big5, not a form Big5 lacks that would cut the text.
    const std::string gbk = "为着名字";
    const std::string big5 = convertInto(gbkToTraditionalBig5, gbk, 2 * gbk.size() + 1);
    // Each of the four characters takes two bytes in both encodings, so an equal length shows that
    // the text was not cut.
    EXPECT_EQ(big5.size(), gbk.size());
    EXPECT_EQ(big5.substr(0, 4), bytes({0xAC, 0xB0, 0xB5, 0xDB})); // 為著
    const std::string name = "为名字";
    const std::string nameBig5 = convertInto(gbkToTraditionalBig5, name, 2 * name.size() + 1);
    EXPECT_EQ(convertInto(big5ToSimplifiedGbk, nameBig5, 2 * nameBig5.size() + 1), name);
}

TEST_F(ChineseConversion, TheBig5PairOnUtf8KeepsEveryCharacter)
{
    EXPECT_EQ(big5PairToTraditionalUtf8(utf8(u8"为着简体")), utf8(u8"為著簡體"));
    EXPECT_EQ(big5PairToSimplifiedUtf8(utf8(u8"當歸與虛弱")), utf8(u8"当归与虚弱"));
    // A character outside GBK and Big5 stays.
    EXPECT_EQ(big5PairToTraditionalUtf8(utf8(u8"\U0001F600后")), utf8(u8"\U0001F600後"));
    EXPECT_EQ(big5PairToSimplifiedUtf8(""), "");
    // TearDown closes the converters once more, so closing them twice has to be harmless.
    closeChineseConverters();
    EXPECT_EQ(big5PairToTraditionalUtf8(utf8(u8"简体")), utf8(u8"简体"));
}

TEST_F(ChineseConversion, SmallDestinationKeepsWholeCharacters)
{
    // Capacity 5 leaves four bytes, two characters. Capacity 4 below leaves three, and the odd
    // byte stays unused rather than holding half a character.
    EXPECT_EQ(convertInto(toTraditionalGbk, kSimplifiedGbk, 5), kTraditionalGbk.substr(0, 4));
    EXPECT_EQ(convertInto(gbkToTraditionalBig5, kSimplifiedGbk, 4), kTraditionalBig5.substr(0, 2));
}

TEST(TextEncoding, WithoutConvertersTextsKeepTheirCharacters)
{
    // Makes the state certain, whichever tests ran before.
    closeChineseConverters();
    EXPECT_EQ(convertInto(toTraditionalGbk, kSimplifiedGbk, 32), kSimplifiedGbk);
    EXPECT_EQ(convertInto(toSimplifiedGbk, kTraditionalGbk, 32), kTraditionalGbk);
    // The encoding still changes: 中文 in Big5 and back.
    EXPECT_EQ(convertInto(gbkToTraditionalBig5, "中文", 32), bytes({0xA4, 0xA4, 0xA4, 0xE5}));
    // Only the encoding changes without converters: the traditional characters come back as
    // traditional ones, now in GBK.
    EXPECT_EQ(convertInto(big5ToSimplifiedGbk, kTraditionalBig5, 32), kTraditionalGbk);
}

TEST(TextEncoding, UnicodeTextOfOneCharacter)
{
    uint16_t units[4];
    memset(units, 0xAB, sizeof units);
    // The size is given in bytes, so 8 stands for the four units. A plain ASCII text gets no
    // byte-order mark, unlike the GBK character below.
    toUnicodeText("A", units, 8);
    EXPECT_EQ(units[0], 0x0041);
    EXPECT_EQ(units[1], 0);

    memset(units, 0xAB, sizeof units);
    toUnicodeText("\xD6\xD0", units, 8);
    EXPECT_EQ(units[0], 0xFEFF);
    EXPECT_EQ(units[1], 0x4E2D);
    EXPECT_EQ(units[2], 0);

    // Never more than fits, and always a zero unit at the end.
    uint16_t small[2] = {0xABAB, 0xABAB};
    // Two units cannot hold the mark, the character and the closing zero together, so only the
    // zero at the end is checked.
    toUnicodeText("\xD6\xD0", small, sizeof small);
    EXPECT_EQ(small[1], 0);
}

TEST(TextEncoding, AConversionCutShortOrStoppedLeavesNothingForTheNext)
{
    uint16_t small[2];
    toUnicodeText("\xD6\xD0", small, sizeof small); // no room for the character
    char bad[8];
    // The length 4 covers a, the two damaged bytes and b; the conversion ends in the middle of its
    // source, which must not affect the calls that follow.
    convertEncoding("gbk", "utf8", "a\xFF\xFF" "b", 4, bad, sizeof bad); // stops at the damaged bytes
    EXPECT_STREQ(bad, "a");
    uint16_t units[4];
    toUnicodeText("\xD6\xD0", units, sizeof units);
    EXPECT_EQ(units[0], 0xFEFF); // from the initial state: the byte-order mark again
    EXPECT_EQ(units[1], 0x4E2D);
    char utf8[8];
    EXPECT_EQ(gbkToUtf8("\xD6\xD0", utf8, sizeof utf8), 3u);
    EXPECT_STREQ(utf8, "\xE4\xB8\xAD");
}

TEST_F(ChineseConversion, UnicodeTextFollowsTheLanguageSetting)
{
    uint16_t units[4];
    // Language is a global, so it is set back right after the call and before the checks. The
    // conversion to the traditional form also needs the converters the fixture opened.
    Language = 1;
    toUnicodeText("发", units, sizeof units); // simplified 发 becomes 發 U+767C
    Language = 0;
    EXPECT_EQ(units[0], 0xFEFF);
    EXPECT_EQ(units[1], 0x767C);
    EXPECT_EQ(units[2], 0);
    toUnicodeText("发", units, sizeof units);
    // With the setting back at 0 the same input keeps its simplified form, U+53D1.
    EXPECT_EQ(units[1], 0x53D1);
}
