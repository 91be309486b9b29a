// The equipment screen: its rows and their lines, the sums with the talent
// multipliers, the list of a slot (usable first, then by name), the
// comparison while it is open, taking an item off, moving over more rows
// than fit, the name button's status page, and the map's picture under the
// board over the world map.
#include "screens/menus/menus_fixture.h"
#include "world/world_map_fixture.h"

#include "base/zyr_exception.h"
#include "screens/menus/equip_view.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_scrollbar.h"
#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "world/records/text_building.h"
#include "world/rules/bag.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {

class EquipViewTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        gameData.teamCapacity = 12;
        setRoleName(0, "叶归舟");
        role(0)[RoleField::Attack] = 30;
        role(0)[RoleField::Defence] = 25;
        role(0)[RoleField::LightSkill] = 30;
        role(0)[RoleField::Fist] = 20;
    }
    static void weapon(int n, const std::string& name, int attack)
    {
        makeEquipment(n, EquipSlot::Weapon);
        setItemName(n, name);
        item(n)[ItemField::AddAttack] = int16_t(attack);
        item(n)[ItemField::User] = -1;
    }
    // Runs the screen with the keys; `during` runs once the slot's list is up.
    void runView(CObjEquipView& view, std::initializer_list<int> opening, std::function<void()> during,
                 std::initializer_list<int> closing)
    {
        keys(opening);
        const uint32_t listUp = 20 + 20 * uint32_t(opening.size()) + 20;
        after(listUp, [during] { during(); });
        keys(closing, listUp + 20);
        view.run();
    }
};

} // namespace

// In a battle there is no map behind the board: the page under its veil is
// black, where white made a grey too pale for the bonus figures.
TEST_F(EquipViewTest, InABattleThePageBehindTheBoardIsBlack)
{
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    CObjEquipView view;
    ASSERT_NE(view.mapSnapshot, nullptr);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}}) {
        const ZYR_COLOR under = view.mapSnapshot->getPixel(x, y);
        EXPECT_EQ(int(under.red) + int(under.green) + int(under.blue), 0) << x << "," << y;
    }
}

TEST_F(EquipViewTest, TheListPutsUsableItemsFirstThenNamesByteByByteShorterFirst)
{
    writeScript(u8"是否能使用某物品", u8"如果 $参数2 = 34 那么 ~结果 <-- \"力气不够\" 否则 ~结果 <-- \"\"\n");
    setRoleName(5, "贺伯");
    weapon(30, "青锋剑", 5);
    weapon(31, "青锋", 4);
    weapon(32, "剑", 3);
    weapon(33, "铁剑", 2);
    item(33)[ItemField::User] = 5;
    weapon(34, "木剑", 1);
    makeEquipment(35, EquipSlot::Armour);
    fillBag({{30, 1}, {33, 1}, {31, 1}, {34, 1}, {35, 1}, {32, 1}});
    CObjEquipView view;
    std::vector<std::string> texts;
    std::vector<bool> usable;
    std::string refusal, worn;
    runView(view, {kReturn}, [&] {
        ASSERT_NE(view.itemMenu, nullptr);
        for (int i = 0; i < view.itemMenu->getItemCount(); ++i) {
            texts.push_back(view.itemMenu->getItemText(i));
            usable.push_back(view.itemMenu->isItemEnabled(i));
        }
        refusal = view.itemMenu->getItemTooltip(3);
        worn = view.itemMenu->getItemTooltip(4);
        EXPECT_EQ(view.itemMenu->getX(), 2);
        EXPECT_EQ(view.itemMenu->getY(), 40);
        EXPECT_FALSE(view.rowButtons[0]->isVisible());
    }, {kEscape, kEscape});
    EXPECT_EQ(texts, (std::vector<std::string>{"剑", "青锋", "青锋剑", "木剑", "铁剑", "<卸下>"}));
    EXPECT_EQ(usable, (std::vector<bool>{true, true, true, false, false, true}));
    EXPECT_EQ(refusal.rfind("力气不够#", 0), 0u) << refusal;
    EXPECT_EQ(worn.rfind("此物品已被 贺伯 装备#", 0), 0u) << worn;
    EXPECT_TRUE(view.rowButtons[0]->isVisible()); // shown again
    EXPECT_EQ(view.choosing, 0);
}

TEST_F(EquipViewTest, TheLineShowsOwnValuesBonusesAndTheFirstLargestWeaponSkill)
{
    role(0)[RoleField::Fist] = 70;
    role(0)[RoleField::Blade] = 70;
    weapon(30, "青锋剑", 6);
    item(30)[ItemField::AddFist] = 3;
    role(0)[RoleField::Weapon] = 30;
    CObjEquipView view;
    keys({kEscape});
    view.run();
    const std::string e = richColour(101), v = richColour(80);
    EXPECT_EQ(view.statsLine(0, 101, 80),
              e + " 30+" + v + "   6 " + e + " 25+" + v + "   0 " + e + " 30+" + v + "   0 " + e + "拳 70+" + v + "   3");
}

TEST_F(EquipViewTest, TalentMultipliersRaiseEachItemTruncatedAfterEachAddition)
{
    struct Case {
        int talent;
        int weaponAttack, armourAttack;
        int expected;
    };
    const Case cases[] = {
        {0, 7, 7, 14},
        {816, 7, 0, 10},  // 10.5 truncated
        {816, 7, 7, 20},  // 10 + 10.5, truncated after each item: not 21
        {815, 7, 7, 21},  // the weapon doubled, the armour as it is
        {816, -7, 0, -10}, // towards zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.talent * 1000 + c.weaponAttack * 10 + c.armourAttack);
        role(0)[RoleField::Talent] = int16_t(c.talent);
        weapon(30, "剑", c.weaponAttack);
        makeEquipment(31, EquipSlot::Armour);
        item(31)[ItemField::AddAttack] = int16_t(c.armourAttack);
        const int16_t worn[3] = {30, 31, -1};
        EXPECT_EQ(equipLineOf(0, worn).attackBonus, c.expected);
    }
    // A suit of the three adds its part once.
    gameData.SuitTable[4][SuitField::Weapon] = 30;
    gameData.SuitTable[4][SuitField::Armour] = 31;
    gameData.SuitTable[4][SuitField::Mount] = -1;
    gameData.SuitTable[4][SuitField::AddDefence] = 9;
    const int16_t suit[3] = {30, 31, -1};
    EXPECT_EQ(equipLineOf(0, suit).defenceBonus, 9 + 0);
}

TEST_F(EquipViewTest, TheCurrentEntryIsComparedWithWhatIsWorn)
{
    weapon(30, "旧剑", 5);
    item(30)[ItemField::AddFist] = 2;
    weapon(31, "新剑", 8);
    role(0)[RoleField::Weapon] = 30;
    fillBag({{31, 1}});
    CObjEquipView view;
    std::string withNew, takenOff;
    keys({kReturn});
    after(60, [&] { withNew = view.comparisonLine(); });
    keys({kDown}, 80);
    after(120, [&] {
        takenOff = view.comparisonLine();
        ui().tapKey(kEscape);
    });
    keys({kEscape}, 160);
    view.run();
    const std::string blanks(9, ' ');
    EXPECT_EQ(withNew, "#" + richColour(20) + "增加   3 " + blanks + blanks + "  " + richColour(48) + "减少   2");
    EXPECT_EQ(takenOff, "#" + richColour(48) + "减少   5 " + blanks + blanks + "  " + richColour(48) + "减少   2");
    EXPECT_EQ(view.comparisonLine(), ""); // no list open
    EXPECT_EQ(role(0)[RoleField::Weapon], 30);
}

TEST_F(EquipViewTest, TakingOffGivesBackAnyWornItemItemZeroIncluded)
{
    makeEquipment(0, EquipSlot::Weapon);
    setItemName(0, "木棍");
    item(0)[ItemField::User] = -1;
    role(0)[RoleField::Weapon] = 0;
    fillBag({});
    {
        CObjEquipView view;
        keys({kReturn, kReturn, kEscape}); // "<卸下>" is the only entry
        view.run();
    }
    EXPECT_EQ(role(0)[RoleField::Weapon], -1);
    EXPECT_EQ(bag(), (std::vector<std::pair<int, int>>{{0, 1}}));
    // On an empty slot nothing changes.
    {
        CObjEquipView view;
        keys({kRight, kReturn, kReturn, kEscape});
        view.run();
    }
    EXPECT_EQ(role(0)[RoleField::Armour], -1);
    EXPECT_EQ(bag(), (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(EquipViewTest, ChoosingAnItemWearsItAndReturnsTheOldOne)
{
    weapon(30, "旧剑", 5);
    weapon(31, "新剑", 8);
    role(0)[RoleField::Weapon] = 30;
    fillBag({{31, 1}});
    CObjEquipView view;
    keys({kReturn, kReturn, kEscape});
    view.run();
    EXPECT_EQ(role(0)[RoleField::Weapon], 31);
    EXPECT_EQ(bag(), (std::vector<std::pair<int, int>>{{30, 1}}));
    EXPECT_EQ(view.rowButtons[0]->getPictureId(0), 4131 + 31);
}

TEST_F(EquipViewTest, RowsAreThePartyThenTheCompanionsAtHome)
{
    setParty({0, 7});
    setRoleName(7, "阮青萝");
    setRoleName(9, "苏晚晴");
    gameData.HomeCompanionList[0] = 9;
    gameData.HomeCompanionList[1] = -1;
    gameData.HomeCompanionList[2] = 500; // outside the role table: no row
    gameData.homeCompanionCount = 3;
    CObjEquipView view;
    keys({kEscape});
    view.run();
    EXPECT_EQ(view.memberRoles, (std::vector<int16_t>{0, 7, 9}));
    EXPECT_EQ(view.ownFlags, (std::vector<uint8_t>{1, 1, 0}));
    EXPECT_EQ(view.rowButtons[11]->getCaption(), richColour(36) + "苏晚晴");
    EXPECT_EQ(view.scrollBar, nullptr);
    EXPECT_EQ(view.rowButtons.size(), 12u);
}

// A five-character name and a long suit name each keep one line of the
// name button (80 pixels, 76 for its lines); in the list of a slot a long
// item name is cut within the list's 100 pixels and named whole in its
// tooltip.
TEST_F(EquipViewTest, LongNamesKeepToTheNameButtonAndTheList)
{
    setRoleName(0, "欧阳小舟子");
    weapon(30, "精钢剑甲乙丙丁戊己庚", 5);
    weapon(31, "竹剑", 2);
    role(0)[RoleField::Weapon] = 31;
    gameData.SuitTable[0][SuitField::Weapon] = 31;
    gameData.SuitTable[0][SuitField::Armour] = -1;
    gameData.SuitTable[0][SuitField::Mount] = -1;
    const std::string suitName = "渡口少年子丑寅卯辰巳";
    std::memcpy(gameData.SuitTable[0].text(SuitField::Name), suitName.data(), suitName.size());
    fillBag({{30, 1}});
    CObjEquipView view;
    std::string caption, listed, tooltip;
    int32_t plateX = -1;
    runView(view, {kReturn}, [&] {
        caption = view.rowButtons[3]->getCaption();
        listed = view.itemMenu->getItemText(0);
        tooltip = view.itemMenu->getItemTooltip(0);
        plateX = view.itemMenu->getItemButton(0)->getX();
    }, {kEscape, kEscape});
    const ZYR_RECT laid = layoutRichText(caption.c_str(), 18, 76);
    EXPECT_EQ(richTextLines.size(), 2u) << "the name and the suit's name, one line each";
    EXPECT_LE(laid.w, 76);
    EXPECT_EQ(listed, "精钢剑甲…");
    EXPECT_EQ(tooltip.rfind("精钢剑甲乙丙丁戊己庚#", 0), 0u) << tooltip;
    EXPECT_GE(plateX, 2);
}

TEST_F(EquipViewTest, MoreRowsThanFitScrollAndUpAndDownWrapAround)
{
    std::vector<int16_t> party;
    for (int16_t r = 0; r < 9; ++r)
        party.push_back(r);
    setParty(party);
    CObjEquipView view;
    std::vector<std::array<int, 2>> seen;
    auto note = [&] { seen.push_back({view.currentRow, view.topRow}); };
    keys({kUp});
    after(40, note);
    keys({kDown}, 60);
    after(80, note);
    keys({SDLK_PAGEDOWN}, 100);
    after(120, note);
    keys({SDLK_PAGEUP, kEscape}, 140);
    view.run();
    ASSERT_NE(view.scrollBar, nullptr);
    EXPECT_EQ(view.scrollBar->getY(), 78);
    EXPECT_EQ(view.rowButtons.size(), 32u);
    EXPECT_EQ(seen, (std::vector<std::array<int, 2>>{{8, 1}, {0, 0}, {8, 1}}));
    EXPECT_EQ(view.currentRow, 0);
}

TEST_F(EquipViewTest, TheNameOpensTheStatusPageAndTheScreenComesBack)
{
    folder().write("resource/name_font.TTF", readFileBytes("resource/MSYH.TTF")); // the page's name font
    CObjEquipView view;
    keys({kRight, kRight, kRight, kReturn});
    bool pageShown = false, viewHidden = false, viewBack = false;
    after(200, [&] {
        for (const auto& [id, object] : ObjectRegistry)
            if (object->getKind() == KIND_STATUS_PAGE && object->isVisible())
                pageShown = true;
        viewHidden = !view.isVisible();
        ui().tapKey(kEscape);
    });
    after(260, [&] {
        viewBack = view.isVisible() && view.isEnabled();
        ui().tapKey(kEscape);
    });
    try {
        view.run();
    } catch (const ZYR_Exception& e) {
        FAIL() << e.message();
    }
    EXPECT_TRUE(pageShown);
    EXPECT_TRUE(viewHidden);
    EXPECT_TRUE(viewBack);
}

// Over the world map the board stands on a picture of the map without the
// places' names: its rows and heads would cut a name, and the name would
// read through the board's veil between them.
class EquipViewOverTheWorldMap : public WorldMapTest {};

TEST_F(EquipViewOverTheWorldMap, ThePictureUnderTheBoardLeavesOutThePlacesNames)
{
    makeScene(4, "甲乙", 103, 99, 1, 1);
    enterWorld();
    ASSERT_NE(currentWorldMap, nullptr);
    const ZYR_COLOR white(255, 255, 255, 255);
    std::unique_ptr<CGraphInterface> named(createSurface(640, 480, 0)), bare(createSurface(640, 480, 0));
    for (const bool names : {true, false}) {
        CGraphInterface* surface = names ? named.get() : bare.get();
        surface->fillRect(0, 0, 640, 480, &white);
        currentWorldMap->drawView(surface, names);
    }
    CObjEquipView view;
    ASSERT_NE(view.mapSnapshot, nullptr);
    // Where the name's pixels lie, the board's picture shows the map bare.
    int nameMarks = 0, marksUnderTheBoard = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const ZYR_COLOR withName = named->getPixel(x, y);
            const ZYR_COLOR without = bare->getPixel(x, y);
            if (withName == without)
                continue;
            ++nameMarks;
            marksUnderTheBoard += !(view.mapSnapshot->getPixel(x, y) == without);
        }
    ASSERT_GT(nameMarks, 0) << "the name is drawn on the map";
    EXPECT_EQ(marksUnderTheBoard, 0);
}
