// The item panel's transactions: selling an entry for silver, buying one from
// the shop, and using one, which for equipment, manuals and medicine goes
// through a chooser of party members whose eligibility the script
// "是否能使用某物品" decides.  Each ends by rebuilding the list with the stored
// sub-filters, so the selection stays where the list still reaches it.
#include "screens/menus/panel_item.h"

#include "graphics/graph_interface.h"
#include "script/script_bridge.h"
#include "ui/dialogs/obj_input_box.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_picbox.h"
#include "ui/widgets/obj_toggle_button.h"
#include "world/events/event_instructions.h"
#include "world/events/event_state.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/rules/bag.h"
#include "world/rules/item_use.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kSortingItem = 201;   // sorts the bag
constexpr int kMoralityItem = 216;  // shows the lead's morality
constexpr int kRefusalTalk = 2975;  // the silver does not cover a purchase
constexpr int kChooserWidth = 100;
constexpr int kSmallestChooserSize = 14;
constexpr int kChooserRows = 12;
const ZYR_COLOR kWhite(255, 255, 255, 255);
const ZYR_COLOR kPromptColour(207, 207, 175, 255);

void notice(const char* text, int style)
{
    showNoticeMessage(text, &kWhite, 0, style, 0, MessageGround::Dense);
}

// How many more units a bag count may take before it reaches 65535.
int64_t roomFor(int item)
{
    // A count already at or over the limit gives 0 instead of a negative room, so a sale then
    // finds nothing it may earn and ends with a notice.
    return std::max<int64_t>(kBagCountLimit - int64_t(getBagItemCount(item)), 0);
}

} // namespace

// Hands the filters already in force back to setSubFilters, which rebuilds the rows. Row values
// read earlier may not fit the new list, so sellItem and buyItem keep the item, the quantity and
// the sum in locals and touch no row after this call.
void CObjPanelItem::refreshAfterChange()
{
    setSubFilters(artKindFilter, slotFilter);
    invalidate();
}

void CObjPanelItem::sellItem(int32_t entry)
{
    if (!validEntry(entry) || heldCounts[size_t(entry)] == 0)
        return;
    const int item = items[size_t(entry)];
    const int64_t price = (*gameData.item(item))[ItemField::Price];
    const int64_t owned = getBagItemCount(item);
    if (price <= 0)
        return;
    // A sale never pushes the silver past what a bag slot holds.
    const int64_t most = std::min(owned, roomFor(kSilverItem) / price);
    // With 65000 silver held and a price of 200 the room is 535, and 535 / 200 allows 2 units. A
    // price above the remaining room gives 0 and must stop here, because the prompt below would
    // otherwise ask for a number from 1 to 0.
    if (most <= 0) {
        notice("输入数量太多", TIP_PLAIN);
        return;
    }
    // The panel can be destroyed while the player types. The id is taken beforehand so that the
    // check needs no member of a dead panel, and nothing after it may run when it fails.
    const uint32_t id = getId();
    const int32_t quantity = inputNumber("请输入想卖出的数量", 1, int32_t(most));
    if (!is_object_alive(id) || quantity <= 0)
        return;
    if (quantity > owned || quantity > most) {
        notice("输入数量太多", TIP_PLAIN);
        return;
    }
    // The quantity is at most room / price, so the product fits the room left for silver and the
    // narrowing to int below loses nothing.
    const int64_t earned = quantity * price;
    gainOrLoseItem(item, -quantity);
    gainOrLoseItem(kSilverItem, int(earned));
    refreshAfterChange();
    char text[100];
    std::snprintf(text, sizeof text, "获得银两 %lld", static_cast<long long>(earned));
    notice(text, TIP_ITEM);
}

void CObjPanelItem::buyItem(int32_t entry)
{
    if (!validEntry(entry) || stock[size_t(entry)] <= 0)
        return;
    const int item = items[size_t(entry)];
    const int slot = sourceSlots[size_t(entry)];
    if (shopNumber < 0 || uint32_t(shopNumber) >= gameData.shopCount || slot < 0 || slot >= kShopWares)
        return;
    ShopRecord& shop = gameData.ShopTable[shopNumber];
    // Stock and price of the entry's own shop slot; the price is unsigned.
    const int64_t inStock = std::max<int16_t>(shop[ShopField::StockFirst + slot], 0);
    // Read as signed, a stored -536 would make the total negative and pay the player for buying;
    // as 16 unsigned bits it is a price of 65000.
    const int64_t price = uint16_t(shop[ShopField::PriceFirst + slot]);
    // A purchase never pushes the item's count past what a bag slot holds.
    const int64_t most = std::min(inStock, item == kSilverItem ? inStock : roomFor(item));
    // Silver as the ware is bounded by the stock alone. For another item, 10 in stock and 65530
    // held leave min(10, 5) = 5.
    if (most <= 0) {
        notice("输入的数量太多！", TIP_PLAIN);
        return;
    }
    const uint32_t id = getId();
    const int32_t quantity = inputNumber("请输入想购买的数量", 1, int32_t(most));
    if (!is_object_alive(id) || quantity <= 0)
        return;
    if (quantity > most) {
        notice("输入的数量太多！", TIP_PLAIN);
        return;
    }
    const int64_t total = price * quantity;
    // The cost is known only once the quantity is. The panel hides during the talk and has to be
    // shown again afterwards, unless it was destroyed meanwhile; stock, silver and goods are still
    // unchanged here.
    if (total > getSilverCount()) {
        set_visible(false);
        const int16_t refusal[4] = {1, int16_t(kRefusalTalk), shopkeeperHead, 0};
        inst_talk(refusal);
        if (is_object_alive(id))
            set_visible(true);
        return;
    }
    // The three changes follow the last early return, so a cancelled or refused purchase leaves
    // shop and bag as they were. The stock covers the quantity and the silver covers the total by
    // now.
    shop[ShopField::StockFirst + slot] = int16_t(std::max<int64_t>(inStock - quantity, 0));
    gainOrLoseItem(kSilverItem, -int(total));
    gainOrLoseItem(item, quantity);
    refreshAfterChange();
    char text[100];
    std::snprintf(text, sizeof text, "失去银两 %lld", static_cast<long long>(total));
    notice(text, TIP_ITEM);
}

// Story items act at once or end the panel. Equipment, manuals and medicine only open the chooser
// here; applyUse finishes the use later and finds the item again through usedRow. A chooser left
// from an earlier use is closed first, and other kinds do nothing further.
void CObjPanelItem::useItem(int32_t entry)
{
    if (!validEntry(entry) || heldCounts[size_t(entry)] == 0)
        return;
    const int item = items[size_t(entry)];
    usedRow = entry;
    closeChooser();
    const int kind = (*gameData.item(item))[ItemField::Kind];
    if (kind == ItemKind::Story) {
        itemToUse = int16_t(item);
        if (item == kSortingItem) {
            sortBag();
            // Sorting drops both filters to -1, where refreshAfterChange would keep the stored
            // ones.
            setSubFilters(-1, -1);
            invalidate();
        } else if (item == kMoralityItem) {
            char text[100];
            std::snprintf(text, sizeof text, "您现在的道德指数是：%d", int(gameData.RoleTable[0][RoleField::Morality]));
            const ZYR_COLOR unset;
            showNoticeMessage(text, &unset, 0, TIP_OTHER);
        } else {
            // The remaining story items have no effect inside the panel: the item number is left
            // in result and the modal loop ends.
            result = item;
            end_modal_loop();
        }
        return;
    }
    if (kind == ItemKind::Equipment || kind == ItemKind::Manual || kind == ItemKind::Medicine) {
        buildMemberChooser(kind, item);
        setChooserOpen(true);
    }
}

void CObjPanelItem::buildMemberChooser(int kind, int item)
{
    closeChooser();
    // Indexed by the item's kind. There is no range check, so only the three kinds useItem lets
    // through may be passed in.
    static const char* const kPrompts[4] = {"", "谁要装备 |S", "谁要修练 |S", "谁要使用 |S"};
    std::string prompt = kPrompts[kind];
    prompt += char(27);
    prompt += char(240);
    prompt += std::string(itemName(item));
    chooserPrompt = new CObjMsgBox(this);
    chooserPrompt->showText(prompt.c_str(), &kPromptColour, nullptr);

    chooserBackdrop = new CObjPicBox(this);
    chooserBackdrop->loadPicture("mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板Fb.png");
    chooserBackdrop->set_position(getX(), getY() + 36);

    memberChooser = new CObjMenu(0);
    memberChooser->background = false;
    memberChooser->setStyle(2);
    memberChooser->set_position(getX(), getY() + 40);
    memberChooser->set_parent(this);
    memberChooser->remove_from_layer();
    const int members = std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
    const ZYR_COLOR styleColour;
    // Each party slot gets an entry, even one whose role record is null and whose name is empty,
    // because applyUse takes the entry's index as the TeamList index. Skipping a slot would give
    // the item to the wrong role. An empty script answer enables the entry; any other text
    // disables it and is stored with it.
    for (int m = 0; m < members; ++m) {
        const int role = gameData.TeamList[m];
        const RoleRecord* record = gameData.role(role);
        const std::string answer = callScriptString("是否能使用某物品", 2, role, item);
        const std::string name = record ? shownRoleName(*record) : std::string();
        memberChooser->addItem(name.c_str(), answer.empty() ? nullptr : answer.c_str(), &styleColour,
                               answer.empty() ? 1 : 0);
    }
    memberChooser->set_size(kChooserWidth, 0);
    // 100 pixels hold names of eight bytes; a five-character one takes a
    // smaller size rather than lie past the list's edges.
    memberChooser->smallestFontSize = kSmallestChooserSize;
    if (memberChooser->getItemCount() > kChooserRows)
        memberChooser->visibleRows = kChooserRows;
    memberChooser->tooltipRect = ZYR_RECT{1, 1, 500, 50};
    memberChooser->setStyleColor(CObjMenu::COLOUR_TOOLTIP_TEXT, kWhite);
    memberChooser->show(false, false, false);
}

// Works with all, some or none of the three objects present, since deleting null does nothing. The
// pointers must be nulled because applyUse, useMedicine and showPromptAgain test them.
void CObjPanelItem::closeChooser()
{
    delete chooserPrompt;
    chooserPrompt = nullptr;
    delete chooserBackdrop;
    chooserBackdrop = nullptr;
    delete memberChooser;
    memberChooser = nullptr;
}

// Closing destroys the chooser, but opening builds nothing, so buildMemberChooser has to run
// first. The tabs are hidden and disabled while it is open and come back on closing.
void CObjPanelItem::setChooserOpen(bool open)
{
    chooserOpen = open;
    if (!open)
        closeChooser();
    for (CObjToggleButton* tab : subTabs) {
        tab->set_visible(!open);
        tab->set_enabled(!open);
    }
    invalidate();
}

void CObjPanelItem::showPromptAgain()
{
    if (chooserPrompt)
        chooserPrompt->set_visible(true);
}

// The chooser's current entry picks the member and usedRow the item; without a chooser the index
// is -1 and the range check returns. Equipment closes the chooser after one use, a manual leaves
// it open for another member, and medicine decides by the amount used.
void CObjPanelItem::applyUse()
{
    const int32_t members = std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
    const int32_t m = memberChooser ? memberChooser->current : -1;
    if (m < 0 || m >= members || !validEntry(usedRow))
        return;
    const int role = gameData.TeamList[m];
    const int item = items[size_t(usedRow)];
    const int kind = (*gameData.item(item))[ItemField::Kind];
    if (kind == ItemKind::Equipment) {
        // The pointer is nulled at once because setChooserOpen(false) below deletes the prompt
        // through closeChooser, and would otherwise delete it twice.
        delete chooserPrompt;
        chooserPrompt = nullptr;
        equipItem(role, item);
        setChooserOpen(false);
        refreshAfterChange();
    } else if (kind == ItemKind::Manual) {
        // A manual is practised only while the bag holds it: the script may
        // have taken it away.
        if (getBagItemCount(item) == 0) {
            setChooserOpen(false);
            refreshAfterChange();
            return;
        }
        if (chooserPrompt)
            chooserPrompt->set_visible(false);
        const uint32_t id = getId();
        useManualItem(role, item);
        if (is_object_alive(id))
            showPromptAgain();
    } else if (kind == ItemKind::Medicine) {
        useMedicine(role, usedRow);
    }
}

void CObjPanelItem::useMedicine(int role, int32_t entry)
{
    const int item = items[size_t(entry)];
    if (chooserPrompt)
        chooserPrompt->set_visible(false);
    const int owned = getOwnedItemCount(item);
    if (owned == 0) {
        showPromptAgain();
        return;
    }
    const uint32_t id = getId();
    const int32_t quantity = inputNumber("请输入使用的数量", 1, owned);
    if (!is_object_alive(id))
        return;
    if (quantity <= 0) {
        showPromptAgain();
        return;
    }
    // The prompt is bounded by the owned count, the use by the row's held count. With 5 owned and
    // 3 in the row, an entry of 4 passes the prompt and is refused here.
    if (quantity > heldCounts[size_t(entry)]) {
        notice("输入数量太多", TIP_PLAIN);
        if (is_object_alive(id))
            showPromptAgain();
        return;
    }
    useMedicineItem(role, item, quantity);
    if (!is_object_alive(id))
        return;
    // Using everything owned closes the chooser, and showPromptAgain then finds no prompt and does
    // nothing. Using 3 of 5 keeps it open with the prompt back, so another member can be chosen.
    if (quantity == owned)
        setChooserOpen(false);
    refreshAfterChange();
    showPromptAgain();
}
