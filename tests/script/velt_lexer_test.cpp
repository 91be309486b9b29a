/*
 * Checks how GBK script text is split into tokens, which kinds and texts come out, and where the
 * lexer says it stands. Most tests feed a string through a helper that joins the tokens into one
 * line, so a single comparison covers kinds, texts and order. Inputs and expectations written in
 * UTF-8 are converted to GBK before comparing. Others drive the lexer directly: a text or file is
 * loaded first, then tokens are pulled one at a time into a caller-owned buffer of kMaxTokenText +
 * 1 bytes.
 */
#include "runners/velt_run/velt_run_core.h"
#include "script/velt_lexer.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Scans a GBK text and describes every token as "kind:text" (line ends as
// "2:\n"), stopping after the end or the first error code.
std::string scanAll(const std::string& gbk)
{
    CVELTLexer lexer;
    lexer.loadString(gbk.c_str());
    std::vector<char> buffer(kMaxTokenText + 1);
    std::string out;
    // The bound of 100 tokens keeps a lexer that never reports the end from hanging the test;
    // longer inputs would be cut off here.
    for (int i = 0; i < 100; ++i) {
        int kind = lexer.nextToken(buffer.data());
        if (!out.empty())
            out += ' ';
        out += std::to_string(kind) + ":" + buffer.data();
        if (kind == TOKEN_END || kind >= 4096)
            break;
    }
    return out;
}

std::string scanUtf8(const char8_t* text)
{
    return scanAll(velt_run::toGbk(utf8(text)));
}

TEST(VeltLexer, TokenKindsAndFullWidthPunctuation)
{
    struct Case {
        const char8_t* text;
        const char8_t* tokens; // UTF-8 rendering of the GBK token texts
    };
    // The longest symbol wins, so a<--b holds one arrow but a<-b gives < and -. A string opened by
    // “ is closed by the ASCII quote, leaving ” as part of its text, and full-width signs inside
    // strings stay unconverted. ＝ and ： are not converted either and remain inside the identifier.
    // All three line-end styles give a single line-end token.
    const Case cases[] = {
        {u8"$数（1，2）", u8"9:$ 10:数 9:( 1:1 9:, 1:2 9:) 0:"},
        {u8"a<--b a<-b a<=b", u8"10:a 8:<-- 10:b 10:a 7:< 6:- 10:b 10:a 7:<= 10:b 0:"},
        {u8"a<－b", u8"10:a 7:< 6:- 10:b 0:"},
        {u8"x+.y 2**3 2*.5 -.", u8"10:x 6:+. 10:y 1:2 6:** 1:3 1:2 6:*. 1:5 6:-. 0:"},
        {u8"12. .5 1.2.3", u8"1:12. 9:. 1:5 1:1.2 9:. 1:3 0:"},
        {u8"! != > >= = < %/", u8"7:! 7:!= 7:> 7:>= 7:= 7:< 6:% 6:/ 0:"},
        {u8"# $ & ( ) , . : ? @ [ ] { } ~", u8"9:# 9:$ 9:& 9:( 9:) 9:, 9:. 9:: 9:? 9:@ 9:[ 9:] 9:{ 9:} 9:~ 0:"},
        {u8"｛｝（），！＠＃＆～／〈〉［］。；x", u8"9:{ 9:} 9:( 9:) 9:, 7:! 9:@ 9:# 9:& 9:~ 6:/ 7:< 7:> 9:[ 9:] 9:. 3:;x 0:"},
        {u8"【】〖〗《》＋－￥？％×", u8"9:[ 9:] 9:[ 9:] 7:< 7:> 6:+ 6:- 9:$ 9:? 6:% 6:* 0:"},
        {u8"甲＝乙：丙", u8"10:甲＝乙：丙 0:"},
        {u8"“好”x\"", u8"4:好”x 0:"},
        {u8"\"（a；b）\"", u8"4:（a；b） 0:"},
        {u8"; text\nx", u8"3:; text 2:\n 10:x 0:"},
        {u8"a '  \r\nb", u8"10:a 5:'  \n 10:b 0:"},
        {u8"a ＇\nb ‘\nc ’\n", u8"10:a 5:'\n 10:b 5:'\n 10:c 5:'\n 0:"},
        {u8"|a | a", u8"10:|a 10:a 0:"},
        {u8"_x9 a_1\ta", u8"10:_x9 10:a_1 10:a 0:"},
        {u8"a\r\nb\rc\nd", u8"10:a 2:\n 10:b 2:\n 10:c 2:\n 10:d 0:"},
        {u8"　x", u8"10:x 0:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velt_run::toGbk(utf8(c.tokens)), scanUtf8(c.text)) << utf8(c.text);
}

TEST(VeltLexer, ErrorsForBadContinuationOpenStringAndLength)
{
    EXPECT_EQ(scanAll("'x"), "4108:'x");
    EXPECT_EQ(scanAll("\"abc\nx"), "4109:abc\n");
    EXPECT_EQ(scanAll("\"abc"), "4109:abc");
    EXPECT_EQ(velt_run::toGbk(utf8(u8"4109:好”")), scanUtf8(u8"“好”"));

    // Kept short on failure: only the kind of the first token is compared.
    auto firstKind = [](const std::string& text) { return scanAll(text).substr(0, scanAll(text).find(':')); };
    // The limit is 2047 bytes. A comment counts its semicolon, 1 + 2046, and a string counts one
    // of its quotes, so 2046 characters pass and 2047 fail.
    EXPECT_EQ(firstKind(std::string(2047, 'a') + "\n"), "10");
    EXPECT_EQ(firstKind(std::string(2048, 'a') + "\n"), "4107");
    EXPECT_EQ(firstKind(";" + std::string(2046, 'c') + "\n"), "3");
    EXPECT_EQ(firstKind(";" + std::string(2047, 'c') + "\n"), "4107");
    EXPECT_EQ(firstKind("\"" + std::string(2046, 's') + "\""), "4");
    EXPECT_EQ(firstKind("\"" + std::string(2047, 's') + "\""), "4107");
    // The parts are "10:", the 2047-byte identifier, a space, "10:y" and " 0:", which shows that
    // the longest allowed token arrives uncut.
    EXPECT_EQ(scanAll("x" + std::string(2046, 'a') + " y").size(), 3 + 2047 + 1 + 4 + 3);
}

TEST(VeltLexer, TheLengthLimitHoldsWhenTheTokenEndsTheText)
{
    auto firstKind = [](const std::string& text) {
        const std::string all = scanAll(text);
        return all.substr(0, all.find(':'));
    };
    // No line end follows these tokens, so the length must also be checked when the text runs out.
    // The fraction case is 2 + 2046 = 2048 bytes, and the stray byte counts as well, 1 + 2047.
    const struct {
        const char* what;
        std::string text;
        const char* kind;
    } cases[] = {
        {"identifier of 2047", std::string(2047, 'a'), "10"},
        {"identifier of 2048", std::string(2048, 'a'), "4107"},
        {"number of 2047", std::string(2047, '7'), "1"},
        {"number of 2048", std::string(2048, '7'), "4107"},
        {"number with a fraction of 2048", "1." + std::string(2046, '5'), "4107"},
        {"comment of 2047", ";" + std::string(2046, 'c'), "3"},
        {"comment of 2048", ";" + std::string(2047, 'c'), "4107"},
        {"identifier after a stray byte", "\\" + std::string(2047, 'a'), "4107"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstKind(c.text), c.kind) << c.what;
}

TEST(VeltLexer, CountsLinesAndColumnsInBytes)
{
    CVELTLexer lexer;
    std::string text = velt_run::toGbk(utf8(u8"甲 x\r\ny\rz\n  ｛"));
    lexer.loadString(text.c_str());
    std::vector<char> buffer(kMaxTokenText + 1);
    struct Step {
        int kind, line, column;
    };
    // Lines and columns start at 0 and give the position after the token: 甲 takes two bytes, so x
    // ends at 4. A line end already reports the next line at column 0, with \r\n counted once.
    // Reading past the end repeats the end token at the same place.
    const Step steps[] = {{10, 0, 2}, {10, 0, 4}, {2, 1, 0}, {10, 1, 1}, {2, 2, 0},
                          {10, 2, 1}, {2, 3, 0}, {9, 3, 4}, {0, 3, 4}, {0, 3, 4}};
    for (const Step& step : steps) {
        EXPECT_EQ(lexer.nextToken(buffer.data()), step.kind);
        EXPECT_EQ(lexer.line(), step.line);
        EXPECT_EQ(lexer.column(), step.column);
    }
    lexer.rewind();
    EXPECT_EQ(lexer.nextToken(buffer.data()), TOKEN_IDENTIFIER);
    // Saved after 甲, so restoring it makes x come out a second time.
    LexerPosition position = lexer.savePosition();
    EXPECT_EQ(lexer.nextToken(buffer.data()), TOKEN_IDENTIFIER);
    EXPECT_STREQ(buffer.data(), "x");
    lexer.restorePosition(position);
    EXPECT_EQ(lexer.nextToken(buffer.data()), TOKEN_IDENTIFIER);
    EXPECT_STREQ(buffer.data(), "x");
}

TEST(VeltLexer, TrailByteBelowHalfStopsTheNextMapLookUp)
{
    // 0x81 0x40 is a character whose second byte is ASCII '@': the '@' is read
    // as a symbol and the next high byte is taken as a trail byte, unmapped.
    std::string text = "\x81\x40\xA3\xA8";
    EXPECT_EQ(scanAll(text), std::string("10:\x81 9:@ 10:\xA3\xA8 0:"));
    // The same two bytes on their own do become a parenthesis, so the difference above comes from
    // the preceding character.
    EXPECT_EQ(scanAll("\xA3\xA8"), "9:( 0:");
}

TEST(VeltLexer, LoadsFilesAndReportsMissingOnes)
{
    CVELTLexer lexer;
    EXPECT_EQ(lexer.loadFile("/nonexistent/velt/none.velt"), 1);
    std::vector<char> buffer(kMaxTokenText + 1);
    // After a failed load the lexer is still usable and behaves like one holding an empty text.
    EXPECT_EQ(lexer.nextToken(buffer.data()), TOKEN_END);
}

} // namespace
