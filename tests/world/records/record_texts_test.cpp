/*
 * Checks the conversion of the text fields in the record tables between simplified GBK and
 * traditional Big5. A test writes GBK bytes into fields, runs the conversion over all tables and
 * compares each field over its full width, including the zero bytes after the text. The expected
 * bytes come from the system's iconv, so an error in the engine's converters cannot hide in both
 * sides. The converters must be open and the tables allocated before any field is touched, which
 * the fixture takes care of.
 */
#include "world/records/record_texts.h"

#include "base/text_encoding.h"
#include "support/log_guard.h"
#include "support/text.h"
#include "support/world_globals.h"
#include "world/records/game_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <string>

namespace {

// Reference conversions through the system's iconv, independent of the engine.
std::string iconvText(const char* from, const char* to, const std::string& text)
{
    // iconv_open takes the target encoding first, the reverse of this function's parameters.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return "";
    std::string in = text;
    // Four output bytes for each input byte plus four leave ample room, so one call converts the
    // whole text.
    std::string out(text.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // The descriptor is closed before the result is examined, so both ways out release it.
    iconv_close(cd);
    if (result == size_t(-1))
        return "<invalid>";
    // iconv lowers outLeft by what it wrote. For 张三, six bytes in UTF-8, the buffer has 28 bytes,
    // GBK uses 4, 24 are left and the string shrinks to 4.
    out.resize(out.size() - outLeft);
    return out;
}

// This changes the encoding only and does not turn simplified characters into traditional ones, so
// callers pass the traditional form.
std::string big5Of(const char8_t* utf8Text)
{
    return iconvText("UTF-8", "BIG5", utf8(utf8Text));
}
std::string gbkOf(const char8_t* utf8Text)
{
    return iconvText("UTF-8", "GBK", utf8(utf8Text));
}

// Reads the full width whatever it holds: a full field has no terminator, and bytes left behind a
// shorter text must be seen too.
std::string fieldBytes(const char* field, int width)
{
    return std::string(field, size_t(width));
}

std::string padded(const std::string& text, int width)
{
    std::string bytes = text;
    bytes.resize(size_t(width), '\0');
    return bytes;
}

// Clears the field first, so a short text is followed by zeros. A text that fills the field has no
// terminator, and a longer one is cut at the width.
void put(char* field, int width, const std::string& text)
{
    memset(field, 0, size_t(width));
    memcpy(field, text.data(), std::min(text.size(), size_t(width)));
}

class RecordTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without converters.
        ASSERT_TRUE(openChineseConverters());
        resetWorldGlobals();
        gameData.allocateRecordTables(2, 1, 1, 2, 1);
    }
    void TearDown() override { resetWorldGlobals(); }
};

} // namespace

TEST_F(RecordTexts, SaveTextsGoToTraditionalBig5AndBack)
{
    struct Case {
        const char* what;
        char* field;
        int width;
        const char8_t* simplified;
        const char8_t* traditional;
    };
    // The cases keep pointers into the record tables, so the tables must not be allocated anew
    // while the cases are in use.
    const Case cases[] = {
        {"role name", gameData.RoleTable[0].text(RoleField::Name), 10, u8"张三", u8"張三"},
        {"role title", gameData.RoleTable[0].text(RoleField::Title), 10, u8"剑客", u8"劍客"},
        {"role name filling its field", gameData.RoleTable[1].text(RoleField::Name), 10, u8"东方无敌人",
         u8"東方無敵人"},
        {"scene name", gameData.SceneTable[0].text(SceneField::Name), 10, u8"华山", u8"華山"},
        {"item name", gameData.ItemTable[0].text(ItemField::Name), 20, u8"金创药", u8"金創藥"},
        {"item description", gameData.ItemTable[0].text(ItemField::Description), 30, u8"疗伤用的药，2两",
         u8"療傷用的藥，2兩"},
        {"art name", gameData.SkillTable[0].text(SkillField::Name), 10, u8"降龙掌", u8"降龍掌"},
        {"art name filling its field", gameData.SkillTable[1].text(SkillField::Name), 10, u8"独孤九剑法",
         u8"獨孤九劍法"},
    };
    for (const Case& c : cases)
        put(c.field, c.width, gbkOf(c.simplified));
    // The title follows the full-width name directly: it must stay untouched.
    gameData.RoleTable[1][RoleField::Title] = 0x1234;

    recordTextsToBig5();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fieldBytes(c.field, c.width), padded(big5Of(c.traditional), c.width));
    }
    EXPECT_EQ(gameData.RoleTable[1][RoleField::Title], 0x1234);

    // This starts from the Big5 bytes just checked, so the simplified text has to come back from
    // the traditional one.
    recordTextsToGbk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fieldBytes(c.field, c.width), padded(gbkOf(c.simplified), c.width));
    }
    EXPECT_EQ(gameData.RoleTable[1][RoleField::Title], 0x1234);
}

// A character without a form in the other encoding becomes "？" (a single
// byte "?"): the field never keeps bytes the reader would take for other
// characters, and the rest of it converts.
TEST_F(RecordTexts, OnlyTheCharactersWithoutAFormAreReplaced)
{
    // 堃 and ① have no Big5 form.
    char* name = gameData.RoleTable[0].text(RoleField::Name);
    put(name, 10, gbkOf(u8"王堃①"));
    char* other = gameData.RoleTable[1].text(RoleField::Name);
    put(other, 10, gbkOf(u8"李四"));

    // Two characters of this name have no Big5 form, yet one message covers the field. Role 1
    // converts whole and adds no line to the exact log compared below.
    ExpectLogged replaced("RoleRecord 0: the text field 4 holds characters without a Big5 form");
    LoggedSince logged;
    recordTextsToBig5();
    EXPECT_EQ(logged.consoleText(),
              utf8(u8"RoleRecord 0: the text field 4 holds characters without a Big5 form; each is replaced by "
                   u8"\"？\".\n"));
    EXPECT_EQ(fieldBytes(name, 10), padded(big5Of(u8"王？？"), 10));
    EXPECT_EQ(fieldBytes(other, 10), padded(big5Of(u8"李四"), 10));

    struct Case {
        const char* what;
        std::string bytes;
        TextDirection direction;
        std::string converted;
    };
    // In the first case the damaged pair becomes one "？" and the character before it survives. In
    // the second the lone byte becomes "?" and 剑 after it is still read from its first byte.
    const Case cases[] = {
        {"a damaged Big5 pair", "\xA4\x40\xFF\xFF", TextDirection::Big5ToGbk, gbkOf(u8"一？")},
        {"a lone byte that is no GBK character", "A\x80" + gbkOf(u8"剑"), TextDirection::GbkToBig5,
         "A?" + big5Of(u8"劍")},
        {"a field of such characters only", gbkOf(u8"①②③④⑤"), TextDirection::GbkToBig5,
         big5Of(u8"？？？？？")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(name, 10, c.bytes);
        // The return value reports that something was replaced. The field is rewritten all the
        // same, as the next check shows.
        EXPECT_FALSE(convertTextField(name, 10, c.direction));
        EXPECT_EQ(fieldBytes(name, 10), padded(c.converted, 10));
    }
}

TEST_F(RecordTexts, AnArtNameEndingInHalfACharacterLosesTheHalf)
{
    char* art = gameData.SkillTable[0].text(SkillField::Name);
    // Two whole characters and the first byte of a third.
    const std::string gbk = gbkOf(u8"神功");
    // The name is five bytes long, and \xC8 opens a character whose second byte is a zero. It is
    // dropped without a "?", unlike the lone byte in the test above.
    put(art, 10, gbk + "\xC8");
    recordTextsToBig5();
    EXPECT_EQ(fieldBytes(art, 10), padded(big5Of(u8"神功"), 10));

    // Letters are whole characters: an odd length alone cuts nothing.
    put(art, 10, "ABC");
    recordTextsToGbk();
    EXPECT_EQ(fieldBytes(art, 10), padded("ABC", 10));
}

TEST_F(RecordTexts, EqualFieldsComeOutAlikeAndEachFaultIsNamed)
{
    // Both roles share a name that does not convert whole and a title that does;
    // the art name equals the role name's bytes but drops a half character.
    gameData.allocateRecordTables(3, 1, 1, 1, 1);
    // Two identical names check that the second field gets the same bytes and a message of its
    // own, even if the result for the first were reused.
    const std::string unconvertible = gbkOf(u8"王堃");
    for (int n = 0; n < 2; ++n) {
        put(gameData.RoleTable[n].text(RoleField::Name), 10, unconvertible);
        put(gameData.RoleTable[n].text(RoleField::Title), 10, gbkOf(u8"剑客"));
    }
    // ASCII converts as itself; what follows its end is cleared.
    put(gameData.RoleTable[2].text(RoleField::Name), 10, std::string("Li\0xyz", 6));
    put(gameData.SkillTable[0].text(SkillField::Name), 10, gbkOf(u8"神功") + "\xC8");
    put(gameData.ItemTable[0].text(ItemField::Name), 20, gbkOf(u8"神功") + "\xC8");

    // The pattern leaves out the record number, so it fits the messages of both roles; the
    // searches below tell them apart.
    ExpectLogged replaced("the text field 4 holds characters without a Big5 form");
    LoggedSince logged;
    recordTextsToBig5();
    const std::string log = logged.consoleText();
    EXPECT_NE(log.find("RoleRecord 0: the text field 4 holds characters without a Big5 form"), std::string::npos)
        << log;
    EXPECT_NE(log.find("RoleRecord 1: the text field 4 holds characters without a Big5 form"), std::string::npos)
        << log;
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(fieldBytes(gameData.RoleTable[n].text(RoleField::Name), 10), padded(big5Of(u8"王？"), 10));
        EXPECT_EQ(fieldBytes(gameData.RoleTable[n].text(RoleField::Title), 10), padded(big5Of(u8"劍客"), 10));
    }
    // The bytes "xyz" behind the terminator must be gone, since the comparison covers all ten
    // bytes.
    EXPECT_EQ(fieldBytes(gameData.RoleTable[2].text(RoleField::Name), 10), padded("Li", 10));
    EXPECT_EQ(fieldBytes(gameData.SkillTable[0].text(SkillField::Name), 10), padded(big5Of(u8"神功"), 10));
    // The item name held the same five bytes as the art name, but only its first four, the two
    // whole characters, are compared here.
    EXPECT_EQ(fieldBytes(gameData.ItemTable[0].text(ItemField::Name), 20).substr(0, 4), big5Of(u8"神功"));
}
