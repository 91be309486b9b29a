// Rich-text layout: measures by fixed advances (no font needed), every control
// code, line breaks and wrapping, the line table's start states, inline
// pictures.
#include "picture_fixture.h"

#include "graphics/rich_text.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<int32_t> lineOffsets()
{
    std::vector<int32_t> offsets;
    for (const RichTextLine& line : richTextLines)
        offsets.push_back(line.startOffset);
    return offsets;
}

// A text laid out at a size and wrap width: the rectangle it takes and where
// its lines start.
struct LayoutCase {
    const char* what;
    const char* text;
    int size, wrap;
    ZYR_RECT rect;
    std::vector<int32_t> lines;
};

template <size_t N>
void expectLayouts(const LayoutCase (&cases)[N])
{
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        richTextLines.clear();
        EXPECT_EQ(layoutRichText(c.text, c.size, c.wrap), c.rect);
        EXPECT_EQ(lineOffsets(), c.lines);
    }
}

// Laid out again at the width of its widest line, as a box sized by its
// text draws it, a text breaks where it did.
void expectTheSameBreaksAtItsWidth(const std::string& text, int size, int wrap)
{
    SCOPED_TRACE(text);
    const ZYR_RECT first = layoutRichText(text.c_str(), size, wrap);
    const std::vector<int32_t> lines = lineOffsets();
    EXPECT_EQ(layoutRichText(text.c_str(), size, first.w), first);
    EXPECT_EQ(lineOffsets(), lines);
}

TEST(RichTextLayout, MeasuresEveryCodeAndBreak)
{
    const LayoutCase cases[] = {
        {"two narrow", "ab", 20, 600, {0, 0, 20, 22}, {0}},
        {"two wide", "中文", 20, 600, {0, 0, 40, 22}, {0}},
        {"'#' breaks", "a#b", 20, 600, {0, 0, 10, 44}, {0, 2}},
        {"empty last line removed", "a#", 20, 600, {0, 0, 10, 22}, {0}},
        {"13 10 is one break", "a\r\nb", 20, 600, {0, 0, 10, 44}, {0, 3}},
        {"10 13 is one break", "a\n\rb", 20, 600, {0, 0, 10, 44}, {0, 3}},
        {"10 10 is two", "a\n\nb", 20, 600, {0, 0, 10, 66}, {0, 2, 3}},
        {"wrap below half the size", "ab", 20, 9, {0, 0, 0, 0}, {}},
        {"empty text", "", 20, 600, {0, 0, 0, 0}, {}},
        {"wraps before the second", "中中", 20, 30, {0, 0, 20, 44}, {0, 2}},
        {"one wide wider than wrap", "中", 20, 15, {0, 0, 20, 22}, {0}},
        {"negative size means 20", "中", -1, 600, {0, 0, 20, 22}, {0}},
        {"|9 raises size and height", "a|9b", 20, 600, {0, 0, 28, 38}, {0}},
        {"|5 is 20", "|5a", 12, 600, {0, 0, 10, 22}, {0}},
        {"28 n sets size", "\x1c\x1e" "a", 20, 600, {0, 0, 15, 32}, {0}},
        {"28 1 back to the base", "\x1c\x1e" "a\x1c\x01" "b", 20, 600, {0, 0, 25, 32}, {0}},
        {"codes take no room", "\x1a\x40\x1b\x05\x1d\x1e\x1f|A|a|B|N|S|n|r|y" "a", 20, 600,
         {0, 0, 10, 22}, {0}},
        {"|# and || are characters", "a|#b||", 20, 600, {0, 0, 40, 22}, {0}},
        {"| with a letter without meaning", "|z", 20, 600, {0, 0, 20, 22}, {0}},
        {"| at the end", "a|", 20, 600, {0, 0, 20, 22}, {0}},
        {"second byte '#' is no break", "\x81#", 20, 600, {0, 0, 20, 22}, {0}},
        {"second byte '|' is no code", "\x81|5", 20, 600, {0, 0, 30, 22}, {0}},
        {"lead byte at the very end", "ab\x81", 20, 600, {0, 0, 20, 22}, {0}},
        {"code without its argument", "a\x1b", 20, 600, {0, 0, 10, 22}, {0}},
        {"brackets are wide characters", "〈甲〉", 20, 600, {0, 0, 60, 22}, {0}},
        {"an escaped literal moves from its '|'", "中|#", 20, 25, {0, 0, 20, 44}, {0, 2}},
        {"a bracket moves whole", "中〈", 20, 30, {0, 0, 20, 44}, {0, 2}},
        {"size code on a later line", "a#|9b", 20, 600, {0, 0, 18, 60}, {0, 2}},
    };
    expectLayouts(cases);
    EXPECT_EQ(layoutRichText(nullptr, 20, 600), (ZYR_RECT{}));
}

// A full line ends after its last punctuation mark or blank, so that the
// words after it move down together, when they are few: at most half the
// line and six characters; the next line starts in the state after the mark.
TEST(RichTextLayout, AFullLineEndsAtItsLastMarkWhenFewWordsFollowIt)
{
    const LayoutCase cases[] = {
        {"after a comma", "一块硬饼，可充饥", 16, 120, {0, 0, 80, 36}, {0, 10}},
        {"after an enumeration comma", "甲乙、丙丁", 20, 90, {0, 0, 60, 44}, {0, 6}},
        {"after a closing bracket", "〈甲〉乙丙", 20, 90, {0, 0, 60, 44}, {0, 6}},
        {"after a blank", "ab cd", 20, 40, {0, 0, 30, 44}, {0, 3}},
        {"the last of two marks", "甲，乙，丙丁戊", 20, 130, {0, 0, 80, 44}, {0, 8}},
        {"more than half the line after the mark: at the character", "甲，乙丙丁戊己", 20, 100, {0, 0, 100, 44},
         {0, 10}},
        {"six characters after the mark move", "甲乙丙丁戊，一二三四五六七", 20, 240, {0, 0, 140, 44}, {0, 12}},
        {"seven stay", "甲乙丙丁，一二三四五六七八九", 20, 250, {0, 0, 240, 44}, {0, 24}},
        {"no mark: at the character", "甲乙丙丁戊", 20, 70, {0, 0, 60, 44}, {0, 6}},
        {"a mark at the line's end is no break", "甲乙丙，", 20, 80, {0, 0, 80, 22}, {0}},
        {"a mark on an earlier line counts no more", "甲，#乙丙丁戊", 20, 50, {0, 0, 40, 66}, {0, 5, 9}},
        {"three lines", "甲乙，丙丁，戊己", 20, 90, {0, 0, 60, 66}, {0, 6, 12}},
    };
    expectLayouts(cases);

    // Laid out again at its width, it breaks where it did.  The second text
    // at 16: a mark near the middle of a 592-pixel first line.
    const std::string middle = std::string("a") + "一二三四五六七八九十一二三四五六七" + "，" +
                               "甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未" + "b" + "天地玄黄宇";
    for (const auto& [size, text] : std::vector<std::pair<int, std::string>>{
             {16, middle},
             {16, "a一二三四五六七八九十一二三，甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥一二三四五六七八九十。"
                  "天地玄黄，宇宙洪荒，日月盈昃，辰宿列张。寒来暑往，秋收冬藏。"},
             {20, "a一二三四五六七八九十一二三，甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥一二三四五六七八九十。"
                  "天地玄黄，宇宙洪荒，日月盈昃，辰宿列张。寒来暑往，秋收冬藏。"}})
        expectTheSameBreaksAtItsWidth(text, size, 600);

    // The line after the mark starts in the size and colour in effect there,
    // and each line is as tall as what it holds.
    setTestPalette();
    layoutRichText("|r甲乙，|9丙丁", 20, 90);
    ASSERT_EQ(richTextLines.size(), 2u);
    EXPECT_EQ(richTextLines[0].height, 20);
    EXPECT_EQ(richTextLines[1].startOffset, 8);
    EXPECT_EQ(richTextLines[1].startSize, 20);
    EXPECT_EQ(richTextLines[1].height, 36);
    EXPECT_FALSE(richTextLines[1].startColour.isUnset());
    std::memset(GamePalette, 0, sizeof GamePalette);
}

// A closing mark never begins a line: the character before it moves down
// with it.  A paragraph's last line that a full line left with one
// double-byte character, alone or with its closing marks, takes the last
// character of the line before along (and the marks after it), unless that
// would leave one there.
TEST(RichTextLayout, NoLineBeginsWithAClosingMarkOrEndsAParagraphWithALoneCharacter)
{
    const LayoutCase cases[] = {
        {"a comma takes the character before it", "甲乙丙，丁", 20, 60, {0, 0, 60, 44}, {0, 4}},
        {"two marks take it too", "甲乙丙。」", 20, 80, {0, 0, 60, 44}, {0, 4}},
        {"a line of two before it keeps them", "甲乙，丙。", 20, 80, {0, 0, 60, 44}, {0, 6}},
        {"a narrow comma", "ab,", 20, 20, {0, 0, 20, 44}, {0, 1}},
        {"a line too narrow for two keeps the mark apart", "甲，", 20, 20, {0, 0, 20, 44}, {0, 2}},
        {"a lone last character takes the one before it", "甲乙丙丁戊", 20, 80, {0, 0, 60, 44}, {0, 6}},
        {"with the mark after that one", "甲乙丙，丁", 20, 80, {0, 0, 60, 44}, {0, 4}},
        {"a lone last character before its mark", "甲乙丙丁戊。", 20, 80, {0, 0, 60, 44}, {0, 6}},
        {"and before two marks", "甲乙丙丁戊。」", 20, 80, {0, 0, 80, 44}, {0, 6}},
        {"and taken down by its mark", "甲乙丙丁。", 20, 80, {0, 0, 60, 44}, {0, 4}},
        {"and before a narrow mark", "甲乙丙丁戊.", 20, 80, {0, 0, 60, 44}, {0, 6}},
        {"two before a mark stay", "甲乙丙丁戊己。", 20, 80, {0, 0, 80, 44}, {0, 8}},
        {"none is taken from a line of two", "甲乙丙", 20, 40, {0, 0, 40, 44}, {0, 4}},
        {"a lone narrow character before its mark stays", "abcde.", 20, 40, {0, 0, 40, 44}, {0, 4}},
        {"the last line of each paragraph", "甲乙丙丁戊#子丑寅卯辰", 20, 80, {0, 0, 60, 88}, {0, 6, 11, 17}},
        {"two on the last line stay", "甲乙丙丁戊己", 20, 80, {0, 0, 80, 44}, {0, 8}},
        {"a line of one gives none", "甲乙", 20, 30, {0, 0, 20, 44}, {0, 2}},
        {"a lone narrow character stays", "abcde", 20, 40, {0, 0, 40, 44}, {0, 4}},
        {"a line after a break in the text stays", "甲乙丙#丁", 20, 80, {0, 0, 60, 44}, {0, 7}},
    };
    expectLayouts(cases);

    // Laid out again at its width, it breaks where it did.
    for (const char* text : {"甲乙丙丁戊", "甲乙丙丁戊。」", "一二三四五六七八九十甲乙丙，丁戊己庚辛壬癸子丑寅，卯", "甲乙丙，丁#子丑寅卯辰"})
        expectTheSameBreaksAtItsWidth(text, 20, 200);
}

TEST(RichTextLayout, LinesRecordTheStateWhereTheyBegin)
{
    setTestPalette();
    // Colour 27 5, alpha |a, bold |B and size |6 carried to the second line.
    layoutRichText("\x1b\x05" "a|a|B|6b#c|n|N|Ad", 20, 600);
    ASSERT_EQ(richTextLines.size(), 2u);
    const RichTextLine& first = richTextLines[0];
    EXPECT_EQ(first.startSize, 20);
    EXPECT_TRUE(first.startColour.isUnset());
    EXPECT_EQ(first.startStyle, 0);
    EXPECT_EQ(first.startAlpha, 255);
    EXPECT_EQ(first.height, 24);
    const RichTextLine& second = richTextLines[1];
    EXPECT_EQ(second.startOffset, 11);
    EXPECT_EQ(second.startSize, 24);
    EXPECT_EQ(rgba(second.startColour)[0], GamePalette[5][0] * 4);
    EXPECT_EQ(rgba(second.startColour)[2], GamePalette[5][2] * 4);
    EXPECT_EQ(second.startStyle, 1);
    EXPECT_EQ(second.startAlpha, 95);

    // Brackets: the colour inside, restored after a nested pair, unset after the last.
    const struct {
        const char* text;
        ZYR_COLOR secondLine;
    } brackets[] = {
        {"〈甲#乙〉", bracketColors[0]},
        {"〈甲「乙#」丙〉", bracketColors[1]},
        {"〈甲「乙」#丙〉", bracketColors[0]},
        {"【甲】#乙", ZYR_COLOR()},
        {"『甲』#乙", ZYR_COLOR()},
    };
    for (const auto& b : brackets) {
        SCOPED_TRACE(b.text);
        layoutRichText(b.text, 20, 600);
        ASSERT_EQ(richTextLines.size(), 2u);
        EXPECT_EQ(richTextLines[1].startColour.packed, b.secondLine.packed);
    }
    std::memset(GamePalette, 0, sizeof GamePalette);
}

// A message as it is: its '#', '|' and '`' drawn as characters, its code
// bytes left out, the double-byte characters whose second byte is '|' or
// '`' kept whole; what the literal shows is what the text says.
TEST(RichTextLiteral, ShowsTheTextAsItIs)
{
    const struct {
        const char* what;
        const char* text;
        const char* literal;
        const char* shown; // the characters drawn, '/' for a line break
    } cases[] = {
        {"a script error's code", "语法错误(#4096)：脚本", "语法错误(|#4096)：脚本", "语法错误(#4096)：脚本"},
        {"bars and a picture's quote", "a|b`p`c", "a||b'p'c", "a|b'p'c"},
        {"codes dropped, line ends kept", "a\x1b\x05" "b\x1e" "c\nd", "a\x05" "bc\nd", "a\x05" "bc/d"},
        {"second bytes '|' and '`'", "\x81|\x81`#", "\x81|\x81`|#", "\x81|\x81`#"},
        {"a lead byte at the end", "a\x81", "a\x81", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string literal = richTextLiteral(c.text);
        EXPECT_EQ(literal, c.literal);
        std::string shown;
        const int32_t end = int32_t(literal.size());
        for (int32_t pos = 0; pos < end;) {
            const RichToken t = nextRichToken(literal.data(), pos, end);
            if (t.code == RichCode::LineBreak)
                shown += '/';
            else if (t.code == RichCode::Wide)
                shown.append(literal, size_t(pos), 2);
            else if (t.code == RichCode::Narrow)
                shown += literal[size_t(t.value)];
            else if (t.code != RichCode::End)
                ADD_FAILURE() << "a code at " << pos;
            pos += t.length;
        }
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(richTextLiteral(nullptr), "");
}

// A text cut to a width of bytes keeps whole tokens: no "||" or "|#" of a
// literal is parted (a lone '|' left would act on what follows), no character
// loses its second byte, no code its argument.
TEST(RichTextCut, CutsOnlyBetweenWholeTokens)
{
    const struct {
        const char* text;
        size_t bytes;
        const char* cut;
    } cases[] = {
        {"ab||cd", 3, "ab"},
        {"ab||cd", 4, "ab||"},
        {"a|#b", 2, "a"},
        {"\x81|x", 1, ""},
        {"\x81|x", 2, "\x81|"},
        {"a\x1b\x05" "b", 2, "a"},
        {"a\x1b\x05" "b", 3, "a\x1b\x05"},
        {"abc", 10, "abc"},
        {"", 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.bytes));
        EXPECT_EQ(cutRichText(c.text, c.bytes), c.cut);
    }
}

TEST(RichTextLayout, NothingToLayOutKeepsThePreviousTable)
{
    layoutRichText("a#b#c", 20, 600);
    ASSERT_EQ(richTextLines.size(), 3u);
    layoutRichText("", 20, 600);
    layoutRichText("abc", 20, 5);
    EXPECT_EQ(richTextLines.size(), 3u);
}

using RichTextPictures = PictureTest;

TEST_F(RichTextPictures, InlinePicturesTakeTheirWidthAndHeight)
{
    writeSolidPng("p30x50.png", 30, 50, 9, 9, 9);
    writeSolidPng("wide.png", 700, 10, 9, 9, 9);
    const struct {
        const char* what;
        const char* text;
        int wrap;
        ZYR_RECT rect;
        std::vector<int32_t> lines;
    } cases[] = {
        {"between characters", "a`p30x50.png`b", 600, {0, 0, 50, 52}, {0}},
        {"wider than the wrap", "`wide.png`", 600, {0, 0, 600, 22}, {0}},
        {"moves to the next line", "中`p30x50.png`", 40, {0, 0, 30, 74}, {0, 2}},
        {"missing file takes no room", "a`none.png`b", 600, {0, 0, 20, 22}, {0}},
        {"no closing backtick", "a`p30x50.png", 600, {0, 0, 40, 52}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layoutRichText(c.text, 20, c.wrap), c.rect);
        EXPECT_EQ(lineOffsets(), c.lines);
    }
}

TEST_F(RichTextPictures, InlinePicturesAreReadThroughTheFileCache)
{
    writeSolidPng("p.png", 30, 50, 9, 9, 9);
    EXPECT_EQ(layoutRichText("`p.png`", 20, 600), (ZYR_RECT{0, 0, 30, 52}));
    std::remove("p.png");
    EXPECT_EQ(layoutRichText("`p.png`", 20, 600), (ZYR_RECT{0, 0, 30, 52}));
}

} // namespace
