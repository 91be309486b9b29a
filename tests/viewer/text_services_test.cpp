// Character forms, wrapping, the grids' text tests and messages.
#include "support/viewer_fixture.h"

#include "text_services.h"

#include <gtest/gtest.h>

namespace {

class TextServices : public ViewerTest {};

} // namespace

TEST_F(TextServices, LocalizeTextConvertsByKindAndLanguage)
{
    struct Case {
        int language;
        TextKind kind;
        WideText text, shown;
    };
    const Case cases[] = {
        {1, GameText, u"當歸", u"当归"},   {1, UiText, u"虛弱", u"虛弱"},
        {1, GameText, u"虛弱", u"虚弱"},   {2, UiText, u"当前", u"當前"},
        {2, UiText, u"虚弱", u"虛弱"},     {2, GameText, u"当前", u"当前"},
        {3, UiText, u"当前", u"当前"},     {3, GameText, u"當歸", u"當歸"},
        {2, UiText, u"第12页", u"第12頁"},
    };
    for (const Case& c : cases) {
        gameTables.Language = c.language;
        EXPECT_EQ(u8(LocalizeText(c.text, c.kind)), u8(c.shown)) << "Language " << c.language;
    }
}

TEST_F(TextServices, NoCharacterIsLostOnTheWay)
{
    // Characters GBK cannot hold survive the conversion.
    gameTables.Language = 2;
    EXPECT_EQ(u8(LocalizeText(u"\U0001F600后", UiText)), u8(u"\U0001F600後"));
    gameTables.Language = 1;
    EXPECT_EQ(u8(DecodeGameText("\xB7\xED", 2)), u8(u"当"));
}

TEST_F(TextServices, WrapTextCutsByWeight)
{
    // Not longer than the width: unchanged, also with CR LF inside.
    EXPECT_EQ(WrapText(u"短短\r\n", 25), u"短短\r\n");
    // Only wide characters: lines of 25 at width 25.
    const WideText wide(60, u'字');
    EXPECT_EQ(WrapText(wide, 25), WideText(25, u'字') + u"\r\n" + WideText(25, u'字') + u"\r\n" + WideText(10, u'字'));
    // Narrow characters weigh 10.8: 16 fit in a line of width 10 (172 > 169).
    const WideText narrow(40, u'a');
    EXPECT_EQ(WrapText(narrow, 10), WideText(16, u'a') + u"\r\n" + WideText(16, u'a') + u"\r\n" + WideText(8, u'a'));
    // "%" weighs as a wide character; a wide one ends a line at the lower limit.
    EXPECT_EQ(WrapText(u"aaaaaaaaaa%%%%%", 7), u"aaaaaaaaaa%\r\n%%%%");
    // A line break never ends the result.
    const WideText exact(50, u'字');
    const WideText wrapped = WrapText(exact, 25);
    EXPECT_EQ(wrapped, WideText(25, u'字') + u"\r\n" + WideText(25, u'字'));
}

TEST_F(TextServices, LooksNumericAndSplitText)
{
    const std::pair<WideText, bool> numeric[] = {{u"", false}, {u"-", true},  {u"+", true},  {u"abc", false},
                                                 {u"a1b", true}, {u"50%", true}, {u"--", false}, {u"名", false}};
    for (const auto& [text, expected] : numeric)
        EXPECT_EQ(LooksNumeric(text), expected) << u8(text);

    EXPECT_TRUE(SplitText(u"", u"\r\n").empty());
    EXPECT_EQ(SplitText(u"a\r\nb", u"\r\n"), (std::vector<WideText>{u"a", u"b"}));
    EXPECT_EQ(SplitText(u"a\r\n", u"\r\n"), (std::vector<WideText>{u"a", u""}));
    EXPECT_EQ(SplitText(u"\r\n\r\n", u"\r\n"), (std::vector<WideText>{u"", u"", u""}));
}

TEST_F(TextServices, MessagesAreLocalisedAndTitledWithTheViewer)
{
    ShowMsg(u"存档文件不存在！");
    gameTables.Language = 2;
    ShowMsg(u"存档文件不存在！");
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(u8(recorder.messages[0].first), u8(u"玉简游戏资料查看器"));
    EXPECT_EQ(u8(recorder.messages[0].second), u8(u"存档文件不存在！"));
    EXPECT_EQ(u8(recorder.messages[1].first), u8(u"玉簡遊戲資料查看器"));
    EXPECT_EQ(u8(recorder.messages[1].second), u8(u"存檔文件不存在！"));
}
