// The bag panel's transactions by injected input: sales and purchases with
// their limits (stock, silver, the 65535 of a bag slot, prices above 32767,
// twin shop slots), and using items through the member chooser.
#include "screens/menus/menus_fixture.h"

#include "screens/menus/panel_item.h"
#include "script/velt_test_support.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_picbox.h"
#include "ui/widgets/obj_toggle_button.h"
#include "world/events/event_state.h"
#include "world/rules/bag.h"

#include <array>

namespace {

// Each test sets the bag, the item records and shop 0 directly, queues key presses, and then
// enters the panel's sell(), buy() or browse(), which returns only when the panel is done.
// Callbacks queued beforehand look at the panel while it runs, for instance at its member chooser.
// Afterwards the bag, the stock and the notices are compared with sums worked out by hand. Uses of
// an item are counted from what the item script prints, so those tests run the panel inside
// captureOutput().
constexpr int kGoods = 5;
constexpr int kOther = 6;

// Both goods get the same name and kind, so a test can tell them apart only by number. Every ware
// of shop 0 starts as -1, an empty slot, and a test fills just the slots it needs.
class TransactionTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        for (int n : {kGoods, kOther}) {
            setItemName(n, "干粮");
            item(n)[ItemField::Kind] = ItemKind::Medicine;
        }
        for (int i = 0; i < kShopWares; ++i)
            gameData.ShopTable[0][ShopField::ItemFirst + i] = -1;
    }
    // Notices become floating boxes, read back with notices(): Ctrl held
    // (without a key message).
    void holdCtrl()
    {
        // Both the key and the modifier mask are set, so code that asks for either one finds Ctrl
        // held.
        ui().input().press(SDLK_LCTRL);
        ui().input().mods = KMOD_LCTRL;
    }
    static void shopSlot(int slot, int item, int inStock, int price)
    {
        ShopRecord& shop = gameData.ShopTable[0];
        shop[ShopField::ItemFirst + slot] = int16_t(item);
        shop[ShopField::StockFirst + slot] = int16_t(inStock);
        // The price keeps its 16 bits in a signed field: 40000 is stored as -25536, and a reader
        // must turn it back to unsigned before it calculates.
        shop[ShopField::PriceFirst + slot] = int16_t(uint16_t(price));
    }
    static int stockOf(int slot) { return gameData.ShopTable[0][ShopField::StockFirst + slot]; }
    // Queues the keys, notes the notices shown just before the last key.
    std::vector<std::pair<std::string, int>> shown;
    // Keys go out at 20, 40, 60 and so on. The notices are read just before the last key, so that
    // key should be the one that closes the panel. An empty list queues nothing and leaves the
    // earlier notices in place.
    void keysNoting(std::vector<int> list)
    {
        uint32_t t = 20;
        for (size_t i = 0; i < list.size(); ++i) {
            const int key = list[i];
            const bool last = i + 1 == list.size();
            after(t, [this, key, last] {
                if (last)
                    shown = notices();
                ui().tapKey(key);
            });
            t += 20;
        }
    }
    // Counts the script's printed calls for one member and one item, each with an amount of 1. The
    // spaces around the numbers keep item 4 from matching item 40.
    static int calls(const std::string& log, int role, int itemNumber)
    {
        const std::string call = utf8(u8"用 ") + std::to_string(role) + " " + std::to_string(itemNumber) + " 1 ";
        int n = 0;
        for (size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1))
            ++n;
        return n;
    }
};

} // namespace

TEST_F(TransactionTest, SellingThreeAtFiftyPaysOneHundredAndFifty)
{
    holdCtrl();
    fillBag({{kGoods, 10}});
    item(kGoods)[ItemField::Price] = 50;
    CObjPanelItem panel(-1, nullptr);
    // Return picks the entry, Backspace clears the amount offered, 3 is typed and Return confirms.
    // That leaves 10 - 3 = 7 goods and pays 3 * 50 = 150; the bag held no silver, so it gets a new
    // slot after the goods.
    keysNoting({kReturn, kBackspace, '3', kReturn, kEscape});
    panel.sell();
    EXPECT_EQ(bag(), (std::vector<std::pair<int, int>>{{kGoods, 7}, {kSilverItem, 150}}));
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{"获得银两 150", TIP_ITEM}}));
}

TEST_F(TransactionTest, PurchasesTakeStockAndPriceFromTheEntrysOwnSlot)
{
    holdCtrl();
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> slots; // item, stock, price
        int silver;
        std::vector<int> keys;
        // Compared slot by slot from slot 0, so a slot that sells out is still checked here
        // although its entry is gone from listedAfter.
        std::vector<int> stockAfter;
        std::vector<std::pair<int, int>> bagAfter;
        std::vector<int> listedAfter;
        std::string notice;
    };
    // The twins show why an entry must remember its slot. In the second case the only entry
    // belongs to slot 1, so two units cost 2 * 9 = 18 and leave 82 silver and a stock of 2; slot 0
    // would have charged 10. In the last case 65535 - 40000 leaves 25535, which holds only if
    // price and silver are both read as unsigned.
    const std::vector<Case> cases = {
        {"the whole stock of a slot: the entry leaves the list",
         {{kGoods, 3, 10}, {kOther, 2, 4}}, 100, {kReturn, kBackspace, '3', kReturn}, {0, 2},
         {{kSilverItem, 70}, {kGoods, 3}}, {kOther}, "失去银两 30"},
        {"a sold-out twin before the entry: its own slot pays and loses",
         {{kGoods, 0, 5}, {kGoods, 4, 9}}, 100, {kReturn, kBackspace, '2', kReturn}, {0, 2},
         {{kSilverItem, 82}, {kGoods, 2}}, {kGoods}, "失去银两 18"},
        {"two twins in stock: the second entry buys from the second slot",
         {{kGoods, 1, 5}, {kGoods, 4, 9}}, 100, {kRight, kReturn, kBackspace, '2', kReturn}, {1, 2},
         {{kSilverItem, 82}, {kGoods, 2}}, {kGoods, kGoods}, "失去银两 18"},
        {"a price above 32767 is a price, not a gift",
         {{kGoods, 2, 40000}}, 65535, {kReturn, kReturn}, {1}, {{kSilverItem, 25535}, {kGoods, 1}}, {kGoods},
         "失去银两 40000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears all wares first, or slots filled by the case before would still be on sale.
        for (int i = 0; i < kShopWares; ++i)
            shopSlot(i, -1, 0, 0);
        for (size_t i = 0; i < c.slots.size(); ++i)
            shopSlot(int(i), c.slots[i][0], c.slots[i][1], c.slots[i][2]);
        fillBag({{kSilverItem, c.silver}});
        CObjPanelItem panel(-1, nullptr);
        std::vector<int> script = c.keys; // Ctrl held: the greeting does not wait
        script.push_back(kEscape);
        keysNoting(script);
        // The first argument is the shop's record, the second the role who speaks as its keeper.
        panel.buy(0, 3);
        for (size_t i = 0; i < c.stockAfter.size(); ++i)
            EXPECT_EQ(stockOf(int(i)), c.stockAfter[i]) << "slot " << i;
        EXPECT_EQ(bag(), c.bagAfter);
        EXPECT_EQ(std::vector<int>(panel.items.begin(), panel.items.end()), c.listedAfter);
        EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{c.notice, TIP_ITEM}}));
        runFor(5000); // the floating notices go
    }
}

TEST_F(TransactionTest, APurchaseTheSilverDoesNotCoverIsRefusedByTheShopkeeper)
{
    shopSlot(0, kGoods, 5, 10);
    fillBag({{kSilverItem, 5}});
    setRoleName(3, "钱掌柜");
    CObjPanelItem panel(-1, nullptr);
    // Ctrl is not held here, so the first Return answers the greeting, the second picks the entry
    // and the third confirms one unit at 10, with only 5 silver in the bag.
    keys({kReturn, kReturn, kReturn});
    bool refused = false;
    after(100, [this, &refused, &panel] {
        // Walks the dialogue layer between its two end nodes, which carry no object. The cast
        // passes over whatever is not a message box, and one match among several boxes is enough.
        for (const ListNode* n = DrawLayer[LAYER_DIALOGUE].head.next; n != &DrawLayer[LAYER_DIALOGUE].tail;
             n = n->next) {
            const auto* box = dynamic_cast<const CObjMsgBox*>(static_cast<ZYR_Object*>(n->data));
            refused = refused || (box && box->getSpeaker() == 3 && box->getText() == std::string("你的银两不够。"));
        }
        EXPECT_FALSE(panel.isVisible());
        // Answers the refusal, so that the Escape at 140 reaches the panel and ends the purchase.
        ui().tapKey(kReturn);
    });
    keys({kEscape}, 140);
    panel.buy(0, 3);
    EXPECT_TRUE(refused);
    EXPECT_EQ(bag(), (std::vector<std::pair<int, int>>{{kSilverItem, 5}}));
    EXPECT_EQ(stockOf(0), 5);
}

TEST_F(TransactionTest, NoSaleNorPurchasePassesWhatABagSlotHolds)
{
    holdCtrl();
    struct Case {
        const char* name;
        bool selling;
        int silver, held;
        std::vector<int> keys;
        int silverAfter, heldAfter;
        std::string notice;
        int tip;
    };
    // A sale at price 2 with 65530 silver has room for 5, so 2 units fit: 4 is paid, giving 65534,
    // and 8 goods stay although 9 was typed. A purchase with 65534 held has room for one unit.
    // Where nothing fits, the notice comes at the first Return and no amount is asked, so those
    // cases have no further keys.
    const std::vector<Case> cases = {
        {"a sale is offered only what fits", true, 65530, 10, {kReturn, '9', kReturn}, 65534, 8, "获得银两 4",
         TIP_ITEM},
        {"a sale of which no unit fits", true, 65535, 10, {kReturn}, 65535, 10, "输入数量太多", TIP_PLAIN},
        {"a purchase is offered only what fits", false, 100, 65534, {kReturn, '9', kReturn}, 99, 65535,
         "失去银两 1", TIP_ITEM},
        {"a purchase of which no unit fits", false, 100, 65535, {kReturn}, 100, 65535, "输入的数量太多！",
         TIP_PLAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sale uses the item's own price of 2 and the purchase the shop's price of 1. Stock 10
        // and silver 100 are ample, which leaves the bag slot as the only limit at work.
        item(kGoods)[ItemField::Price] = 2;
        shopSlot(0, kGoods, 10, 1);
        fillBag({{kGoods, c.held}, {kSilverItem, c.silver}});
        CObjPanelItem panel(-1, nullptr);
        std::vector<int> script = c.keys;
        script.push_back(kEscape);
        keysNoting(script);
        if (c.selling)
            panel.sell();
        else
            panel.buy(0, 3);
        EXPECT_EQ(getBagItemCount(kSilverItem), c.silverAfter);
        EXPECT_EQ(getBagItemCount(kGoods), c.heldAfter);
        EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{c.notice, c.tip}}));
        // Lets the floating notices run out, or the next case would find them beside its own.
        runFor(5000);
    }
}

TEST_F(TransactionTest, AMedicineKeepsTheChooserOpenUntilItsLastUnits)
{
    holdCtrl();
    fillBag({{kGoods, 3}});
    CObjPanelItem panel(-1, nullptr);
    // The three Returns open the chooser, pick the member and confirm the amount of 1, so 2 units
    // are left when the check at 100 looks.
    keys({kReturn, kReturn, kReturn});
    after(100, [this, &panel] {
        EXPECT_EQ(panel.chooserOpen, 1u);
        EXPECT_EQ(getBagItemCount(kGoods), 2);
        ui().tapKey(kReturn);
    });
    // The Return above picks the member again; these keys replace the amount with 2 and use up the
    // rest, at which the chooser must go without an Escape.
    keys({kBackspace, '2', kReturn}, 120);
    after(200, [this, &panel] {
        EXPECT_EQ(panel.chooserOpen, 0u);
        EXPECT_EQ(panel.memberChooser, nullptr);
        ui().tapKey(kEscape);
    });
    const std::string log = captureOutput([&panel] { panel.browse(); });
    // One unit and then two make three calls: an amount of 2 runs the script twice with 1, not
    // once with 2.
    EXPECT_EQ(calls(log, 0, kGoods), 3);
    EXPECT_EQ(getBagItemCount(kGoods), 0);
    EXPECT_EQ(panel.count, 0);
}

// The chooser stands over the item's name and card: a white panel under it
// stays a trace on the chooser's backdrop (or on its list, without one).
TEST_F(TransactionTest, TheMemberChooserStandsOnADenseGround)
{
    setParty({0, 1});
    fillBag({{kGoods, 3}});
    CObjPanelItem panel(-1, nullptr);
    keys({kReturn});
    std::array<int, 3> ground{};
    after(60, [this, &panel, &ground] {
        ASSERT_NE(panel.memberChooser, nullptr);
        const ZYR_Object* under = panel.memberChooser;
        if (panel.chooserBackdrop && panel.chooserBackdrop->isVisible())
            under = panel.chooserBackdrop;
        // White is the hardest ground: whatever the chooser lets through makes the sampled pixel
        // brighter. The limit of 40 out of 255 allows roughly a sixth of it.
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        panel.draw();
        ground = pixel(under->getX() + int(under->getWidth()) - 5, under->getY() + int(under->getHeight()) - 5);
        ui().tapKey(kEscape);
    });
    keys({kEscape}, 100);
    panel.browse();
    for (int value : ground)
        EXPECT_LE(value, 40);
}

TEST_F(TransactionTest, AManualIsPractisedWhileTheBagHoldsIt)
{
    holdCtrl();
    constexpr int kManual = 40;
    makeManual(kManual, 12);
    setItemName(kManual, "青禾拳谱");
    setParty({0, 1});
    fillBag({{kManual, 1}});
    // The first member's practice keeps the chooser open and the manual in the bag.
    {
        CObjPanelItem panel(-1, nullptr);
        // A manual asks for no amount: Return opens the chooser, Return picks the first member,
        // then Down and Return pick the second. Both calls can happen only if the chooser outlives
        // the first.
        keys({kReturn, kReturn, kDown, kReturn});
        after(120, [this, &panel] {
            EXPECT_EQ(panel.chooserOpen, 1u);
            ui().tapKey(kEscape);
        });
        keys({kEscape}, 140);
        const std::string log = captureOutput([&panel] { panel.browse(); });
        EXPECT_EQ(calls(log, 0, kManual), 1);
        EXPECT_EQ(calls(log, 1, kManual), 1);
        EXPECT_EQ(getBagItemCount(kManual), 1);
    }
    // A script that takes the manual away: the next member cannot practise it.
    writeScript(u8"使用物品", u8"显示并换行 \"用\", $参数1, $参数2, $参数3\n?S得失物品($参数2, -1)\n");
    {
        // The new script still prints the line that calls() counts, then removes one of the item.
        // The bag is empty after the first member, so the chooser closes and the Down and Return
        // that follow must not reach the second.
        CObjPanelItem panel(-1, nullptr);
        keys({kReturn, kReturn, kDown, kReturn});
        after(120, [this, &panel] {
            EXPECT_EQ(panel.chooserOpen, 0u);
            EXPECT_EQ(panel.count, 0);
            ui().tapKey(kEscape);
        });
        const std::string log = captureOutput([&panel] { panel.browse(); });
        EXPECT_EQ(calls(log, 0, kManual), 1);
        EXPECT_EQ(calls(log, 1, kManual), 0);
    }
}

TEST_F(TransactionTest, EquipmentIsWornAndTheChooserCloses)
{
    holdCtrl();
    makeEquipment(30, EquipSlot::Weapon);
    fillBag({{30, 1}, {kGoods, 1}});
    CObjPanelItem panel(-1, nullptr);
    keys({kReturn, kReturn});
    // No key has closed the chooser by now; wearing the weapon did, and it also took the weapon
    // out of the bag and the list.
    after(80, [this, &panel] {
        EXPECT_EQ(panel.chooserOpen, 0u);
        ui().tapKey(kEscape);
    });
    panel.browse();
    EXPECT_EQ(role(0)[RoleField::Weapon], 30);
    EXPECT_EQ(std::vector<int>(panel.items.begin(), panel.items.end()), (std::vector<int>{kGoods}));
}

TEST_F(TransactionTest, StoryItemsSortShowOrEndTheRun)
{
    holdCtrl();
    for (int n : {41, 201, 216}) {
        setItemName(n, "信物");
        item(n)[ItemField::Kind] = ItemKind::Story;
    }
    makeEquipment(30, EquipSlot::Weapon);
    role(0)[RoleField::Morality] = 73;
    fillBag({{kGoods, 1}, {201, 1}, {30, 1}, {216, 1}, {41, 1}});
    // Selects the bag entry of the item with Right and uses it.
    auto use = [this](int itemNumber) {
        // Steps are counted from the bag's order at the time of queueing, so call this only once
        // the bag is in its final order and holds the item; the search has no other end. For 201
        // in second place it queues Right at 20 and Return at 40, and returns 60 as the next free
        // time.
        uint32_t t = 20;
        for (int k = 0; gameData.Bag[k].item != itemNumber; ++k, t += 20)
            keys({kRight}, t);
        keys({kReturn}, t);
        return t + 20;
    };
    {
        // 201 sorts the bag (story items, equipment, medicine) and the panel stays.
        CObjPanelItem panel(-1, nullptr);
        // The argument is worked out before the call, so the keys that use the item are queued
        // ahead of the Escape.
        keys({kEscape}, use(201));
        EXPECT_EQ(panel.browse(), -1);
        // Story items come out in order of their numbers, 41 before 201 and 216, whatever their
        // places were.
        EXPECT_EQ(bag(), (std::vector<std::pair<int, int>>{{41, 1}, {201, 1}, {216, 1}, {30, 1}, {kGoods, 1}}));
        EXPECT_EQ(itemToUse, 201); // left for the event in front of the lead
    }
    {
        // 216 tells the lead's morality and the panel stays.
        CObjPanelItem panel(-1, nullptr);
        std::vector<std::pair<std::string, int>> seen;
        after(use(216), [this, &seen] {
            seen = notices();
            ui().tapKey(kEscape);
        });
        EXPECT_EQ(panel.browse(), -1);
        EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"您现在的道德指数是：73", TIP_OTHER}}));
        runFor(5000);
    }
    {
        // Any other story item ends the run and is returned.
        CObjPanelItem panel(-1, nullptr);
        // No Escape is queued, so browse() must return on its own as soon as the item is used.
        use(41);
        EXPECT_EQ(panel.browse(), 41);
        EXPECT_EQ(itemToUse, 41);
    }
}

TEST_F(TransactionTest, MembersTheScriptRefusesCannotBeChosen)
{
    // A result that is not empty refuses the member, and its text becomes the tooltip of the
    // disabled entry. This script refuses everyone.
    writeScript(u8"是否能使用某物品", u8"~结果 <-- \"内力不足\"\n");
    setParty({0, 1});
    setRoleName(1, "贺伯");
    makeManual(40, 12);
    fillBag({{40, 2}});
    CObjPanelItem panel(ItemKind::Manual, nullptr);
    keys({kReturn});
    after(60, [this, &panel] {
        ASSERT_NE(panel.memberChooser, nullptr);
        EXPECT_EQ(panel.memberChooser->getItemCount(), 2);
        EXPECT_FALSE(panel.memberChooser->isItemEnabled(1));
        EXPECT_EQ(panel.memberChooser->getItemTooltip(1), "内力不足");
        EXPECT_EQ(panel.memberChooser->getItemText(1), "贺伯");
        for (const CObjToggleButton* tab : panel.subTabs)
            EXPECT_FALSE(tab->isVisible());
        ui().tapKey(kReturn); // nobody can be chosen
    });
    // The chooser is still open after the Return that chose nobody. This Escape closes only the
    // chooser and brings the tabs back; the panel needs another one.
    keys({kEscape}, 80);
    after(120, [this, &panel] {
        EXPECT_EQ(panel.chooserOpen, 0u);
        EXPECT_EQ(panel.memberChooser, nullptr);
        for (const CObjToggleButton* tab : panel.subTabs)
            EXPECT_TRUE(tab->isVisible());
        ui().tapKey(kEscape);
    });
    EXPECT_EQ(panel.browse(), -1);
    EXPECT_EQ(getBagItemCount(40), 2);
}
