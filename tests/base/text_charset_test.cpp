// The engine's literals are stored as GBK bytes.
#include <gtest/gtest.h>

#include <string>

TEST(GameText, LiteralsAreGbkBytes)
{
    const std::string text = "游戏关键数据缺失";
    const std::string expected = "\xD3\xCE\xCF\xB7\xB9\xD8\xBC\xFC\xCA\xFD\xBE\xDD\xC8\xB1\xCA\xA7";
    EXPECT_EQ(text, expected);
}
