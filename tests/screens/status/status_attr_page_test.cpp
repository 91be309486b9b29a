// The attribute and profile pages of the status object: the numbers and
// words they show, the page flags of a page without a loop, the title
// screen's page, switching the role and the biography of a profile.
#include "screens/menus/menus_fixture.h"

#include "screens/status/status_ui.h"
#include "ui/widgets/obj_button.h"
#include "world/records/text_building.h"

#include <functional>

namespace {

class AttributePageTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        folder().write("resource/name_font.TTF", readFileBytes("resource/MSYH.TTF"));
        setRoleName(0, "叶归舟");
        setRoleName(5, "林青禾");
    }
    // Item n worn by role 0 in the slot, with these item fields.
    static void wear(int n, int slot, std::initializer_list<std::pair<int, int>> fields)
    {
        makeEquipment(n, slot);
        for (const auto& [field, value] : fields)
            item(n)[field] = int16_t(value);
        role(0)[RoleField::Weapon + slot] = int16_t(n);
    }
};

} // namespace

TEST_F(AttributePageTest, NumbersOfThePage)
{
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void(const StatusNumbers&)> check;
    };
    const Case cases[] = {
        {"HP 0 shows 1, MP below 0 shows 0",
         [] {
             role(0)[RoleField::Life] = 0;
             role(0)[RoleField::MaxLife] = -5;
             role(0)[RoleField::Force] = -3;
         },
         [](const StatusNumbers& n) {
             EXPECT_EQ(n.life, 1);
             EXPECT_EQ(n.maxLife, 1);
             EXPECT_EQ(n.force, 0);
         }},
        {"the worn items' HP part is capped at 9999",
         [] {
             role(0)[RoleField::Life] = 9000;
             role(0)[RoleField::MaxLife] = 9990;
             wear(10, EquipSlot::Armour, {{ItemField::AddLife, 2000}, {ItemField::AddMaxLife, 50}});
         },
         [](const StatusNumbers& n) {
             EXPECT_EQ(n.life, 9999);
             EXPECT_EQ(n.maxLife, 9999);
         }},
        {"a talent of 1.5 on a bonus of 7 adds 10",
         [] {
             role(0)[RoleField::Talent] = 816;
             role(0)[RoleField::Fist] = 30;
             wear(11, EquipSlot::Weapon, {{ItemField::AddFist, 7}});
             wear(12, EquipSlot::Mount, {{ItemField::AddFist, 7}});
         },
         [](const StatusNumbers& n) {
             EXPECT_EQ(n.equipment[3], 20) << "truncated after each item";
             EXPECT_EQ(n.total[3], 50);
         }},
        {"a negative equipment part",
         [] { wear(13, EquipSlot::Armour, {{ItemField::AddDefence, -4}}); },
         [](const StatusNumbers& n) { EXPECT_EQ(n.equipment[1], -4); }},
        {"a worn item outside the item table adds nothing",
         [] {
             role(0)[RoleField::Weapon] = int16_t(gameData.itemCount + 3);
             role(0)[RoleField::Attack] = 25;
         },
         [](const StatusNumbers& n) {
             EXPECT_EQ(n.equipment[0], 0);
             EXPECT_EQ(n.total[0], 25);
         }},
        {"worn item 0 counts",
         [] { wear(0, EquipSlot::Weapon, {{ItemField::AddHealing, 9}}); },
         [](const StatusNumbers& n) { EXPECT_EQ(n.skillEquipment[0], 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGame();
        c.set();
        c.check(statusNumbers(role(0), 0, nullptr, false));
    }
}

TEST_F(AttributePageTest, WordsOutsideTheirTables)
{
    EXPECT_STREQ(familyWord(2), "段氏家族");
    EXPECT_STREQ(familyWord(8), "<无>");
    EXPECT_STREQ(familyWord(0), "<无>");
    EXPECT_STREQ(sectWord(9), "古墓派");
    EXPECT_STREQ(sectWord(10), "<无>");
    EXPECT_STREQ(sexWord(-1), "无");
    EXPECT_STREQ(sexWord(4), "无");
    EXPECT_STREQ(sexWord(1), "女");
    EXPECT_STREQ(doubleAttackWord(-2), "无");
    EXPECT_STREQ(doubleAttackWord(2), "两次攻击");
    setArtName(7, "长拳");
    EXPECT_EQ(specialisedArtWord(7), "长拳");
    EXPECT_EQ(specialisedArtWord(0), "<无>");
    EXPECT_EQ(specialisedArtWord(int(gameData.skillCount) + 1), "<无>");
    EXPECT_EQ(specialisedArtWord(-7), "<无>");
}

TEST_F(AttributePageTest, TheDetailRowsShowTheSignsOfTheParts)
{
    wear(13, EquipSlot::Armour, {{ItemField::AddDefence, -4}});
    role(0)[RoleField::Defence] = 12;
    CObjStatusUI page(0, -1);
    page.attrTotalMode = 0;
    const std::string text = page.attributeBlockText(statusNumbers(page.record, 0, nullptr, false));
    std::string row;
    appendFormat(row, "\033%c防御  \033%c%3d\033%c%s%3d\033%c%s%3d#", 36, 221, 12, 221, "-", 4, 221, "+", 0);
    EXPECT_NE(text.find(row), std::string::npos);
    EXPECT_EQ(text.find("\033g     自身 装备 套装#"), 0u);
}

TEST_F(AttributePageTest, APageWithoutALoopStaysAndIgnoresReturn)
{
    CObjStatusUI page(0, -1);
    page.showPage(STATUS_TEAM_MEMBER, 0);
    EXPECT_EQ(page.shownPage, 1);
    EXPECT_EQ(page.pageSwitching, 0);
    EXPECT_NE(page.getSurface(), nullptr);
    ui().tapKey(kReturn);
    runFor(40);
    EXPECT_EQ(page.shownPage, 1);
    EXPECT_TRUE(page.modeButtons[0] && page.modeButtons[1]);
}

TEST_F(AttributePageTest, AtTheTitleAPageWithoutALoopHasNoModeButtonsNorNumber)
{
    header()[StateWord::currentPlace] = Place::Title;
    CObjStatusUI page(0, -1);
    page.showPlainPage(STATUS_TEAM_MEMBER, 0);
    EXPECT_FALSE(page.modeButtons[0]->isVisible());
    EXPECT_FALSE(page.modeButtons[1]->isVisible());
    EXPECT_EQ(page.showRoleNumber, 0);
}

TEST_F(AttributePageTest, ShiftTogglesTheTotalsInsideTheLoop)
{
    CObjStatusUI page(0, -1);
    std::vector<int> modes;
    after(20, [&] { modes.push_back(page.attrTotalMode); ui().tapKey(SDLK_LSHIFT); });
    after(40, [&] { modes.push_back(page.attrTotalMode); ui().tapKey(kEscape); });
    page.showPage(STATUS_TEAM_MEMBER, 1);
    EXPECT_EQ(modes, (std::vector<int>{0, 1}));
    EXPECT_FALSE(page.runsLoop());
}

TEST_F(AttributePageTest, SwitchingTheRoleRebuildsOnlyForAnotherRole)
{
    CObjStatusUI page(0, -1);
    page.showPage(STATUS_LEGEND, 0);
    const CGraphInterface* before = page.getSurface();
    page.switchRole(0, -1);
    EXPECT_EQ(page.getSurface(), before);
    page.switchRole(5, -1);
    EXPECT_EQ(page.roleNumber, 5);
    EXPECT_EQ(std::string(page.record.textOf(RoleField::Name, kRoleNameBytes)), "林青禾");
    EXPECT_EQ(page.shownPage, 1);
}

TEST_F(AttributePageTest, TheBiographyCountsOnlyTheFemaleCompanionsUpToTheRole)
{
    for (int r : {3, 4, 5, 6})
        makeCompanion(r);
    role(3)[RoleField::Sex] = 1;
    role(4)[RoleField::Sex] = 0;
    role(5)[RoleField::Sex] = 1;
    role(6)[RoleField::Sex] = 1;
    EXPECT_EQ(biographyTalk(3), 12401);
    EXPECT_EQ(biographyTalk(5), 12402);
    EXPECT_EQ(biographyTalk(6), 12403);
    EXPECT_EQ(biographyTalk(9), 12403) << "a role not listed counts every entry";
}

TEST_F(AttributePageTest, TheProfileOfAMaleRoleShowsNothing)
{
    CObjStatusUI page(0, -1);
    role(0)[RoleField::Sex] = 0;
    page.showProfilePage(1);
    EXPECT_EQ(page.getSurface(), nullptr);
    role(5)[RoleField::Sex] = 1;
    CObjStatusUI profile(5, -1);
    profile.showProfilePage(0);
    EXPECT_NE(profile.getSurface(), nullptr);
    EXPECT_EQ(profile.pageKind, STATUS_BEAUTY);
}

TEST_F(AttributePageTest, AFigureWithoutPictureDrawsNeitherFigureNorShadow)
{
    role(0)[RoleField::Figure] = 9999; // no such battle picture
    CObjStatusUI page(0, -1);
    page.showPage(STATUS_TEAM_MEMBER, 0);
    EXPECT_NE(page.getSurface(), nullptr);
}
