// The description texts, byte for byte.
#include "world/rules_fixture.h"

#include "world/records/description_texts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// It adds nothing to RulesWorld; the type gives these tests a suite name of their own.
class DescriptionTexts : public RulesWorld {};

// The expected texts are compared byte for byte, so the colour changes are part of them. kFive
// colours the names of item effects, kNeed those of requirements and formation bonuses, and kValue
// the values that follow.
const std::string kFive = colour(5);
const std::string kValue = colour(240);
const std::string kNeed = colour(207);

std::string text(const char* built)
{
    return built ? std::string(built) : std::string("(null)");
}

} // namespace

TEST_F(DescriptionTexts, NamesAreReadWithinTheirFields)
{
    setArtName(3, "一二三四五"); // ten bytes, no terminator
    // 0x4141 is two 'A' bytes. A reader that looked for a terminator instead of stopping at ten
    // bytes would return the name with "AA" behind it.
    art(3)[5] = 0x4141;          // the field after the name
    EXPECT_EQ(text(getSkillName(3)), "一二三四五");
    EXPECT_EQ(text(getSkillName(kArts)), "");
    // Ten characters of two bytes fill these 20 bytes, and the literal's terminator is not copied,
    // so only the field width can end the name.
    memcpy(gameData.SuitTable[2].text(SuitField::Name), "渡口少年渡口少年渡口", 20);
    EXPECT_EQ(text(getSuitName(2)), "渡口少年渡口少年渡口");
    EXPECT_EQ(text(getSuitName(300)), "");
    EXPECT_EQ(text(getSuitName(-1)), "");
}

TEST_F(DescriptionTexts, ItemEffectsReplaceTheNonePlaceholder)
{
    item(1)[ItemField::AddLife] = 50;
    // A number is padded with blanks to seven columns: "50" gets five, "-20" four and "25536" two.
    EXPECT_EQ(text(getItemEffectText(1)), kFive + "效果：     " + kFive + "生命" + kValue + "50     ");
    EXPECT_EQ(text(getItemEffectText(2)), kFive + "效果：     (无)");
    // An item number outside the table gives null, whereas an art or suit number outside its table
    // gives an empty text.
    EXPECT_EQ(getItemEffectText(kItems), nullptr);
    EXPECT_EQ(getItemEffectText(-1), nullptr);

    // Every entry in its order, with the three special forms.
    ItemRecord& all = item(3);
    all[ItemField::AddMaxLife] = -20;
    // The fields are set in another order than the text shows them: light skill is set before
    // defence here but comes after it in the result. The order belongs to the text builder.
    all[ItemField::AddAttack] = 3;
    all[ItemField::AddLightSkill] = 4;
    all[ItemField::AddDefence] = 5;
    all[ItemField::AddKnowledge] = 25536;
    all[ItemField::StateNumber] = 4;
    // These last two entries are fixed phrases without a value in kValue, unlike the numbers
    // before them.
    all[ItemField::DoubleAttack] = 1;
    all[ItemField::SetForceNature] = 2;
    EXPECT_EQ(text(getItemEffectText(3)),
              kFive + "效果：     " + kFive + "血量" + kValue + "-20    " + kFive + "攻击" + kValue + "3      " +
                  kFive + "防御" + kValue + "5      " + kFive + "轻功" + kValue + "4      " + kFive + "武常" +
                  kValue + "25536  " + kFive + "解除" + kValue + "内伤   " + kFive + "习得左右   " + kFive +
                  "阴阳调和   ");
    // The whole record is cleared so that no earlier entry remains; the placeholder then proves
    // that -1 alone adds nothing.
    all = ItemRecord{};
    all[ItemField::SetForceNature] = -1; // -1 is no effect
    EXPECT_EQ(text(getItemEffectText(3)), kFive + "效果：     (无)");
}

TEST_F(DescriptionTexts, StateEntries)
{
    // The sign picks the verb, 造成 for negative and 解除 for positive, and the magnitude picks the
    // name, with 100 as a special one. Three blanks follow the name whatever its length, so 12,
    // which has no name, leaves just the blanks. -32768 is the edge case because its magnitude,
    // 32768, does not fit in int16_t.
    const struct {
        int16_t state;
        std::string expected;
    } cases[] = {
        {-100, kFive + "造成" + kValue + "随机   "},
        {100, kFive + "解除" + kValue + "所有   "},
        {-5, kFive + "造成" + kValue + "剧毒   "},
        {9, kFive + "解除" + kValue + "封气   "},
        {12, kFive + "解除" + kValue + "   "}, // no name
        {-32768, kFive + "造成" + kValue + "   "},
    };
    for (const auto& c : cases) {
        item(4)[ItemField::StateNumber] = c.state;
        EXPECT_EQ(text(getItemEffectText(4)), kFive + "效果：     " + c.expected) << c.state;
    }
}

TEST_F(DescriptionTexts, ManualsWeaponsAndCraftedItems)
{
    setArtName(12, "青禾拳");
    makeManual(5, 12);
    item(5)[ItemField::AddAttack] = 2;
    // A manual's text opens with the art's name instead of the 效果 heading. The name is padded to
    // ten bytes (six and four blanks) and one more blank separates it from the effects.
    EXPECT_EQ(text(getItemEffectText(5)), kValue + "青禾拳    " + " " + kFive + "攻击" + kValue + "2      ");
    item(5)[ItemField::AddAttack] = 0;
    // Without effects the separating blank stays and no (无) is added, since the art's name already
    // fills the text.
    EXPECT_EQ(text(getItemEffectText(5)), kValue + "青禾拳     ");

    setArtName(14, "流云剑");
    makeEquipment(6, EquipSlot::Weapon);
    item(6)[ItemField::AttachedArt] = 14;
    EXPECT_EQ(text(getItemEffectText(6)), kFive + "效果：     " + kFive + "附" + kValue + "流云剑  ");
    // The attached art is still 14. Only the slot changed, so the placeholder shows that the entry
    // belongs to weapons.
    item(6)[ItemField::EquipSlot] = EquipSlot::Armour;
    EXPECT_EQ(text(getItemEffectText(6)), kFive + "效果：     (无)");

    setItemName(77, "断水");
    // Items 431, 432 and 616 take their entry from these state words: 431 names the fused item 77,
    // 432 the internal art 12 and 616 the light art 14.
    gameData.GameStateWords[StateWord::craftedItem] = 77;
    gameData.GameStateWords[StateWord::craftedArmourInternalArt] = 12;
    gameData.GameStateWords[StateWord::craftedArmourLightArt] = 14;
    EXPECT_EQ(text(getItemEffectText(431)), kFive + "效果：     " + kFive + "融武器" + kValue + "断水");
    EXPECT_EQ(text(getItemEffectText(432)), kFive + "效果：     " + kFive + "融内功" + kValue + "青禾拳");
    EXPECT_EQ(text(getItemEffectText(616)), kFive + "效果：     " + kFive + "融轻功" + kValue + "流云剑");
    // Zero in the state word means that nothing is fused, so 431 falls back to the placeholder.
    gameData.GameStateWords[StateWord::craftedItem] = 0;
    EXPECT_EQ(text(getItemEffectText(431)), kFive + "效果：     (无)");
}

TEST_F(DescriptionTexts, Requirements)
{
    item(7)[ItemField::OnlyRole1] = item(7)[ItemField::OnlyRole2] = -1; // role 0 is a role like any other
    EXPECT_EQ(text(getItemAttributeText(7)), kNeed + "需求：     (无)");
    EXPECT_EQ(getItemAttributeText(kItems), nullptr);

    setRoleName(4, "陆辞远");
    makeEquipment(8, EquipSlot::Weapon);
    ItemRecord& r = item(8);
    // Requirements differ in what counts as none. Zero drops the force, aptitude, sect and family
    // entries, but a force nature of 0 is a real demand, shown as 阴性内力.
    r[ItemField::NeedForce] = 100;
    r[ItemField::NeedAptitude] = 60;
    r[ItemField::OnlyRole1] = 4;
    r[ItemField::OnlyRole2] = kRoles; // no such role
    r[ItemField::NeedSect] = 2;
    r[ItemField::NeedFamily] = 6;
    r[ItemField::NeedForceNature] = 0;
    // The second role adds no entry because kRoles lies outside the table, while family 6, which
    // has no name, is still shown, as 未知家族.
    EXPECT_EQ(text(getItemAttributeText(8)),
              kNeed + "需求：     " + kNeed + "功力" + kValue + "100    " + kNeed + "资质" + kValue + "60     " +
                  kNeed + "限" + kValue + "陆辞远   " + kNeed + "限" + kValue + "武当派   " + kNeed + "限" +
                  kValue + "未知家族 " + kNeed + "限" + kValue + "阴性内力 ");
    r[ItemField::Kind] = ItemKind::Medicine; // the force nature limits equipment and manuals only
    // NeedForceNature keeps its 0 while everything else is cleared, so the empty list can only
    // come from the changed kind.
    r[ItemField::NeedForce] = r[ItemField::NeedAptitude] = r[ItemField::NeedSect] = r[ItemField::NeedFamily] = 0;
    r[ItemField::OnlyRole1] = -1;
    r[ItemField::OnlyRole2] = -1;
    EXPECT_EQ(text(getItemAttributeText(8)), kNeed + "需求：     (无)");
}

TEST_F(DescriptionTexts, CombinationsOfAnArtAndOfAWeapon)
{
    setArtName(9, "流云剑");
    setArtName(20, "静心诀");
    setArtName(21, "踏浪步");
    setItemName(40, "竹剑");
    art(9)[SkillField::Kind] = ArtKind::Sword;
    art(20)[SkillField::Kind] = ArtKind::Internal;
    makeEquipment(40, EquipSlot::Weapon);
    // A row holds the weapon, the art and the bonus, and the text shows twice the bonus: 10
    // becomes "+  20", and in the rows below 5 becomes "+  10" and -3 becomes "+  -6". The plus
    // sign is fixed and the number is right-aligned in four columns.
    gameData.WeaponMatchTable[0] = WeaponMatchRecord{{40, 9, 10}};
    gameData.ArtMatchTable[0] = ArtMatchRecord{{20, 9, 5}};
    gameData.ArtMatchTable[1] = ArtMatchRecord{{21, 9, -3}};
    // Asked for the raised art, the text lists its partners, weapons first in colour 33 and then
    // arts in colour 48.
    EXPECT_EQ(text(getSkillComboText(9)), colour(33) + "竹剑      " + kValue + "+  20   " + colour(48) + "静心诀    " +
                                              kValue + "+  10   " + colour(48) + "踏浪步    " + kValue + "+  -6   ");
    // An internal art lists the arts it raises.
    EXPECT_EQ(text(getSkillComboText(20)), colour(48) + "流云剑    " + kValue + "+  10   ");
    EXPECT_EQ(text(getSkillComboText(-1)), "");
    EXPECT_EQ(text(getWeaponComboText(40)), colour(48) + "流云剑    " + kValue + "+  20   ");
    EXPECT_EQ(text(getWeaponComboText(41)), ""); // not equipment
    // The crafted weapon shows the rows of the item fused into it.
    makeEquipment(431, EquipSlot::Weapon);
    // No row names 431 itself. Its text comes from the row of item 40 through this state word.
    gameData.GameStateWords[StateWord::craftedItem] = 40;
    EXPECT_EQ(text(getWeaponComboText(431)), colour(48) + "流云剑    " + kValue + "+  20   ");
}

TEST_F(DescriptionTexts, AFiveHundredRowCombinationTextIsWhole)
{
    setArtName(9, "流云剑");
    art(9)[SkillField::Kind] = ArtKind::Sword;
    std::string expected;
    for (int row = 0; row < kWeaponMatchRows; ++row) {
        const int weapon = 100 + row;
        setItemName(weapon, "兵器" + std::to_string(row));
        // Each row pairs a different weapon with the same art 9, so the text must carry one entry
        // for every row.
        gameData.WeaponMatchTable[row] = WeaponMatchRecord{{int16_t(weapon), 9, int16_t(row)}};
        std::string name = "兵器" + std::to_string(row);
        // Names are padded to ten bytes but not cut: "兵器7" has five bytes and gets five blanks.
        // The max keeps resize from shortening a longer name.
        name.resize(std::max<size_t>(name.size(), 10), ' ');
        char bonus[16];
        // Row 7 gives "+  14   ", the doubled bonus in four columns followed by three blanks.
        snprintf(bonus, sizeof bonus, "+%4d   ", 2 * row);
        expected += colour(33) + name + kValue + bonus;
    }
    const std::string built = text(getSkillComboText(9));
    // This keeps the comparison meaningful: it fails if the table were too short to produce a long
    // text.
    EXPECT_GT(built.size(), 2000u);
    EXPECT_EQ(built, expected);
}

TEST_F(DescriptionTexts, EffectTextsOfAnArt)
{
    std::string data;
    std::vector<int32_t> ends;
    for (const char* talk : {"", "攻击时吸取内力", "回复三成生命"}) {
        // The extra byte keeps each text's terminator in the data, and the index stores where each
        // text ends: 1 for the empty one, then 16 and 29.
        data.append(talk, strlen(talk) + 1);
        ends.push_back(int32_t(data.size()));
    }
    splitIdxGrp(reinterpret_cast<const uint8_t*>(ends.data()), uint32_t(ends.size() * 4),
                reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), gameData.TalkTexts,
                "talk.idx", "talk.grp");
    art(9)[SkillField::PassiveText] = 1;
    art(9)[SkillField::UseText] = 2;
    EXPECT_EQ(text(getSkillEffectText(9)), colour(6) + "装备效果：攻击时吸取内力#" + kNeed + "使用效果：回复三成生命");
    // Zero means no passive text, so its heading and the '#' after it vanish too. A number beyond
    // the three texts, as below, keeps the heading with nothing behind it.
    art(9)[SkillField::PassiveText] = 0;
    EXPECT_EQ(text(getSkillEffectText(9)), kNeed + "使用效果：回复三成生命");
    art(9)[SkillField::UseText] = 7; // no such text
    EXPECT_EQ(text(getSkillEffectText(9)), kNeed + "使用效果：");
    EXPECT_EQ(text(getSkillEffectText(-2)), "");
}

TEST_F(DescriptionTexts, ComprehensionRowsHighlightTheArt)
{
    setArtName(1, "青禾拳");
    setArtName(2, "流云剑");
    setArtName(4, "踏浪步");
    setArtName(5, "渡江手");
    // The first three numbers are the arts combined and the fourth is the art they lead to. Row 3
    // below would match art 4, so the text for 4 also shows that reading stops at the zero in row
    // 2.
    gameData.ComprehendTable[0] = ComprehendRecord{{1, 2, 4, 5}};
    gameData.ComprehendTable[1] = ComprehendRecord{{2, 2, 2, 6}};
    gameData.ComprehendTable[2] = ComprehendRecord{{3, 3, 3, 0}}; // ends the table
    gameData.ComprehendTable[3] = ComprehendRecord{{4, 4, 4, 4}};
    // The first name is padded on its right to ten bytes, the others on their left. Only the field
    // that matched, the third here, has the kValue colour.
    const std::string line = kFive + "青禾拳    " + kFive + "+" + kFive + "    流云剑" + kFive + "+" + kValue +
                             "    踏浪步" + kFive + "=" + kFive + "    渡江手";
    EXPECT_EQ(text(getSkillComprehendText(4)), line);
    const std::string second = text(getSkillComprehendText(2));
    // Art 2 matches once in row 0 and three times in row 1, which makes four lines with three
    // breaks between them.
    EXPECT_EQ(std::count(second.begin(), second.end(), '#'), 3); // one line per matching field
    EXPECT_EQ(text(getSkillComprehendText(kArts)), "");
}

TEST_F(DescriptionTexts, FormationsListMembersAndBonuses)
{
    setRoleName(0, "叶归舟");
    setRoleName(56, "阮青萝");
    FormationRecord& row = gameData.FormationTable[3];
    row = FormationRecord{};
    // Zero would name role 0 as a member, so each member slot is set to -1 before the two real
    // ones are filled.
    for (int m = 0; m < kFormationMembers; ++m)
        row[FormationField::MemberFirst + m] = -1;
    row[FormationField::MemberFirst + 0] = 0;
    row[FormationField::MemberFirst + 1] = 56;
    row[FormationField::AddAttack] = 10;
    row[FormationField::AddFist] = -5;
    // Bonuses carry an explicit sign here, "+10" and "-5", and those that are zero are left out.
    EXPECT_EQ(text(getFormationText(3)),
              kValue + "叶归舟+阮青萝:" + " " + kNeed + "攻击" + kValue + "+10" + " " + kNeed + "拳掌" + kValue + "-5");
    EXPECT_EQ(text(getFormationText(300)), "");
    EXPECT_EQ(text(getFormationText(-1)), "");
}

TEST_F(DescriptionTexts, SuitsOfAnItem)
{
    setItemName(3, "竹剑");
    setItemName(4, "粗布衣");
    makeEquipment(3, EquipSlot::Weapon);
    SuitRecord& suit = gameData.SuitTable[0];
    suit[SuitField::Weapon] = 3;
    suit[SuitField::Armour] = 4;
    suit[SuitField::Mount] = -1;
    memcpy(suit.text(SuitField::Name), "渡口少年", 8);
    gameData.suitCount = 1;
    // A suit of two pieces names two, without a '+' before the empty slot.
    EXPECT_EQ(text(getItemSuitText(3)), kValue + "渡口少年  " + kFive + "=" + "竹剑      +粗布衣    #");
    EXPECT_EQ(text(getItemSuitText(4)), ""); // armour 4 is not equipment here
    // Nor after one: a suit without a weapon starts with its armour.
    makeEquipment(4, EquipSlot::Armour);
    setItemName(5, "青驴");
    makeEquipment(5, EquipSlot::Mount);
    // With the weapon slot empty, the '+' has to depend on whether a piece was already written and
    // not on the slot's position.
    suit[SuitField::Weapon] = -1;
    suit[SuitField::Mount] = 5;
    EXPECT_EQ(text(getItemSuitText(4)), kValue + "渡口少年  " + kFive + "=" + "粗布衣    +青驴      #");
}

TEST_F(DescriptionTexts, TrimmingCollapsesBreaksAndTrailingSpace)
{
    // A run of breaks shrinks to one, even at the start, where "##a" keeps a '#'. At the end both
    // breaks and blanks go, so "a # #  " becomes "a".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a###b##", "a#b"}, {"##a", "#a"}, {"a # #  ", "a"}, {"", ""}, {"###", ""}, {"a#b", "a#b"},
        {"中#文##", "中#文"},
    };
    for (const auto& c : cases) {
        // The text is trimmed in place, so each case needs a writable copy of its literal. The
        // string keeps its old size afterwards, which is why c_str() is compared up to the new
        // terminator.
        std::string buffer = c.in;
        trimRichText(buffer.data());
        EXPECT_STREQ(buffer.c_str(), c.out) << c.in;
    }
    trimRichText(nullptr);
}

// A name that a save slot or a replay brings is drawn as it is: the codes'
// characters it holds stay characters, wherever the name goes into rich text,
// and the lead's name put into it is shown the same way.
TEST_F(DescriptionTexts, RoleNamesAndTitlesAreShownAsTheyAre)
{
    // Of the case with the escape byte only \x1b disappears; the \x05 after it stays in the shown
    // text.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"|rRED|gGR", "||rRED||gGR"}, // not coloured
        {"`resource`", "'resource'"}, // no picture looked for
        {"a#b", "a|#b"},              // one line
        {"\x1b\x05" "甲", "\x05" "甲"}, // the colour code left out
        {"陆辞远", "陆辞远"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRoleName(4, c.name);
        char* title = role(4).text(RoleField::Title);
        memset(title, 0, 10);
        // "`resource`" is exactly ten bytes and fills the title. Copying strlen bytes without the
        // terminator keeps the write inside the field.
        memcpy(title, c.name, strlen(c.name));
        EXPECT_EQ(shownRoleName(role(4)), c.shown);
        EXPECT_EQ(shownRoleTitle(role(4)), c.shown);
        // The lead's name put into a name ('$', the given name: all of it
        // without a surname) shows as it is too.
        setRoleName(0, c.name);
        gameData.GameStateWords[StateWord::surnameLength] = 0;
        setRoleName(5, "$之友");
        // The inserted name must be escaped once only: "|rRED" has to appear as "||rRED", not with
        // four bars from a second pass over the expanded text.
        EXPECT_EQ(shownRoleName(role(5)), std::string(c.shown) + "之友");
    }
}
