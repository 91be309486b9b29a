// The talk texts of the loose pair resource/talk.idx and resource/talk.grp.
#include "support/viewer_fixture.h"

#include "talk_texts.h"

#include "files/resource_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

using resourcewriter::int32Bytes;

namespace {

// A text as the game stores it: Big5, a NUL, every byte inverted.
std::string stored(const std::string& utf8)
{
    std::string bytes = big5(utf8) + '\0';
    for (char& byte : bytes)
        byte = char(~byte);
    return bytes;
}

class TalkTextsTest : public ViewerTest {};

} // namespace

TEST_F(TalkTextsTest, EntryNRunsToTheEndOfTheTextFile)
{
    // Two offsets: three entries, the last one from idx[1] to the end.
    const std::string a = stored("渡口"), b = stored("青禾"), c = stored("瀾州城");
    TalkTexts talk;
    talk.assign(int32Bytes({int32_t(a.size()), int32_t(a.size() + b.size())}), a + b + c);
    EXPECT_EQ(talk.count(), 2);
    EXPECT_EQ(u8(talk.ReadTalk(0)), u8(u"渡口"));
    EXPECT_EQ(u8(talk.ReadTalk(1)), u8(u"青禾"));
    EXPECT_EQ(u8(talk.ReadTalk(2)), u8(u"瀾州城"));
    EXPECT_EQ(talk.ReadTalk(3), u"");
    EXPECT_EQ(talk.ReadTalk(-1), u"");
}

TEST_F(TalkTextsTest, ShortEntriesAndBadOffsetsGiveEmptyTexts)
{
    const std::string text = stored("甲") + stored("乙") + "\x3C";
    struct Case {
        std::vector<int32_t> ends;
        int32_t index;
        WideText expected;
    };
    const Case cases[] = {
        {{3, 6}, 2, u""},                  // the last entry is one byte long
        {{3, 3}, 1, u""},                  // an empty entry
        {{6, 3}, 1, u""},                  // offsets out of order: a decreasing span
        {{3, 1000}, 1, u"乙"},             // an offset past the end: clamped to the file
        {{-50, 3}, 0, u""},                // a negative end: clamped to 0
        {{-50, 3}, 1, u"甲"},
        {{3, 6}, 0, u"甲"},
    };
    for (const Case& c : cases) {
        TalkTexts talk;
        talk.assign(int32Bytes(c.ends), text);
        EXPECT_EQ(u8(talk.ReadTalk(c.index)), u8(c.expected)) << c.ends[0] << "," << c.ends[1] << " #" << c.index;
    }
}

TEST_F(TalkTextsTest, EitherFileMissingMeansNoTexts)
{
    const struct {
        bool index, text;
        int32_t count;
    } cases[] = {{true, true, 4}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        TempDir folder;
        ViewerGame game = ViewerGame::small();
        writeCurrentGame(folder, game);
        if (!c.index)
            std::filesystem::remove(folder.file("resource/talk.idx"));
        if (!c.text)
            std::filesystem::remove(folder.file("resource/talk.grp"));
        TalkTexts talk;
        talk.load(folder.path());
        EXPECT_EQ(talk.count(), c.count) << c.index << c.text;
        EXPECT_EQ(talk.ReadTalk(1).empty(), c.count == 0);
    }
}

TEST_F(TalkTextsTest, GetTalkTextLocalisesAndWraps)
{
    TalkTexts& talk = gameTables.Talk;
    const std::string text = stored("這口井的水很甜，渡口的船家每天都來打水。");
    talk.assign(int32Bytes({int32_t(text.size())}), text);
    gameTables.Language = 1;
    EXPECT_EQ(u8(GetTalkText(0, 10)), u8(u"这口井的水很甜，渡口\r\n的船家每天都来打水。"));
    gameTables.Language = 2;
    EXPECT_EQ(u8(GetTalkText(0, 80)), u8(u"這口井的水很甜，渡口的船家每天都來打水。"));
    EXPECT_EQ(TalkCount(), 1);
}
