// Suits, combinations, art power, light skill and talent multipliers.
#include "world/rules_fixture.h"

#include "world/rules/suit_rules.h"

#include <random>

namespace {

// Checks the lookup of a worn suit, the combination bonuses, art power, light skill and talent
// multipliers against small hand-filled tables. A test writes rows into the shared gameData
// through the helpers, equips a role and compares what the rules return with sums that follow from
// those rows. Steps build on one another: a later expectation still sees the equipment, talents
// and rows that earlier lines left, so moving a line changes the numbers after it. The last test
// swaps the chosen rows for seeded random ones and compares with a plain loop over both tables.
class SuitRules : public RulesWorld {
protected:
    // Suit row `row` of the three items.
    static void makeSuit(int row, int weapon, int armour, int mount)
    {
        SuitRecord& suit = gameData.SuitTable[row];
        suit[SuitField::Weapon] = int16_t(weapon);
        suit[SuitField::Armour] = int16_t(armour);
        suit[SuitField::Mount] = int16_t(mount);
    }
    static void wear(int n, int weapon, int armour, int mount)
    {
        role(n)[RoleField::Weapon] = int16_t(weapon);
        role(n)[RoleField::Armour] = int16_t(armour);
        role(n)[RoleField::Mount] = int16_t(mount);
    }
    static void weaponRow(int row, int weapon, int art, int bonus)
    {
        gameData.WeaponMatchTable[row] = WeaponMatchRecord{{int16_t(weapon), int16_t(art), int16_t(bonus)}};
    }
    static void artRow(int row, int base, int art, int bonus)
    {
        gameData.ArtMatchTable[row] = ArtMatchRecord{{int16_t(base), int16_t(art), int16_t(bonus)}};
    }
};

} // namespace

TEST_F(SuitRules, ASuitNeedsAllThreeItemsAndIsFoundBeyondTheCount)
{
    makeSuit(3, 40, 41, 42);
    // The empty mount is part of this suit: its -1 is matched by a role whose mount is -1 as well.
    makeSuit(7, 50, 51, -1);
    gameData.suitCount = 2; // rows beyond the count are searched too
    wear(2, 50, 51, -1);
    EXPECT_EQ(getRoleSuit(2), 7);
    wear(2, 50, -1, -1);
    // The weapon of row 7 alone is not enough, although the empty mount agrees too.
    EXPECT_EQ(getRoleSuit(2), -1);
    wear(2, 40, 41, 42);
    EXPECT_EQ(getRoleSuit(2), 3);
    EXPECT_EQ(getRoleSuit(-1), -1);
    EXPECT_EQ(getRoleSuit(kRoles), -1);
    // Row 0 is a real suit: an empty row matches a role wearing three items 0.
    wear(2, 0, 0, 0);
    EXPECT_EQ(getRoleSuit(2), 0);
}

TEST_F(SuitRules, CombinationsAddTwiceEachMatchingRow)
{
    weaponRow(0, 40, 9, 10);
    weaponRow(1, 40, 9, 5);   // a second row of the same pair adds too
    weaponRow(2, 40, 8, 100); // another art
    weaponRow(499, 77, 9, 3); // the crafted weapon's source
    artRow(0, 20, 9, 7);
    artRow(1, 21, 9, 4);
    artRow(499, 22, 9, 1);
    // 2 * (10 + 5) = 30 from rows 0 and 1. Row 2 belongs to art 8 and row 499 to weapon 77.
    EXPECT_EQ(sumComboBonuses(9, 40, -1, -1), 30);
    // The internal art 20 adds 2 * 7 and the light art 21 adds 2 * 4 to the weapon's 30.
    EXPECT_EQ(sumComboBonuses(9, 40, 20, 21), 30 + 14 + 8);
    // Weapon -1 and internal art 0 match nothing, which leaves 2 * 1 from the row of base 22.
    EXPECT_EQ(sumComboBonuses(9, -1, 0, 22), 2);
    EXPECT_EQ(sumComboBonuses(0, 40, 20, 21), 0);
    // Item 431 counts the rows of the crafted item too.
    gameData.GameStateWords[StateWord::craftedItem] = 77;
    // No row names item 431 itself; the 6 is twice the 3 in the row of weapon 77.
    EXPECT_EQ(sumComboBonuses(9, 431, -1, -1), 6);
    gameData.GameStateWords[StateWord::craftedItem] = -1;
    EXPECT_EQ(sumComboBonuses(9, 431, -1, -1), 0);
}

TEST_F(SuitRules, ASuitsAttachedArtAlreadyEquippedCountsOnce)
{
    artRow(0, 20, 9, 7);
    artRow(1, 21, 9, 4);
    makeSuit(5, 40, 41, 42);
    gameData.SuitTable[5][SuitField::InternalArt] = 20;
    gameData.SuitTable[5][SuitField::LightArt] = 21;
    wear(2, 40, 41, 42);
    role(2)[RoleField::InternalArt] = 20;
    // The suit brings arts 20 and 21. The role's own 20 is the same art, so it does not add its 14
    // a second time.
    EXPECT_EQ(getSkillComboPower(2, 9), 14 + 8);
    role(2)[RoleField::LightArt] = 21;
    EXPECT_EQ(getSkillComboPower(2, 9), 14 + 8);
    role(2)[RoleField::InternalArt] = 0;
    // With the role's internal art gone, the suit still supplies 20, and 21 counts once for both.
    EXPECT_EQ(getSkillComboPower(2, 9), 14 + 8);
    wear(2, 40, 41, -1); // no suit
    // Without the suit only the role's own light art 21 is left: 2 * 4.
    EXPECT_EQ(getSkillComboPower(2, 9), 8);
    EXPECT_EQ(getSkillComboPower(kRoles, 9), 0);
}

TEST_F(SuitRules, ArtPowerAddsSpecialisationAndTheBladeTalent)
{
    art(9)[SkillField::Power] = 500;
    weaponRow(0, 37, 9, 10);
    EXPECT_EQ(getRoleSkillPower(2, 9), 500);
    role(2)[RoleField::SpecialisedArt] = 9;
    // Specialising in the art is worth 100.
    EXPECT_EQ(getRoleSkillPower(2, 9), 600);
    wear(2, 37, -1, -1);
    // Wearing weapon 37 brings in its row: 600 + 2 * 10.
    EXPECT_EQ(getRoleSkillPower(2, 9), 620);
    role(2)[RoleField::Talent] = 875;
    // Talent 875 adds 1000 here, and below it goes again once the art's damage kind is 1.
    EXPECT_EQ(getRoleSkillPower(2, 9), 1620);
    art(9)[SkillField::DamageKind] = 1; // not a damaging art
    EXPECT_EQ(getRoleSkillPower(2, 9), 620);
    art(9)[SkillField::DamageKind] = 0;
    role(2)[RoleField::Talent] = 0;
    makeSuit(1, 37, -1, -1);
    gameData.SuitTable[1][SuitField::Talent] = 875; // the suit's talent counts as well
    EXPECT_EQ(getRoleSkillPower(2, 9), 1620);
    EXPECT_EQ(getRoleSkillPower(2, kArts), 0);
    EXPECT_EQ(getRoleSkillPower(-2, 9), 0);
}

TEST_F(SuitRules, TotalLightSkillAddsWornItemsAndTheSuit)
{
    role(2)[RoleField::LightSkill] = 100;
    item(40)[ItemField::AddLightSkill] = 5;
    item(41)[ItemField::AddLightSkill] = 7;
    item(0)[ItemField::AddLightSkill] = 1000; // item 0 counts like any other
    wear(2, 40, 41, 0);
    // 100 of the role's own, then 5 + 7 + 1000 from the three worn items.
    EXPECT_EQ(getRoleTotalLightSkill(2), 1112);
    makeSuit(4, 40, 41, 0);
    gameData.SuitTable[4][SuitField::AddLightSkill] = 20;
    EXPECT_EQ(getRoleTotalLightSkill(2), 1132);
    wear(2, 40, 2000, -1); // an item outside the table adds nothing
    // 100 + 5: item 2000 and the empty mount add nothing, and the suit's 20 is gone because its
    // row no longer matches.
    EXPECT_EQ(getRoleTotalLightSkill(2), 105);
    EXPECT_EQ(getRoleTotalLightSkill(kRoles), 0);
}

TEST_F(SuitRules, TalentMultipliers)
{
    makeSuit(2, 40, 41, 42);
    struct Case {
        int roleTalent;
        int suitTalent; // 0: no suit worn
        int slot;
        double expected;
    };
    // The talents of role and suit add their surplus over 1 instead of multiplying: 815 twice
    // gives slot 0 1 + 1 + 1 = 3, not 4, and 833 with 816 gives slot 1 1 + 1 + 0.5 = 2.5. Slots 3
    // and -1 stay at 1.
    const Case cases[] = {
        {815, 815, 0, 3},   {815, 0, 0, 2},    {815, 0, 1, 1},   {816, 0, 0, 1.5}, {816, 0, 2, 1.5},
        {833, 816, 1, 2.5}, {836, 836, 2, 3},  {0, 816, 1, 1.5}, {816, 816, 1, 2}, {815, 815, 3, 1},
        {815, 815, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roleTalent << " " << c.suitTalent << " slot " << c.slot);
        role(3)[RoleField::Talent] = int16_t(c.roleTalent);
        gameData.SuitTable[2][SuitField::Talent] = int16_t(c.suitTalent);
        if (c.suitTalent)
            wear(3, 40, 41, 42);
        else
            wear(3, -1, -1, -1);
        EXPECT_DOUBLE_EQ(getTalentMultiplier(3, c.slot), c.expected);
    }
    EXPECT_DOUBLE_EQ(getTalentMultiplier(kRoles, 0), 1);
}

TEST_F(SuitRules, SuitsOfAnItemWithinTheCount)
{
    makeEquipment(41, EquipSlot::Armour);
    makeSuit(0, 40, 41, 42);
    makeSuit(1, 43, 41, -1);
    makeSuit(2, 44, 45, -1);
    makeSuit(3, 46, 41, -1);
    gameData.suitCount = 3;
    // Rows 0 and 1 hold item 41 as armour. Row 3 does too but lies past the count of 3, which this
    // search respects, unlike getRoleSuit.
    EXPECT_EQ(findSuitsOfItem(41), (VELTCollection{{0, 0}, {1, 0}}));
    makeEquipment(40, EquipSlot::Armour); // item 40 is in the weapon column only
    EXPECT_TRUE(findSuitsOfItem(40).empty());
    item(44)[ItemField::Kind] = ItemKind::Medicine;
    EXPECT_TRUE(findSuitsOfItem(44).empty());
    EXPECT_TRUE(findSuitsOfItem(-1).empty());
}

TEST_F(SuitRules, CombinationSumsAgreeWithARowByRowCount)
{
    // Small numbers, so that many rows match, in every position of the tables.
    std::mt19937 random(17);
    // Gives 0 to high inclusive. The fixed seed repeats the same tables and queries in each run.
    auto small = [&random](int high) { return int(random() % uint32_t(high + 1)); };
    for (int row = 0; row < kWeaponMatchRows; ++row)
        weaponRow(row, small(6), small(6), small(40) - 20);
    for (int row = 0; row < kArtMatchRows; ++row)
        artRow(row, small(6), small(6), small(40) - 20);
    for (int query = 0; query < 300; ++query) {
        // small(7) - 1 runs from -1 to 6, so queries with no art, no weapon and base 0 occur among
        // the matching ones.
        const int art = small(7) - 1, weapon = small(7) - 1, internal = small(7) - 1, light = small(7) - 1;
        int expected = 0;
        for (const WeaponMatchRecord& row : gameData.WeaponMatchTable)
            if (art >= 1 && weapon >= 0 && row[0] == weapon && row[1] == art)
                expected += 2 * row[2];
        // Base 0 is skipped while weapon 0 counts, and equal internal and light arts count a row
        // twice.
        for (const ArtMatchRecord& row : gameData.ArtMatchTable)
            for (int base : {internal, light})
                if (art >= 1 && base > 0 && row[0] == base && row[1] == art)
                    expected += 2 * row[2];
        ASSERT_EQ(sumComboBonuses(art, weapon, internal, light), expected)
            << art << " " << weapon << " " << internal << " " << light;
    }
}
