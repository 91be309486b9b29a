// The bag panel: its lists in every mode and with every filter, its keys and
// pointer, its detail texts, and the panels of the event rows.
#include "screens/menus/menus_fixture.h"

#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "files/file_services.h"
#include "support/game_process.h"
#include "screens/menus/panel_item.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_toggle_button.h"
#include "world/events/event_state.h"
#include "world/records/description_texts.h"
#include "world/records/strike_frames.h"
#include "world/saves/save_game.h"
#include "world/records/text_building.h"
#include "world/rules/bag.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Items 1 to 90 start as medicine with a price of 10. Tests change the few they need to manuals,
// equipment or goods without a price, and count on the rest staying so.
class PanelItemTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        for (int n = 1; n <= 90; ++n) {
            setItemName(n, "物" + std::to_string(n));
            item(n)[ItemField::Kind] = ItemKind::Medicine;
            item(n)[ItemField::Price] = 10;
        }
    }
    // Manual n teaching an art of that kind.
    static void manualOfKind(int n, int art, int artKind)
    {
        makeManual(n, art);
        // The parameter hides the fixture's art(), hence the qualified call. The art's kind is
        // what the manual tabs sort by, not a field of the manual.
        SmallGame::art(art)[SkillField::Kind] = int16_t(artKind);
    }
    static std::vector<int> listed(const CObjPanelItem& panel)
    {
        return std::vector<int>(panel.items.begin(), panel.items.end());
    }
    static std::vector<int> counts(const CObjPanelItem& panel)
    {
        return std::vector<int>(panel.heldCounts.begin(), panel.heldCounts.end());
    }
};

// Answers 7 rather than a plain yes because the panel takes a filter's answer as the count to
// show. The bags it is used on hold one of each item, so a 7 can come from nowhere else.
int evenItemsFilter(int item)
{
    return item % 2 == 0 ? 7 : 0;
}

} // namespace

// Every case fills the bag, runs the panel until Escape, and then reads the lists off the panel,
// which outlives its loop. Return values, items, counts and the panel's own total are all
// compared.
TEST_F(PanelItemTest, EachModeListsWhatItsFiltersKeep)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        // -1 stands for every kind; otherwise one ItemKind.
        int category;
        std::function<int32_t(CObjPanelItem&)> run;
        // Keys pressed before the closing Escape: the tabs' hot keys, or the Return that dismisses
        // a shop's greeting.
        std::vector<int> keysFirst;
        std::vector<int> items, counts;
    };
    const auto browse = [](CObjPanelItem& p) { return p.browse(); };
    const std::vector<Case> cases = {
        {"the bag scan ends at its first empty slot", [] { fillBag({{1, 3}, {-1, 0}, {2, 4}}); }, -1, browse, {},
         {1}, {3}},
        {"selling leaves out what has no price",
         [] {
             // Zero and negative prices are both left out, so of the three only item 1, with the
             // 10 from SetUp, can be sold.
             fillBag({{1, 3}, {2, 1}, {3, 2}});
             item(2)[ItemField::Price] = 0;
             item(3)[ItemField::Price] = -5;
         },
         -1, [](CObjPanelItem& p) { return p.sell(); }, {}, {1}, {3}},
        {"a sold-out shop slot is left out and the next shows the bag's count",
         [] {
             // The bag holds 6 of item 2 and the shop stocks 3. The expected 6 shows that the list
             // counts what the player has, not what the shop has left.
             fillBag({{2, 6}});
             ShopRecord& shop = gameData.ShopTable[1];
             // -1 marks a goods slot as unused; all five are cleared before two are filled, so
             // nothing else can appear in the list.
             for (int i = 0; i < 5; ++i)
                 shop[ShopField::ItemFirst + i] = -1;
             shop[ShopField::ItemFirst] = 1;
             shop[ShopField::StockFirst] = 0;
             shop[ShopField::ItemFirst + 1] = 2;
             shop[ShopField::StockFirst + 1] = 3;
         },
         -1, [](CObjPanelItem& p) { return p.buy(1, 5); }, {kReturn}, {2}, {6}},
        {"a category lists its kind only",
         [] {
             fillBag({{1, 1}, {40, 2}, {41, 3}});
             makeManual(40, 0);
         },
         ItemKind::Manual, browse, {}, {40}, {2}},
        {"manual tab 5 keeps the manuals of hidden-weapon arts",
         [] {
             fillBag({{40, 1}, {41, 1}, {42, 1}});
             manualOfKind(40, 10, ArtKind::HiddenWeapon);
             manualOfKind(41, 11, ArtKind::Fist);
             manualOfKind(42, 12, ArtKind::HiddenWeapon);
         },
         ItemKind::Manual, browse, {'5'}, {40, 42}, {1, 1}},
        {"the same tab pressed again lists every manual",
         [] {
             // The second press of 5 releases the tab, and the fist manual 41 comes back beside
             // 40.
             fillBag({{40, 1}, {41, 1}});
             manualOfKind(40, 10, ArtKind::HiddenWeapon);
             manualOfKind(41, 11, ArtKind::Fist);
         },
         ItemKind::Manual, browse, {'5', '5'}, {40, 41}, {1, 1}},
        {"manual tabs 8 and 9: no art, bound to someone",
         [] {
             // Manual 40 teaches no art, 41 teaches one and is open to all, 42 asks for a sect.
             // With -1 in both OnlyRole fields of each, the sect alone makes 42 count as bound.
             fillBag({{40, 1}, {41, 1}, {42, 1}});
             makeManual(40, 0);
             manualOfKind(41, 11, ArtKind::Fist);
             item(41)[ItemField::OnlyRole1] = -1;
             item(41)[ItemField::OnlyRole2] = -1;
             manualOfKind(42, 12, ArtKind::Fist);
             item(42)[ItemField::OnlyRole1] = -1;
             item(42)[ItemField::OnlyRole2] = -1;
             item(42)[ItemField::NeedSect] = 2;
             item(40)[ItemField::OnlyRole1] = -1;
             item(40)[ItemField::OnlyRole2] = -1;
         },
         ItemKind::Manual, browse, {'9'}, {42}, {1}},
        {"equipment tab 2 keeps the armour",
         [] {
             fillBag({{30, 1}, {31, 2}, {32, 1}});
             makeEquipment(30, EquipSlot::Weapon);
             makeEquipment(31, EquipSlot::Armour);
             makeEquipment(32, EquipSlot::Mount);
         },
         ItemKind::Equipment, browse, {'2'}, {31}, {2}},
        {"a caller's filter chooses and counts",
         [] { fillBag({{1, 1}, {2, 1}, {3, 1}, {4, 1}}); }, -1,
         [](CObjPanelItem& p) { return p.chooseItemFiltered(evenItemsFilter); }, {}, {2, 4}, {7, 7}},
        {"the tabs narrow a caller's filter and never widen it",
         [] {
             // The filter keeps the even 30 and 32, tab 1 keeps the weapons 30 and 31, and only 30
             // passes both. 31 would show up if the tab replaced the filter.
             fillBag({{30, 1}, {31, 1}, {32, 1}});
             for (int n : {30, 31, 32})
                 makeEquipment(n, n == 32 ? EquipSlot::Armour : EquipSlot::Weapon);
         },
         ItemKind::Equipment, [](CObjPanelItem& p) { return p.chooseItemFiltered(evenItemsFilter); }, {'1'}, {30}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are set up once for the whole test, so kinds and prices changed by an
        // earlier case stay changed. A new case must set every field it depends on.
        c.setUp();
        CObjPanelItem panel(int16_t(c.category), nullptr);
        std::vector<int> script = c.keysFirst;
        script.push_back(kEscape);
        uint32_t t = 20;
        for (int key : script) {
            after(t, [this, key] { ui().tapKey(key); });
            t += 20;
        }
        EXPECT_EQ(c.run(panel), -1);
        EXPECT_EQ(listed(panel), c.items);
        EXPECT_EQ(counts(panel), c.counts);
        EXPECT_EQ(panel.count, int32_t(c.items.size()));
    }
}

// The buttons keep their pictures, places and states after the loop has ended, so they can be
// examined once browse() returns.
TEST_F(PanelItemTest, TheGridShowsIconsOfTheListAndTheTabsTheirNumbers)
{
    fillBag({{30, 1}, {31, 1}});
    makeEquipment(30, EquipSlot::Weapon);
    makeEquipment(31, EquipSlot::Armour);
    CObjPanelItem panel(ItemKind::Equipment, nullptr);
    keys({kEscape});
    panel.browse();
    // Five rows of ten cells; both sizes are asserted since the lines below index into them.
    ASSERT_EQ(panel.grid.size(), 5u);
    ASSERT_EQ(panel.grid[0].size(), 10u);
    const CObjButton* first = panel.grid[0][0];
    // An item's icon is its number added to a base: 4131 + 30 = 4161.
    EXPECT_EQ(first->getPictureId(0), 4131 + 30);
    EXPECT_EQ(first->getX(), 22 + 132);
    EXPECT_EQ(first->getY(), 70);
    EXPECT_EQ(first->getState(), CObjButton::STATE_HOVER); // the selection
    EXPECT_EQ(panel.grid[0][1]->getState(), CObjButton::STATE_NORMAL);
    // Two items fill cells 0 and 1; the cells after the list's end are hidden.
    EXPECT_FALSE(panel.grid[0][2]->isVisible());
    ASSERT_EQ(panel.subTabs.size(), 3u);
    EXPECT_EQ(panel.subTabs[2]->getButton()->getHotKey(), '3');
    EXPECT_EQ(panel.subTabs[2]->getX(), 22 + 7);
    // Tabs are 42 pixels apart from y 233 on, so the third stands at 317.
    EXPECT_EQ(panel.subTabs[2]->getY(), 233 + 2 * 42);
}

TEST_F(PanelItemTest, TheManualsNineTabsStandInTwoColumnsStartingOnTheSameRow)
{
    CObjPanelItem panel(ItemKind::Manual, nullptr);
    keys({kEscape});
    panel.browse();
    ASSERT_EQ(panel.subTabs.size(), 9u);
    for (size_t n = 0; n < 9; ++n) {
        SCOPED_TRACE(n + 1);
        // Tabs 1 to 5 fill the first column and 6 to 9 the second. Tab 6 (n = 5) is back on row 0
        // at y 233, 42 pixels to the right of tab 1.
        const size_t row = n < 5 ? n : n - 5;
        EXPECT_EQ(panel.subTabs[n]->getX(), 22 + (n < 5 ? 7 : 49));
        EXPECT_EQ(panel.subTabs[n]->getY(), 233 + 42 * int(row));
    }
}

// Right and Left move by one entry, Up and Down by a row of ten, the page keys by the five rows
// shown. Moves past the end stop at the last entry, and the rows scroll just far enough to show
// the selection.
TEST_F(PanelItemTest, KeysMoveTheSelectionWithinTheList)
{
    std::vector<std::pair<int, int>> many;
    for (int n = 1; n <= 70; ++n)
        many.emplace_back(n, 1);
    struct Case {
        int entries;
        std::vector<int> keys;
        int selected, topRow;
    };
    // The third case goes from 0 to 50, then stops at 69, the last entry, in row 6. Rows 2 to 6
    // are then shown, and Up to 59 in row 5 stays within them, so topRow remains 2.
    const std::vector<Case> cases = {
        {13, {kRight, kRight, kRight, kRight, kRight, kDown}, 12, 0}, // fewer than 10 follow: the last
        {70, {SDLK_PAGEDOWN}, 50, 1},                                 // row 5 becomes the last one shown
        {70, {SDLK_PAGEDOWN, SDLK_PAGEDOWN, kUp}, 59, 2},
        {70, {kLeft, kUp, SDLK_PAGEUP}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        fillBag(std::vector<std::pair<int, int>>(many.begin(), many.begin() + c.entries));
        CObjPanelItem panel(-1, nullptr);
        std::vector<int> script = c.keys;
        script.push_back(kEscape);
        uint32_t t = 20;
        for (int key : script) {
            after(t, [this, key] { ui().tapKey(key); });
            t += 20;
        }
        panel.browse();
        EXPECT_EQ(panel.selected, c.selected);
        EXPECT_EQ(panel.topRow, c.topRow);
    }
}

TEST_F(PanelItemTest, ThePointerSelectsTheCellItEnters)
{
    fillBag({{1, 1}, {2, 1}, {3, 1}});
    CObjPanelItem panel(-1, nullptr);
    // Cells are 42 pixels wide from x 154 on: x 258 lies in column 2 and y 90 in row 0. The second
    // move, to column 5, enters a cell with no item and must leave the selection alone.
    after(20, [this] { ui().moveMouse(22 + 132 + 2 * 42 + 20, 70 + 20); });
    after(40, [this] { ui().moveMouse(22 + 132 + 5 * 42 + 20, 70 + 20); }); // beyond the list
    keys({kEscape}, 60);
    panel.browse();
    EXPECT_EQ(panel.selected, 2);
}

// With no entries the selection is -1, and the text methods must answer with nothing rather than
// look up an item. Return and Down have nothing to act on, so the loop goes on until Escape.
TEST_F(PanelItemTest, AnEmptyListShowsNothingAndOnlyEscapeLeaves)
{
    fillBag({});
    CObjPanelItem panel(-1, nullptr);
    keys({kReturn, kDown, kEscape});
    EXPECT_EQ(panel.browse(), -1);
    EXPECT_EQ(panel.count, 0);
    EXPECT_EQ(panel.selected, -1);
    EXPECT_EQ(panel.totalRows, 0);
    EXPECT_TRUE(panel.informationLines().empty());
    EXPECT_EQ(panel.detailText(), "");
    for (const auto& row : panel.grid)
        for (const CObjButton* button : row)
            EXPECT_FALSE(button->isVisible());
}

TEST_F(PanelItemTest, ChoosingReturnsTheItemUnlessOnlyLooking)
{
    fillBag({{5, 1}, {6, 1}});
    {
        CObjPanelItem panel(-1, nullptr);
        keys({kRight, kReturn});
        // The answer is the item's number, 6, not its place in the list.
        EXPECT_EQ(panel.chooseItem(false), 6);
    }
    {
        CObjPanelItem panel(-1, nullptr);
        // When only looking, neither Return closes the panel; it takes the Escape, which answers
        // -1.
        keys({kReturn, kRight, kReturn, kEscape});
        EXPECT_EQ(panel.chooseItem(true), -1);
    }
}

TEST_F(PanelItemTest, APanelDeletedWhileItRunsAnswersMinusTwo)
{
    fillBag({{5, 1}});
    // Made with new because the queued callback deletes it in the middle of its own loop. browse()
    // then has to answer -2 without touching the object again, and the test must not use the
    // pointer afterwards either.
    auto* panel = new CObjPanelItem(-1, nullptr);
    after(20, [panel] { delete panel; });
    EXPECT_EQ(panel->browse(), -2);
}

TEST_F(PanelItemTest, APanelWithAParentHasNoBackgroundAndTakesNoFocus)
{
    fillBag({{5, 1}});
    // The board must be on disk for the first panel to have a surface; that makes the missing
    // surface of the child below a result of its parent and not of a missing picture.
    const std::string board = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板G.png";
    writeSolidPicture(folder().file(board), 595, 480, 30, 30, 30);
    CObjPanelItem alone(-1, nullptr);
    keys({kEscape});
    alone.browse();
    EXPECT_NE(alone.getSurface(), nullptr);
    EXPECT_EQ(alone.getX(), 22);
    EXPECT_EQ(alone.getLayer(), LAYER_PANELS);

    CObjPanelItem child(-1, root());
    // A child panel takes no focus, so its loop is ended directly here and not by a key.
    after(20, [&child, this] {
        EXPECT_FALSE(child.isFocused());
        child.end_modal_loop();
    });
    child.browse();
    EXPECT_EQ(child.getSurface(), nullptr);
    EXPECT_EQ(child.getX(), 0);
    // -1 is no layer: a child does not enter one of its own.
    EXPECT_EQ(child.getLayer(), -1);
}

// ---------------------------------------------------------------------------
// What the panel writes

TEST_F(PanelItemTest, TheInformationLinesFollowTheMode)
{
    // Silver is a bag item like the others, and its count is the money shown as 现有银两.
    fillBag({{5, 3}, {kSilverItem, 40}});
    item(5)[ItemField::Price] = 12;
    const std::string description = "一块硬饼";
    // Only the text's own bytes are copied, without an ending zero, so the description ends in the
    // right place only while the rest of the field is still empty.
    std::memcpy(item(5).text(ItemField::Description), description.data(), description.size());
    {
        CObjPanelItem panel(-1, nullptr);
        keys({kEscape});
        panel.browse();
        EXPECT_EQ(panel.informationLines(), (std::vector<std::string>{"持有数量:3", description}));
    }
    {
        CObjPanelItem panel(-1, nullptr);
        keys({kEscape});
        panel.sell();
        // Selling puts the price and the silver where browsing has the description.
        EXPECT_EQ(panel.informationLines(),
                  (std::vector<std::string>{"持有数量:3", "出售价格:12", "现有银两:40"}));
    }
    {
        ShopRecord& shop = gameData.ShopTable[0];
        shop[ShopField::ItemFirst] = 5;
        shop[ShopField::StockFirst] = 9;
        // 40000 does not fit a signed 16-bit field and is stored as -25536. The panel has to read
        // the price as unsigned to write 40000 again.
        shop[ShopField::PriceFirst] = int16_t(uint16_t(40000));
        for (int i = 1; i < 5; ++i)
            shop[ShopField::ItemFirst + i] = -1;
        CObjPanelItem panel(-1, nullptr);
        // Return dismisses the shopkeeper's greeting; only then does Escape reach the panel.
        keys({kReturn, kEscape});
        panel.buy(0, 3);
        EXPECT_EQ(panel.informationLines(),
                  (std::vector<std::string>{"持有数量:3", "出售价格:40000", "库存数量:9", "现有银两:40"}));
    }
}

// A category has its title over the board's plate, which names the bag; a
// shop's goods of every kind and the bag's goods of every kind offered for
// sale have titles of their own.  There the information card holds the
// prices, and the item's description stands in the column below it.
TEST_F(PanelItemTest, TheShopAndTheSellerHaveTheirOwnTitleAndTheDescriptionBelowTheCard)
{
    fillBag({{5, 3}, {kSilverItem, 40}});
    item(5)[ItemField::Kind] = ItemKind::Medicine;
    item(5)[ItemField::Price] = 12;
    const std::string description = "一块硬饼";
    std::memcpy(item(5).text(ItemField::Description), description.data(), description.size());
    ShopRecord& shop = gameData.ShopTable[0];
    shop[ShopField::ItemFirst] = 5;
    shop[ShopField::StockFirst] = 9;
    shop[ShopField::PriceFirst] = 20;
    for (int i = 1; i < 5; ++i)
        shop[ShopField::ItemFirst + i] = -1;
    const std::string pictures = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/";
    // The board and each title get a colour of their own, so a single pixel of the finished
    // background tells which title, if any, was laid on it.
    writeSolidPicture(folder().file(pictures + "底图/队伍信息栏底板G.png"), 595, 480, 30, 30, 30);
    writeSolidPicture(folder().file(pictures + "标题贴图/logo-商店.png"), 150, 34, 200, 0, 0);
    writeSolidPicture(folder().file(pictures + "标题贴图/logo-出售.png"), 150, 34, 0, 200, 0);
    writeSolidPicture(folder().file(pictures + "标题贴图/logo-C44丹药.png"), 150, 34, 0, 0, 200);

    const struct {
        const char* what;
        int category;
        std::function<void(CObjPanelItem&)> run;
        std::array<int, 3> title;
        // The title follows the category where there is one, but the place of the description
        // follows the mode: medicine offered for sale has the medicine title and still the
        // description below.
        bool descriptionBelow;
    } cases[] = {
        {"looking at every kind", -1, [this](CObjPanelItem& p) { keys({kEscape}); p.browse(); }, {30, 30, 30}, false},
        {"looking at medicine", 3, [this](CObjPanelItem& p) { keys({kEscape}); p.browse(); }, {0, 0, 200}, false},
        // The shop's greeting first.
        {"a shop", -1, [this](CObjPanelItem& p) { keys({kReturn, kEscape}); p.buy(0, 3); }, {200, 0, 0}, true},
        {"selling every kind", -1, [this](CObjPanelItem& p) { keys({kEscape}); p.sell(); }, {0, 200, 0}, true},
        {"selling medicine", 3, [this](CObjPanelItem& p) { keys({kEscape}); p.sell(); }, {0, 0, 200}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPanelItem panel(int16_t(c.category), nullptr);
        c.run(panel);
        ASSERT_NE(panel.getSurface(), nullptr);
        // The panel's own surface is read, not the screen, so texts drawn later cannot cover the
        // title.
        const ZYR_COLOR title = panel.getSurface()->getPixel(10, 10);
        EXPECT_EQ((std::array<int, 3>{title.red, title.green, title.blue}), c.title);
        // The screen is blackened first, so light pixels in the strip can come only from this
        // draw.
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        panel.draw();
        int light = 0;
        // A strip of 120 by 22 pixels in the column below the card. The board's red is 30, so a
        // red above 160 there means pale lettering.
        for (int y = 150; y < 172; ++y)
            for (int x = panel.getX() + 5; x < panel.getX() + 125; ++x)
                light += pixel(x, y)[0] > 160 ? 1 : 0;
        EXPECT_EQ(light > 0, c.descriptionBelow);
    }
}

// The pale information card under the name comes with an item to write on
// it: a page that holds none (no manual in the bag) shows the bare board.
TEST_F(PanelItemTest, TheInformationCardIsLaidWithAnItemOnly)
{
    const std::string board = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板G.png";
    writeSolidPicture(folder().file(board), 595, 480, 30, 30, 30);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "an item" : "none");
        // Both branches name the vector type because a bare braced list cannot stand in a
        // conditional expression.
        fillBag(held ? std::vector<std::pair<int, int>>{{5, 1}} : std::vector<std::pair<int, int>>{});
        CObjPanelItem panel(-1, nullptr);
        keys({kEscape});
        panel.browse();
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        panel.draw();
        const std::array<int, 3> inside = pixel(panel.getX() + 115, panel.getY() + 130);
        // The same point shows the card's pale colour with an item and the board's 30, 30, 30
        // without one.
        EXPECT_EQ(inside, held ? (std::array<int, 3>{238, 226, 198}) : (std::array<int, 3>{30, 30, 30}));
    }
}

// The expected texts are put together from the same text functions the game has. What is tested is
// which parts a kind of item gets, their order and how they are joined, not the wording of each
// part.
TEST_F(PanelItemTest, DetailTextsByKind)
{
    constexpr int kMap = 182, kWeapon = 30, kManual = 40, kStory = 41, kMedicine = 5;
    makeEquipment(kWeapon, EquipSlot::Weapon);
    item(kWeapon)[ItemField::AddAttack] = 6;
    makeManual(kManual, 12);
    setArtName(12, "青禾拳");
    setArtName(13, "追风腿");
    // The link is kept with art 13, which names 12 as its trigger. To write the line on a manual
    // of art 12, the panel must therefore look through the other arts for those pointing at it.
    art(13)[SkillField::TriggerArt] = 12;
    art(13)[SkillField::TriggerChance] = 15;
    // An effect text for art 12 is what brings the Ctrl hint and the Ctrl view into play; the next
    // test takes it away.
    art(12)[SkillField::UseText] = 21;
    setTalks({{21, "一拳打出"}});
    item(kStory)[ItemField::Kind] = ItemKind::Story;
    item(kMap)[ItemField::Kind] = ItemKind::Story;
    const std::string description = "一张地图";
    std::memcpy(item(kMap).text(ItemField::Description), description.data(), description.size());
    // The order matters: the numbers 0 to 4 given to detail() below are places in this bag.
    fillBag({{kMap, 1}, {kWeapon, 1}, {kManual, 1}, {kStory, 1}, {kMedicine, 1}});
    // The four coordinates all differ, so a mix-up of world and scene, or of x and y, would show
    // in the text.
    header()[StateWord::worldX] = 237;
    header()[StateWord::worldY] = 233;
    header()[StateWord::sceneX] = 13;
    header()[StateWord::sceneY] = 25;

    CObjPanelItem panel(-1, nullptr);
    keys({kEscape});
    panel.browse();
    // Sets the selection directly: the loop is over, and detailText() works from the panel's
    // fields and the game's present state each time it is called.
    auto detail = [&panel](int entry) {
        panel.selected = entry;
        return panel.detailText();
    };
    // trimRichText works on the characters in place, and a shortened text ends at a zero. The copy
    // through c_str() drops whatever lies behind it, which a std::string would otherwise keep in
    // its length.
    auto tidy = [](std::string text) {
        trimRichText(text.data());
        return std::string(text.c_str());
    };
    header()[StateWord::currentPlace] = Place::WorldMap;
    EXPECT_EQ(detail(0), "当前坐标：(237, 233)");
    header()[StateWord::currentPlace] = Place::Scene;
    EXPECT_EQ(detail(0), "当前坐标：(13, 25)");
    header()[StateWord::currentPlace] = Place::Battle;
    // In battle there are no coordinates to give, so the text falls back to the last information
    // line, the item's description.
    EXPECT_EQ(detail(0), description); // no detail built: the last information line

    const std::string weapon = tidy(std::string(getItemEffectText(kWeapon)) + "#" + getItemAttributeText(kWeapon) +
                                    "#" + getWeaponComboText(kWeapon) + "#" + getItemSuitText(kWeapon));
    EXPECT_EQ(detail(1), weapon);

    const std::string effect = getItemEffectText(kManual);
    const std::string attributes = getItemAttributeText(kManual);
    const std::string combos = getSkillComboText(12);
    const std::string comprehension = getSkillComprehendText(12);
    // The art that does the triggering is named in colour 240, its chance of 15% in colour 5.
    const std::string triggers = "#" + richColour(240) + "追风腿    " + richColour(5) + "15% ";
    EXPECT_EQ(detail(2), tidy(effect + triggers + "#" + attributes + "#" + combos + "#" + comprehension + "#" +
                              richColour(20) + "按住Ctrl或鼠标中键显示武功装备/使用效果"));
    // The modifiers are looked up when the text is made, so the same entry changes its text with
    // no key message and no loop running.
    ui().input().mods = KMOD_LCTRL;
    EXPECT_EQ(detail(2), tidy(richColour(240) + "青禾拳：#" + getSkillEffectText(12)));
    // Ctrl is let go first so that the middle button is tested by itself; it is let go in turn
    // before the next entries are read.
    ui().input().mods = KMOD_NONE;
    ui().input().buttons = SDL_BUTTON(SDL_BUTTON_MIDDLE);
    EXPECT_EQ(detail(2), tidy(richColour(240) + "青禾拳：#" + getSkillEffectText(12)));
    ui().input().buttons = 0;

    EXPECT_EQ(detail(3), ""); // a story item without description: the empty last line
    const std::string medicine = tidy(std::string(getItemEffectText(kMedicine)) + "#" + getItemAttributeText(kMedicine));
    EXPECT_EQ(detail(4), medicine);
}

TEST_F(PanelItemTest, AManualWithoutEffectTextsNamesNoCtrlView)
{
    makeManual(40, 12);
    // With both text numbers 0 the art has no effect to describe. The hint must go and Ctrl must
    // change nothing, or the player would be sent to an empty view.
    art(12)[SkillField::UseText] = 0;
    art(12)[SkillField::PassiveText] = 0;
    fillBag({{40, 1}});
    CObjPanelItem panel(-1, nullptr);
    keys({kEscape});
    panel.browse();
    const std::string plain = panel.detailText();
    ui().input().mods = KMOD_LCTRL;
    EXPECT_EQ(panel.detailText(), plain);
    EXPECT_EQ(plain.find("按住Ctrl"), std::string::npos);
}

// Overfills both views: many triggering arts for the plain one, a very long effect text for the
// Ctrl one. Each has to stay within the panel's buffer.
TEST_F(PanelItemTest, ALongDetailTextIsCutAtACharacterBoundary)
{
    makeManual(40, 12);
    // 1400 single bytes and 350 two-byte characters make an effect text of 2100 bytes.
    setTalks({{21, std::string(1400, 'x') + std::string(700, '\xB0')}});
    art(12)[SkillField::PassiveText] = 21;
    art(12)[SkillField::Kind] = ArtKind::Internal;
    // 287 arts, 13 to 299, all trigger art 12, and each adds its own line to the manual's detail.
    for (int a = 13; a < 300; ++a) {
        setArtName(a, "追风腿追风");
        art(a)[SkillField::TriggerArt] = 12;
    }
    fillBag({{40, 1}});
    CObjPanelItem panel(-1, nullptr);
    keys({kEscape});
    panel.browse();
    const std::string text = panel.detailText();
    // One byte of the buffer is kept for the ending zero.
    EXPECT_LE(text.size(), size_t(CObjPanelItem::kTextBufferBytes - 1));
    // Whole characters and whole colour switches (byte 27 and its colour) only.
    size_t at = 0;
    while (at < text.size())
        at += static_cast<unsigned char>(text[at]) == 27 || static_cast<unsigned char>(text[at]) >= 128 ? 2 : 1;
    // A text cut in the middle of a pair makes the last step overshoot: with 10 bytes and a lone
    // first half at 9, at would end on 11.
    EXPECT_EQ(at, text.size());
    ui().input().mods = KMOD_LCTRL;
    EXPECT_LE(panel.detailText().size(), size_t(CObjPanelItem::kTextBufferBytes - 1));
}

// ---------------------------------------------------------------------------
// The event rows' panels

TEST_F(PanelItemTest, TheForgingPanelShowsItsCaptionAndCancelsAsMinusOne)
{
    fillBag({{30, 1}, {32, 1}});
    makeEquipment(30, EquipSlot::Weapon);
    makeEquipment(32, EquipSlot::Weapon);
    // chooseItemWithCaption makes the panel itself and returns only when it is done, so the test
    // gets hold of it as the focused object while the loop runs.
    after(30, [this] {
        const auto* panel = dynamic_cast<const CObjPanelItem*>(currentFocusedObj);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->category, ItemKind::Equipment);
        EXPECT_EQ(std::vector<int>(panel->items.begin(), panel->items.end()), (std::vector<int>{30, 32}));
        bool captioned = false;
        // The caption is a message box among the panel's children, found by its text and its
        // height on the screen.
        for (uint32_t id : panel->childIds())
            if (const auto* box = dynamic_cast<const CObjMsgBox*>(get_object_by_id(id)))
                captioned = captioned || (box->getText() == std::string("请选择用于打造的装备") && box->getY() == 40);
        EXPECT_TRUE(captioned);
        ui().tapKey(kEscape);
    });
    EXPECT_EQ(chooseItemWithCaption(ItemKind::Equipment, "请选择用于打造的装备", evenItemsFilter), -1);
    // Key times count from now, after the first call has returned. Both items pass the filter, so
    // Right selects 32 and Return chooses it.
    keys({kRight, kReturn});
    EXPECT_EQ(chooseItemWithCaption(ItemKind::Equipment, "请选择用于打造的装备", evenItemsFilter), 32);
}

TEST_F(PanelItemTest, TheShopGreetsWithTalk2974AndTheShopkeepersHead)
{
    fillBag({});
    setRoleName(3, "钱掌柜");
    after(30, [this] {
        bool greeted = false;
        // The layer is a linked list between two fixed end nodes that carry no object, so the walk
        // starts after the head and stops at the tail.
        for (const ListNode* n = DrawLayer[LAYER_DIALOGUE].head.next; n != &DrawLayer[LAYER_DIALOGUE].tail;
             n = n->next) {
            const auto* box = dynamic_cast<const CObjMsgBox*>(static_cast<ZYR_Object*>(n->data));
            // It must be a dialogue spoken by role 3, the one passed to openShop, with the words
            // of talk 2974 from the base fixture.
            greeted = greeted || (box && box->isDialogue() && box->getSpeaker() == 3 &&
                                  std::string(box->getText()).find("看看有什么需要的") != std::string::npos);
        }
        EXPECT_TRUE(greeted);
        // Closes the greeting at 30 ms, so that the Escape at 60 ms goes to the goods panel and
        // ends openShop.
        ui().tapKey(kReturn);
    });
    keys({kEscape}, 60);
    openShop(0, 3);
}

// ---------------------------------------------------------------------------
// Texts a player's file brings

namespace {

// Whether a file was opened while it lives (inotify: nothing in the program
// under test is changed to tell).
class OpenWatch {
public:
    // Non-blocking, so that opened() answers at once when nothing has happened.
    explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK))
    {
        EXPECT_GE(fd_, 0);
        // The file has to exist already, as a watch cannot be put on a missing path, and only what
        // happens after this point is reported.
        EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS), 0);
    }
    ~OpenWatch() { close(fd_); }
    // Reading takes the waiting events away, so a second call would tell only of what came after
    // the first. With no event waiting, read fails and the answer is false.
    bool opened() const
    {
        // The kernel writes inotify_event records into the buffer, hence the alignment.
        alignas(inotify_event) char events[4096];
        return read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

} // namespace

// The names and descriptions a loaded slot (or a replay) brings are drawn as
// they are: a picture path between backticks in them is never read, at no
// frame.  The data folder's own texts (its new game's) keep their marks, a
// picture among them.
TEST_F(PanelItemTest, ItemTextsFromAPlayersFileAreDrawnPlainAndReadNoPicture)
{
    writeSolidPicture(folder().file("replay/b.png"), 16, 16, 250, 250, 250);
    const std::string path = "`replay/b.png`";
    setItemName(5, "饼");
    setItemName(7, path); // the data folder's own, with its picture
    // Must come after item 7 gets its name and before item 5 gets the same one: the texts kept
    // here are those that may go on showing pictures.
    keepOwnRecordTexts({gameData.ItemTable, gameData.itemCount}, {gameData.SkillTable, gameData.skillCount},
                       {gameData.SceneTable, gameData.sceneCount});
    fillBag({{5, 1}, {7, 1}});

    // A slot saved with item names and a description naming the picture,
    // loaded as a player would be handed it.
    ASSERT_TRUE(openChineseConverters());
    // The index is built from the small game's own counts, so that the saved slot and the loader
    // agree on where each kind of record lies.
    const std::vector<uint8_t> index = encodeRecordSections(gameData.roleCount, gameData.itemCount,
                                                            gameData.sceneCount, gameData.skillCount,
                                                            gameData.shopCount);
    folder().write("resource/Ranger.idx", std::string(index.begin(), index.end()));
    for (uint32_t n = 0; n < gameData.roleCount; ++n)
        for (const std::string& file : {actionSetIndexFile(actionSetOf(role(int(n)))),
                                        actionSetDataFile(actionSetOf(role(int(n))))})
            folder().write(file, "");
    writeScript(u8"加载存档后的处理", u8"$结果 <-- $参数1\n");
    // The files above were written behind the cache's back; an earlier answer that one was missing
    // would otherwise still hold.
    clearFileExistsCache();
    // Item 5 now carries the very text of item 7, but only after the data folder's texts were
    // kept. The difference in treatment can thus come only from where a text belongs, not from
    // what it says.
    setItemName(5, path);
    const std::string description = "看`replay/b.png`";
    std::memcpy(item(6).text(ItemField::Description), description.data(), description.size());
    fillBag({{5, 1}, {6, 1}, {7, 1}});
    ASSERT_EQ(writeSaveSlot(1), 0);
    // The name is put back before loading, so the path found in it afterwards can only have come
    // from the slot.
    setItemName(5, "饼");
    ASSERT_EQ(loadGame(1, 1, 1), 0);
    // Loading leaves the name as the slot has it, backticks and all, so the cases below test the
    // drawing and not a cleaned name.
    ASSERT_EQ(std::string(item(5).textOf(ItemField::Name, kItemNameBytes)), path);

    const struct {
        const char* what;
        std::initializer_list<int> keys; // to the item selected when the bag is drawn
        int item;
        bool read; // whether the picture is read
    } cases[] = {
        {"the slot's item name naming a picture", {kEscape}, 5, false},
        {"the slot's description naming a picture", {kRight, kEscape}, 6, false},
        {"the data folder's own name naming a picture", {kRight, kRight, kEscape}, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Placed before the panel is made, so that a read in any frame of browse() counts as well
        // as one in the last draw.
        const OpenWatch watch(folder().file("replay/b.png"));
        CObjPanelItem panel(-1, nullptr);
        keys(c.keys);
        panel.browse();
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        panel.draw();
        // Makes sure the keys reached the intended item. Item 7 is in the bag in all three cases,
        // yet its picture is to be read only when it is the one selected.
        EXPECT_EQ(panel.items[size_t(panel.selected)], c.item);
        EXPECT_EQ(watch.opened(), c.read);
    }
}
