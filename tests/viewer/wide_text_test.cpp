// The viewer's text conversions at its edges, checked against iconv.
#include "wide_text.h"

#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The GBK bytes iconv gives for a UTF-8 text.
std::string iconvGbk(const std::string& utf8)
{
    std::vector<char> out(utf8.size() * 2 + 2);
    convertEncoding("utf8", "gbk", utf8.c_str(), utf8.size(), out.data(), out.size());
    return out.data();
}

} // namespace

TEST(WideText, Big5FieldsDecodeToTheirFirstNul)
{
    const char field[10] = {'\xB7', '\xED', 'A', '\0', 'B', 'C'}; // 當 A, then bytes after the NUL
    EXPECT_EQ(Big5ToWide(field, sizeof field), u"當A");
    // A field without a NUL runs to its width.
    EXPECT_EQ(Big5ToWide("\xB7\xED\xB7\xED", 2), u"當");
    // A byte that starts no character becomes '?', and decoding goes on.
    EXPECT_EQ(Big5ToWide("\xFF" "ab", 3), u"?ab");
    EXPECT_EQ(Big5ToWide("\xA4 b", 3), u"? b"); // a lead byte without its second byte
    // A lead byte cut off at the end of the field.
    EXPECT_EQ(Big5ToWide("a\xB7", 2), u"a?");
}

TEST(WideText, GbkBytesAgreeWithIconv)
{
    const std::string texts[] = {"简体中文与English混排", "玉简游戏资料查看器", "", "100%"};
    for (const std::string& text : texts) {
        const WideText wide = Utf8ToWide(text);
        EXPECT_EQ(WideToGbk(wide), iconvGbk(text)) << text;
        EXPECT_EQ(GbkLength(wide), iconvGbk(text).size()) << text;
        EXPECT_EQ(GbkToWide(iconvGbk(text)), wide) << text;
    }
    // What GBK cannot hold is one '?' per unit.
    EXPECT_EQ(WideToGbk(u"a\U0001F600b"), "a??b");
    EXPECT_EQ(GbkLength(u"a\U0001F600b"), 4u);
    EXPECT_EQ(GbkUnitLength(u'中'), 2);
    EXPECT_EQ(GbkUnitLength(u'x'), 1);
}

TEST(WideText, Utf8RoundTripsAndMarksMalformedBytes)
{
    const WideText text = u"a中\U0001F600é";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xE4\xB8"), u"\uFFFD\uFFFD"); // a character cut short
    EXPECT_EQ(Utf8ToWide("\xC0\x80"), u"\uFFFD\uFFFD"); // an overlong NUL
    EXPECT_EQ(WideToUtf8(u"\xD800x"), "\xEF\xBF\xBDx"); // a lone surrogate
}

TEST(WideText, NumbersAndFirstCharacters)
{
    EXPECT_EQ(IntToWide(0), u"0");
    EXPECT_EQ(IntToWide(-32768), u"-32768");
    EXPECT_EQ(FirstChars(u"葉歸舟青禾渡口", 5), u"葉歸舟青禾");
    EXPECT_EQ(FirstChars(u"短", 5), u"短");
}
