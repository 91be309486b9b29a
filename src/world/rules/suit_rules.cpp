#include "world/rules/suit_rules.h"
#include "world/rules/item_use.h"

#include "world/rules/bag.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The crafted weapon: its combinations are those of the item in `craftedItem`.
constexpr int kCraftedWeapon = 431;
// Talent 875 with item 37 worn adds 1000 to damaging arts.
constexpr int kBladeTalent = 875;
constexpr int kBladeTalentWeapon = 37;
constexpr int kBladeTalentBonus = 1000;

int craftedItem()
{
    return gameData.GameStateWords[StateWord::craftedItem];
}

// Visits the rows of a combination table whose art (field 1 of the three) is
// `art`, in table order.  Rows are looked at eight at a time: one vector
// comparison tells whether any of the eight names the art, which is rarely
// the case, and only then are the eight visited one by one.
template <class Row, size_t Rows, class Visit>
void forRowsOfArt(const Row (&table)[Rows], int art, Visit visit)
{
    static_assert(Row::kFieldCount == 3 && sizeof(Row) == 6 && WeaponMatchField::Art == 1 &&
                  ArtMatchField::Art == 1);
    if (art < INT16_MIN || art > INT16_MAX)
        return;
    typedef int16_t Lanes __attribute__((vector_size(16)));
    constexpr size_t kBlockRows = 8; // 24 fields: three vectors of eight
    // Lane j of vector k is field (8k + j) % 3 of its row; the art is field 1.
    static constexpr Lanes kArtLanes[3] = {{0, -1, 0, 0, -1, 0, 0, -1},
                                           {0, 0, -1, 0, 0, -1, 0, 0},
                                           {-1, 0, 0, -1, 0, 0, -1, 0}};
    const Lanes wanted = Lanes{} + int16_t(art);
    const int16_t* fields = table[0].field;
    size_t row = 0;
    for (; row + kBlockRows <= Rows; row += kBlockRows) {
        Lanes hits = Lanes{};
        for (int k = 0; k < 3; ++k) {
            Lanes lanes;
            memcpy(&lanes, fields + 3 * row + 8 * k, sizeof lanes);
            hits |= (lanes == wanted) & kArtLanes[k];
        }
        uint64_t any[2];
        memcpy(any, &hits, sizeof any);
        if ((any[0] | any[1]) == 0)
            continue;
        for (size_t r = row; r < row + kBlockRows; ++r)
            if (table[r][1] == art)
                visit(table[r]);
    }
    for (; row < Rows; ++row)
        if (table[row][1] == art)
            visit(table[row]);
}

// 2 x bonus of the weapon rows of (weapon, art).
int weaponRowBonus(int weapon, int art)
{
    int sum = 0;
    forRowsOfArt(gameData.WeaponMatchTable, art, [&sum, weapon](const WeaponMatchRecord& row) {
        if (row[WeaponMatchField::Weapon] == weapon)
            sum += 2 * row[WeaponMatchField::Bonus];
    });
    return sum;
}

// 2 x bonus of the art rows of (base, art) for each base art above 0, counted
// once per base that names the row's first art.
int artRowBonus(int art, const int (&bases)[4])
{
    int sum = 0;
    forRowsOfArt(gameData.ArtMatchTable, art, [&sum, &bases](const ArtMatchRecord& row) {
        for (int base : bases)
            if (base > 0 && row[ArtMatchField::BaseArt] == base)
                sum += 2 * row[ArtMatchField::Bonus];
    });
    return sum;
}

int weaponBonus(int art, int weapon)
{
    if (!isWornSlotFilled(weapon))
        return 0;
    int sum = weaponRowBonus(weapon, art);
    if (weapon == kCraftedWeapon && craftedItem() >= 0)
        sum += weaponRowBonus(craftedItem(), art);
    return sum;
}

const SuitRecord* suitOf(int role)
{
    const int suit = getRoleSuit(role);
    return suit >= 0 ? &gameData.SuitTable[suit] : nullptr;
}

// The combinations of the role's worn weapon, its equipped arts and its
// suit's attached arts, in one pass over each table.
int comboPower(const RoleRecord& role, const SuitRecord* suit, int art)
{
    if (art < 1)
        return 0;
    const int internalArt = role[RoleField::InternalArt];
    const int lightArt = role[RoleField::LightArt];
    int suitInternal = -1;
    int suitLight = -1;
    if (suit) {
        suitInternal = (*suit)[SuitField::InternalArt];
        suitLight = (*suit)[SuitField::LightArt];
        if (suitInternal == internalArt)
            suitInternal = -1;
        if (suitLight == lightArt)
            suitLight = -1;
    }
    return weaponBonus(art, role[RoleField::Weapon]) +
           artRowBonus(art, {internalArt, lightArt, suitInternal, suitLight});
}

} // namespace

int findSuit(int weapon, int armour, int mount)
{
    for (int i = 0; i < kSuitRows; ++i) {
        const SuitRecord& suit = gameData.SuitTable[i];
        if (suit[SuitField::Weapon] == weapon && suit[SuitField::Armour] == armour && suit[SuitField::Mount] == mount)
            return i;
    }
    return -1;
}

int getRoleSuit(int role)
{
    const RoleRecord* record = gameData.role(role);
    if (!record)
        return -1;
    return findSuit((*record)[RoleField::Weapon], (*record)[RoleField::Armour], (*record)[RoleField::Mount]);
}

int sumComboBonuses(int art, int weapon, int internalArt, int lightArt)
{
    if (art < 1)
        return 0;
    return weaponBonus(art, weapon) + artRowBonus(art, {internalArt, lightArt, -1, -1});
}

int getSkillComboPower(int role, int art)
{
    const RoleRecord* record = gameData.role(role);
    return record ? comboPower(*record, suitOf(role), art) : 0;
}

int getRoleSkillPower(int role, int art)
{
    const RoleRecord* record = gameData.role(role);
    const SkillRecord* skill = gameData.skill(art);
    if (!record || !skill)
        return 0;
    const RoleRecord& r = *record;
    const SuitRecord* suit = suitOf(role);
    const int power = (*skill)[SkillField::Power];
    int bonus = comboPower(r, suit, art);
    if (r[RoleField::SpecialisedArt] == art)
        bonus += power / 5;
    const bool bladeTalent =
        r[RoleField::Talent] == kBladeTalent || (suit && (*suit)[SuitField::Talent] == kBladeTalent);
    if (bladeTalent && r[RoleField::Weapon] == kBladeTalentWeapon && (*skill)[SkillField::DamageKind] == 0)
        bonus += kBladeTalentBonus;
    return power + bonus;
}

int getRoleTotalLightSkill(int role)
{
    const RoleRecord* record = gameData.role(role);
    if (!record)
        return 0;
    int total = (*record)[RoleField::LightSkill];
    for (int slot = EquipSlot::Weapon; slot <= EquipSlot::Mount; ++slot) {
        if (const ItemRecord* item = wornItem((*record)[RoleField::Weapon + slot]))
            total += (*item)[ItemField::AddLightSkill];
    }
    if (const SuitRecord* suit = suitOf(role))
        total += (*suit)[SuitField::AddLightSkill];
    return total;
}

double getTalentMultiplier(int role, int slot)
{
    const RoleRecord* record = gameData.role(role);
    if (!record || slot < EquipSlot::Weapon || slot > EquipSlot::Mount)
        return 1;
    // The talent that doubles the bonuses of each slot.
    constexpr int kSlotTalents[3] = {815, 833, 836};
    constexpr int kEveryItemTalent = 816;
    auto raise = [slot, &kSlotTalents](int talent) {
        return talent == kSlotTalents[slot] ? 1.0 : talent == kEveryItemTalent ? 0.5 : 0.0;
    };
    double factor = 1 + raise((*record)[RoleField::Talent]);
    if (const SuitRecord* suit = suitOf(role))
        factor += raise((*suit)[SuitField::Talent]);
    return factor;
}

VELTCollection findSuitsOfItem(int item)
{
    VELTCollection suits;
    const int slot = equipmentSlotOf(item);
    if (slot < 0)
        return suits;
    const int rows = std::clamp(gameData.suitCount, 0, kSuitRows);
    for (int i = 0; i < rows; ++i)
        if (gameData.SuitTable[i][SuitField::Weapon + slot] == item)
            suits.emplace(i, 0);
    return suits;
}
