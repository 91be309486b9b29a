// The built-in vertical offsets of known font files, matched byte for byte.
#include "files/settings.h"

#include <gtest/gtest.h>

// Names match exactly, with no case folding, trimming or removal of folders: 华文隶书.TTF is known,
// 华文隶书.ttf is not. An offset of 0 belongs to a known font, while -1 means the name is unknown.
TEST(FontOffsets, KnownFontFilesHaveTheirOffsetOthersNone)
{
    struct Case {
        const char* file;
        int offset;
    } cases[] = {
        {"MSYH.TTF", 5},      {"华文彩云.ttf", 0},  {"华文仿宋.ttf", 3}, {"华文琥珀.ttf", 0},
        {"华文楷体.ttf", 4},  {"华文隶书.TTF", 0},  {"华文细黑.ttf", 5}, {"华文新魏.ttf", 0},
        {"华文行楷.ttf", 0},  {"华文中宋.ttf", 4},  {"华文隶书.ttf", -1}, {"msyh.ttf", -1},
        {"MSYH.TTF ", -1},    {"", -1},             {"fonts/MSYH.TTF", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fontOffsetFor(c.file), c.offset) << c.file;
}
