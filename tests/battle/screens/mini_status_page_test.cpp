// The battle's status card lays its name and title right of the portrait on
// one line each, whatever their length, so that its rows keep their places.
#include "battle/battle_fixture.h"
#include "battle/screens/mini_status_page.h"
#include "graphics/rich_text.h"
#include "world/records/text_building.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class StatusCard : public BattleWorld {};

// The blanks a line of the card's text starts with.
size_t leadingBlanks(const std::string& text, int32_t line)
{
    const size_t start = size_t(richTextLines[size_t(line)].startOffset);
    size_t blanks = 0;
    while (start + blanks < text.size() && text[start + blanks] == ' ')
        ++blanks;
    return blanks;
}

TEST_F(StatusCard, ANameOrTitleOfAnyLengthTakesOneLineRightOfThePortrait)
{
    struct Case {
        const char* what;
        std::string name, title;
        size_t nameBlanks, titleBlanks;
    };
    const Case cases[] = {
        {"eight bytes each", "山贼头目", "黑风寨主", 8, 8},
        {"the longest name and title", "欧阳小舟", "渡口少年子", 8, 6},
        {"a five-character name", "欧阳小舟子", "渡口少年", 6, 8},
        {"a name the lead's name makes longer", "&$之徒", "渡口少年", 6, 8},
    };
    setRoleName(0, "欧阳小舟子");
    gameData.GameStateWords[StateWord::surnameLength] = 2;
    CObjBattle& battle = makeField(0);
    battle.addRole(1, false, 10, 10, false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setRoleName(1, c.name);
        std::memset(role(1).text(RoleField::Title), 0, 10);
        std::memcpy(role(1).text(RoleField::Title), c.title.data(), std::min<size_t>(c.title.size(), 10));
        CObjMiniStatusPage card(0, &battle);
        card.place(0, 1);
        const std::string text = card.pageText();
        // Laid out in the card's text box: the eight lines of a battle card,
        // none past the card's right border.
        const ZYR_RECT laid = layoutRichText(text.c_str(), 20, int32_t(card.getWidth()));
        EXPECT_EQ(richTextLines.size(), 8u) << text;
        EXPECT_LE(laid.w, int32_t(card.getWidth()) - 6);
        EXPECT_EQ(leadingBlanks(text, 0), c.nameBlanks);
        EXPECT_EQ(leadingBlanks(text, 1), c.titleBlanks);
    }
}

} // namespace
