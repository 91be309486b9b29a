// The bag: gains and losses with their limits, the order in which worn copies
// are lost, unknown items, the compact shape of the bag over a long random
// run, the sort order and the carried items of other roles.
#include "world/rules_fixture.h"

#include "world/rules/bag.h"

#include <climits>
#include <random>
#include <vector>

namespace {

class Bag : public RulesWorld {
protected:
    // The used slots of the bag in order, as {item, count}.
    static std::vector<std::pair<int, int>> usedSlots()
    {
        std::vector<std::pair<int, int>> used;
        for (const BagSlot& slot : gameData.Bag)
            if (slot.item != -1)
                used.emplace_back(slot.item, uint16_t(slot.count));
        return used;
    }
    // True when the used slots form a prefix followed by {-1, 0} only.
    static bool bagIsCompact()
    {
        int s = 0;
        while (s < kBagSlots && gameData.Bag[s].item != -1 && gameData.Bag[s].count != 0)
            ++s;
        for (; s < kBagSlots; ++s)
            if (gameData.Bag[s].item != -1 || gameData.Bag[s].count != 0)
                return false;
        return true;
    }
};

constexpr int kSword = 40;

} // namespace

TEST_F(Bag, GainsStopAt65535)
{
    gainOrLoseItem(2, 40000);
    gainOrLoseItem(2, 40000);
    EXPECT_EQ(getBagItemCount(2), 65535);
    gainOrLoseItem(3, 70000); // a new slot holds at most 65535 too
    EXPECT_EQ(getBagItemCount(3), 65535);
    gainOrLoseItem(3, INT_MAX);
    EXPECT_EQ(getBagItemCount(3), 65535);
    gainOrLoseItem(2, -65534);
    EXPECT_EQ(getBagItemCount(2), 1);
    EXPECT_EQ(usedSlots(), (std::vector<std::pair<int, int>>{{2, 1}, {3, 65535}}));
    EXPECT_TRUE(gameData.ItemsObtained.thisPlaythrough.count(3));
    EXPECT_TRUE(gameData.ItemsObtained.allPlaythroughs.count(3));
}

TEST_F(Bag, OnlyANewSlotResetsTheItemsUser)
{
    item(5)[ItemField::User] = 7;
    gainOrLoseItem(5, 1);
    EXPECT_EQ(item(5)[ItemField::User], -1);
    item(5)[ItemField::User] = 7;
    gainOrLoseItem(5, 1);
    EXPECT_EQ(item(5)[ItemField::User], 7);
    gainOrLoseItem(5, -1);
    EXPECT_EQ(item(5)[ItemField::User], -1);
}

TEST_F(Bag, ItemsOutsideTheTableAreIgnored)
{
    for (int unknown : {-1, -5, 968, 5000, 65535 + 3})
        gainOrLoseItem(unknown, 3);
    EXPECT_TRUE(usedSlots().empty());
    EXPECT_TRUE(gameData.ItemsObtained.thisPlaythrough.empty());
    EXPECT_EQ(getBagItemCount(-1), 0);

    // A table of 500 items does not hold item 600; without a game nothing is held.
    gameData.allocateRecordTables(kRoles, 500, 1, kArts, 1);
    gainOrLoseItem(600, 2);
    gainOrLoseItem(499, 2);
    EXPECT_EQ(usedSlots(), (std::vector<std::pair<int, int>>{{499, 2}}));
    gameData.freeRecordTables();
    gameData.itemCount = 968; // known from start-up before any game is loaded
    gainOrLoseItem(4, 2);
    gainOrLoseItem(499, -2);
    EXPECT_EQ(usedSlots(), (std::vector<std::pair<int, int>>{{499, 2}}));
}

TEST_F(Bag, LossesTakeTheBagThenTheLeadThenThePartyThenTheHome)
{
    makeEquipment(kSword, EquipSlot::Weapon);
    gameData.TeamList[1] = 3;
    gameData.teamMemberCount = 2;
    gameData.HomeCompanionList[0] = 9;
    gameData.homeCompanionCount = 1;
    gainOrLoseItem(1, 4);
    gainOrLoseItem(kSword, 2);
    gainOrLoseItem(6, 1);
    role(0)[RoleField::Weapon] = kSword;
    role(3)[RoleField::Weapon] = kSword;
    role(9)[RoleField::Weapon] = kSword;

    gainOrLoseItem(kSword, -5);
    EXPECT_EQ(usedSlots(), (std::vector<std::pair<int, int>>{{1, 4}, {6, 1}}));
    EXPECT_EQ(role(0)[RoleField::Weapon], -1);
    EXPECT_EQ(role(3)[RoleField::Weapon], -1);
    EXPECT_EQ(role(9)[RoleField::Weapon], -1); // the fifth unit
    EXPECT_TRUE(bagIsCompact());

    // The slot loop is outside the member loop: a later member's weapon goes
    // before an earlier member's armour.
    gameData.TeamList[2] = 4;
    gameData.teamMemberCount = 3;
    role(3)[RoleField::Armour] = kSword;
    role(4)[RoleField::Weapon] = kSword;
    gainOrLoseItem(kSword, -1);
    EXPECT_EQ(role(4)[RoleField::Weapon], -1);
    EXPECT_EQ(role(3)[RoleField::Armour], kSword);

    // Worn by the lead only.
    role(0)[RoleField::Mount] = kSword;
    gainOrLoseItem(kSword, INT_MIN);
    EXPECT_EQ(role(0)[RoleField::Mount], -1);
    EXPECT_EQ(role(3)[RoleField::Armour], -1);
    EXPECT_EQ(getBagItemCount(1), 4);
}

TEST_F(Bag, OwnedCountsTheBagAndEveryWearerOnce)
{
    makeEquipment(kSword, EquipSlot::Weapon);
    role(0)[RoleField::Weapon] = kSword;
    EXPECT_EQ(getOwnedItemCount(kSword), 1); // the lead is also team slot 0
    gameData.TeamList[1] = 3;
    gameData.teamMemberCount = 2;
    role(3)[RoleField::Weapon] = kSword;
    role(3)[RoleField::Armour] = kSword; // not the item's slot
    gameData.HomeCompanionList[0] = 9;
    gameData.HomeCompanionList[1] = 3; // a member also listed at home counts once
    gameData.homeCompanionCount = 2;
    role(9)[RoleField::Weapon] = kSword;
    gainOrLoseItem(kSword, 2);
    EXPECT_EQ(getOwnedItemCount(kSword), 5);
    EXPECT_EQ(getOwnedItemCount(-1), 0);

    // Worn copies count for equipment only.
    item(6)[ItemField::Kind] = ItemKind::Medicine;
    role(0)[RoleField::Armour] = 6;
    EXPECT_EQ(getOwnedItemCount(6), 0);
    gainOrLoseItem(kSilverItem, 250);
    EXPECT_EQ(getSilverCount(), 250);
}

TEST_F(Bag, ARandomRunKeepsTheBagCompactAndItsCounts)
{
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> model; // {item, count} in bag order
    for (int step = 0; step < 4000; ++step) {
        const int itemNumber = int(random() % 60);
        const int amount = int(random() % 30000) - (step % 3 == 0 ? 0 : 15000);
        gainOrLoseItem(itemNumber, amount);

        auto at = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == itemNumber; });
        if (amount > 0) {
            if (at == model.end())
                model.emplace_back(itemNumber, std::min(amount, 65535));
            else
                at->second = std::min(at->second + amount, 65535);
        } else if (amount < 0 && at != model.end()) {
            at->second = std::max(at->second + amount, 0);
            if (at->second == 0)
                model.erase(at);
        }
        ASSERT_TRUE(bagIsCompact()) << "step " << step;
        ASSERT_EQ(usedSlots(), model) << "step " << step;
    }
}

TEST_F(Bag, SortingOrdersKindsSlotsManualsAndNumbers)
{
    // Story item, medicines, hidden weapon.
    item(8)[ItemField::Kind] = ItemKind::Story;
    item(1)[ItemField::Kind] = ItemKind::Medicine;
    item(2)[ItemField::Kind] = ItemKind::Medicine;
    item(9)[ItemField::Kind] = ItemKind::HiddenWeapon;
    // Equipment: mount, armour, two weapons.
    makeEquipment(30, EquipSlot::Mount);
    makeEquipment(20, EquipSlot::Armour);
    makeEquipment(41, EquipSlot::Weapon);
    makeEquipment(40, EquipSlot::Weapon);
    // Manuals: none, two fist arts ordered by their fist bonus, an internal art
    // by its grade, one whose art has no grade, a light art.
    makeManual(50, 0);
    makeManual(51, 11);
    item(51)[ItemField::AddFist] = 9;
    makeManual(52, 12);
    item(52)[ItemField::AddFist] = 3;
    makeManual(53, 13);
    makeManual(54, 14);
    makeManual(55, 15);
    art(11)[SkillField::Kind] = ArtKind::Fist;
    art(12)[SkillField::Kind] = ArtKind::Fist;
    art(13)[SkillField::Kind] = ArtKind::Internal;
    art(14)[SkillField::Kind] = ArtKind::Internal;
    art(15)[SkillField::Kind] = ArtKind::Light;
    gameData.internalSkillSet[13] = 5.9;
    for (int n : {55, 2, 30, 51, 8, 54, 1, 53, 40, 9, 50, 20, 52, 41})
        gainOrLoseItem(n, 1);
    sortBag();
    std::vector<int> order;
    for (const auto& [n, count] : usedSlots())
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<int>{8, 40, 41, 20, 30, 52, 51, 54, 53, 55, 50, 1, 2, 9}));
    EXPECT_TRUE(bagIsCompact());
    EXPECT_EQ(compareBagSlots({40, 1}, {40, 7}), 0);
    EXPECT_LT(compareBagSlots({52, 1}, {51, 1}), 0);
    EXPECT_GT(compareBagSlots({51, 1}, {52, 1}), 0);
}

TEST_F(Bag, SortingAFullBagWithUnknownItemsIsSafe)
{
    std::mt19937 random(3);
    for (int n = 0; n < kItems; ++n) {
        item(n)[ItemField::Kind] = int16_t(random() % 6);
        item(n)[ItemField::EquipSlot] = int16_t(random() % 4);
        item(n)[ItemField::Art] = int16_t(int(random() % 1200) - 100);
    }
    for (int n = 0; n < kItems; ++n)
        gainOrLoseItem(n, 1 + n % 7);
    gameData.Bag[5].item = 2000; // from a damaged save
    sortBag();
    EXPECT_TRUE(bagIsCompact());
    EXPECT_EQ(usedSlots().size(), size_t(kBagSlots));
    for (int s = 1; s < kBagSlots; ++s)
        EXPECT_LE(compareBagSlots(gameData.Bag[s - 1], gameData.Bag[s]), 0) << s;
    EXPECT_EQ(gameData.Bag[kBagSlots - 1].item, 2000);
}

TEST_F(Bag, OtherRolesLoseOneCarriedUnit)
{
    role(6)[RoleField::CarriedItemFirst + 0] = 9;
    role(6)[RoleField::CarriedCountFirst + 0] = 0;
    role(6)[RoleField::CarriedItemFirst + 1] = 9;
    role(6)[RoleField::CarriedCountFirst + 1] = 3;
    role(6)[RoleField::CarriedItemFirst + 2] = 9;
    role(6)[RoleField::CarriedCountFirst + 2] = 1;
    npcLoseItem(6, 9);
    EXPECT_EQ(role(6)[RoleField::CarriedCountFirst + 1], 2);
    EXPECT_EQ(role(6)[RoleField::CarriedCountFirst + 2], 1);
    role(6)[RoleField::CarriedCountFirst + 1] = 1;
    npcLoseItem(6, 9);
    EXPECT_EQ(role(6)[RoleField::CarriedItemFirst + 1], -1);
    EXPECT_EQ(role(6)[RoleField::CarriedCountFirst + 1], 0);
    EXPECT_EQ(role(6)[RoleField::CarriedItemFirst + 0], 9);
    npcLoseItem(-1, 9);
    npcLoseItem(kRoles, 9);
}
