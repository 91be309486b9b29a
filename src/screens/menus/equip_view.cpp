/*
 * Runs the modal page that lists characters with their three worn pieces, their figures and the
 * bonuses added to them, and lets the player change equipment outside battle. runOver builds the
 * rows and enters the modal loop; keys and the buttons' notices then move the current cell or open
 * the status page or the item list. Three parallel lists hold the members, while a fixed set of
 * buttons, four to a row, shows the part of them that begins at topRow. refreshRows must run after
 * topRow or the current cell changes, because the buttons keep what was last put into them. The
 * figures are worked out anew at each draw, so the comparison follows the entry marked in the item
 * list.
 */
#include "screens/menus/equip_view.h"

#include "battle/field/obj_battle.h"
#include "graphics/surface_factory.h"
#include "graphics/text_fitting.h"
#include "screens/status/status_ui.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"
#include "world/maps/big_map.h"
#include "world/maps/mode_switching.h"
#include "world/maps/scene_map.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"
#include "world/rules/bag.h"
#include "world/rules/item_use.h"
#include "world/rules/suit_rules.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kBoards = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/";
constexpr const char* kNameFont = "resource/华文中宋.ttf";
constexpr int32_t kItemIcons = 4131; // world-map picture of item n: 4131 + n
constexpr int32_t kSlotX[3] = {10, 52, 94};
constexpr const char* kTakeOff = "<卸下>";
// Indexed by skillKind, so the order must match the fields counted from RoleField::Fist, those
// counted from AddFist in items and suits, and kSkillTotals in statsLine.
const char* const kSkillLabels[5] = {"拳", "剑", "兵", "指", "暗"};
const ZYR_COLOR kWhite(255, 255, 255, 255);
const ZYR_COLOR kBlack(0, 0, 0, 255);
const ZYR_COLOR kShade(1, 1, 1, 95);
// The name button and the room its caption's lines take (its width less the
// caption's margins): four characters at the button's size; a longer name or
// suit name is drawn smaller, down to kSmallestNameSize, then cut.
constexpr int32_t kNameButtonWidth = 80, kNameButtonHeight = 44;
constexpr int32_t kNameSize = 18;
constexpr int32_t kNameRoom = kNameButtonWidth - 4;
// Six full-width characters at size 12 take 72 of the 76 pixels and still fit; seven would take 84
// and are cut.
constexpr int32_t kSmallestNameSize = 12;
// The list of the equipment to choose: 100 pixels wide, which hold an item's
// button of eleven bytes at its size.
constexpr int32_t kChoiceListWidth = 100, kChoiceSize = 16;
// A byte is reckoned as half the font size wide: 11 * 16 / 2 = 88 pixels, enough for five
// full-width characters and one half-width.
constexpr int32_t kChoiceNameRoom = 11 * kChoiceSize / 2;

std::string boardPath(const char* name)
{
    return std::string(kBoards) + name;
}

// trimRichText works in place on the characters and can move the terminator forward, so the
// string's length is taken again from it; otherwise size() would still count the cut tail.
std::string trimmed(std::string text)
{
    trimRichText(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Turns a null from the text builders into an empty string and copies the rest, so the caller's
// text no longer depends on the builder's storage.
std::string textOf(const char* built)
{
    return built ? built : "";
}

} // namespace

// Works out a role's own figures and what the three worn items and a full suit add to them. A null
// worn means the items in the role's record; comparisonLine passes its own three to try out a
// change without touching the record. An unknown role gives the line as it was default-made.
EquipLine equipLineOf(int role, const int16_t* worn)
{
    EquipLine line;
    const RoleRecord* record = gameData.role(role);
    if (!record)
        return line;
    line.attack = (*record)[RoleField::Attack];
    line.defence = (*record)[RoleField::Defence];
    line.light = (*record)[RoleField::LightSkill];
    // Looks for the highest of the five weapon skills; only that one is shown. The comparison is
    // strict, so among equals the first met stays: starting from index 0, values 40, 60, 60, 10, 0
    // give 1. The choice rests on the role's own values alone, not on the equipment.
    for (int k = 1; k < 5; ++k)
        if ((*record)[RoleField::Fist + k] > (*record)[RoleField::Fist + line.skillKind])
            line.skillKind = k;
    line.skill = (*record)[RoleField::Fist + line.skillKind];
    // The three slots are read as consecutive fields from RoleField::Weapon on; the rest of the
    // page relies on the same layout when it writes Weapon + slot.
    const int16_t* items = worn ? worn : &record->field[RoleField::Weapon];
    for (int slot = 0; slot < 3; ++slot) {
        const ItemRecord* item = wornItem(items[slot]);
        if (!item)
            continue;
        const double m = getTalentMultiplier(role, slot);
        // The sum is cut to a whole number after each item, not once at the end: two items of +5
        // at a multiplier of 1.5 give 7, then int(7 + 7.5) = 14, not 15. Adding first and cutting
        // later would change the figures shown.
        line.attackBonus = int(line.attackBonus + (*item)[ItemField::AddAttack] * m);
        line.defenceBonus = int(line.defenceBonus + (*item)[ItemField::AddDefence] * m);
        line.lightBonus = int(line.lightBonus + (*item)[ItemField::AddLightSkill] * m);
        line.skillBonus = int(line.skillBonus + (*item)[ItemField::AddFist + line.skillKind] * m);
    }
    // The suit's bonus is added once for the three items together, and without the talent
    // multiplier.
    const int suit = findSuit(items[0], items[1], items[2]);
    if (suit >= 0) {
        const SuitRecord& row = gameData.SuitTable[suit];
        line.attackBonus += row[SuitField::AddAttack];
        line.defenceBonus += row[SuitField::AddDefence];
        line.lightBonus += row[SuitField::AddLightSkill];
        line.skillBonus += row[SuitField::AddFist + line.skillKind];
    }
    return line;
}

// ---------------------------------------------------------------------------
// Construction and the runs

CObjEquipView::CObjEquipView() : ZYR_Object(KIND_STATUS_PAGE, nullptr)
{
    put_obj_to_layer(LAYER_PANELS);
    width_ = 640;
    height_ = 480;
    tooltipBox = new CObjMsgBox(this);
    mapSnapshot = createSurface(640, 480, 0);
    const int16_t place = gameData.GameStateWords[StateWord::currentPlace];
    // The place word alone is not enough: the map object must exist too, as it is drawn from
    // below.
    const bool scene = place == Place::Scene && currentSceneMap;
    const bool world = place == Place::WorldMap && currentWorldMap;
    // Where there is no map to show (in a battle) the page behind the board
    // is black: white under the board's veil made a mid grey on which the
    // figures' bonuses read at 3:1.
    mapSnapshot->fillRect(0, 0, 640, 480, scene || world ? &kWhite : &kBlack);
    if (scene)
        currentSceneMap->drawView(mapSnapshot);
    else if (world) // without the places' names, which the table's rows would cut
        currentWorldMap->drawView(mapSnapshot, false);
}

CObjEquipView::~CObjEquipView()
{
    releaseRows();
    delete tooltipBox;
    tooltipBox = nullptr;
    delete mapSnapshot;
    mapSnapshot = nullptr;
    delete surface_;
    surface_ = nullptr;
}

void CObjEquipView::run()
{
    runOver(false);
}

void CObjEquipView::runInBattle()
{
    runOver(true);
}

// Builds the page, hides the place's map, and stays in the modal loop until the page ends. The
// mode is set before build(), since collectRows chooses its source by it.
void CObjEquipView::runOver(bool battle)
{
    inBattle = battle;
    build();
    showAndFocus();
    // The id is kept outside the object because the page may be destroyed during the loop; after
    // that no member may be touched, so the map is shown again only if the page still lives.
    const uint32_t id = getId();
    run_modal_loop();
    if (is_object_alive(id))
        setPlaceMapVisible(true);
}

// Deletes what build() and chooseEquipment() create and clears each pointer, so it may be called
// at any time, also twice. The destructor uses it too, which covers a page destroyed while its
// item list is open.
void CObjEquipView::releaseRows()
{
    delete scrollBar;
    scrollBar = nullptr;
    delete itemMenu;
    itemMenu = nullptr;
    for (CObjButton* button : rowButtons)
        delete button;
    rowButtons.clear();
    delete listBackground;
    listBackground = nullptr;
    delete descriptionBackdrop;
    descriptionBackdrop = nullptr;
}

// Fills the three parallel lists, where entry r of each belongs to the same row. Roles without a
// record are left out of all three, so the lists stay in step. The battle index is -1 outside
// battle.
void CObjEquipView::collectRows()
{
    ownFlags.clear();
    memberRoles.clear();
    battleIndexes.clear();
    auto add = [this](int role, bool own, int index) {
        if (!gameData.role(role))
            return;
        memberRoles.push_back(int16_t(role));
        ownFlags.push_back(own ? 1 : 0);
        battleIndexes.push_back(int16_t(index));
    };
    if (inBattle) {
        // Every living role of the field in battle-index order, own side first
        // in colour only.
        for (size_t index = 0; currentBattle && index < currentBattle->roles.size(); ++index) {
            const CBattleRole* role = currentBattle->roles[index];
            if (role && role->alive)
                add(role->roleNumber, role->team == 0, int(index));
        }
    } else {
        const int capacity = std::clamp(gameData.teamCapacity, 0, kTeamSlots);
        // The team ends at its first -1, whereas the companions at home may have gaps, so there
        // negative entries are skipped and the count goes on.
        for (int slot = 0; slot < capacity && gameData.TeamList[slot] != -1; ++slot)
            add(gameData.TeamList[slot], true, -1);
        const int home = std::clamp(gameData.homeCompanionCount, 0, kCompanionSlots);
        for (int i = 0; i < home; ++i)
            if (gameData.HomeCompanionList[i] >= 0)
                add(gameData.HomeCompanionList[i], false, -1);
    }
    memberCount = int32_t(memberRoles.size());
}

void CObjEquipView::build()
{
    releaseRows();
    memberCount = topRow = currentRow = currentColumn = choosing = 0;
    set_position(0, 0);
    set_size(640, 480);
    delete surface_;
    // The board is drawn onto a copy, which keeps mapSnapshot clean for the next build().
    surface_ = mapSnapshot->clone();
    if (std::unique_ptr<CGraphInterface> board{loadImageSurface(boardPath("队伍信息栏底板Ca.png").c_str())})
        board->blitTo(surface_, 0, 0);

    collectRows();
    // With nobody to show, no buttons are made; the empty rowButtons then makes the loops and key
    // handling elsewhere do nothing.
    if (memberCount == 0)
        return;
    if (memberCount > kVisibleRows) {
        scrollBar = new CObjScrollBar(this, 610, kFirstRowY, 20, kVisibleRows * kRowHeight);
        scrollBar->setContent(memberCount, kVisibleRows);
        scrollBar->setStyle(1);
    }
    const ZYR_COLOR unset, dim(255, 255, 255, 191);
    // Each visible row gets its three slot buttons and then its name button, so cell j of visible
    // row k is rowButtons[4 * k + j]. refreshRows, handleKey and handleNotice all count on this
    // order. Only as many rows are made as there are members, and scrolling reuses them.
    for (int32_t k = 0; k < std::min(memberCount, kVisibleRows); ++k) {
        const int32_t y = kFirstRowY + kRowHeight * k;
        for (int32_t j = 0; j < 3; ++j) {
            auto* slot = new CObjButton(this, kSlotX[j], y, 42, 42);
            slot->setBorderColors(unset, kWhite, kWhite);
            slot->resetOnLeave = false;
            rowButtons.push_back(slot);
        }
        auto* name = new CObjButton(this, 137, y, kNameButtonWidth, kNameButtonHeight);
        name->setBorderColors(unset, kWhite, kWhite);
        name->setTextColors(dim, kWhite, kWhite);
        name->setFillColors(unset, kShade, kShade);
        name->setFont(kNameFont, kNameSize);
        name->resetOnLeave = false;
        rowButtons.push_back(name);
    }
    refreshRows(true);
}

void CObjEquipView::setPlaceMapVisible(bool visible)
{
    ZYR_Object* map = nullptr;
    const int16_t place = gameData.GameStateWords[StateWord::currentPlace];
    if (place == Place::WorldMap)
        map = currentWorldMap;
    else if (place == Place::Scene)
        map = currentSceneMap;
    else if (place == Place::Battle)
        map = currentBattle;
    if (map)
        map->set_visible(visible);
}

void CObjEquipView::showAndFocus()
{
    set_enabled(true);
    set_visible(true);
    setPlaceMapVisible(false);
    set_focus(true);
}

// Brings the buttons in line with topRow and the current cell. Marks and the hint text are set on
// each call; captions and pictures only with withContents, which is needed after scrolling or a
// change of equipment but not when just the mark moves.
void CObjEquipView::refreshRows(bool withContents)
{
    const ZYR_RECT tipAt{230, 435, 0, 0};
    for (int32_t k = 0; k < kVisibleRows && size_t(4 * k + 3) < rowButtons.size(); ++k) {
        const int32_t r = topRow + k;
        if (r >= memberCount)
            break;
        const int role = memberRoles[size_t(r)];
        const RoleRecord& record = gameData.RoleTable[role];
        CObjButton* name = rowButtons[size_t(4 * k + 3)];
        const bool nameCurrent = r == currentRow && currentColumn == kNameColumn;
        name->setState(nameCurrent ? CObjButton::STATE_HOVER : CObjButton::STATE_NORMAL);
        if (nameCurrent)
            tooltipBox->showText("单击或回车查看人物详细状态", &kWhite, &tipAt);
        if (withContents) {
            // The name and the suit's name each on one line of the button.
            const auto line = [](const std::string& text) {
                return sizedRichText(fitTextToWidth(text, kNameSize, kSmallestNameSize, kNameRoom), kNameSize);
            };
            std::string caption = richColour(ownFlags[size_t(r)] ? 101 : 36) + line(shownRoleName(record));
            // A suit adds a second caption line after "#". Each line is fitted by itself, so a
            // long suit name does not shrink the role's name.
            if (const int suit = getRoleSuit(role); suit >= 0)
                caption += "#" + richColour(20) + line(getSuitName(suit));
            name->setCaption(caption.c_str());
        }
        for (int32_t j = 0; j < 3; ++j) {
            CObjButton* slot = rowButtons[size_t(4 * k + j)];
            const int worn = record[RoleField::Weapon + j];
            const ItemRecord* item = wornItem(worn);
            const bool current = r == currentRow && j == currentColumn;
            slot->setState(current ? CObjButton::STATE_HOVER : CObjButton::STATE_NORMAL);
            if (current) {
                // An empty slot still sends an empty text, which replaces the hint of the cell
                // that was current before.
                const std::string shown = item ? std::string(itemName(worn)) : std::string();
                tooltipBox->showText(shown.c_str(), &kWhite, &tipAt);
            }
            if (!withContents)
                continue;
            const ZYR_COLOR unset;
            slot->setBorderColors(unset, kWhite, kWhite);
            slot->setTooltip("");
            if (item) {
                slot->setPictureIds(kItemIcons + worn, kItemIcons + worn, kItemIcons + worn);
                slot->set_size(42, 42);
            } else {
                slot->setPictureIds(0, 0, 0);
                slot->set_size(40, 40);
            }
        }
    }
    invalidate();
}

// ---------------------------------------------------------------------------
// Drawing

std::string CObjEquipView::statsLine(int32_t row, int32_t labelColour, int32_t valueColour) const
{
    if (row < 0 || row >= memberCount)
        return std::string();
    const int role = memberRoles[size_t(row)];
    EquipLine line = equipLineOf(role);
    if (inBattle) {
        // In battle what is added is the battle role's totals over its own values.
        static constexpr int16_t CBattleRole::*kSkillTotals[5] = {
            &CBattleRole::totalFist, &CBattleRole::totalSword, &CBattleRole::totalBlade, &CBattleRole::totalFingerLeg,
            &CBattleRole::totalHiddenPoison};
        const CBattleRole* fighter = currentBattle ? currentBattle->roleAt(battleIndexes[size_t(row)]) : nullptr;
        line.attackBonus = fighter ? fighter->totalAttack - line.attack : 0;
        line.defenceBonus = fighter ? fighter->totalDefence - line.defence : 0;
        line.lightBonus = fighter ? fighter->totalLightness - line.light : 0;
        line.skillBonus = fighter ? fighter->*kSkillTotals[line.skillKind] - line.skill : 0;
    }
    std::string text;
    for (const auto& [value, bonus] : {std::pair{line.attack, line.attackBonus}, std::pair{line.defence, line.defenceBonus},
                                       std::pair{line.light, line.lightBonus}})
        appendFormat(text, "\033%c%3d+\033%c%4d ", labelColour, value, valueColour, bonus);
    appendFormat(text, "\033%c%s%3d+\033%c%4d", labelColour, kSkillLabels[line.skillKind], line.skill, valueColour,
                 line.skillBonus);
    return text;
}

// Tells which item the list's current entry would put on. False means there is nothing to compare:
// no list, or an entry that cannot be used. True with -1 means the slot would be emptied, so
// callers must look at both the result and the item.
bool CObjEquipView::listCandidate(int16_t& item) const
{
    if (!itemMenu || !choosing)
        return false;
    const int32_t current = itemMenu->current;
    if (!itemMenu->isItemEnabled(current))
        return false;
    if (current >= int32_t(choiceOrder.size())) {
        item = -1; // "<卸下>": the slot emptied
        return true;
    }
    item = choiceItems[size_t(choiceOrder[size_t(current)])];
    return true;
}

// Builds the second line of the current row: how each bonus would change with the marked entry. It
// works out the line twice, with the worn three and with one of them replaced. Both use the same
// skill kind, as that does not depend on equipment, so the skill bonuses can be subtracted.
std::string CObjEquipView::comparisonLine() const
{
    int16_t candidate = -1;
    if (currentColumn >= kNameColumn || currentRow >= memberCount || !listCandidate(candidate))
        return std::string();
    const int role = memberRoles[size_t(currentRow)];
    const RoleRecord& record = gameData.RoleTable[role];
    int16_t worn[3] = {record[RoleField::Weapon], record[RoleField::Armour], record[RoleField::Mount]};
    const EquipLine before = equipLineOf(role, worn);
    worn[currentColumn] = candidate;
    const EquipLine after = equipLineOf(role, worn);
    // A figure's change takes nine columns, like "%3d+%4d " above it: four for the two characters,
    // four for the number and one blank. An unchanged figure is filled with nine blanks, or the
    // later ones would slide to the left.
    auto change = [](std::string& text, int difference, bool equalBlank) {
        if (difference > 0)
            appendFormat(text, "\033%c增加%4d ", 20, difference);
        else if (difference < 0)
            appendFormat(text, "\033%c减少%4d ", 48, -difference);
        else if (equalBlank)
            text += "         ";
    };
    std::string text = "#";
    change(text, after.attackBonus - before.attackBonus, true);
    change(text, after.defenceBonus - before.defenceBonus, true);
    change(text, after.lightBonus - before.lightBonus, true);
    // The two leading blanks stand under the skill's label, which statsLine puts before its last
    // figure.
    const int skill = after.skillBonus - before.skillBonus;
    if (skill > 0)
        appendFormat(text, "  \033%c增加%4d", 20, skill);
    else if (skill < 0)
        appendFormat(text, "  \033%c减少%4d", 48, -skill);
    return text;
}

void CObjEquipView::draw()
{
    CGraphInterface* screen = ScreenSurface;
    if (!screen)
        return;
    if (surface_)
        surface_->blitTo(screen, 0, 0);
    for (int32_t k = 0; k < kVisibleRows && topRow + k < memberCount; ++k) {
        const int32_t r = topRow + k;
        const int32_t y = 88 + kRowHeight * k;
        int32_t label = 101, value = 80;
        if (r == currentRow) {
            const ZYR_COLOR none;
            screen->drawRoundBox(0, y - 10, 640, 44, &none, &kShade);
            label = 240;
            value = 6;
        }
        std::string line = statsLine(r, label, value);
        // One line of text has a box 22 high; with the comparison the box starts 10 higher and is
        // 44 high, filling the shaded band of the current row.
        ZYR_RECT box{231, y, 500, 22};
        if (r == currentRow) {
            const std::string compared = comparisonLine();
            if (!compared.empty()) {
                line += compared;
                box = ZYR_RECT{231, y - 10, 500, 44};
            }
        }
        screen->drawTextInRect(&box, line.c_str(), &kWhite, true);
    }
    if (choosing) {
        if (listBackground)
            listBackground->blitTo(screen, 0, 0);
        int16_t candidate = -1;
        // The entry for taking off gives -1 and has no description, so no backdrop is drawn for
        // it.
        if (descriptionBackdrop && listCandidate(candidate) && candidate >= 0)
            descriptionBackdrop->blitTo(screen, tooltipRect.x, tooltipRect.y);
    }
    // The base class draws last, so that what it draws lies over the ground, the row texts and the
    // list's background.
    ZYR_Object::draw();
}

// ---------------------------------------------------------------------------
// Choosing equipment

void CObjEquipView::collectChoices(int16_t role, int32_t slot)
{
    choiceTexts.clear();
    choiceItems.clear();
    choiceOrder.clear();
    choiceUsable.clear();
    std::vector<std::string> names;
    std::vector<uint8_t> usable;
    for (int i = 0; i < kBagSlots; ++i) {
        const BagSlot& held = gameData.Bag[i];
        // The first empty bag slot ends the search, so the bag's entries must stand without gaps.
        if (held.item < 0 || held.count == 0)
            break;
        const ItemRecord* item = gameData.item(held.item);
        if (!item || (*item)[ItemField::Kind] != ItemKind::Equipment || (*item)[ItemField::EquipSlot] != slot)
            continue;
        std::string text;
        bool canUse = true;
        // An item that someone already wears, or that the role may not use, stays in the list with
        // the reason at the head of its description, but disabled.
        if (const RoleRecord* user = gameData.role((*item)[ItemField::User])) {
            appendFormat(text, "此物品已被 %s 装备#", shownRoleName(*user).c_str());
            canUse = false;
        }
        if (const std::string reason = getItemUseText(role, held.item); !reason.empty()) {
            text += reason + "#";
            canUse = false;
        }
        const std::string effect = textOf(getItemEffectText(held.item));
        const std::string attributes = textOf(getItemAttributeText(held.item));
        const std::string combos = textOf(getWeaponComboText(held.item));
        appendFormat(text, "%s#%s#%s#%s", effect.c_str(), attributes.c_str(), combos.c_str(),
                     textOf(getItemSuitText(held.item)).c_str());
        choiceTexts.push_back(trimmed(std::move(text)));
        choiceItems.push_back(held.item);
        names.emplace_back(itemName(held.item));
        usable.push_back(canUse ? 1 : 0);
    }
    for (int32_t i = 0; i < int32_t(choiceItems.size()); ++i)
        choiceOrder.push_back(i);
    // Usable first; then by name, byte by byte, a prefix before the longer name.
    std::stable_sort(choiceOrder.begin(), choiceOrder.end(), [&](int32_t a, int32_t b) {
        if (usable[size_t(a)] != usable[size_t(b)])
            return usable[size_t(a)] > usable[size_t(b)];
        return names[size_t(a)] < names[size_t(b)];
    });
    // The menu's enabled flags carry the usable flags.
    for (size_t i = 0; i < choiceOrder.size(); ++i)
        choiceUsable.push_back(usable[size_t(choiceOrder[i])]);
}

// Opens the item list for one slot, waits for the choice, carries it out and puts the page back.
// While choosing is set, draw() shows the list's background and the comparison. What is hidden or
// loaded before the list must be undone after it on each way out except when the page is gone.
void CObjEquipView::chooseEquipment(int32_t row, int32_t slot)
{
    if (row < 0 || row >= memberCount || slot < 0 || slot > 2)
        return;
    const int16_t role = memberRoles[size_t(row)];
    if (scrollBar)
        scrollBar->set_visible(false);
    tooltipBox->set_visible(false);
    choosing = 1;
    collectChoices(role, slot);

    itemMenu = new CObjMenu(0);
    itemMenu->setStyle(2);
    itemMenu->setFontSize(kChoiceSize);
    const ZYR_COLOR unset;
    for (size_t i = 0; i < choiceOrder.size(); ++i) {
        const int32_t k = choiceOrder[i];
        // The list's column holds eleven bytes; a longer name is cut, and its
        // tooltip names it whole.
        const std::string name(itemName(choiceItems[size_t(k)]));
        // The normal and the smallest size are the same here, so a name that is too long is cut at
        // once and not shrunk.
        const FittedText shown = fitTextToWidth(name, kChoiceSize, kChoiceSize, kChoiceNameRoom);
        const std::string tooltip = shown.cut ? name + "#" + choiceTexts[size_t(k)] : choiceTexts[size_t(k)];
        itemMenu->addItem(shown.text.c_str(), tooltip.c_str(), &unset, choiceUsable[i]);
    }
    // This entry comes after the items, so its index equals choiceOrder.size(); listCandidate and
    // the handling of the result below recognise it by that. It is always enabled, even for an
    // empty slot.
    itemMenu->addItem(kTakeOff, nullptr, &unset, 1);
    if (itemMenu->getItemCount() > kMostListRows)
        itemMenu->visibleRows = kMostListRows;
    tooltipRect = ZYR_RECT{180, 40, 450, 192};
    // For a current row in the upper half the description goes to the lower part of the screen,
    // otherwise to the upper, to keep it off the row being compared.
    if (currentRow - topRow < kVisibleRows / 2)
        tooltipRect.y = 280;
    itemMenu->tooltipRect = tooltipRect;
    itemMenu->background = false;

    listBackground = loadImageSurface(boardPath("队伍信息栏底板Cb.png").c_str());
    descriptionBackdrop = loadImageSurface(boardPath("解说栏底板1.png").c_str());
    if (descriptionBackdrop)
        descriptionBackdrop->zoomTo(tooltipRect.w, tooltipRect.h, 1);

    itemMenu->set_position(2, 40);
    itemMenu->set_size(kChoiceListWidth, 0);
    // The list lies over the slot buttons, so they are hidden until it closes; the name buttons,
    // at 4 * k + 3, stay.
    for (int32_t k = 0; k < kVisibleRows && size_t(4 * k + 2) < rowButtons.size(); ++k)
        for (int32_t j = 0; j < 3; ++j)
            rowButtons[size_t(4 * k + j)]->set_visible(false);
    invalidate();

    const uint32_t id = getId();
    const int32_t chosen = itemMenu->show(true, false, true);
    // If the page was destroyed while the list was open, its destructor has already deleted the
    // list and the pictures, and nothing here may be touched.
    if (!is_object_alive(id))
        return;
    delete itemMenu;
    itemMenu = nullptr;

    RoleRecord& record = gameData.RoleTable[role];
    // An item's index equips it, the index just after them empties the slot, and anything else,
    // such as a negative result, leaves the equipment as it is.
    if (chosen >= 0 && chosen < int32_t(choiceOrder.size())) {
        equipItem(role, choiceItems[size_t(choiceOrder[size_t(chosen)])]);
        refreshRows(true);
    } else if (chosen == int32_t(choiceOrder.size())) {
        // The item is remembered before the slot is set to -1, so that it can be returned to the
        // bag. An already empty slot gives nothing back.
        const int16_t worn = record[RoleField::Weapon + slot];
        if (isWornSlotFilled(worn)) {
            record[RoleField::Weapon + slot] = -1;
            gainOrLoseItem(worn, 1);
        }
        refreshRows(true);
    }

    choosing = 0;
    if (scrollBar)
        scrollBar->set_visible(true);
    tooltipBox->set_visible(true);
    choiceTexts.clear();
    choiceItems.clear();
    choiceOrder.clear();
    choiceUsable.clear();
    delete listBackground;
    listBackground = nullptr;
    delete descriptionBackdrop;
    descriptionBackdrop = nullptr;
    for (int32_t k = 0; k < kVisibleRows && size_t(4 * k + 2) < rowButtons.size(); ++k)
        for (int32_t j = 0; j < 3; ++j)
            rowButtons[size_t(4 * k + j)]->set_visible(true);
    invalidate();
}

void CObjEquipView::openStatusPage(int32_t row)
{
    if (row < 0 || row >= memberCount)
        return;
    const uint32_t id = getId();
    set_visible(false);
    set_enabled(false);
    // Shown again however the page ends (an error passes on).
    struct ShowAgain {
        CObjEquipView* view;
        uint32_t id;
        ~ShowAgain()
        {
            if (!is_object_alive(id))
                return;
            view->set_visible(true);
            view->set_enabled(true);
            view->set_focus(true);
        }
    } again{this, id};
    CObjStatusUI page(memberRoles[size_t(row)], inBattle ? battleIndexes[size_t(row)] : int16_t(-1));
    page.showPlainPage(inBattle ? STATUS_BATTLE_ROLE : STATUS_TEAM_MEMBER, 1);
}

// ---------------------------------------------------------------------------
// Input

void CObjEquipView::afterMove()
{
    const int32_t oldTop = topRow;
    currentColumn = std::clamp(currentColumn, 0, kNameColumn);
    if (currentRow < 0) {
        currentRow = 0;
        topRow = 0;
    }
    if (currentRow < topRow)
        topRow = currentRow;
    if (currentRow > memberCount - 1) {
        currentRow = std::max(memberCount - 1, 0);
        // The outer max keeps both values at 0 when there are fewer members than visible rows, or
        // none.
        topRow = std::max(memberCount - kVisibleRows, 0);
    }
    if (currentRow >= topRow + kVisibleRows)
        topRow = std::max(currentRow - kVisibleRows + 1, 0);
    // Captions and pictures are filled again only if the rows really scrolled.
    refreshRows(topRow != oldTop);
    if (scrollBar)
        scrollBar->setPosition(topRow);
}

int32_t CObjEquipView::handleKey(const KeyMessageData& key)
{
    // With Ctrl held the key goes to the open item list, if there is one, and never moves the
    // page's own mark.
    if (key.modifiers & kCtrlModifiers) {
        if (itemMenu && itemMenu->isEnabled()) {
            KeyMessageData press = key;
            itemMenu->send_message(MSG_KEY, KEY_PRESS, &press);
        }
        return 0;
    }
    if (isConfirmKey(key.key)) {
        // Confirming sends the notice of a click on the current button, so keyboard and mouse
        // share handleNotice. After dragging the scroll bar the current row may lie outside the
        // visible ones; the index is then out of range and the key does nothing.
        const int32_t k = currentRow - topRow;
        const size_t index = size_t(4 * k + currentColumn);
        if (k >= 0 && index < rowButtons.size())
            send_message(MSG_NOTICE, NOTICE_CLICKED, rowButtons[index]);
        return 0;
    }
    // At least 1, so that the remainders below never divide by zero. Up and Down wrap: with 20
    // members, Up from row 0 gives (0 - 1 + 20) % 20 = 19.
    const int32_t rows = std::max(memberCount, 1);
    switch (key.key) {
    case KEYSYM_ESCAPE: end_modal_loop(); return 0;
    case KEYSYM_UP: currentRow = (currentRow - 1 + rows) % rows; break;
    case KEYSYM_DOWN: currentRow = (currentRow + 1) % rows; break;
    case KEYSYM_LEFT: --currentColumn; break;
    case KEYSYM_RIGHT: ++currentColumn; break;
    case KEYSYM_PAGEUP: currentRow -= kVisibleRows; break;
    case KEYSYM_PAGEDOWN: currentRow += kVisibleRows; break;
    default: return 0;
    }
    afterMove();
    return 0;
}

int32_t CObjEquipView::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    // The base class has the first say; a message it has handled does not reach the page.
    if (handledByBase(type, code, data, result))
        return result;
    if (type == MSG_KEY && code == KEY_PRESS && data)
        return handleKey(*static_cast<const KeyMessageData*>(data));
    if (type == MSG_NOTICE)
        return handleNotice(code, data);
    return 0;
}

// Handles the scroll bar and the buttons; notices from other senders are ignored. Scrolling moves
// only topRow and leaves the current cell with its member.
int32_t CObjEquipView::handleNotice(int32_t code, void* data)
{
    if (scrollBar && data == scrollBar && code >= NOTICE_SCROLL_DRAG && code <= NOTICE_SCROLL_CANCEL) {
        if (scrolling)
            return 0;
        const int32_t position = scrollBar->getPosition();
        if (position != topRow) {
            topRow = position;
            refreshRows(true);
            // Further notices can arrive during the short wait. The scrolling flag turns those of
            // the scroll bar away, and the deleted flag tells whether the page still exists before
            // the member is written again.
            ScopedDeletedFlag gone(this);
            scrolling = true;
            waitForKey(false, 10);
            if (!gone.deleted())
                scrolling = false;
        }
        return 0;
    }
    const auto found = std::find(rowButtons.begin(), rowButtons.end(), data);
    if (found == rowButtons.end())
        return 0;
    const int32_t index = int32_t(found - rowButtons.begin());
    // Undoes the four-to-a-row layout: with topRow 5, button 6 is row 5 + 1 = 6, column 2.
    const int32_t row = topRow + index / 4, column = index % 4;
    if (code == NOTICE_HOVER) {
        // While the bar is dragged the pointer may pass over buttons; the mark must not follow it
        // then.
        if (!(scrollBar && scrollBar->isDragging())) {
            currentRow = row;
            currentColumn = column;
            refreshRows(false);
        }
    } else if (code == NOTICE_CLICKED) {
        if (column == kNameColumn)
            openStatusPage(row);
        else if (!inBattle)
            chooseEquipment(row, column);
    }
    return 0;
}
