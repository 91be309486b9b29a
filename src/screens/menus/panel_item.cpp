/*
 * Runs the item grid in four modes: using, selling, buying and choosing. Each entry point sets the
 * mode, fills the list through rebuildList and enters runModal, which returns the result, or -2
 * when the panel was deleted meanwhile. rebuildList turns the bag or a shop's wares into parallel
 * lists; a fixed grid of buttons shows a window of them starting at topRow, with selected as the
 * index that keys, hovering, drawing and activation share. Sub-tabs narrow the list through
 * file-wide variables, because a filter is a plain function that gets just the item number.
 */
#include "screens/menus/panel_item.h"

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/loop/key_symbols.h"
#include "ui/objects/owned_object.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_picbox.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_toggle_button.h"
#include "world/events/event_instructions.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"
#include "world/rules/bag.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// What itemCategoryFilter narrows by; -1 in any of the three switches that test off. setSubFilters
// overwrites them all, so they describe the panel that set them last.
int16_t itemFilterCategory = -1;
int16_t itemFilterArtKind = -1;
int16_t itemFilterSlot = -1;

namespace {

constexpr const char* kPictures = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/";
constexpr int32_t kItemIcons = 4131; // world-map picture of item n: 4131 + n
constexpr int32_t kMapItem = 182;    // shows where the player stands
constexpr int32_t kGreetingTalk = 2974;
constexpr int kDescriptionBytes = 30; // item fields 10-24
const char* const kCategoryTitles[5] = {"C41重要", "C42兵甲", "C43秘笈", "C44丹药", "C45暗器"};
const char* const kShopTitle = "商店";
const char* const kSellTitle = "出售";
constexpr int32_t kTradeDescriptionTop = 150; // below the information card, in shop and sell modes
const ZYR_COLOR kInformationColour(1, 0, 0, 255);
const ZYR_COLOR kWhite(255, 255, 255, 255);
// The information card under the item's name, a pale plate that the lines
// are written on in near-black: laid with an item, so that a page with none
// shows no blank card.
constexpr ZYR_RECT kInformationCard{3, 66, 124, 74};
const ZYR_COLOR kCardEdge(214, 176, 92, 255), kCardFill(238, 226, 198, 255);

// The caller's filter of a chooseItemFiltered run while the sub-tabs narrow
// it (they never widen it).
ItemFilter callerFilter = nullptr;

// Both filters must accept the item, and the caller's answer is the one returned, since
// rebuildList keeps it as the held count. With no caller filter set, nothing passes.
int callerAndCategoryFilter(int item)
{
    return itemCategoryFilter(item) != 0 && callerFilter ? callerFilter(item) : 0;
}

const ItemRecord* itemRecord(int item)
{
    return gameData.item(item);
}

std::string textOf(const char* built)
{
    return built ? built : "";
}

// Arts triggered by the art, as the manual's detail text lists them.
std::string triggerList(int art)
{
    // The leading '#' is added with the first match, so an art that triggers nothing yields an
    // empty string and leaves no stray mark in the detail text.
    std::string list;
    for (uint32_t a = 0; a < gameData.skillCount; ++a) {
        const SkillRecord& skill = gameData.SkillTable[a];
        if (skill[SkillField::TriggerArt] != art)
            continue;
        if (list.empty())
            list = "#";
        appendFormat(list, "\033%c%-10s\033%c%d%% ", 240, std::string(artName(int(a))).c_str(), 5,
                     int(skill[SkillField::TriggerChance]));
    }
    return list;
}

// The text cut to at most `bytes` bytes, never inside a character nor
// between a colour switch (byte 27) and its colour.
std::string cutRichText(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t kept = 0;
    while (kept < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[kept]);
        // A colour switch and a double-byte character each count as one unit of 2 bytes. With a
        // limit of 3, "ab" followed by a colour switch is cut after "ab", since 2 + 2 would pass
        // the limit.
        const size_t unit = byte == 27 || byte >= 128 ? 2 : 1;
        if (kept + unit > bytes)
            break;
        kept += unit;
    }
    return text.substr(0, kept);
}

bool hasEffectTexts(const SkillRecord& skill)
{
    return skill[SkillField::PassiveText] > 0 || skill[SkillField::UseText] > 0;
}

// The detail text built for the item; false where none is built.
bool buildDetailText(int item, std::string& out)
{
    const ItemRecord* record = itemRecord(item);
    if (!record)
        return false;
    const int kind = (*record)[ItemField::Kind];
    // Tested ahead of the item's kind, so the map item shows coordinates whatever kind its record
    // has. Anywhere but the world map or a scene, no text is built.
    if (item == kMapItem) {
        const int16_t* words = gameData.GameStateWords;
        if (words[StateWord::currentPlace] == Place::WorldMap)
            appendFormat(out, "当前坐标：(%d, %d)", words[StateWord::worldX], words[StateWord::worldY]);
        else if (words[StateWord::currentPlace] == Place::Scene)
            appendFormat(out, "当前坐标：(%d, %d)", words[StateWord::sceneX], words[StateWord::sceneY]);
        else
            return false;
        return true;
    }
    if (kind == ItemKind::Equipment) {
        appendFormat(out, "%s#%s#%s#%s", textOf(getItemEffectText(item)).c_str(),
                     textOf(getItemAttributeText(item)).c_str(), textOf(getWeaponComboText(item)).c_str(),
                     textOf(getItemSuitText(item)).c_str());
        return true;
    }
    const int art = (*record)[ItemField::Art];
    // A manual whose art is 0 or below, or has no record, gets no taught art and falls through to
    // the plain effect and attribute text at the end.
    const SkillRecord* taught = art > 0 ? gameData.skill(art) : nullptr;
    if (kind == ItemKind::Manual && taught) {
        // While the skip input is held, the art's own effect text replaces the whole manual text.
        // Key and mouse releases redraw the panel in handle_message so that the swap shows at
        // once.
        if (isSkipRequested() && hasEffectTexts(*taught)) {
            appendFormat(out, "\033%c%s：#%s", 240, std::string(artName(art)).c_str(),
                         textOf(getSkillEffectText(art)).c_str());
            return true;
        }
        // Each builder's buffer lives until its next call: copy as they come.
        const std::string effect = textOf(getItemEffectText(item));
        const std::string attributes = textOf(getItemAttributeText(item));
        const std::string combos = textOf(getSkillComboText(art));
        const std::string comprehension = textOf(getSkillComprehendText(art));
        appendFormat(out, "%s%s#%s#%s#%s", effect.c_str(), triggerList(art).c_str(), attributes.c_str(),
                     combos.c_str(), comprehension.c_str());
        if (hasEffectTexts(*taught))
            appendFormat(out, "#\033%c按住Ctrl或鼠标中键显示武功装备/使用效果", 20);
        return true;
    }
    if (kind == ItemKind::Story)
        return false;
    const std::string effect = textOf(getItemEffectText(item));
    appendFormat(out, "%s#%s", effect.c_str(), textOf(getItemAttributeText(item)).c_str());
    return true;
}

} // namespace

int bagItemFilter(int item)
{
    // The filter used when a caller gives none: an item with a record passes with its bag count,
    // and 0 leaves it out.
    return itemRecord(item) ? getBagItemCount(item) : 0;
}

int itemCategoryFilter(int item)
{
    // Each active test can only reject with 0. An item that passes them all returns its bag count,
    // so the answer serves as both the verdict and the quantity shown.
    const ItemRecord* record = itemRecord(item);
    if (!record)
        return 0;
    const int kind = (*record)[ItemField::Kind];
    if (itemFilterCategory >= 0 && kind != itemFilterCategory)
        return 0;
    // The slot is compared for equipment alone; items of another kind are refused while a slot
    // filter is on.
    if (itemFilterSlot >= 0 && (kind != ItemKind::Equipment || (*record)[ItemField::EquipSlot] != itemFilterSlot))
        return 0;
    // The value is the 0-based sub-tab of the manuals, not an art kind: 0 to 6 ask for a kind of
    // art, 7 for manuals that teach none, 8 for manuals bound to a role, family or sect. Higher
    // values match nothing.
    if (const int v = itemFilterArtKind; v >= 0) {
        if (kind != ItemKind::Manual)
            return 0;
        const int art = (*record)[ItemField::Art];
        if (v <= 6) {
            const SkillRecord* skill = art >= 0 ? gameData.skill(art) : nullptr;
            if (!skill)
                return 0;
            const int artKind = (*skill)[SkillField::Kind];
            // Tabs 0 to 3 stand for kinds 1 to 4, tab 4 for hidden weapons, and tabs 5 and 6 for
            // the kinds of the same number. The third tab, v = 2, therefore asks for kind 3.
            const int wanted = v <= 3 ? v + 1 : v == 4 ? ArtKind::HiddenWeapon : v;
            if (artKind != wanted)
                return 0;
        } else if (v == 7) {
            if (art > 0)
                return 0;
        } else if (v == 8) {
            // Role fields count from 0, so role 0 is a real binding, while a family or sect of 0
            // means no demand.
            const bool bound = (*record)[ItemField::OnlyRole1] >= 0 || (*record)[ItemField::OnlyRole2] >= 0 ||
                               (*record)[ItemField::NeedFamily] > 0 || (*record)[ItemField::NeedSect] > 0;
            if (!bound)
                return 0;
        } else {
            return 0;
        }
    }
    return getBagItemCount(item);
}

// ---------------------------------------------------------------------------
// Construction and the runs

CObjPanelItem::CObjPanelItem(int16_t listCategory, ZYR_Object* parent) : ZYR_Object(KIND_DIALOG, parent)
{
    // Without a parent the panel takes its own draw layer and stands 22 pixels in; inside a parent
    // it starts at x 0 and, in prepareScreen, loads no board of its own.
    if (!parent)
        put_obj_to_layer(LAYER_PANELS);
    set_position(parent ? 0 : 22, 0);
    set_name("CObjPanelItem");
    width_ = 595;
    height_ = 480;
    category = listCategory;
}

CObjPanelItem::~CObjPanelItem()
{
    closeChooser();
    delete scrollBar;
    scrollBar = nullptr;
    deleteGrid();
    delete surface_;
    surface_ = nullptr;
    for (CObjToggleButton* tab : subTabs)
        delete tab;
    subTabs.clear();
    set_visible(false);
    set_enabled(false);
}

void CObjPanelItem::setMode(Mode mode)
{
    // Exactly one of the four flags is on afterwards. The caller's filter is dropped too, so one
    // left from an earlier filtered run cannot narrow this one; chooseItemFiltered must therefore
    // set its filter after this call.
    useMode = mode == Mode::Use;
    sellMode = mode == Mode::Sell;
    shopMode = mode == Mode::Shop;
    chooseMode = mode == Mode::Choose;
    ownFilter = nullptr;
    if (mode != Mode::Shop)
        shopNumber = -1;
    result = -1;
}

int32_t CObjPanelItem::browse()
{
    setMode(Mode::Use);
    // Reapplies the sub-filters kept in the members, whereas selling, buying and choosing begin
    // with -1 for both.
    setSubFilters(artKindFilter, slotFilter);
    return runModal();
}

int32_t CObjPanelItem::sell()
{
    setMode(Mode::Sell);
    setSubFilters(-1, -1);
    return runModal();
}

int32_t CObjPanelItem::buy(int16_t shop, int16_t head)
{
    const int16_t greeting[4] = {1, int16_t(kGreetingTalk), head, 0};
    const uint32_t id = getId();
    inst_talk(greeting);
    // The greeting runs before the shop opens, and the panel may be deleted during it, so no
    // member is touched until the id is found alive.
    if (!is_object_alive(id))
        return -2;
    setMode(Mode::Shop);
    // Must be set before setSubFilters, because rebuildList reads the shop number to find the
    // wares.
    shopNumber = shop;
    shopkeeperHead = head;
    setSubFilters(-1, -1);
    return runModal();
}

int32_t CObjPanelItem::chooseItem(bool onlyLook)
{
    setMode(Mode::Choose);
    // With onlyLook set, activateSelected does nothing, so no item can be returned and Escape ends
    // the run with -1.
    lookOnly = onlyLook;
    setSubFilters(-1, -1);
    return runModal();
}

int32_t CObjPanelItem::chooseItemFiltered(ItemFilter filter)
{
    setMode(Mode::Choose);
    ownFilter = filter;
    // The list starts from the caller's filter alone; the category decides the title and tabs but
    // does not narrow the list yet. Once a tab is used, setSubFilters demands both. A null filter
    // falls back to everything in the bag.
    rebuildList(filter);
    return runModal();
}

int32_t CObjPanelItem::runModal()
{
    set_visible(true);
    set_enabled(true);
    prepareScreen();
    if (!getParent())
        set_focus(true);
    // Taken before the loop, since neither getId() nor result may be read once the panel has been
    // deleted.
    const uint32_t id = getId();
    run_modal_loop();
    if (!is_object_alive(id))
        return -2;
    return result;
}

void CObjPanelItem::prepareScreen()
{
    delete surface_;
    surface_ = nullptr;
    if (!getParent()) {
        surface_ = loadImageSurface((std::string(kPictures) + "底图/队伍信息栏底板G.png").c_str());
        // The title: the category's; a shop's goods of every kind, or the
        // bag's of every kind offered for sale, are titled as such, not with
        // the board's own plate, which names the bag.
        const char* name = category >= 0 && category < 5 ? kCategoryTitles[category]
                           : shopMode                    ? kShopTitle
                           : sellMode                    ? kSellTitle
                                                         : nullptr;
        if (surface_ && name) {
            const std::string title = std::string(kPictures) + "标题贴图/logo-" + name + ".png";
            // The title is drawn once onto the board's surface, so draw() has a single picture to
            // copy. A missing title picture leaves the board as it was loaded.
            if (std::unique_ptr<CGraphInterface> picture{loadImageSurface(title.c_str())})
                picture->blitTo(surface_, 0, 0);
        }
    }
    buildSubTabs();
}

void CObjPanelItem::buildSubTabs()
{
    for (CObjToggleButton* tab : subTabs)
        delete tab;
    subTabs.clear();
    int32_t tabs = 0;
    const char* family = nullptr;
    // Manuals get nine tabs and equipment three. Other categories, -1 included, get none, so
    // family is never used while null.
    if (category == ItemKind::Manual) {
        tabs = 9;
        family = "按键43-秘笈-";
    } else if (category == ItemKind::Equipment) {
        tabs = 3;
        family = "按键42-兵甲-";
    }
    for (int32_t n = 1; n <= tabs; ++n) {
        const std::string base = std::string(kPictures) + "按键贴图/" + family + std::to_string(n);
        const std::string a = base + "a.png", b = base + "b.png";
        auto* tab = new CObjToggleButton(this, "", "");
        tab->loadOffPictures(a.c_str(), b.c_str(), b.c_str());
        // The switched-on pictures are the switched-off ones reversed: b at rest and a in the last
        // state.
        tab->loadOnPictures(b.c_str(), b.c_str(), a.c_str());
        tab->getButton()->setHotKey(char('0' + n));
        tab->resizeWithButton(tab->getButton()->getWidth(), tab->getButton()->getHeight());
        // Two columns, 1-5 and 6-9, side by side from the same row.
        if (n <= 5)
            tab->set_position(getX() + 7, getY() + 233 + kCell * (n - 1));
        else
            tab->set_position(getX() + 49, getY() + 233 + kCell * (n - 6));
        // A tab's place in this list is the filter value that handleNotice passes on, so the order
        // of creation fixes what each tab selects.
        subTabs.push_back(tab);
    }
    invalidate();
}

// ---------------------------------------------------------------------------
// The list

void CObjPanelItem::setSubFilters(int16_t artKind, int16_t slot)
{
    // The members remember the choice for the next browse(), while the file-wide variables carry
    // it into itemCategoryFilter during the rebuild below.
    artKindFilter = artKind;
    slotFilter = slot;
    itemFilterCategory = category;
    itemFilterArtKind = artKind;
    itemFilterSlot = slot;
    if (!ownFilter) {
        rebuildList(itemCategoryFilter);
        return;
    }
    // Set just around the rebuild, which calls the filter for each bag slot before it returns;
    // clearing it afterwards keeps this caller's filter from reaching another panel's list.
    callerFilter = ownFilter;
    rebuildList(callerAndCategoryFilter);
    callerFilter = nullptr;
}

void CObjPanelItem::rebuildList(ItemFilter filter)
{
    // The five lists are parallel: entry e of each describes the same item. They are cleared
    // together here and filled together by append, so a new list has to join both places.
    items.clear();
    sourceSlots.clear();
    heldCounts.clear();
    stock.clear();
    prices.clear();
    auto append = [this](int item, int32_t source, int held, int16_t inStock, uint16_t price) {
        items.push_back(uint16_t(item));
        // The source is the ware's index in the shop record when buying and the bag slot in the
        // other modes.
        sourceSlots.push_back(source);
        heldCounts.push_back(uint16_t(std::clamp(held, 0, kBagCountLimit)));
        stock.push_back(inStock);
        prices.push_back(price);
    };
    if (shopMode && shopNumber >= 0) {
        const ShopRecord* shop =
            uint32_t(shopNumber) < gameData.shopCount && gameData.ShopTable ? &gameData.ShopTable[shopNumber] : nullptr;
        for (int i = 0; shop && i < kShopWares; ++i) {
            const int item = (*shop)[ShopField::ItemFirst + i];
            const int16_t inStock = (*shop)[ShopField::StockFirst + i];
            // Empty, sold-out and unknown wares are skipped, so an entry's index can differ from
            // its ware index; the source kept by append leads back to it.
            if (item == -1 || inStock < 1 || !itemRecord(item))
                continue;
            // The cast reads a negative price field as its unsigned 16-bit value: -25536 becomes
            // 40000.
            append(item, i, getBagItemCount(item), inStock, uint16_t((*shop)[ShopField::PriceFirst + i]));
        }
    } else {
        const ItemFilter ask = filter ? filter : bagItemFilter;
        for (int slot = 0; slot < kBagSlots; ++slot) {
            const int item = gameData.Bag[slot].item;
            if (item < 0)
                break; // the bag holds no gaps: the rest is empty
            const int held = ask(item);
            if (held == 0)
                continue;
            const ItemRecord* record = itemRecord(item);
            // Items priced at 0 or less cannot be sold, so they do not appear in the selling list
            // at all.
            if (sellMode && (!record || (*record)[ItemField::Price] <= 0))
                continue;
            append(item, slot, held, 0, 0);
        }
    }
    count = int32_t(items.size());
    if (count == 0) {
        totalRows = 0;
        selected = -1;
    } else {
        // Rounds up to whole rows: kColumns items give (kColumns - 1) / kColumns + 1 = 1 row, and
        // one item more gives 2.
        totalRows = (count - 1) / kColumns + 1;
        // When the last entry goes away, the selection falls back to the new last one instead of
        // pointing past the end.
        if (selected >= count)
            selected = count - 1;
    }
    // A top row that still exists is kept, so the view does not jump after a small change. One
    // past the end is pulled back until the last kRows rows show, or to 0 for a short list.
    if (topRow > std::max(totalRows - 1, 0))
        topRow = std::max(totalRows - kRows, 0);

    delete scrollBar;
    scrollBar = new CObjScrollBar(this, getX() + int32_t(getWidth()) - 30, getY() + 70, 20, kRows * kCell + 8);
    scrollBar->setStyle(1);
    scrollBar->setContent(totalRows, kRows);
    scrollBar->setPosition(topRow);

    deleteGrid();
    const ZYR_COLOR unset;
    for (int32_t r = 0; r < kRows; ++r) {
        std::vector<CObjButton*> row;
        for (int32_t c = 0; c < kColumns; ++c) {
            // There are always kRows by kColumns buttons, whatever the number of items; scrolling
            // changes their pictures, not their places.
            auto* button = new CObjButton(this, getX() + 132 + kCell * c, getY() + 70 + kCell * r, kCell, kCell);
            button->setBorderColors(unset, kWhite, kWhite);
            button->resetOnLeave = false;
            row.push_back(button);
        }
        grid.push_back(std::move(row));
    }
    refreshGrid();
}

void CObjPanelItem::deleteGrid()
{
    for (auto& row : grid)
        for (CObjButton* button : row)
            delete button;
    grid.clear();
}

void CObjPanelItem::refreshGrid()
{
    for (int32_t r = 0; r < int32_t(grid.size()); ++r)
        for (int32_t c = 0; c < int32_t(grid[size_t(r)].size()); ++c) {
            CObjButton* button = grid[size_t(r)][size_t(c)];
            // Maps a cell to its list entry: row r, column c shows the entry topRow rows further
            // down. handleNotice uses the same formula backwards from the hovered cell, so the two
            // must agree.
            const int32_t index = kColumns * (r + topRow) + c;
            if (index < count) {
                button->set_visible(true);
                button->set_enabled(true);
                button->setState(index == selected ? CObjButton::STATE_HOVER : CObjButton::STATE_NORMAL);
                // Item 182, for example, is drawn with picture 4131 + 182 = 4313, the same in all
                // three button states.
                const int32_t picture = kItemIcons + items[size_t(index)];
                button->setPictureIds(picture, picture, picture);
            } else {
                // Cells past the last item are hidden and disabled, so the unused end of the grid
                // shows nothing.
                button->set_visible(false);
                button->set_enabled(false);
            }
        }
    invalidate();
}

bool CObjPanelItem::validEntry(int32_t entry) const
{
    // False for -1, the selection of an empty list, and for an item without a record, so callers
    // may use the entry's record once this is true.
    return entry >= 0 && entry < count && itemRecord(items[size_t(entry)]);
}

void CObjPanelItem::activateSelected()
{
    // The one way in for the confirm key and for a click on a cell. Choosing ends the run with the
    // item's number as result; the other modes pass the list entry on and leave the loop running.
    if (lookOnly || !validEntry(selected))
        return;
    if (chooseMode) {
        result = items[size_t(selected)];
        end_modal_loop();
    } else if (shopMode) {
        buyItem(selected);
    } else if (sellMode) {
        sellItem(selected);
    } else if (useMode) {
        useItem(selected);
    }
}

// ---------------------------------------------------------------------------
// Drawing

std::vector<std::string> CObjPanelItem::informationLines() const
{
    std::vector<std::string> lines;
    if (!validEntry(selected))
        return lines;
    const size_t e = size_t(selected);
    const ItemRecord& record = *gameData.item(items[e]);
    char line[100];
    std::snprintf(line, sizeof line, "持有数量:%d", int(heldCounts[e]));
    lines.push_back(line);
    if (sellMode) {
        std::snprintf(line, sizeof line, "出售价格:%d", int(record[ItemField::Price]));
        lines.push_back(line);
        std::snprintf(line, sizeof line, "现有银两:%d", getSilverCount());
        lines.push_back(line);
    } else if (shopMode) {
        std::snprintf(line, sizeof line, "出售价格:%d", int(prices[e]));
        lines.push_back(line);
        std::snprintf(line, sizeof line, "库存数量:%d", int(stock[e]));
        lines.push_back(line);
        std::snprintf(line, sizeof line, "现有银两:%d", getSilverCount());
        lines.push_back(line);
    } else {
        lines.push_back(shownItemDescription(items[e]));
    }
    return lines;
}

std::string CObjPanelItem::detailText() const
{
    if (!validEntry(selected))
        return std::string();
    std::string text;
    if (!buildDetailText(items[size_t(selected)], text)) {
        // One buffer serves the information lines and the detail text: where
        // no detail is built the area repeats the last line written into it.
        const std::vector<std::string> lines = informationLines();
        // The valid entry checked above guarantees at least the held-count line, so back() has
        // something to return.
        text = lines.back();
    }
    text = cutRichText(text, kTextBufferBytes - 1);
    trimRichText(text.data());
    // trimRichText works on the characters in place and cannot change the string's length, so the
    // size is taken again from the terminator.
    text.resize(std::strlen(text.c_str()));
    return text;
}

void CObjPanelItem::draw()
{
    CGraphInterface* screen = ScreenSurface;
    if (!screen)
        return;
    if (surface_)
        surface_->blitTo(screen, getX(), getY());
    if (validEntry(selected)) {
        const int32_t x = getX(), y = getY();
        const int item = items[size_t(selected)];
        screen->drawShadowText(x + 5, y + 40, itemName(item).c_str(), &kWhite);
        screen->drawRoundBox(x + kInformationCard.x, y + kInformationCard.y, kInformationCard.w, kInformationCard.h,
                             &kCardEdge, &kCardFill);
        screen->setChineseFont(nullptr, 16);
        screen->setEnglishFont(nullptr, 17);
        const std::vector<std::string> lines = informationLines();
        for (size_t i = 0; i < lines.size(); ++i) {
            // The description is wrapped into a box ending at y + 138, inside the card's bottom
            // edge at y + 140. The short lines step by 16 instead; the fourth one, in a shop,
            // starts at y + 120.
            if (!sellMode && !shopMode && i == 1) {
                const ZYR_RECT box{x + 5, y + 88, 120, 50};
                screen->drawTextInRect(&box, lines[i].c_str(), &kInformationColour, true);
            } else {
                screen->drawText(x + 5, y + 72 + 16 * int32_t(i), lines[i].c_str(), &kInformationColour);
            }
        }
        if (sellMode || shopMode) {
            // The information card holds the prices here: the item's own
            // description goes below it, in the column the tabs of the
            // equipment and manuals take elsewhere, light on the dark board.
            const std::string description = shownItemDescription(item);
            const ZYR_RECT box{x + 10, y + kTradeDescriptionTop, 112, 300};
            screen->drawTextInRect(&box, description.c_str(), &kWhite, true);
        }
        screen->setChineseFont(nullptr, 18);
        screen->setEnglishFont(nullptr, 19);
        const ZYR_RECT detail{x + 144, y + 300, 412, 165};
        screen->drawBoldTextInRect(&detail, detailText().c_str(), &kWhite);
        // Undoes the font changes made for the card and the detail text, so whatever is drawn next
        // has the default fonts.
        screen->setDefaultFonts();
    }
    // The order counts: after the item's texts, so that they are covered, and before the base
    // draw, so that the chooser is not.
    drawChooserGround(screen);
    ZYR_Object::draw();
}

void CObjPanelItem::drawChooserGround(CGraphInterface* screen) const
{
    // The member chooser stands over the item's name and card: on its
    // backdrop alone (a veil in most data) their text would read through
    // the names.  Without a backdrop picture the list's own box is covered.
    if (!chooserOpen || !memberChooser)
        return;
    const ZYR_Object* under = memberChooser;
    if (chooserBackdrop && chooserBackdrop->isVisible())
        under = chooserBackdrop;
    const ZYR_COLOR noBorder;
    screen->drawRoundBox(under->getX(), under->getY(), int(under->getWidth()), int(under->getHeight()), &noBorder,
                         &colorDenseShade);
}

// ---------------------------------------------------------------------------
// Input

void CObjPanelItem::moveSelection(int32_t index)
{
    // Also protects the clamp below, whose upper bound would be -1, under its lower bound, for an
    // empty list.
    if (count == 0)
        return;
    // Moves past either end stop at the first or last entry: Up from entry 2 lands on entry 0, not
    // in the same column.
    index = std::clamp(index, 0, count - 1);
    if (index == selected)
        return;
    selected = index;
    const int32_t row = index / kColumns;
    // Scrolls just far enough to show the selected row, at the top when moving up and at the
    // bottom when moving down. With topRow 0, going to row kRows makes topRow 1.
    if (row < topRow)
        topRow = row;
    else if (row >= topRow + kRows)
        topRow = row - kRows + 1;
    refreshGrid();
    if (scrollBar)
        scrollBar->setPosition(topRow);
    invalidate();
}

int32_t CObjPanelItem::handleKey(int32_t key)
{
    if (isConfirmKey(key)) {
        activateSelected();
        return 1;
    }
    switch (key) {
    case KEYSYM_ESCAPE:
        result = -1;
        end_modal_loop();
        return 1;
    case KEYSYM_UP: moveSelection(selected - kColumns); return 1;
    case KEYSYM_DOWN: moveSelection(selected + kColumns); return 1;
    case KEYSYM_RIGHT: moveSelection(selected + 1); return 1;
    case KEYSYM_LEFT: moveSelection(selected - 1); return 1;
    case KEYSYM_PAGEUP: moveSelection(selected - kRows * kColumns); return 1;
    case KEYSYM_PAGEDOWN: moveSelection(selected + kRows * kColumns); return 1;
    default: {
        // Other keys are packed again as a key press for the children, which is how the digits
        // reach the sub-tabs' hot keys.
        KeyMessageData press{key, 0};
        return send_message_to_children(MSG_KEY, KEY_PRESS, &press);
    }
    }
}

int32_t CObjPanelItem::handle_message(int32_t type, int32_t code, void* data)
{
    // This local hides the member of the same name; it is the answer to the message, while the
    // run's result is set in handleKey and activateSelected.
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (type == MSG_KEY && code == KEY_RELEASE && data) {
        const int32_t key = static_cast<const KeyMessageData*>(data)->key;
        if (key == KEYSYM_LCTRL || key == KEYSYM_RCTRL)
            invalidate(); // the manuals' detail text follows Ctrl
        return 0;
    }
    // The middle button switches the manuals' text just as Ctrl does, so pressing and releasing it
    // both redraw.
    if (type == MSG_MOUSE && (code == MOUSE_MDOWN || code == MOUSE_MUP)) {
        invalidate();
        return 0;
    }
    if (const int32_t key = pressedKey(type, code, data); key >= 0) {
        // While the member chooser is open it takes the keys, so the grid's selection stands still
        // beneath it. Escape then closes the chooser, and a second Escape ends the panel.
        if (!chooserOpen)
            return handleKey(key);
        if (key == KEYSYM_ESCAPE) {
            setChooserOpen(false);
            return 1;
        }
        if (memberChooser && memberChooser->isEnabled())
            return memberChooser->send_message(type, code, data);
        return 0;
    }
    if (type == MSG_NOTICE)
        return handleNotice(code, data);
    return 0;
}

int32_t CObjPanelItem::handleNotice(int32_t code, void* data)
{
    if (memberChooser && data == memberChooser) {
        // A chosen member applies the item in use mode alone; other notices from the chooser lead
        // to a redraw.
        if (code == NOTICE_MENU_CHOSEN && useMode)
            applyUse();
        invalidate();
        return 1;
    }
    // The range test counts on the scroll notices having consecutive codes from drag to cancel.
    if (scrollBar && data == scrollBar && code >= NOTICE_SCROLL_DRAG && code <= NOTICE_SCROLL_CANCEL) {
        topRow = scrollBar->getPosition();
        refreshGrid();
        return 1;
    }
    if (code == NOTICE_TOGGLE_CHANGED) {
        const auto tab = std::find(subTabs.begin(), subTabs.end(), data);
        if (tab == subTabs.end())
            return 0;
        const int16_t n = int16_t(tab - subTabs.begin());
        const bool on = (*tab)->getState() == 1;
        // At most one tab stays on. Unlike radio buttons, all may be off: switching the active tab
        // off passes -1 below and brings the unfiltered list back.
        for (CObjToggleButton* other : subTabs)
            if (other != *tab)
                other->setState(0);
        // Reset before setSubFilters, whose rebuild uses both values to place the scroll bar and
        // mark the selected cell.
        topRow = 0;
        selected = 0;
        if (scrollBar)
            scrollBar->setPosition(0);
        if (category == ItemKind::Manual)
            setSubFilters(on ? n : int16_t(-1), -1);
        else
            setSubFilters(-1, on ? n : int16_t(-1));
        return 1;
    }
    if (code != NOTICE_HOVER && code != NOTICE_CLICKED)
        return 0;
    for (int32_t r = 0; r < int32_t(grid.size()); ++r)
        for (int32_t c = 0; c < int32_t(grid[size_t(r)].size()); ++c) {
            if (grid[size_t(r)][size_t(c)] != data)
                continue;
            if (code == NOTICE_CLICKED) {
                // A click acts on the selected entry, which the hover notice of a cell sets, and
                // not on an index worked out from the clicked button.
                activateSelected();
                return 1;
            }
            const int32_t index = kColumns * (r + topRow) + c;
            if (index < count)
                selected = index;
            refreshGrid();
            return 1;
        }
    return 0;
}

// ---------------------------------------------------------------------------
// The event instructions' panels

void openShop(int shop, int head)
{
    OwnedObject<CObjPanelItem> panel;
    // Category -1 means all kinds: prepareScreen then takes the shop's title and builds no
    // sub-tabs.
    panel.reset(new CObjPanelItem(-1, nullptr));
    panel->buy(int16_t(shop), int16_t(head));
}

void openSellPanel(int category)
{
    OwnedObject<CObjPanelItem> panel;
    panel.reset(new CObjPanelItem(int16_t(category), nullptr));
    panel->sell();
}

int chooseItemWithCaption(int category, const char* caption, ItemFilter filter)
{
    OwnedObject<CObjPanelItem> panel;
    panel.reset(new CObjPanelItem(int16_t(category), nullptr));
    // Declared after the panel, so it is destroyed first, while the panel that is its parent still
    // stands.
    OwnedObject<CObjMsgBox> box;
    box.reset(new CObjMsgBox(panel.get()));
    const ZYR_RECT at{0, 40, 0, 0};
    box->showText(caption, &kWhite, &at);
    const int32_t chosen = panel->chooseItemFiltered(filter);
    // Escape (-1) and a deleted panel (-2) both reach the caller as -1; item 0 is a valid choice
    // and is kept.
    return chosen < 0 ? -1 : chosen;
}
