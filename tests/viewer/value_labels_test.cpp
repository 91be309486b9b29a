// Value labels, record names and the description builders.
#include "support/viewer_fixture.h"

#include "value_labels.h"

#include <gtest/gtest.h>

namespace {

// Works on small tables filled by hand: three roles, of which role 1 gets no name, eight arts and
// 710 items. The tests index these directly, so the sizes are part of the expectations: role 3,
// art 99 and item 5000 have to stay outside.
class ValueLabels : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        gameTables.RoleTable.resize(3);
        // The name is stored in Big5 with traditional characters, while RoleName(0) is expected as
        // 叶归舟, so reading it covers both decoding and conversion.
        setBig5(gameTables.RoleTable[0].text(RoleField::Name), 10, "葉歸舟");
        setBig5(gameTables.RoleTable[2].text(RoleField::Name), 10, "林小蝶");
        gameTables.ArtTable.resize(8);
        // The art number doubles as the kind, so the art column in the book grade cases also tells
        // which kind is tested.
        for (int kind = 0; kind <= 7; ++kind)
            gameTables.ArtTable[size_t(kind)][SkillField::Kind] = int16_t(kind); // art k is of kind k
        // The highest item used is 708, one of the numbers that BookGradeText treats specially.
        gameTables.ItemTable.resize(710);
        for (ItemRecord& item : gameTables.ItemTable) {
            // Zero is a real value in these four fields: role 0, 男 and 阴. Without -1 an untouched
            // item would count as reserved to role 0, and the empty requirement of item 6 could
            // not be tested.
            item[ItemField::OnlyRole1] = item[ItemField::OnlyRole2] = -1;
            item[ItemField::NeedSex] = item[ItemField::NeedForceNature] = -1;
        }
    }
    // The reference points into ItemTable and n is not checked, so it must be below 710 and the
    // table must not be resized while the reference is held.
    ItemRecord& item(int n) { return gameTables.ItemTable[size_t(n)]; }
};

} // namespace

TEST_F(ValueLabels, EveryLabelOfItsTable)
{
    using Label = WideText (*)(long);
    struct Case {
        const char* name;
        // The label functions share one signature, so a single table of cases can hold them all.
        Label label;
        long value;
        WideText text;
    };
    // The rows cover known values and the fallbacks. An unknown value is mostly shown as its
    // number, as SexText turns 7 into "7", but SkillTypeText answers 其它 for 9 and -3. For sex and
    // equipment type -1 means nothing to show, while for SkillTypeText it is a kind of its own.
    const Case cases[] = {
        {"SexText", SexText, 0, u"男"},
        {"SexText", SexText, 3, u"非男"},
        {"SexText", SexText, -1, u""},
        {"SexText", SexText, 7, u"7"},
        {"EquipTypeText", EquipTypeText, 2, u"坐骑"},
        {"EquipTypeText", EquipTypeText, -1, u""},
        {"EquipTypeText", EquipTypeText, 5, u"5"},
        {"SkillTypeText", SkillTypeText, 2, u"剑法"},
        {"SkillTypeText", SkillTypeText, 7, u"天赋"},
        {"SkillTypeText", SkillTypeText, -1, u"特技类"},
        {"SkillTypeText", SkillTypeText, -2, u"回复类"},
        {"SkillTypeText", SkillTypeText, 9, u"其它"},
        {"SkillTypeText", SkillTypeText, -3, u"其它"},
        {"DoubleAttackText", DoubleAttackText, 0, u""},
        {"DoubleAttackText", DoubleAttackText, 1, u"左右互搏"},
        {"DoubleAttackText", DoubleAttackText, 3, u"3"},
        {"StateText", StateText, 2, u"虛弱"},
        {"StateText", StateText, -3, u"盲目"},
        {"StateText", StateText, -100, u"随机"},
        {"StateText", StateText, 100, u"全部"},
        {"StateText", StateText, 0, u"0"},
        {"StateText", StateText, -12, u"-12"},
        {"StateText", StateText, 12, u"12"},
        {"DamageTypeText", DamageTypeText, 0, u""},
        {"DamageTypeText", DamageTypeText, 3, u"回复内力"},
        {"DamageTypeText", DamageTypeText, 4, u"4"},
        {"AreaShapeText", AreaShapeText, 4, u"菱形"},
        {"AreaShapeText", AreaShapeText, 6, u"自身"},
        {"AreaShapeText", AreaShapeText, 7, u"7"},
    };
    // The function name and the value go into the failure text, since the row itself would not be
    // visible there.
    for (const Case& c : cases)
        EXPECT_EQ(u8(c.label(c.value)), u8(c.text)) << c.name << " " << c.value;
}

TEST_F(ValueLabels, ForceNatureDependsOnItsContext)
{
    struct Case {
        long value;
        int context;
        WideText text;
    };
    // The same value reads differently by context: 2 is 调和 in contexts 0 and 2 but empty in 1, and
    // 0 is 阴 in context 0 but empty in 2. An unknown 5 falls back to its number in contexts 0 and
    // 1.
    const Case cases[] = {
        {2, 2, u"调和"}, {0, 2, u""},   {1, 2, u""},   {0, 0, u"阴"}, {1, 1, u"阳"},
        {2, 0, u"调和"}, {2, 1, u""},   {-1, 0, u""},  {5, 0, u"5"},  {5, 1, u"5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8(ForceNatureText(c.value, c.context)), u8(c.text)) << c.value << " in context " << c.context;
}

TEST_F(ValueLabels, LabelsFollowTheLanguage)
{
    // Set after the tables are filled: the labels are converted when they are asked for, so
    // StateText(5) gives 劇毒 at once.
    gameTables.Language = 2;
    EXPECT_EQ(u8(StateText(5)), u8(u"劇毒"));
    EXPECT_EQ(u8(SkillTypeText(2)), u8(u"劍法"));
}

TEST_F(ValueLabels, NamesOutsideTheirTableAreEmpty)
{
    EXPECT_EQ(u8(RoleName(0)), u8(u"叶归舟"));
    EXPECT_EQ(RoleName(-1), u"");
    // With three roles, 3 is the first number past the end.
    EXPECT_EQ(RoleName(3), u"");
    EXPECT_EQ(ArtName(32767), u"");
    EXPECT_EQ(ItemName(-5), u"");
}

TEST_F(ValueLabels, BookGradesByTheKindOfTheArt)
{
    struct Case {
        int item, art, field, value;
        WideText grade;
    };
    // Kinds 0 to 2 show the bonus of their own skill behind a fixed plus sign, hence "+-4". Kind 5
    // is graded by maximum life, where 120 gives 2级 and 49 gives nothing, but items 592, 595 and
    // 708 are recognised by their number, so 300 on item 708 is 特殊 and not a grade. For kind 6 the
    // grade is half the bonus rounded down: 10 gives 5 and 7 gives 3.
    const Case cases[] = {
        {10, 0, ItemField::AddHiddenWeapon, 3, u"+3"},
        {11, 1, ItemField::AddFist, 20, u"+20"},
        {12, 2, ItemField::AddSword, -4, u"+-4"},
        {13, 5, ItemField::AddMaxLife, 120, u"2级"},
        {14, 5, ItemField::AddMaxLife, 49, u""},
        {708, 5, ItemField::AddMaxLife, 300, u"特殊"},
        {592, 5, ItemField::AddMaxLife, 0, u"特殊"},
        {595, 5, ItemField::AddMaxLife, 100, u"防功"},
        {15, 6, ItemField::AddLightSkill, 10, u"5级"},
        {16, 6, ItemField::AddLightSkill, 7, u"3级"},
        {17, 7, ItemField::AddFist, 9, u""},
        {18, 99, ItemField::AddFist, 9, u""}, // an art outside the table
    };
    for (const Case& c : cases) {
        // The items keep their art after the loop, and the FindBookOfSkill checks below rely on
        // that.
        item(c.item)[ItemField::Art] = int16_t(c.art);
        item(c.item)[c.field] = int16_t(c.value);
        EXPECT_EQ(u8(BookGradeText(c.item)), u8(c.grade)) << "item " << c.item;
    }
    EXPECT_EQ(BookGradeText(5000), u"");
    // Among the cases only item 12 teaches art 2, so the answer does not depend on the direction
    // of the search. No case names art 42, and a search without a hit gives -1.
    EXPECT_EQ(FindBookOfSkill(2), 12);
    EXPECT_EQ(FindBookOfSkill(42), -1);
}

TEST_F(ValueLabels, ItemRequirements)
{
    // Reserved to roles: nothing else is shown; a role outside the table has no name.
    item(1)[ItemField::OnlyRole1] = 0;
    item(1)[ItemField::OnlyRole2] = 2;
    // Set only to show that a reserved item leaves out its other requirements.
    item(1)[ItemField::NeedAttack] = 50;
    EXPECT_EQ(u8(ItemRequirementText(1)), u8(u"仅叶归舟、林小蝶"));
    // OnlyRole1 is still -1 here and is skipped without leaving a separator in front of the second
    // name.
    item(2)[ItemField::OnlyRole2] = 2;
    EXPECT_EQ(u8(ItemRequirementText(2)), u8(u"仅林小蝶"));
    item(3)[ItemField::OnlyRole1] = 9;
    EXPECT_EQ(u8(ItemRequirementText(3)), u8(u"仅"));

    // One field from each group, to fix the order and wording of the parts. The nature is joined
    // to the force as 阳内300 instead of being a part of its own, and the sex comes last.
    ItemRecord& r = item(4);
    r[ItemField::NeedForceNature] = 1;
    r[ItemField::NeedForce] = 300;
    r[ItemField::NeedAptitude] = 40;
    r[ItemField::NeedAttack] = 20;
    r[ItemField::NeedFist] = 30;
    r[ItemField::NeedBlade] = 10;
    r[ItemField::NeedPoisoning] = 5;
    r[ItemField::NeedSex] = 1;
    EXPECT_EQ(u8(ItemRequirementText(4)), u8(u"阳内300、资质40、攻20、拳掌30、兵器10、用毒5、女"));
    // Five equal weapon skills are one part.
    for (int f = ItemField::NeedFist; f <= ItemField::NeedHiddenWeapon; ++f)
        item(5)[f] = 15;
    // The merged form carries a plus sign, unlike single requirements such as 拳掌30. Item 4 above
    // has unequal skills and therefore lists them separately.
    EXPECT_EQ(u8(ItemRequirementText(5)), u8(u"五系+15"));
    // Nothing required: empty.
    EXPECT_EQ(ItemRequirementText(6), u"");
}

TEST_F(ValueLabels, ItemEffects)
{
    // A negative effect shows only its own sign, unlike the "+-4" of a book grade. The untouched
    // fields add no part.
    item(1)[ItemField::AddAttack] = -5;
    EXPECT_EQ(u8(ItemEffectText(1)), u8(u"攻-5"));
    // Life and force are shown as a pair: once one of them is set and they differ, both appear,
    // even the zero.
    item(2)[ItemField::AddMaxLife] = 100;
    EXPECT_EQ(u8(ItemEffectText(2)), u8(u"血+100、内+0"));
    // Equal life and force merge into 血内+80, and five equal weapon skills into 五系+4.
    item(3)[ItemField::AddMaxLife] = 80;
    item(3)[ItemField::AddMaxForce] = 80;
    for (int f = ItemField::AddFist; f <= ItemField::AddHiddenWeapon; ++f)
        item(3)[f] = 4;
    item(3)[ItemField::AddKnowledge] = 2;
    // Here 2 stands for 两次攻击; the value 1 is 左右互搏 in DoubleAttackText.
    item(3)[ItemField::DoubleAttack] = 2;
    item(3)[ItemField::SetForceNature] = 2;
    EXPECT_EQ(u8(ItemEffectText(3)), u8(u"血内+80、五系+4、武常+2、两次攻击、内力调和"));
}

TEST_F(ValueLabels, ArtEffectsAndStates)
{
    SkillRecord& art = gameTables.ArtTable[3];
    // Each field set here adds one part. Numbers follow their label without a plus sign, and a
    // negative one keeps its minus, as in 中毒-3.
    art[SkillField::AreaType] = 2;
    art[SkillField::Poison] = -3;
    art[SkillField::StaminaDamage] = 5;
    art[SkillField::SelfDamageRate] = 10;
    EXPECT_EQ(u8(SkillEffectText(3)), u8(u"十字、中毒-3、杀体力5、自伤10"));
    // An area type of -1 has no label, so no part is left.
    gameTables.ArtTable[4][SkillField::AreaType] = -1;
    EXPECT_EQ(SkillEffectText(4), u"");

    // The sign of the state decides the wording: a negative one is inflicted and shown with chance
    // and rounds, a positive one is cured.
    art[SkillField::State] = -5;
    art[SkillField::StateChance] = 30;
    art[SkillField::StateRounds] = 3;
    EXPECT_EQ(u8(SkillStateText(3)), u8(u"30%剧毒3回合"));
    // Chance and rounds still hold 30 and 3 but do not appear for a cure, nor for state 0 below.
    art[SkillField::State] = 1;
    EXPECT_EQ(u8(SkillStateText(3)), u8(u"解除重伤"));
    art[SkillField::State] = 0;
    EXPECT_EQ(SkillStateText(3), u"");
    EXPECT_EQ(SkillStateText(-1), u"");
}
