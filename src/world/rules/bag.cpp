/*
 * Keeps the player's bag, a fixed array of item and count slots in gameData, and counts the copies
 * worn by the party. Changes go through gainOrLoseItem, which adds to a stack or takes from it and
 * then from worn equipment, packs the bag and refreshes the collection rewards. Packing matters:
 * gaining and sorting both treat the first empty slot as the end of the bag. sortBag and
 * compareBagSlots share the key of bagOrderKey, so they agree on the order. npcLoseItem works on a
 * role's own carried items and leaves the bag alone.
 */
#include "world/rules/bag.h"

#include "world/rules/companions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The item's record when the bag may hold it: 0..967 and in the table.
ItemRecord* bagItem(int item)
{
    return item >= 0 && item < kItemNumbers ? gameData.item(item) : nullptr;
}

uint16_t countOf(const BagSlot& slot)
{
    return uint16_t(slot.count);
}

bool isUsed(const BagSlot& slot)
{
    return slot.item != -1 && slot.count != 0;
}

// Takes up to `left` worn copies of the item from the role's three slots, in
// slot order.
void takeWornCopy(int role, int slot, int item, int64_t& left)
{
    RoleRecord* record = gameData.role(role);
    // Adding the slot number relies on the three equipment fields standing side by side from
    // Weapon on.
    if (left > 0 && record && (*record)[RoleField::Weapon + slot] == item) {
        (*record)[RoleField::Weapon + slot] = -1;
        --left;
    }
}

// Takes from the bag first, then from role 0, the team and the companions at home. Losing 5 with 3
// in the bag empties the stack and unequips up to 2 worn copies; units that cannot be found are
// let go.
void loseUnits(int item, int64_t left)
{
    for (BagSlot& slot : gameData.Bag) {
        if (slot.item != item)
            continue;
        const int64_t count = countOf(slot);
        if (count >= left) {
            slot.count = int16_t(uint16_t(count - left));
            return;
        }
        left -= count;
        slot.count = 0;
        // One stack per item is assumed, as gainUnits adds to an existing one. The emptied slot
        // stays until compactBag removes it.
        break;
    }
    for (int slot = 0; slot < 3; ++slot)
        takeWornCopy(0, slot, item, left);
    // The clamp keeps a count outside the array's size from running past TeamList.
    const int team = std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
    // The slot is the outer loop, so the whole team gives up copies in slot 0 before slot 1 is
    // looked at.
    for (int slot = 0; slot < 3; ++slot)
        for (int i = 0; i < team && left > 0; ++i)
            takeWornCopy(gameData.TeamList[i], slot, item, left);
    const int home = std::clamp(gameData.homeCompanionCount, 0, kCompanionSlots);
    for (int slot = 0; slot < 3; ++slot)
        for (int i = 0; i < home && left > 0; ++i)
            takeWornCopy(gameData.HomeCompanionList[i], slot, item, left);
}

void gainUnits(int item, ItemRecord& record, int amount)
{
    gameData.ItemsObtained.thisPlaythrough.insert(int16_t(item));
    gameData.ItemsObtained.allPlaythroughs.insert(int16_t(item));
    for (BagSlot& slot : gameData.Bag) {
        // In a packed bag an empty slot proves the item has no stack further on. With neither a
        // stack nor an empty slot, the bag stays unchanged.
        if (slot.item == -1) {
            slot = {int16_t(item), int16_t(uint16_t(std::min(amount, kBagCountLimit)))};
            record[ItemField::User] = -1;
            return;
        }
        if (slot.item == item) {
            // The sum is taken in 64 bits, so a very large amount meets the limit instead of
            // overflowing.
            slot.count = int16_t(uint16_t(std::min<int64_t>(int64_t(countOf(slot)) + amount, kBagCountLimit)));
            return;
        }
    }
}

// The whole bag order of a slot as one key; two slots compare as their keys.
struct BagOrderKey {
    int32_t kind;   // the item's kind; items without a record sort after every kind
    int32_t group;  // equipment: the slot; manuals: 0 with an art, 1 without
    int32_t artKind;
    int32_t bonus;
    int32_t item;

    // Compares the members in the order they are declared, so moving one changes the bag order.
    auto operator<=>(const BagOrderKey&) const = default;
};

// 1048576, above what a 16-bit field can hold, so it sorts last.
constexpr int32_t kNoRecord = 1 << 20;

// Grade of an internal art in S所有内功, as a 16-bit whole number; -1 when absent.
int32_t internalGrade(int art)
{
    const ScriptCollection& grades = gameData.internalSkillSet;
    const double* found = grades.find(double(art));
    if (!found)
        return -1;
    const double grade = std::trunc(*found);
    // Written as a negated range so that NaN, which fails both comparisons, also gives 0.
    if (!(grade >= -2147483648.0 && grade <= 2147483647.0))
        return 0;
    // Keeps the low 16 bits as a signed number: 65537 gives 1 and 40000 gives -25536.
    return int16_t(uint16_t(uint32_t(int64_t(grade))));
}

// The manual's own bonus field that orders manuals of one art kind.
int32_t manualBonus(const ItemRecord& manual, int artKind, int art)
{
    switch (artKind) {
    case ArtKind::HiddenWeapon: return manual[ItemField::AddHiddenWeapon];
    case ArtKind::Fist: return manual[ItemField::AddFist];
    case ArtKind::Sword: return manual[ItemField::AddSword];
    case ArtKind::Weapon: return manual[ItemField::AddBlade];
    case ArtKind::Special: return manual[ItemField::AddFingerLeg];
    case ArtKind::Internal: return internalGrade(art);
    case ArtKind::Light: return manual[ItemField::AddLightSkill];
    default: return 0;
    }
}

// Fields that do not apply to an item stay 0, so they do not affect the order. The item number
// comes last and breaks ties, so different items do not compare equal.
BagOrderKey bagOrderKey(int item)
{
    const ItemRecord* record = gameData.item(item);
    if (!record)
        return {kNoRecord, 0, 0, 0, item};
    const int kind = (*record)[ItemField::Kind];
    if (kind == ItemKind::Equipment)
        return {kind, (*record)[ItemField::EquipSlot], 0, 0, item};
    if (kind != ItemKind::Manual)
        return {kind, 0, 0, 0, item};
    const int art = (*record)[ItemField::Art];
    if (art <= 0)
        return {kind, 1, 0, 0, item};
    const SkillRecord* skill = gameData.skill(art);
    // An art without a record sorts after the known kinds, but still before manuals without an
    // art, which are in group 1.
    if (!skill)
        return {kind, 0, kNoRecord, 0, item};
    const int artKind = (*skill)[SkillField::Kind];
    return {kind, 0, artKind, manualBonus(*record, artKind, art), item};
}

} // namespace

void gainOrLoseItem(int item, int amount)
{
    ItemRecord* record = bagItem(item);
    if (amount == 0 || !record)
        return;
    if (amount > 0) {
        gainUnits(item, *record, amount);
    } else {
        (*record)[ItemField::User] = -1;
        // Widened before the sign change, because the lowest int has no positive counterpart in 32
        // bits.
        loseUnits(item, -int64_t(amount));
    }
    // Clears away a stack that loseUnits brought to 0, before the rewards are worked out.
    compactBag();
    refreshCollectionRewards();
}

int getBagItemCount(int item)
{
    if (item < 0)
        return 0;
    for (const BagSlot& slot : gameData.Bag)
        if (slot.item == item)
            return countOf(slot);
    return 0;
}

int getOwnedItemCount(int item)
{
    if (item < 0)
        return 0;
    const int count = getBagItemCount(item);
    const int slot = equipmentSlotOf(item);
    if (slot < 0)
        return count;

    // Collects distinct roles, so one listed both in the team and at home, or role 0 listed again,
    // adds a single copy.
    std::vector<int> wearers;
    auto consider = [&](int role) {
        const RoleRecord* r = gameData.role(role);
        if (r && (*r)[RoleField::Weapon + slot] == item &&
            std::find(wearers.begin(), wearers.end(), role) == wearers.end())
            wearers.push_back(role);
    };
    consider(0);
    for (int i = 0; i < std::clamp(gameData.teamMemberCount, 0, kTeamSlots); ++i)
        consider(gameData.TeamList[i]);
    for (int i = 0; i < std::clamp(gameData.homeCompanionCount, 0, kCompanionSlots); ++i)
        consider(gameData.HomeCompanionList[i]);
    return count + int(wearers.size());
}

int getSilverCount()
{
    return getOwnedItemCount(kSilverItem);
}

void compactBag()
{
    // Packs in place: used does not pass the slot being read, so no unread slot is overwritten and
    // the order is kept.
    int used = 0;
    for (const BagSlot& slot : gameData.Bag)
        if (isUsed(slot))
            gameData.Bag[used++] = slot;
    std::fill(gameData.Bag + used, gameData.Bag + kBagSlots, BagSlot{-1, 0});
}

void sortBag()
{
    compactBag();
    struct Entry {
        BagOrderKey key;
        BagSlot slot;
    };
    std::vector<Entry> entries;
    entries.reserve(kBagSlots);
    for (const BagSlot& slot : gameData.Bag) {
        if (!isUsed(slot))
            break;
        entries.push_back({bagOrderKey(slot.item), slot});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // The slots after the last entry are already empty from compactBag.
    for (size_t i = 0; i < entries.size(); ++i)
        gameData.Bag[i] = entries[i].slot;
}

int compareBagSlots(const BagSlot& a, const BagSlot& b)
{
    // Counts play no part: two stacks of the same item are equal.
    if (a.item == b.item)
        return 0;
    const auto order = bagOrderKey(a.item) <=> bagOrderKey(b.item);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int equipmentSlotOf(int item)
{
    const ItemRecord* record = gameData.item(item);
    if (!record || (*record)[ItemField::Kind] != ItemKind::Equipment)
        return -1;
    const int slot = (*record)[ItemField::EquipSlot];
    // An equipment record with a slot number outside the range is treated as not wearable.
    return slot >= EquipSlot::Weapon && slot <= EquipSlot::Mount ? slot : -1;
}

void npcLoseItem(int role, int item)
{
    RoleRecord* record = gameData.role(role);
    if (!record)
        return;
    for (int i = 0; i < kCarriedItemSlots; ++i) {
        int16_t& carried = (*record)[RoleField::CarriedItemFirst + i];
        int16_t& count = (*record)[RoleField::CarriedCountFirst + i];
        // A slot with the right item but no count is passed over, so a later slot can supply the
        // unit.
        if (carried != item || count <= 0)
            continue;
        // The last unit also clears the item number, leaving the slot as -1 with count 0.
        if (count == 1) {
            carried = -1;
            count = 0;
        } else {
            --count;
        }
        return;
    }
}
