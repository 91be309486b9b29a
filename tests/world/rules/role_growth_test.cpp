// How roles grow: caps, level-ups with their aptitude tiers, the lead's talent
// advancement, saturation instead of wrapping, art levels and marks, the change
// list, and the small helpers used across the game.
#include "world/rules_fixture.h"

#include "world/records/game_helpers.h"
#include "world/rules/role_growth.h"

#include <cstdint>
#include <vector>

namespace {

// Checks how a role's record changes as it grows: caps, level-ups, talents, arts, marks and hot
// keys, and the text that lists the changes. levelUpRole is the centre; levelUpRoleTo and
// raiseRoleToLevel bring a role up to a target level, and the attributes a level-up raises stay
// within the caps that limitRoleData applies. The caps depend on the playthrough and on whether
// the role is a companion, so makeCompanion and setPlaythrough come before the rule under test.
class RoleGrowth : public RulesWorld {};

constexpr int kCompanion = 56;
constexpr int kOther = 7;

} // namespace

TEST_F(RoleGrowth, CapsDependOnCompanionshipAndPlaythrough)
{
    makeCompanion(kCompanion);
    struct Case {
        uint32_t playthrough;
        int role;
        int field;
        int16_t value;
        int16_t expected;
    };
    // Attack stops at 999 for others and at 9999 for companions. Later playthroughs raise the 999
    // by 40 and the Knowledge limit of 200 by 30. Playthrough 1000 gives 999 + 999 * 40 = 40959,
    // more than 16 bits hold, so the cap becomes 32767 and 32000 passes.
    const Case cases[] = {
        {1, kOther, RoleField::Attack, 5000, 999},
        {1, kCompanion, RoleField::Attack, 5000, 5000},
        {1, kCompanion, RoleField::Attack, 12000, 9999},
        {2, kOther, RoleField::Attack, 5000, 1039},
        {2, kOther, RoleField::Sword, 5000, 1039},
        {2, kCompanion, RoleField::HiddenWeapon, 5000, 5000},
        {1, kCompanion, RoleField::Healing, 5000, 999},
        {1, kOther, RoleField::Knowledge, 500, 200},
        {2, kCompanion, RoleField::Knowledge, 500, 230},
        {1, kOther, RoleField::Poisoned, -3, 0},
        {1, kOther, RoleField::Weapon, -1, -1},        // not capped: "none" stays
        {1, kOther, RoleField::Talent, 870, 870},      // not capped
        {1, kOther, RoleField::SpecialisedArt, -5, -5}, // not capped
        {1, kOther, RoleField::Constitution, 30, 10},
        {1, 0, RoleField::Attack, 5000, 999},          // the lead is never a companion
        {1000, kOther, RoleField::Attack, 32000, 32000}, // the cap saturates at 32767
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "playthrough " << c.playthrough << " role " << c.role << " field "
                                        << c.field);
        setPlaythrough(c.playthrough);
        role(c.role)[c.field] = c.value;
        limitRoleData(c.role);
        EXPECT_EQ(role(c.role)[c.field], c.expected);
    }
}

TEST_F(RoleGrowth, HpAndMpAreCutToTheirMaxima)
{
    role(3)[RoleField::Life] = 120;
    role(3)[RoleField::MaxLife] = 100;
    role(3)[RoleField::Force] = 80;
    role(3)[RoleField::MaxForce] = 50;
    limitRoleData(3);
    EXPECT_EQ(role(3)[RoleField::Life], 100);
    EXPECT_EQ(role(3)[RoleField::Force], 50);
    limitRoleData(-1);
    limitRoleData(kRoles);
}

TEST_F(RoleGrowth, LevelUpFollowsTheAptitudeTiers)
{
    makeCompanion(kCompanion);
    struct Case {
        int aptitude;
        int forceGain;
        int companionGain;
        int points; // non-companions
    };
    // Rows sit on both sides of the aptitude steps at 60, 80 and 100. Points are the aptitude's
    // tens, so 79 gives 7 and 100 gives 10. Force has a further step between 80 and 99, where the
    // companion gain stays at 3.
    const Case cases[] = {
        {55, 32, 1, 5}, {59, 32, 1, 5}, {60, 36, 2, 6}, {79, 36, 2, 7},
        {80, 40, 3, 8}, {99, 44, 3, 9}, {100, 48, 4, 10},
    };
    for (const Case& c : cases) {
        for (int n : {kOther, kCompanion}) {
            SCOPED_TRACE(testing::Message() << "aptitude " << c.aptitude << " role " << n);
            RoleRecord& r = role(n);
            // The same two roles serve all rows, so the record is zeroed or earlier gains would
            // add up. A zeroed Weapon would name item 0, hence the -1 that means none.
            r = RoleRecord{};
            r[RoleField::Weapon] = -1;
            r[RoleField::Aptitude] = int16_t(c.aptitude);
            r[RoleField::Level] = 3;
            r[RoleField::MaxLife] = 200;
            r[RoleField::Life] = 20;
            r[RoleField::MaxForce] = 100;
            r[RoleField::Constitution] = 4;
            r[RoleField::Attack] = r[RoleField::Defence] = r[RoleField::LightSkill] = 50;
            r[RoleField::Fist] = r[RoleField::Sword] = 10;
            r[RoleField::Healing] = 1;
            r[RoleField::Poisoned] = 30;
            r[RoleField::Injury] = 12;
            r[RoleField::Stamina] = 40;
            // Seeding twice with the same number makes the draw predicted here the one levelUpRole
            // gets. This holds as long as its first rand() call is the one for MaxLife.
            srand(99);
            const int draw = rand() % 6;
            srand(99);
            levelUpRole(n);

            const bool companion = n == kCompanion;
            // Others gain a fixed 2 here; their aptitude counts through the points instead.
            // Companions get no points, but 1 in Fist and Blade, even from 0.
            const int gain = companion ? c.companionGain : 2;
            EXPECT_EQ(r[RoleField::MaxLife], 200 + 40 + draw);
            EXPECT_EQ(r[RoleField::MaxForce], 100 + c.forceGain);
            EXPECT_EQ(r[RoleField::Attack], 50 + gain);
            EXPECT_EQ(r[RoleField::Defence], 50 + gain);
            EXPECT_EQ(r[RoleField::LightSkill], 50 + gain);
            EXPECT_EQ(r[RoleField::Fist], companion ? 11 : 10);
            EXPECT_EQ(r[RoleField::Blade], companion ? 1 : 0);
            EXPECT_EQ(r[RoleField::AttributePoints], companion ? 0 : c.points);
            EXPECT_EQ(r[RoleField::Healing], 2);
            EXPECT_EQ(r[RoleField::Poisoning], 0); // 0 does not grow
            EXPECT_EQ(r[RoleField::Level], 4);
            EXPECT_EQ(r[RoleField::Life], r[RoleField::MaxLife]);
            EXPECT_EQ(r[RoleField::Force], r[RoleField::MaxForce]);
            EXPECT_EQ(r[RoleField::Stamina], 100);
            EXPECT_EQ(r[RoleField::Poisoned], 0);
            EXPECT_EQ(r[RoleField::Injury], 0);
        }
    }
}

TEST_F(RoleGrowth, TheLeadAdvancesItsTalentAtFivePPlusFiftyFive)
{
    struct Case {
        uint32_t playthrough;
        int levelBefore;
        int portrait;
        int talent;
        int expected;
    };
    // The new level is compared with 55 + 5 * playthrough: going from 59 to 60 is enough in the
    // first, while the second needs 65. Portraits 0 and 528 qualify, 3 does not.
    const Case cases[] = {
        {1, 58, 0, 867, 867},   // reaches 59
        {1, 59, 0, 867, 873},   // reaches 60
        {1, 59, 528, 867, 873},
        {1, 59, 3, 867, 867},   // another portrait
        {1, 59, 0, 820, 876},
        {1, 59, 0, 800, 800},   // not an advancing talent
        {2, 63, 0, 787, 787},   // 64 is below 65
        {2, 64, 528, 787, 817},
        {1, 80, 0, 873, 873},   // an advanced talent stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.levelBefore << " portrait " << c.portrait << " talent "
                                        << c.talent);
        setPlaythrough(c.playthrough);
        role(0)[RoleField::Level] = int16_t(c.levelBefore);
        role(0)[RoleField::Figure] = int16_t(c.portrait);
        role(0)[RoleField::Talent] = int16_t(c.talent);
        levelUpRole(0);
        EXPECT_EQ(role(0)[RoleField::Talent], c.expected);
    }
    // Only the lead advances.
    role(5)[RoleField::Level] = 70;
    role(5)[RoleField::Talent] = 867;
    levelUpRole(5);
    EXPECT_EQ(role(5)[RoleField::Talent], 867);
}

TEST_F(RoleGrowth, TalentAdvanceTextNamesTheNewTalentInBold)
{
    setArtName(873, "破天");
    EXPECT_EQ(talentAdvanceText(873), "领悟进阶天赋 " + colour(20) + "\x1e" + "破天");
}

TEST_F(RoleGrowth, GrowthSaturatesInsteadOfWrapping)
{
    makeCompanion(kCompanion);
    RoleRecord& r = role(kCompanion);
    r[RoleField::MaxForce] = 32760; // + 48 would wrap to a negative 16-bit value
    r[RoleField::Aptitude] = 100;
    r[RoleField::Attack] = 32767;
    r[RoleField::Level] = 32767;
    r[RoleField::AttackPoison] = 32767;
    r[RoleField::MaxLife] = 9998;
    r[RoleField::Constitution] = 10;
    // Sums stop at 32767 and are cut to the cap: Attack 32767 + 4 ends at 9999, not at a negative
    // number. Level has no cap of its own and stays at 32767. Force is filled from the maximum
    // after that was cut, so it too ends at 9999.
    levelUpRole(kCompanion);
    EXPECT_EQ(r[RoleField::MaxForce], 9999);
    EXPECT_EQ(r[RoleField::Force], 9999);
    EXPECT_EQ(r[RoleField::Attack], 9999);
    EXPECT_EQ(r[RoleField::Level], 32767);
    EXPECT_EQ(r[RoleField::AttackPoison], 999);
    EXPECT_EQ(r[RoleField::MaxLife], 9999);

    role(kOther)[RoleField::AttributePoints] = 32767;
    role(kOther)[RoleField::Aptitude] = 100;
    levelUpRole(kOther);
    EXPECT_EQ(role(kOther)[RoleField::AttributePoints], 999);
}

TEST_F(RoleGrowth, LevelUpToATargetOrTheLevelCap)
{
    role(4)[RoleField::Level] = 12;
    // A target below the current level changes nothing; levels are not taken back.
    levelUpRoleTo(4, 10);
    EXPECT_EQ(role(4)[RoleField::Level], 12);
    levelUpRoleTo(4, 15);
    EXPECT_EQ(role(4)[RoleField::Level], 15);
    gameData.levelCap = 20;
    // -1 asks for the stored levelCap instead of a target.
    levelUpRoleTo(4, -1);
    EXPECT_EQ(role(4)[RoleField::Level], 20);
    // A cap beyond what a level holds stops at 32767.
    gameData.levelCap = INT32_MAX;
    role(4)[RoleField::Level] = 32765;
    // The level can never reach this cap, so the repeated level-ups also have to stop at 32767;
    // waiting for the cap would not end.
    levelUpRoleTo(4, -1);
    EXPECT_EQ(role(4)[RoleField::Level], 32767);
    levelUpRoleTo(kRoles, 50);
    raiseRoleToLevel(-3, 50);
    role(6)[RoleField::Level] = 1;
    raiseRoleToLevel(6, 3);
    EXPECT_EQ(role(6)[RoleField::Level], 3);
}

TEST_F(RoleGrowth, ChangeListNamesEveryChangeInItsOrder)
{
    setRoleName(2, "柳三娘");
    setArtName(9, "流云剑");
    gameData.maxArtsPerRole = 20;
    RoleRecord before{};
    before[RoleField::Level] = 4;
    before[RoleField::Attack] = 40;
    before[RoleField::Injury] = 9;
    before[RoleField::ForceNature] = 0;
    before[RoleField::DoubleAttack] = 0;
    // The text takes the name from the record, as no role number is passed, so the name has to be
    // in it.
    memcpy(before.text(RoleField::Name), role(2).text(RoleField::Name), kRoleNameBytes);
    RoleRecord after = before;
    after[RoleField::Level] = 5;
    after[RoleField::Attack] = 43;
    after[RoleField::Injury] = 0;
    after[RoleField::ForceNature] = 2;
    after[RoleField::DoubleAttack] = 1;
    after[RoleField::ArtFirst + 3] = 9;

    const std::string label = colour(33), value = colour(240);
    // Parts follow a fixed order and end in #: name, level, the changed numbers (43 - 40 = 3, and
    // 9 to 0 as a decrease of 9), force nature, double attack, then new arts. Unchanged fields
    // leave no trace.
    EXPECT_EQ(describeRoleChanges(before, after),
              label + "柳三娘：#" + value + "升到5级#" + label + "攻击     " + value + "增加 3#" + label + "受伤程度 " +
                  value + "减少 9#" + label + "内力性质变为 " + value + "阴阳调和#" + label + "习得 " + value +
                  "左右互搏#" + label + "习得技能 " + value + "流云剑#");

    EXPECT_EQ(describeRoleChanges(before, before), label + "柳三娘 " + value + "的属性没有任何变化");
    // A full ten-byte name is read within its field.
    setRoleName(2, "一二三四五");
    // Five two-byte characters fill the ten bytes and leave no terminator, so the copy goes by
    // size; a string copy would run past the field.
    memcpy(before.text(RoleField::Name), role(2).text(RoleField::Name), kRoleNameBytes);
    EXPECT_EQ(describeRoleChanges(before, before), label + "一二三四五 " + value + "的属性没有任何变化");
}

TEST_F(RoleGrowth, ChangeListHoldsEveryFieldWhateverItsLength)
{
    gameData.maxArtsPerRole = 40;
    RoleRecord before{}, after{};
    // 0 - (-32768) is 32768, one more than int16_t holds, so the difference must be taken in a
    // wider type. Changing the whole range also makes the text as long as these fields can make
    // it.
    for (int field = RoleField::Life; field <= RoleField::Morality; ++field)
        after[field] = -32768;
    for (int k = 0; k < kLearnedArtSlots; ++k)
        after[RoleField::ArtFirst + k] = int16_t(k + 1);
    const std::string text = describeRoleChanges(before, after);
    EXPECT_NE(text.find("减少 32768#"), std::string::npos);
    EXPECT_NE(text.find("道德指数"), std::string::npos);
    size_t arts = 0;
    for (size_t at = text.find("习得技能"); at != std::string::npos; at = text.find("习得技能", at + 1))
        ++arts;
    EXPECT_EQ(arts, 40u);
}

TEST_F(RoleGrowth, RestoreHealsEverything)
{
    RoleRecord& r = role(3);
    r[RoleField::MaxLife] = 300;
    r[RoleField::MaxForce] = 200;
    r[RoleField::Stamina] = 5;
    r[RoleField::Poisoned] = 40;
    r[RoleField::Injury] = 20;
    restoreRole(3);
    EXPECT_EQ(r[RoleField::Life], 300);
    EXPECT_EQ(r[RoleField::Force], 200);
    EXPECT_EQ(r[RoleField::Stamina], 100);
    EXPECT_EQ(r[RoleField::Poisoned], 0);
    EXPECT_EQ(r[RoleField::Injury], 0);
    restoreRole(kRoles);
}

TEST_F(RoleGrowth, AddSkillUsesTheArtsSlotOrTheFirstFreeOne)
{
    learn(3, 0, 5, 950);
    learn(3, 1, 6, 300);
    // A known art is raised to 900, where level 10 begins, but not lowered: 950 stays and 300
    // becomes 900. A new art takes the first free slot, here 2, and the return value is 1 in both
    // cases.
    EXPECT_EQ(addSkill(3, 5), 1);
    EXPECT_EQ(role(3)[RoleField::ArtExperienceFirst + 0], 950);
    EXPECT_EQ(addSkill(3, 6), 1);
    EXPECT_EQ(role(3)[RoleField::ArtExperienceFirst + 1], 900);
    EXPECT_EQ(addSkill(3, 7), 1);
    EXPECT_EQ(role(3)[RoleField::ArtFirst + 2], 7);
    EXPECT_EQ(role(3)[RoleField::ArtExperienceFirst + 2], 900);

    for (int k = 0; k < gameData.maxArtsPerRole; ++k)
        learn(4, k, 100 + k, 0);
    EXPECT_EQ(addSkill(4, 8), 0); // slot 20 lies beyond the 20 a role may use
    EXPECT_EQ(role(4)[RoleField::ArtFirst + gameData.maxArtsPerRole], 0);
    EXPECT_EQ(addSkill(4, 0), 0);
    EXPECT_EQ(addSkill(4, kArts), 0);
    EXPECT_EQ(addSkill(kRoles, 8), 0);
}

TEST_F(RoleGrowth, ArtLevelsRunFromOneToTen)
{
    // The level is experience / 100 + 1 held between 1 and 10: 150 gives 2, 899 gives 9, 1000
    // would give 11 and stops at 10, and -150 gives 0 and is raised to 1.
    const struct {
        int experience;
        int level;
    } cases[] = {{0, 1}, {99, 1}, {150, 2}, {899, 9}, {900, 10}, {999, 10}, {1000, 10}, {32767, 10}, {-150, 1}};
    for (const auto& c : cases) {
        learn(3, 2, 44, c.experience);
        EXPECT_EQ(getRoleSkillLevel(3, 44), c.level) << c.experience;
    }
    EXPECT_EQ(getRoleSkillLevel(3, 45), 0);
    // Free slots hold 0, so a search for art 0 must not take one of them for a learned art.
    EXPECT_EQ(getRoleSkillLevel(3, 0), 0);
    EXPECT_EQ(getRoleSkillLevel(kRoles, 44), 0);
    learn(3, 30, 46, 500); // beyond the slots a role may use
    EXPECT_EQ(getRoleSkillLevel(3, 46), 0);
}

TEST_F(RoleGrowth, PractisedMarksAreAddedAndNeverRemoved)
{
    EXPECT_EQ(practisedSkillLevel(3, 88), 0);
    markSkillPractised(3, 88, 0);
    EXPECT_EQ(practisedSkillLevel(3, 88), 0);
    // Neither the query nor a mark of level 0 may leave an empty entry behind for the role.
    EXPECT_TRUE(gameData.RelationTable.empty());
    markSkillPractised(3, 88, 10);
    markSkillPractised(3, 89, 1);
    EXPECT_EQ(practisedSkillLevel(3, 88), 10);
    // A mark is yes or no: set with level 1, it still reads back as 10.
    EXPECT_EQ(practisedSkillLevel(3, 89), 10);
    EXPECT_EQ(practisedSkillLevel(4, 88), 0);
    markSkillPractised(3, 88, -1);
    EXPECT_EQ(practisedSkillLevel(3, 88), 10);
    markSkillPractised(kRoles, 88, 10);
    // 70000 does not fit 16 bits and would wrap to 4464; the two entries counted below show that
    // it was refused.
    markSkillPractised(3, 70000, 10);
    EXPECT_EQ(gameData.RelationTable.size(), 1u);
    EXPECT_EQ(gameData.RelationTable[3].size(), 2u);
}

TEST_F(RoleGrowth, HotKeysOneToThreeOnly)
{
    // These two fields are watched for stray writes: keys 0 and 4 would fall just before and just
    // after the three shortcuts.
    role(3)[RoleField::CarriedCountFirst + 3] = 7;
    role(3)[RoleField::UnnamedFirst] = 9;
    // Stores the art slot plus one under the key, since 0 means no hot key: slot 4 on key 1 gives
    // 5, and slot -1 clears the key to 0. Slot 40 and keys 0 and 4 are refused.
    setRoleSkillHotkey(3, 4, 1);
    setRoleSkillHotkey(3, 0, 3);
    setRoleSkillHotkey(3, 5, 0);
    setRoleSkillHotkey(3, 5, 4);
    setRoleSkillHotkey(3, 40, 2);
    EXPECT_EQ(role(3)[RoleField::ShortcutFirst + 0], 5);
    EXPECT_EQ(role(3)[RoleField::ShortcutFirst + 1], 0);
    EXPECT_EQ(role(3)[RoleField::ShortcutFirst + 2], 1);
    setRoleSkillHotkey(3, -1, 1);
    EXPECT_EQ(role(3)[RoleField::ShortcutFirst + 0], 0);
    EXPECT_EQ(role(3)[RoleField::CarriedCountFirst + 3], 7);
    EXPECT_EQ(role(3)[RoleField::UnnamedFirst], 9);
}

TEST(GameHelpers, TalentsDirectionsAndVersions)
{
    for (int art : {780, 879, 967, 976})
        EXPECT_TRUE(isTalent(art)) << art;
    for (int art : {779, 880, 966, 977, -1})
        EXPECT_FALSE(isTalent(art)) << art;

    // x decides first, whatever the distance in y: from 3,3 to 4,9 is still 1. y counts when x is
    // equal, and standing still gives 0, the same as a step to smaller y.
    const struct {
        int x0, y0, x1, y1, facing;
    } steps[] = {{3, 3, 3, 3, 0}, {3, 3, 4, 3, 1}, {3, 3, 2, 3, 2}, {3, 3, 3, 4, 3},
                 {3, 3, 3, 2, 0}, {3, 3, 4, 9, 1}, {3, 3, 2, 0, 2}};
    for (const auto& s : steps)
        EXPECT_EQ(directionBetween(s.x0, s.y0, s.x1, s.y1), s.facing) << s.x1 << "," << s.y1;

    EXPECT_EQ(versionNumber("V3.30"), 330);
    EXPECT_EQ(versionNumber("V2.15"), 215);
    EXPECT_EQ(versionNumber(nullptr), 330);
    EXPECT_EQ(versionNumber(""), 330);
    EXPECT_EQ(versionNumber("V3"), 300);
    // The part after the point counts as hundredths, filled up on the right: 3.3 is 330, not 303.
    EXPECT_EQ(versionNumber("V3.3"), 330);
}
