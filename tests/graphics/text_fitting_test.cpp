// Names made to fit their room: the same text where it fits, a smaller size
// where one fits, else cut after a whole character and ended with the mark.
#include "graphics/rich_text.h"
#include "graphics/text_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(TextFitting, ATextTakesTheLargestSizeThatFitsElseIsCutWithTheMark)
{
    struct Case {
        const char* what;
        std::string text;
        int size, smallest, width;
        std::string fitted;
        int fittedSize;
        bool cut;
    };
    const std::string name = "欧阳小舟子";
    // A Chinese character is as wide as the text size, so five need 100 at 20, 95 at 19 and 70 at
    // 14. At 16 they need 80, too much for 70; three take 48 and leave 22 for the mark.
    const Case cases[] = {
        {"fits as it is", name, 20, 14, 100, name, 20, false},
        {"one size smaller", name, 20, 14, 99, name, 19, false},
        {"the smallest size", name, 20, 14, 70, name, 14, false},
        {"cut at the smallest size", name, 20, 16, 70, "欧阳小" + std::string(kCutMark), 16, true},
        {"a single-byte character is whole too", "ab" + name, 20, 16, 64, "ab欧阳" + std::string(kCutMark), 16,
         true},
        {"codes take no room", "\033\360" + name, 20, 20, 100, "\033\360" + name, 20, false},
        {"room for the mark alone", name, 20, 20, 10, kCutMark, 20, true},
        {"a smallest size above the size is the size", name, 16, 20, 80, name, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FittedText fitted = fitTextToWidth(c.text, c.size, c.smallest, c.width);
        EXPECT_EQ(fitted.text, c.fitted);
        EXPECT_EQ(fitted.size, c.fittedSize);
        EXPECT_EQ(fitted.cut, c.cut);
        // The mark is kept even if it is wider than the room, as may happen with width 10, so the
        // limit is the larger of the two.
        EXPECT_LE(richTextWidth(fitted.text, fitted.size), std::max(c.width, richTextWidth(kCutMark, fitted.size)));
    }
}

TEST(TextFitting, MeasuringLeavesTheLastLayoutsLineTableAsItWas)
{
    layoutRichText("甲#乙#丙", 20, 640);
    const size_t lines = richTextLines.size();
    ASSERT_EQ(lines, 3u);
    EXPECT_EQ(richTextWidth("欧阳小舟子", 20), 100);
    fitTextToWidth("欧阳小舟子", 20, 12, 30);
    EXPECT_EQ(richTextLines.size(), lines);
    // A character is two bytes here and '#' is one, so the third line starts at 2 * (2 + 1) = 6.
    EXPECT_EQ(richTextLines[2].startOffset, 6);
}

TEST(TextFitting, AFittedTextTakesItsSizeInALineOfAnotherAndGivesItBack)
{
    // At 17 the name needs 85, at 16 exactly 80. If the line's size were not restored after the
    // name, the last two blanks would take 16 in place of 20.
    const FittedText smaller = fitTextToWidth("欧阳小舟子", 20, 12, 80);
    ASSERT_EQ(smaller.size, 16);
    // Two blanks at 20, the name at 16, two more blanks at 20.
    EXPECT_EQ(richTextWidth("  " + sizedRichText(smaller, 20) + "  ", 20), 20 + 80 + 20);
    const FittedText same = fitTextToWidth("欧阳", 20, 12, 80);
    EXPECT_EQ(sizedRichText(same, 20), "欧阳");
}

TEST(TextFitting, AColumnTakesItsWidthWhateverItsTextsSize)
{
    struct Case {
        const char* what;
        std::string text;
        int room;
    };
    // Whole blanks at 16 cannot always fill the column. Five characters shrink to 14 to fit 72 and
    // take 70, which leaves 10 of the 80, while a blank at 16 takes 8.
    const Case cases[] = {
        {"a short name and blanks", "青禾拳", 72},
        {"an odd width left", "青禾拳a", 72},
        {"ten bytes drawn smaller, a blank narrower", "青禾拳甲乙", 72},
        {"cut", "精钢剑甲乙丙丁戊己庚", 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string column = richTextColumn(c.text, 16, 12, c.room, 80);
        EXPECT_EQ(richTextWidth(column, 16), 80);
        // The text after the column must take 2 * 16 = 32, which fails if the column ends in a
        // smaller size.
        EXPECT_EQ(richTextWidth(column + "拳点", 16), 80 + 32);
    }
}

} // namespace
