// The lead's name in texts: surname, given name and last character, byte for
// byte, for ASCII and GBK names of every length.
#include "world/records/game_data.h"
#include "world/records/lead_name.h"
#include "files/record_layouts.h"
#include "support/world_globals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class LeadNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWorldGlobals();
        gameData.allocateRecordTables(2, 0, 0, 0, 0);
    }
    void TearDown() override { resetWorldGlobals(); }

    // The 10-byte name field of role 0 (not terminated when full).
    static void setLead(const std::string& name, int surnameLength)
    {
        char* field = gameData.RoleTable[0].text(RoleField::Name);
        std::memset(field, 0, 10);
        std::memcpy(field, name.data(), std::min<size_t>(name.size(), 10));
        gameData.GameStateWords[StateWord::surnameLength] = int16_t(surnameLength);
    }
};

TEST_F(LeadNameTest, TheNamePartsArePutInByteForByte)
{
    struct Case {
        const char* name;
        int surname;
        const char* text;
        const char* expected;
    } cases[] = {
        {"叶归舟", 1, "&$，醒醒！", "叶归舟，醒醒！"},
        {"叶归舟", 1, "阿%", "阿舟"},
        {"叶归", 1, "&|$|%", "叶|归|归"},          // two characters, surname 1
        {"欧阳锋", 2, "&/$/%", "欧阳/锋/锋"},       // surname of two characters
        {"Lin Ye", 1, "&/$/%", "L/in Ye/e"},       // ASCII: one byte a character
        {"诸葛孔明一", 2, "&$%", "诸葛孔明一一"},   // a full 10-byte name, unterminated
        {"王乂", 1, "[%]", "[乂]"},                // a second byte below 0x80 stays with its character
        {"叶", 3, "&/$/%", "叶//叶"},               // a surname longer than the name
        {"叶归舟", 0, "&/$", "/叶归舟"},
        {"叶归舟", -2, "&/$", "/叶归舟"},
        {"", 1, "&$%啊", "啊"},
        {"叶归舟", 1, "没有记号", "没有记号"},
    };
    for (const Case& c : cases) {
        setLead(c.name, c.surname);
        EXPECT_EQ(std::string(expandLeadName(c.text)), c.expected) << c.name << " " << c.surname << " " << c.text;
    }
}

TEST_F(LeadNameTest, TheLeadsOwnNameFieldComesBackUnchangedAndNoGameMeansNoName)
{
    setLead("叶&$", 1);
    const char* field = gameData.RoleTable[0].text(RoleField::Name);
    EXPECT_EQ(expandLeadName(field), field);
    EXPECT_STREQ(expandLeadName(nullptr), "");

    // The result stays valid until the next call.
    setLead("叶归舟", 1);
    const std::string first = expandLeadName("%");
    EXPECT_EQ(first, "舟");

    gameData.reset();
    EXPECT_STREQ(expandLeadName("&$%了"), "了");
}

} // namespace

// In a rich text (a talk text) the lead's name parts are shown as they are;
// the text's own codes stay codes.
TEST_F(LeadNameTest, InARichTextTheNamePartsAreShownAsTheyAre)
{
    const struct {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"|rRED|gGR", "|y&$|n：醒醒#", "|y||rRED||gGR|n：醒醒#"},
        {"`a`b", "【$】", "【a'b】"},
        {"叶#舟", "&$，%", "叶|#舟，舟"},
        {"叶归舟", "|r&$", "|r叶归舟"},
    };
    for (const auto& c : cases) {
        setLead(c.name, 1);
        EXPECT_EQ(expandLeadNameInRichText(c.text), c.expected) << c.name << " " << c.text;
    }
    EXPECT_EQ(expandLeadNameInRichText(nullptr), "");
}
