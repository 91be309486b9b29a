// Item and bag instructions: gaining and losing items with their notices, the
// tests of what the player owns or obtained, items carried by roles, selling
// and forging.
#include "world/events/event_instructions.h"

#include "base/log.h"
#include "ui/widgets/message_services.h"
#include "world/rules/bag.h"
#include "world/events/event_callouts.h"
#include "world/events/event_extended.h"
#include "world/events/event_interpreter.h"
#include "world/rules/role_growth.h"
#include "world/events/event_state.h"
#include "world/world_callouts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The chooser hands forgingFilter nothing but an item number, so the slot travels through this
// variable. inst_forge must set it before opening the chooser.
int forgeSlotKind = 0;

namespace {

bool obtainedThisPlaythrough(int item)
{
    return gameData.ItemsObtained.thisPlaythrough.count(int16_t(item)) != 0;
}

// Gains or loses the item and shows the notice, in the long or short wording.
int gainWithNotice(const int16_t* instruction, bool shortWording)
{
    const ItemRecord* item = eventItem(instruction, instruction[1]);
    if (!item)
        return 0;
    const int count = instruction[2];
    // The bag changes before the notice is shown, so the notice reports something already done.
    gainOrLoseItem(instruction[1], count);
    const std::string name = eventItemName(instruction[1]);
    // The sign picks the wording and the amount is shown without it: -3 reads as a loss of 3.
    const int amount = count >= 0 ? count : -count;
    char text[128];
    if (shortWording)
        std::snprintf(text, sizeof text, count >= 0 ? "获得%s %d" : "失去%s %d", name.c_str(), amount);
    else
        std::snprintf(text, sizeof text, count >= 0 ? "得到:%s，数量:%d" : "失去:%s，数量:%d", name.c_str(), amount);
    showEventNotice(text, NoticeStyle::Item);
    return 0;
}

// The items forging makes, by slot: weapon, armour, mount.
constexpr int kForgedItems[3] = {431, 432, 616};

void showWhiteNotice(const char* text)
{
    showNoticeMessage(text, &colorWhite, 0, NoticeStyle::Plain);
}

// Whether the lead is strong enough to forge into the slot (the notice says
// why not).
bool leadCanForge(const RoleRecord& lead, int slot)
{
    // The limits follow the price taken in combineForgedItem. A weapon costs 5000 life and needs
    // at least 5001, so 1 remains; armour costs 5000 force and may leave 0. A mount costs 2500 of
    // each, with at least 2501 life and 2500 force required. Change price and limit together.
    const int life = lead[RoleField::MaxLife];
    const int force = lead[RoleField::MaxForce];
    if (slot == 0 && life <= 5000) {
        showWhiteNotice("最大生命值小于等于5000，不可打造");
        return false;
    }
    if (slot == 1 && force <= 4999) {
        showWhiteNotice("最大内力值小于5000，不可打造");
        return false;
    }
    if (slot == 2 && (life <= 2500 || force <= 2499)) {
        showWhiteNotice("最大生命或内力值小于等于2500，不可打造");
        return false;
    }
    return true;
}

// Lets the player name the new item through the extended instruction.
void nameForgedItem(int item)
{
    // The instruction lives in a local array and not in an event list, so a bad index logged for
    // it shows event -1 and offset -1.
    const int16_t naming[8] = {Opcode::Extended, SubInstruction::EnterAName, 0, 1, int16_t(item), 0, 0, 0};
    inst_50x(naming);
}

// The forged item's values from the worn piece X and the material Y, with the
// random bonus g; the lead pays for it.
void combineForgedItem(ItemRecord& z, const ItemRecord& x, const ItemRecord& y, int slot, int worn)
{
    // Covers the whole run of fields between the two names, requirements as well as bonuses, so it
    // depends on their order in ItemField. The sum is multiplied before it is divided, and the
    // fraction is dropped: 10 and 15 give 75 / 4 = 18.
    for (int k = ItemField::AddAttack; k <= ItemField::NeedHiddenWeapon; ++k)
        z[k] = int16_t((x[k] + y[k]) * 3 / 4);
    // These fields hold restrictions that cannot be averaged, so the worn piece alone decides
    // them.
    for (int k : {int(ItemField::OnlyRole1), int(ItemField::NeedSex), int(ItemField::NeedForceNature),
                  int(ItemField::NeedSect), int(ItemField::OnlyRole2)})
        z[k] = x[k];
    z[ItemField::NeedFamily] = 1;
    // The bonus lies between 1 and 100.
    const int g = rand() % 100 + 1;
    RoleRecord& lead = gameData.RoleTable[0];
    int16_t* header = gameData.GameStateWords;
    if (slot == 0) {
        // A weapon's bonus goes to one of the skills the worn piece requires, drawn at random, or
        // to attack if it requires none. The five Need and five Add fields must stand in the same
        // order: if only NeedFist + 2 is positive, AddFist + 2 receives g.
        std::vector<int> skills;
        for (int k = 0; k < 5; ++k)
            if (x[ItemField::NeedFist + k] > 0)
                skills.push_back(k);
        if (!skills.empty())
            z[ItemField::AddFist + skills[size_t(rand()) % skills.size()]] += int16_t(g);
        else
            z[ItemField::AddAttack] += int16_t(g);
        header[StateWord::craftedItem] = int16_t(worn);
        lead[RoleField::MaxLife] -= 5000;
    } else if (slot == 1) {
        z[ItemField::AddDefence] += int16_t(g);
        // Without an internal art the state word keeps its former value; the light art below is
        // treated the same way.
        if (lead[RoleField::InternalArt] > 0)
            header[StateWord::craftedArmourInternalArt] = lead[RoleField::InternalArt];
        lead[RoleField::MaxForce] -= 5000;
    } else {
        z[ItemField::AddLightSkill] += int16_t(g);
        if (lead[RoleField::LightArt] > 0)
            header[StateWord::craftedArmourLightArt] = lead[RoleField::LightArt];
        lead[RoleField::MaxLife] -= 2500;
        lead[RoleField::MaxForce] -= 2500;
    }
}

// The success notice, rich text: colour 33 for labels, 20 for values, 240 for
// the new item's name; the items by number: x worn, y the material, z made.
void showForgingDone(int slot, int x, int y, int z, int silver)
{
    constexpr char L = 33, V = 20, N = char(240);
    char text[300];
    int used = std::snprintf(text, sizeof text,
                             "\033%c打造成功。##失去物品 \033%c%s#\033%c失去物品 \033%c%s#\033%c失去金钱 \033%c%d两#", L,
                             V, eventItemName(x).c_str(), L, V, eventItemName(y).c_str(), L, V, silver);
    // snprintf returns the length it wanted, not what it wrote. Capping it at 299 keeps the second
    // part inside the buffer: a wanted 340 leaves one byte, which takes just the terminator.
    used = std::min<int>(used, sizeof text - 1);
    const std::string name = eventItemName(z);
    if (slot == 0)
        std::snprintf(text + used, sizeof text - size_t(used), "\033%c扣去最大生命 \033%c%d##\033%c获得物品 \033%c%s", L,
                      V, 5000, L, N, name.c_str());
    else if (slot == 1)
        std::snprintf(text + used, sizeof text - size_t(used), "\033%c扣去最大内力 \033%c%d##\033%c获得物品 \033%c%s", L,
                      V, 5000, L, N, name.c_str());
    else
        std::snprintf(text + used, sizeof text - size_t(used),
                      "\033%c扣去最大生命 \033%c%d#\033%c扣去最大内力 \033%c%d##\033%c获得物品 \033%c%s", L, V, 2500, L,
                      V, 2500, L, N, name.c_str());
    showWhiteNotice(text);
}

} // namespace

int inst_item(const int16_t* instruction)
{
    return gainWithNotice(instruction, false);
}

int inst_itemShort(const int16_t* instruction)
{
    return gainWithNotice(instruction, true);
}

int inst_itemUsed(const int16_t* instruction)
{
    const int16_t used = itemUsedOnEvent;
    // The used item answers one test only. It is cleared whichever way the comparison goes, so a
    // second test in the same event sees -1.
    itemUsedOnEvent = -1;
    return used == instruction[1] ? jumpBy(instruction[2]) : jumpBy(instruction[3]);
}

int inst_ownsItem(const int16_t* instruction)
{
    // A bad item number takes the "no" jump instead of returning 0, so the event does not fall
    // into the words meant for "yes"; the two obtained tests do likewise.
    if (!eventItem(instruction, instruction[1]))
        return jumpBy(instruction[3]);
    return getOwnedItemCount(instruction[1]) != 0 ? jumpBy(instruction[2]) : jumpBy(instruction[3]);
}

int inst_money(const int16_t* instruction)
{
    // The cast reads the count as unsigned 16 bits, so 40000 pieces held as -25536 still count as
    // 40000.
    const int money = uint16_t(getOwnedItemCount(kSilverItem));
    return money >= instruction[1] ? jumpBy(instruction[2]) : jumpBy(instruction[3]);
}

int inst_obtained(const int16_t* instruction)
{
    if (!eventItem(instruction, instruction[1]))
        return jumpBy(instruction[3]);
    return obtainedThisPlaythrough(instruction[1]) ? jumpBy(instruction[2]) : jumpBy(instruction[3]);
}

int inst_obtainedAndOwned(const int16_t* instruction)
{
    const int item = instruction[1];
    if (!eventItem(instruction, item))
        return jumpBy(instruction[3]);
    return obtainedThisPlaythrough(item) && getOwnedItemCount(item) != 0 ? jumpBy(instruction[2])
                                                                          : jumpBy(instruction[3]);
}

int inst_roleGainsItem(const int16_t* instruction)
{
    RoleRecord* role = eventRole(instruction, instruction[1]);
    if (!role || !eventItem(instruction, instruction[2]))
        return 0;
    int16_t* items = &(*role)[RoleField::CarriedItemFirst];
    int16_t* counts = &(*role)[RoleField::CarriedCountFirst];
    const int16_t item = instruction[2];
    // An item already carried is added to its own slot, which keeps it from filling two. Otherwise
    // the first slot with a negative number is taken, and with none free the item is dropped
    // without a notice.
    int slot = int(std::find(items, items + kCarriedItemSlots, item) - items);
    if (slot < kCarriedItemSlots) {
        counts[slot] = int16_t(counts[slot] + instruction[3]);
    } else {
        slot = int(std::find_if(items, items + kCarriedItemSlots, [](int16_t i) { return i < 0; }) - items);
        if (slot == kCarriedItemSlots)
            return 0;
        items[slot] = item;
        counts[slot] = instruction[3];
    }
    // A slot that ends at zero or below becomes free again: 3 carried and -5 added gives -2, which
    // is stored as count 0 and item -1. A negative count for an item not carried is cleared here
    // in the same way.
    if (counts[slot] <= 0) {
        counts[slot] = 0;
        items[slot] = -1;
    }
    return 0;
}

int inst_sell(const int16_t* instruction)
{
    if (!worldCallouts.events.openSellPanel)
        throwUnavailableInstruction(instruction);
    worldCallouts.events.openSellPanel(instruction[1]);
    return 0;
}

int forgingFilter(int item)
{
    // The forged items themselves are refused, so they cannot serve as material for another
    // forging.
    if (item == 0 || item == -1 || item == kForgedItems[0] || item == kForgedItems[1] || item == kForgedItems[2])
        return 0;
    const RoleRecord* lead = gameData.role(0);
    const ItemRecord* record = gameData.item(item);
    if (!lead || !record || item == (*lead)[RoleField::Weapon])
        return 0;
    if ((*record)[ItemField::Kind] != ItemKind::Equipment || (*record)[ItemField::EquipSlot] != forgeSlotKind ||
        (*record)[ItemField::ForForging] == 0)
        return 0;
    // The bag count doubles as the answer, so an item that fits but is not in the bag also yields
    // 0.
    return getBagItemCount(item);
}

int inst_forge(const int16_t* instruction)
{
    const int slot = instruction[1];
    // The slot indexes kForgedItems and is added to the Weapon field below, so nothing outside 0
    // to 2 may pass.
    if (slot < 0 || slot > 2) {
        logWarning("Incorrect arguments.\n");
        return 0;
    }
    RoleRecord* lead = eventRole(instruction, 0);
    const int made = kForgedItems[slot];
    // Each slot has a single item number whose table row is rewritten at the end. Forging while
    // one is owned would change that piece, so it stops here without a notice.
    if (!lead || !eventItem(instruction, made) || getOwnedItemCount(made) != 0)
        return 0;
    // Forging refuses a worn item 0, unlike every other reader of the slots.
    const int worn = (*lead)[RoleField::Weapon + slot];
    const ItemRecord* forged = worn > 0 ? gameData.item(worn) : nullptr;
    if (!forged || (*forged)[ItemField::ForForging] == 0) {
        showWhiteNotice("不可打造，因为没有穿上对应装备，或该装备不可用于打造。");
        return 0;
    }
    if (!leadCanForge(*lead, slot))
        return 0;
    if (!worldCallouts.events.chooseItemFiltered)
        throwUnavailableInstruction(instruction);
    // An answer other than 0 leaves before anything has been spent.
    if (askYesNo("是否要强化装备？", 8, 1) != 0)
        return 0;
    forgeSlotKind = slot;
    const int material = worldCallouts.events.chooseItemFiltered(ItemKind::Equipment, "请选择用于打造的装备", forgingFilter);
    // Last point of refusal; from here on the items, the silver and the lead's values are changed
    // without a way back.
    if (material < 0 || !eventItem(instruction, material))
        return 0;
    gainOrLoseItem(worn, -1);
    gainOrLoseItem(material, -1);
    gainOrLoseItem(made, 1);
    // Naming must come before z is copied from the table: z replaces the whole row at the end, and
    // a name entered later than the copy would be lost.
    nameForgedItem(made);
    // The price is all the silver in the bag, whatever the amount: with 1200 there, 1200 go and
    // the notice says so.
    const int silver = getBagItemCount(kSilverItem);
    gainOrLoseItem(kSilverItem, -silver);
    // Copies are taken so that the new values are worked out in z while the table rows stay as
    // they are.
    const ItemRecord x = gameData.ItemTable[worn];
    const ItemRecord y = gameData.ItemTable[material];
    ItemRecord z = gameData.ItemTable[made];
    combineForgedItem(z, x, y, slot, worn);
    showForgingDone(slot, worn, material, made, silver);
    // Runs after combineForgedItem has lowered the lead's maxima, so it works on the reduced
    // values.
    limitRoleData(0);
    gameData.ItemTable[made] = z;
    return 0;
}
