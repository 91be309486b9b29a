// Using items: wearing equipment from the bag, medicines and manuals through
// the script hook "使用物品" (a stub that logs its arguments), comprehension of
// a combined art, and the reason text of "是否能使用某物品".
#include "world/rules_fixture.h"

#include "script/velt_test_support.h"
#include "support/text.h"
#include "world/rules/bag.h"
#include "world/rules/companions.h"
#include "world/rules/item_use.h"
#include "world/rules/role_growth.h"

#include <string>

namespace {

// Checks equipping, medicines, manuals and the combined art by what they leave behind: the role
// record, the bag counts and the hook calls in the captured output. The stub hook prints its
// arguments and changes nothing, so a change seen in a role or the bag comes from the C++ rules
// around it.
class ItemUse : public ScriptWorld, protected ScreenlessGame {
protected:
    void SetUp() override
    {
        ScriptWorld::SetUp();
        writeScript(utf8(u8"使用物品"), u8"显示并换行 \"用\", $参数1, $参数2, $参数3\n");
    }
    // The hook's calls, as logged.
    static int countCalls(const std::string& output, const std::string& call)
    {
        int calls = 0;
        for (size_t at = output.find(call); at != std::string::npos; at = output.find(call, at + 1))
            ++calls;
        return calls;
    }
};

constexpr int kMedicine = 1;
constexpr int kManual = 60;

} // namespace

TEST_F(ItemUse, EquippingTakesTheCopyFromTheBagAndReturnsTheOldOne)
{
    makeEquipment(40, EquipSlot::Weapon);
    makeEquipment(41, EquipSlot::Weapon);
    equipItem(3, 40); // none in the bag: nothing is made from nothing
    EXPECT_EQ(role(3)[RoleField::Weapon], -1);

    gainOrLoseItem(40, 1);
    gainOrLoseItem(41, 2);
    // Written directly, so the bag keeps its copy of 40; putting 41 on then moves one 41 out of
    // the bag (2 to 1) and the old 40 back in (1 to 2).
    role(3)[RoleField::Weapon] = 40;
    equipItem(3, 41);
    EXPECT_EQ(role(3)[RoleField::Weapon], 41);
    EXPECT_EQ(getBagItemCount(40), 2);
    EXPECT_EQ(getBagItemCount(41), 1);

    // Wearing the last copy of what another role wears leaves that role's copy.
    role(4)[RoleField::Weapon] = 41;
    equipItem(5, 41);
    EXPECT_EQ(role(5)[RoleField::Weapon], 41);
    EXPECT_EQ(role(4)[RoleField::Weapon], 41);
    EXPECT_EQ(getBagItemCount(41), 0);

    item(7)[ItemField::Kind] = ItemKind::Medicine;
    gainOrLoseItem(7, 1);
    // Item 7 is in the bag, so its kind alone refuses it; kRoles and kItems are the first numbers
    // past their tables.
    equipItem(3, 7);
    equipItem(kRoles, 40);
    equipItem(3, kItems);
    EXPECT_EQ(role(3)[RoleField::Weapon], 41);
}

TEST_F(ItemUse, MedicineCallsTheHookOncePerUnitWithinTheBagCount)
{
    item(kMedicine)[ItemField::Kind] = ItemKind::Medicine;
    gainOrLoseItem(kMedicine, 5);
    // Role 3, item 1, then 1: a unit is one call, not one call with a quantity. The closing space
    // keeps the search from matching a longer last number.
    const std::string call = utf8(u8"用 3 1 1 ");
    std::string output = captureOutput([] { useMedicineItem(3, kMedicine, 3); });
    EXPECT_EQ(countCalls(output, call), 3) << output;
    EXPECT_EQ(getBagItemCount(kMedicine), 2);

    output = captureOutput([] { useMedicineItem(3, kMedicine, 10); });
    EXPECT_EQ(countCalls(output, call), 2) << output;
    EXPECT_EQ(getBagItemCount(kMedicine), 0);

    gainOrLoseItem(kMedicine, 5);
    item(8)[ItemField::Kind] = ItemKind::Manual;
    gainOrLoseItem(8, 1);
    output = captureOutput([] {
        useMedicineItem(3, kMedicine, 0);
        useMedicineItem(3, kMedicine, -4);
        useMedicineItem(3, 8, 1);       // not a medicine
        useMedicineItem(kRoles, kMedicine, 1);
    });
    EXPECT_EQ(countCalls(output, utf8(u8"用")), 0) << output;
    EXPECT_EQ(getBagItemCount(kMedicine), 5);
}

TEST_F(ItemUse, AManualIsStudiedOnceAndStaysInTheBag)
{
    makeManual(kManual, 21);
    gainOrLoseItem(kManual, 1);
    role(3)[RoleField::Attack] = 5000; // the study limits the record afterwards
    const std::string output = captureOutput([] { useManualItem(3, kManual); });
    EXPECT_EQ(countCalls(output, utf8(u8"用 3 60 1 ")), 1) << output;
    EXPECT_EQ(getBagItemCount(kManual), 1);
    // The stub leaves Attack alone, so the cut from 5000 to 999 is the work of useManualItem
    // itself.
    EXPECT_EQ(role(3)[RoleField::Attack], 999);
}

TEST_F(ItemUse, ComprehensionNeedsEveryComponentPractisedWithItsManual)
{
    // Arts 21, 22, 23 combine into 30; manuals 60, 61, 62 teach them.
    makeManual(60, 21);
    makeManual(61, 22);
    makeManual(62, 23);
    setRoleName(3, "阮青萝");
    setArtName(30, "青萝剑意");
    // A record whose arts do not match comes first, so the search has to go on to the next one.
    gameData.ComprehendTable[0] = ComprehendRecord{{5, 6, 7, 8}};
    gameData.ComprehendTable[1] = ComprehendRecord{{21, 22, 23, 30}};
    rebuildDerivedState();
    gainOrLoseItem(60, 1);
    learn(3, 4, 21, 300);

    // The marks are set by hand because the stub hook does not set them. The role learns just art
    // 21; arts 22 and 23 count through the marks on their manuals.
    markSkillPractised(3, 60, 10);
    markSkillPractised(3, 61, 10);
    captureOutput([] { useManualItem(3, kManual); });
    EXPECT_EQ(role(3)[RoleField::ArtFirst + 4], 21) << "manual 62 is not marked practised";

    // Marks are kept by manual, so an art is first looked up in ArtManualMap; with 23 gone its
    // manual's mark cannot be found, even once it is set below.
    gameData.ArtManualMap.erase(23);
    markSkillPractised(3, 62, 10);
    captureOutput([] { useManualItem(3, kManual); });
    EXPECT_EQ(role(3)[RoleField::ArtFirst + 4], 21) << "art 23 has no manual";

    // The rebuild reads the item table again and restores the entry from art 23 to manual 62. The
    // conditions now hold, so art 30 takes over slot 4 and its experience goes from 300 to 900,
    // where level 10 begins.
    rebuildDerivedState();
    captureOutput([] { useManualItem(3, kManual); });
    EXPECT_EQ(role(3)[RoleField::ArtFirst + 4], 30);
    EXPECT_EQ(role(3)[RoleField::ArtExperienceFirst + 4], 900);
    EXPECT_EQ(comprehensionText(3, 30), std::string("阮青萝 领悟绝技 青萝剑意"));

    // Granted once: the studied art has become the combined one.
    role(3)[RoleField::ArtFirst + 5] = 0;
    // Slot 5 is free, so a second grant would show up as another 30 in the count over all slots.
    captureOutput([] { useManualItem(3, kManual); });
    EXPECT_EQ(role(3)[RoleField::ArtFirst + 4], 30);
    int combined = 0;
    for (int k = 0; k < kLearnedArtSlots; ++k)
        combined += role(3)[RoleField::ArtFirst + k] == 30;
    EXPECT_EQ(combined, 1);
}

TEST_F(ItemUse, ComprehensionLooksOnlyAtTheArtsARoleMayUse)
{
    makeManual(60, 21);
    makeManual(61, 22);
    makeManual(62, 23);
    gameData.ComprehendTable[0] = ComprehendRecord{{21, 22, 23, 30}};
    rebuildDerivedState();
    for (int manual : {60, 61, 62})
        markSkillPractised(3, manual, 10);
    // Slots count from 0, so index maxArtsPerRole is the first one past those a role may use.
    learn(3, gameData.maxArtsPerRole, 21, 300);
    captureOutput([] { useManualItem(3, kManual); });
    EXPECT_EQ(role(3)[RoleField::ArtFirst + gameData.maxArtsPerRole], 21);
}

TEST_F(ItemUse, UseTextComesFromTheScript)
{
    writeScript(utf8(u8"是否能使用某物品"), u8"如果 $参数2 = 60 那么 ~结果 <-- \"内力不足\" 否则 ~结果 <-- \"\"\n");
    std::string text, none;
    captureOutput([&] {
        text = getItemUseText(3, 60);
        none = getItemUseText(3, 61);
    });
    EXPECT_EQ(text, std::string("内力不足"));
    EXPECT_EQ(none, "");
    EXPECT_EQ(getItemUseText(kRoles, 60), "");
}
