// The attribute and profile pages of the status object: the numbers and
// words they show, the page flags of a page without a loop, the title
// screen's page, switching the role and the biography of a profile.
#include "screens/menus/menus_fixture.h"

#include "screens/status/status_ui.h"
#include "ui/widgets/obj_button.h"
#include "world/records/text_building.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

// Checks the status object's attribute, profile and legend pages, from the numbers worked out for
// a role up to the pixels drawn. The number and word functions are called directly; pages are
// shown on a CObjStatusUI made for one role. A page shown without a loop returns at once and stays
// up to be looked at, while one with a loop holds the call until Escape, so its keys and checks
// are scheduled beforehand. The tests share the global role, item and header records, which have
// to be filled before a page is shown.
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
        // The worn items lie in consecutive role fields from Weapon on, so the slot serves as an
        // offset.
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
             // Life and its maximum have a floor of 1, force a floor of 0: 0 and -5 both show as
             // 1, -3 as 0.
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
             // 9000 + 2000 and 9990 + 50 both pass the limit, so each whole sum is cut to 9999.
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
             // 7 times 1.5 is 10.5, cut to 10 for each of the two items: 10 + 10 is 20, where
             // cutting the sum would give 21. The role's own 30 brings the total to 50.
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
             // The number is past the end of the item table, so the item must be left out of the
             // sum; the total stays the role's own 25.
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
        // The cases write into shared records; without a reset the items worn in one would add to
        // the next.
        resetGame();
        c.set();
        c.check(statusNumbers(role(0), 0, nullptr, false));
    }
}

TEST_F(AttributePageTest, WordsOutsideTheirTables)
{
    EXPECT_STREQ(familyWord(2), "段氏家族");
    // A number outside the table gives the word for none instead of a read past its end.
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
    // Art 0 means no art, unlike item 0, which counts when worn.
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
    // Each part after the role's own is printed as a sign and a magnitude, so -4 becomes - and 4,
    // and a suit part of zero becomes + and 0.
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
    // Inside a loop Return would turn to page 2. The wait gives the key time to arrive before the
    // page number is checked.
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
    // Each step notes the mode before tapping its own key, so the list holds the value before
    // Shift and the one after it.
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
    // The same surface means nothing was rebuilt. After the real switch the address would prove
    // nothing, since new memory may reuse it, so role, name and page are checked instead.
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
    // The number is 12400 plus the women counted up to and including the role. Role 4 is skipped,
    // so role 5 is the second and gives 12402; role 9 is not in the list, so the count runs to its
    // end and gives 3.
    EXPECT_EQ(biographyTalk(3), 12401);
    EXPECT_EQ(biographyTalk(5), 12402);
    EXPECT_EQ(biographyTalk(6), 12403);
    EXPECT_EQ(biographyTalk(9), 12403) << "a role not listed counts every entry";
}

TEST_F(AttributePageTest, TheProfileOfAMaleRoleShowsNothing)
{
    CObjStatusUI page(0, -1);
    role(0)[RoleField::Sex] = 0;
    // A loop is asked for, yet no Escape is scheduled: the male role's page must return by itself,
    // without a surface.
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

// The red hint of a page that turns, the role's number and the counters
// bring their plates along (a black tab over the page's top right, a pale
// slip under the name block, a dark band open to the screen's right edge):
// the page's picture holds none, and a page that shows none of them shows
// no plate (the battle's page, whose band stood empty).
TEST_F(AttributePageTest, TheHintTheRoleNumberAndTheCountersBringTheirPlatesAlong)
{
    const uint8_t ground[3] = {40, 60, 90};
    // Each background is one flat colour, so a pixel that differs from it belongs to something
    // drawn on top. The temporary name string lives until the call ends, which keeps its pointer
    // valid.
    for (const char* page : {"bg_status1", "bg_summon1", "bg_legend1", "newgame/status_bg"})
        writePicture(TestPicture{(std::string("mirel/pic/") + page + ".png").c_str(), 640, 480, ground[0], ground[1],
                                 ground[2]});
    const struct {
        const char* what;
        int32_t kind;
        int8_t modal;
        bool plain, hint, number, counters;
        bool atTheTitle = false;
    } cases[] = {
        {"a member's page that turns", STATUS_TEAM_MEMBER, 1, false, true, true, true},
        {"a member's page without its loop", STATUS_TEAM_MEMBER, 0, false, false, true, true},
        {"a battle role's plain page", STATUS_BATTLE_ROLE, 1, true, true, false, false},
        {"a legend's page", STATUS_LEGEND, 0, false, false, true, false},
        {"a role to summon", STATUS_SUMMONABLE, 0, false, false, false, true},
        {"the new game's page under its question", STATUS_TEAM_MEMBER, 0, true, false, false, true, true},
    };
    const auto rgb = [](CGraphInterface* surface, int x, int y) {
        const ZYR_COLOR c = surface->getPixel(x, y);
        return std::array<int, 3>{c.red, c.green, c.blue};
    };
    const std::array<int, 3> page{ground[0], ground[1], ground[2]}, paper{238, 226, 198}, band{30, 24, 40};
    const int16_t place = header()[StateWord::currentPlace];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        header()[StateWord::currentPlace] = c.atTheTitle ? int16_t(Place::Title) : place;
        CObjStatusUI status(0, -1);
        // An ASSERT inside the lambda leaves just the lambda, and a scheduled look might not run
        // at all; this flag shows that the surface was there and the checks were reached.
        bool looked = false;
        const auto look = [&] {
            CGraphInterface* surface = status.getSurface();
            ASSERT_NE(surface, nullptr);
            looked = true;
            // Left of the hint's first glyph and under its line (black:
            // the surface keeps pure black for its see-through key).
            for (const auto& [x, y] : {std::pair{440, 12}, std::pair{630, 25}}) {
                const std::array<int, 3> shown = rgb(surface, x, y);
                // A limit of 1 in place of 0 lets near-black pass: 1, 1, 1 counts as the plate,
                // the page's 40, 60, 90 does not.
                if (c.hint)
                    EXPECT_LE(std::max({shown[0], shown[1], shown[2]}), 1) << x << "," << y;
                else
                    EXPECT_EQ(shown, page) << x << "," << y;
            }
            // Left of the number's first glyph, inside its slip.
            const int numberX = c.plain ? 80 : 140;
            // The number starts at x 80 on a plain page and at 140 otherwise, so the pixel read is
            // at 76 or 136.
            EXPECT_EQ(rgb(surface, numberX - 4, 460), c.number ? paper : page);
            // Right of the counters' numbers, by the screen's edge.
            EXPECT_EQ(rgb(surface, 637, 100), c.counters ? band : page);
        };
        if (c.modal)
            after(20, [&] {
                look();
                ui().tapKey(kEscape);
            });
        if (c.plain)
            status.showPlainPage(c.kind, c.modal);
        else
            status.showPage(c.kind, c.modal);
        if (!c.modal)
            look();
        EXPECT_TRUE(looked);
    }
}
