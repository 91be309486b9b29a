// CObjPanelItem: the bag as a grid of item icons with a detail area, the one
// screen through which the player looks at and uses items, sells to a shop,
// buys from one, and picks an item for a caller (with or without a filter).
// The caller makes it, runs one of the five operations, reads the result and
// deletes it.  The operations that change the game data when an entry is
// activated (sellItem, buyItem, useItem and the member chooser) are in
// item_transactions.cpp.
//
// Money and items are the player's work: a sale or a purchase never pushes
// silver or a bag count past 65535, never pays the buyer, and takes stock and
// price from the entry's own shop slot.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphInterface;
class CObjButton;
class CObjMenu;
class CObjMsgBox;
class CObjPicBox;
class CObjScrollBar;
class CObjToggleButton;

// A filter answers, for an item number, the count to show (0: leave it out).
using ItemFilter = int (*)(int item);

// The parameters of itemCategoryFilter, written before every rebuild that
// uses it (-1: no test).
extern int16_t itemFilterCategory;
extern int16_t itemFilterArtKind; // manuals: 0..8, see itemCategoryFilter
extern int16_t itemFilterSlot;    // equipment slot 0..2

// The bag count of an item of the item table, else 0.
int bagItemFilter(int item);
// bagItemFilter restricted by the three parameters: the item kind; the
// equipment slot; for manuals the kind of art taught (0 拳, 1 剑, 2 兵, 3 特,
// 4 暗, 5 内, 6 轻), 7 manuals teaching no art, 8 manuals bound to a role,
// family or sect.
int itemCategoryFilter(int item);

class CObjPanelItem : public ZYR_Object {
public:
    static constexpr int32_t kRows = 5;
    static constexpr int32_t kColumns = 10;
    static constexpr int32_t kCell = 42;
    static constexpr int32_t kTextBufferBytes = 2000;

    // Kind 114, 595 x 480, "CObjPanelItem": without a parent in draw layer 7
    // at (22, 0), else at (0, 0) drawn by the parent.  Category -1 lists
    // every item kind, 0..4 one.
    CObjPanelItem(int16_t listCategory, ZYR_Object* parent);
    ~CObjPanelItem() override;

    // Looks at and uses the bag: the story item used, else -1.
    int32_t browse();
    // Sells to a shop: -1 when closed.
    int32_t sell();
    // Greets with talk 2974 and the shopkeeper's head, then buys from the
    // shop: -1 when closed.
    int32_t buy(int16_t shop, int16_t head);
    // Picks an item (nothing can be picked when only looking): the item or -1.
    int32_t chooseItem(bool onlyLook);
    // Picks one of the items the filter keeps: the item or -1.
    int32_t chooseItemFiltered(ItemFilter filter);
    // Every run answers -2 when the panel was deleted while it ran.

    // Stores both sub-filters, writes the filter parameters and rebuilds
    // the list with itemCategoryFilter.
    void setSubFilters(int16_t artKind, int16_t slot);
    // Builds the list anew (null: bagItemFilter).
    void rebuildList(ItemFilter filter);
    // The grid shows the list from topRow on.
    void refreshGrid();
    // Activation of the selected entry.
    void activateSelected();
    // The transactions (item_transactions.cpp).
    void sellItem(int32_t entry);
    void buyItem(int32_t entry);
    void useItem(int32_t entry);
    void setChooserOpen(bool open);

    // The information lines and the detail text of the selected entry, as
    // drawn (empty when nothing is selected).
    std::vector<std::string> informationLines() const;
    std::string detailText() const;

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t result = -1;
    std::vector<CObjToggleButton*> subTabs;
    std::vector<std::vector<CObjButton*>> grid;
    CObjScrollBar* scrollBar = nullptr;
    CObjPicBox* chooserBackdrop = nullptr;
    CObjMsgBox* chooserPrompt = nullptr;
    CObjMenu* memberChooser = nullptr;
    int32_t selected = 0;
    int32_t count = 0;
    std::vector<uint16_t> items;
    std::vector<int32_t> sourceSlots;
    std::vector<uint16_t> heldCounts;
    std::vector<int16_t> stock;
    std::vector<uint16_t> prices; // read unsigned: 0..65535
    int32_t topRow = 0;
    int32_t totalRows = 0;
    int16_t category = -1;
    uint8_t lookOnly = 0;
    uint8_t shopMode = 0;
    uint8_t sellMode = 0;
    uint8_t useMode = 0;
    uint8_t chooseMode = 0;
    int16_t shopNumber = -1;
    int16_t shopkeeperHead = 1288;
    int16_t artKindFilter = -1;
    int16_t slotFilter = -1;
    uint32_t chooserOpen = 0;
    int32_t usedRow = -1;

private:
    enum class Mode { Use, Sell, Shop, Choose };
    ItemFilter ownFilter = nullptr; // the caller's, in a chooseItemFiltered run
    void setMode(Mode mode);
    int32_t runModal();
    void prepareScreen();
    void buildSubTabs();
    void deleteGrid();
    void moveSelection(int32_t index);
    int32_t handleKey(int32_t key);
    int32_t handleNotice(int32_t code, void* data);
    bool validEntry(int32_t entry) const;
    // The transactions' parts (item_transactions.cpp).
    void buildMemberChooser(int kind, int item);
    void closeChooser();
    // The dense ground under the open member chooser.
    void drawChooserGround(CGraphInterface* screen) const;
    void applyUse();
    void useMedicine(int role, int32_t entry);
    void showPromptAgain();
    void refreshAfterChange();
};

// The bag panel of the main menus' item command in shop mode: the shop's
// goods, greeted by the shopkeeper with that head picture.
void openShop(int shop, int head);
// The bag panel in sell mode over one item category (-1 all).
void openSellPanel(int category);
// The bag panel of a category over the items the filter keeps, with a
// caption box at its top: the item picked, or -1.
int chooseItemWithCaption(int category, const char* caption, ItemFilter filter);
