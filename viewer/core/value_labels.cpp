/*
 * Turns record numbers into words and builds short descriptions of items and arts. The label
 * functions search small value lists and localise the hit as viewer text, while names are read
 * from the records and decoded as game text. The item descriptions gather their parts in a
 * Description, which ends each part with a separator and drops the last one; SkillEffectText joins
 * a list of parts instead. Records come from gameTables by number, and a null lookup gives an
 * empty text.
 */
#include "value_labels.h"

#include "game_tables.h"
#include "text_services.h"

#include <initializer_list>
#include <utility>

namespace {

using Label = std::pair<long, const char16_t*>;

// The label of a value from a list, localised; `otherwise` for a value
// without one (its digits when null).
WideText labelOf(long value, std::initializer_list<Label> labels, const char16_t* otherwise = nullptr)
{
    for (const Label& label : labels)
        if (label.first == value)
            return LocalizeText(label.second, UiText);
    // A null `otherwise` means that the number itself is shown; SkillTypeText passes a word
    // instead, so an unknown kind never appears as digits.
    return LocalizeText(otherwise ? WideText(otherwise) : IntToWide(value), UiText);
}

WideText ui(const char16_t* text)
{
    return LocalizeText(text, UiText);
}

// Replaces every "+-" by "-".
WideText mergeSigns(WideText text)
{
    // Erasing the "+" leaves the "-" at the same position, where the search goes on: "攻+-5"
    // becomes "攻-5".
    for (size_t at = text.find(u"+-"); at != WideText::npos; at = text.find(u"+-", at))
        text.erase(at, 1);
    return text;
}

// Removes one trailing separator.
WideText dropTrailing(WideText text, const WideText& separator)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the separator.
    if (text.size() >= separator.size() &&
        text.compare(text.size() - separator.size(), separator.size(), separator) == 0)
        text.resize(text.size() - separator.size());
    return text;
}

// A description of parts that each end in "、" (localised): a label and a
// number, or a word alone; one trailing "、" is removed at the end.
struct Description {
    WideText text;
    const WideText& comma() const { return separator_; }
    void number(const char16_t* label, long value) { text += ui(label) + IntToWide(value) + separator_; }
    void word(const char16_t* label) { text += ui(label) + separator_; }
    WideText done() const { return dropTrailing(text, separator_); }

private:
    // Localised once per Description, so done() looks for exactly the string that number() and
    // word() appended.
    WideText separator_ = ui(u"、");
};

// The five weapon-skill fields from `first` on hold one value.
bool fiveEqual(const ItemRecord& record, int first)
{
    for (int field = first + 1; field < first + 5; ++field)
        if (record[field] != record[first])
            return false;
    return true;
}

// A record's text field of `width` bytes, decoded; empty without a record.
template <class Record>
WideText textField(const Record* record, int field, size_t width)
{
    return record ? DecodeGameText(record->text(field), width) : WideText();
}

} // namespace

WideText SexText(long value)
{
    // Without this test labelOf would find no word for -1 and show it as digits.
    if (value == -1)
        return {};
    return labelOf(value, {{0, u"男"}, {1, u"女"}, {2, u"妖"}, {3, u"非男"}});
}

WideText ForceNatureText(long value, int context)
{
    // As an item's change, only 2 has a word. As an item's requirement, 2 gives nothing, and only
    // a role's nature shows all three words.
    if (context == 2)
        return value == 2 ? ui(u"调和") : WideText();
    if (value == -1 || (value == 2 && context != 0))
        return {};
    return labelOf(value, {{0, u"阴"}, {1, u"阳"}, {2, u"调和"}});
}

WideText EquipTypeText(long value)
{
    if (value == -1)
        return {};
    return labelOf(value, {{0, u"武器"}, {1, u"防具"}, {2, u"坐骑"}});
}

WideText SkillTypeText(long value)
{
    // -1 and -2 are ordinary entries here, so there is no early return for -1 as in the labels
    // above.
    return labelOf(value,
                   {{0, u"暗毒"}, {1, u"拳掌"}, {2, u"剑法"}, {3, u"兵器"}, {4, u"指腿"}, {5, u"内功"},
                    {6, u"轻功"}, {7, u"天赋"}, {-1, u"特技类"}, {-2, u"回复类"}},
                   u"其它");
}

WideText DoubleAttackText(long value)
{
    if (value == 0)
        return {};
    return labelOf(value, {{1, u"左右互搏"}, {2, u"两次攻击"}});
}

WideText StateText(long value)
{
    static const Label states[] = {
        {1, u"重伤"}, {2, u"虛弱"}, {3, u"盲目"}, {4, u"内伤"},  {5, u"剧毒"},   {6, u"厌食"},
        {7, u"定身"}, {8, u"点穴"}, {9, u"封气"}, {100, u"全部"}, {-100, u"随机"},
    };
    // Exact matches need a pass of their own before signs are ignored: -100 has its own word and
    // must not be taken for 100. So -100 gives "随机", while -3 falls through to the word of 3,
    // "盲目".
    for (const Label& label : states)
        if (label.first == value)
            return ui(label.second);
    // Another negative value is named by its absolute value, when that has a name.
    for (const Label& label : states)
        if (value < 0 && label.first == -value)
            return ui(label.second);
    return LocalizeText(IntToWide(value), UiText);
}

WideText DamageTypeText(long value)
{
    if (value == 0)
        return {};
    return labelOf(value, {{1, u"杀内力"}, {2, u"回复生命"}, {3, u"回复内力"}});
}

WideText AreaShapeText(long value)
{
    return labelOf(value, {{0, u"点"}, {1, u"线"}, {2, u"十字"}, {3, u"面"}, {4, u"菱形"}, {5, u"全屏"}, {6, u"自身"}});
}

WideText RoleName(long role)
{
    // The width counts bytes, not characters: 10 bytes hold at most five two-byte Big5 characters.
    return textField(gameTables.role(role), RoleField::Name, 10);
}

WideText ItemName(long item)
{
    return textField(gameTables.item(item), ItemField::Name, 20);
}

WideText ItemDescription(long item)
{
    return textField(gameTables.item(item), ItemField::Description, 30);
}

WideText ArtName(long art)
{
    return textField(gameTables.art(art), SkillField::Name, 10);
}

int32_t FindBookOfSkill(long art)
{
    // Several items may teach one art; the lowest index wins. The table is scanned anew on each
    // call, which matters when calling this in a loop.
    const std::vector<ItemRecord>& items = gameTables.ItemTable;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i][ItemField::Art] == art)
            return int32_t(i);
    return -1;
}

WideText BookGradeText(long item)
{
    const ItemRecord* book = gameTables.item(item);
    // A missing item and an art number without a record both end as a null `art`, so one test
    // covers them and `book` can be dereferenced after it.
    const SkillRecord* art = book ? gameTables.art((*book)[ItemField::Art]) : nullptr;
    if (!art)
        return {};
    const ItemRecord& b = *book;
    auto plus = [](long value) { return u"+" + IntToWide(value); };
    WideText grade;
    switch ((*art)[SkillField::Kind]) {
    case 0: grade = plus(b[ItemField::AddHiddenWeapon]); break;
    case 1: grade = plus(b[ItemField::AddFist]); break;
    case 2: grade = plus(b[ItemField::AddSword]); break;
    case 3: grade = plus(b[ItemField::AddBlade]); break;
    case 4: grade = plus(b[ItemField::AddFingerLeg]); break;
    // One grade per 50 points of maximum life, rounded down: 120 gives "2级". Below 50 the grade
    // stays empty unless the item number supplies one.
    case 5:
        if (b[ItemField::AddMaxLife] >= 50)
            grade = IntToWide(b[ItemField::AddMaxLife] / 50) + u"级";
        // These item numbers are tested last and replace a grade worked out from the life value.
        if (item == 591 || item == 592 || item == 593 || item == 708)
            grade = u"特殊";
        else if (item >= 594 && item <= 597)
            grade = u"防功";
        break;
    case 6:
        // The grade is the gain less 4, with 10 as the exception: 9 and 10 both give "5级", and 11
        // gives "7级".
        grade = b[ItemField::AddLightSkill] == 10 ? WideText(u"5级")
                                                  : IntToWide(b[ItemField::AddLightSkill] - 4) + u"级";
        break;
    default: break;
    }
    return LocalizeText(grade, UiText);
}

WideText ItemRequirementText(long item)
{
    const ItemRecord* record = gameTables.item(item);
    if (!record)
        return {};
    const ItemRecord& r = *record;
    Description d;
    const long only1 = r[ItemField::OnlyRole1], only2 = r[ItemField::OnlyRole2];
    // An item reserved for certain roles shows only their names; the other requirements are not
    // looked at. A negative number means that the slot is unused, and either slot may be the one
    // in use.
    if (only1 >= 0 || only2 >= 0) {
        if (only1 < 0)
            return ui(u"仅") + RoleName(only2);
        WideText text = ui(u"仅") + RoleName(only1);
        if (only2 >= 0)
            text += d.comma() + RoleName(only2);
        return text;
    }
    // Nature and inner force form one part with no separator between them: nature 0 with force 60
    // reads "阴内60". Any other nature adds nothing.
    if (r[ItemField::NeedForceNature] == 0)
        d.text += ui(u"阴");
    else if (r[ItemField::NeedForceNature] == 1)
        d.text += ui(u"阳");
    if (r[ItemField::NeedForce] != 0)
        d.text += ui(u"内") + IntToWide(r[ItemField::NeedForce]);
    // The separator is added only if one of the two was written, otherwise the description would
    // begin with it.
    if (!d.text.empty())
        d.text += d.comma();
    if (r[ItemField::NeedAptitude] != 0)
        d.number(u"资质", r[ItemField::NeedAptitude]);
    if (r[ItemField::NeedAttack] != 0)
        d.number(u"攻", r[ItemField::NeedAttack]);
    // Five equal positive values shrink to one part: 30 in each field gives "五系+30". In other
    // cases each value that is not zero is listed by itself.
    if (r[ItemField::NeedFist] > 0 && fiveEqual(r, ItemField::NeedFist)) {
        d.number(u"五系+", r[ItemField::NeedFist]);
    } else {
        // The order must follow the record fields from NeedFist on, since the loop uses one index
        // for both.
        const char16_t* skills[5] = {u"拳掌", u"御剑", u"兵器", u"指腿", u"暗毒"};
        for (int i = 0; i < 5; ++i)
            if (r[ItemField::NeedFist + i] != 0)
                d.number(skills[i], r[ItemField::NeedFist + i]);
    }
    if (r[ItemField::NeedPoisoning] != 0)
        d.number(u"用毒", r[ItemField::NeedPoisoning]);
    const long sex = r[ItemField::NeedSex];
    // Values outside 0 to 2 add no word, so the 3 that SexText can name is left out here.
    if (sex >= 0 && sex <= 2)
        d.word(sex == 0 ? u"男" : sex == 1 ? u"女" : u"妖");
    return d.done();
}

WideText ItemEffectText(long item)
{
    const ItemRecord* record = gameTables.item(item);
    if (!record)
        return {};
    const ItemRecord& r = *record;
    Description d;
    if (r[ItemField::AddMaxLife] > 0) {
        // Equal gains share one label: 50 and 50 give "血内+50", while 50 and 30 give "血+50、内+30".
        if (r[ItemField::AddMaxLife] == r[ItemField::AddMaxForce]) {
            d.number(u"血内+", r[ItemField::AddMaxLife]);
        } else {
            d.number(u"血+", r[ItemField::AddMaxLife]);
            d.number(u"内+", r[ItemField::AddMaxForce]);
        }
    }
    // The tests against zero let losses through as well. A value of -5 is first written as "攻+-5",
    // and mergeSigns at the end turns it into "攻-5".
    if (r[ItemField::AddAttack] != 0)
        d.number(u"攻+", r[ItemField::AddAttack]);
    if (r[ItemField::AddDefence] != 0)
        d.number(u"防+", r[ItemField::AddDefence]);
    if (r[ItemField::AddLightSkill] != 0)
        d.number(u"轻+", r[ItemField::AddLightSkill]);
    if (r[ItemField::AddFist] > 0 && fiveEqual(r, ItemField::AddFist))
        d.number(u"五系+", r[ItemField::AddFist]);
    // Only gains are listed from this table, and its order is the order of the parts in the text.
    const std::pair<int, const char16_t*> positives[] = {
        {ItemField::AddKnowledge, u"武常+"}, {ItemField::AddPoisoning, u"用毒+"},
        {ItemField::AddDetoxing, u"解毒+"},  {ItemField::AddPoisonResistance, u"抗毒+"},
        {ItemField::AddAttackPoison, u"带毒+"},
    };
    for (const auto& [field, label] : positives)
        if (r[field] > 0)
            d.number(label, r[field]);
    if (r[ItemField::DoubleAttack] == 1)
        d.word(u"左右互搏");
    else if (r[ItemField::DoubleAttack] == 2)
        d.word(u"两次攻击");
    // The other values are passed over, as in ForceNatureText with context 2.
    if (r[ItemField::SetForceNature] == 2)
        d.word(u"内力调和");
    return mergeSigns(d.done());
}

WideText SkillEffectText(long art)
{
    const SkillRecord* record = gameTables.art(art);
    if (!record)
        return {};
    const SkillRecord& r = *record;
    std::vector<WideText> parts;
    // Shape 0 is a real shape, the point, so only negative values are skipped.
    if (r[SkillField::AreaType] >= 0)
        parts.push_back(AreaShapeText(r[SkillField::AreaType]));
    if (r[SkillField::Poison] != 0)
        parts.push_back(ui(u"中毒+") + IntToWide(r[SkillField::Poison]));
    if (r[SkillField::StaminaDamage] > 0)
        parts.push_back(ui(u"杀体力") + IntToWide(r[SkillField::StaminaDamage]));
    if (r[SkillField::MaxLifeDamage] > 0)
        parts.push_back(ui(u"杀生命上限") + IntToWide(r[SkillField::MaxLifeDamage]));
    if (r[SkillField::SelfDamageRate] > 0)
        parts.push_back(ui(u"自伤") + IntToWide(r[SkillField::SelfDamageRate]));
    WideText text;
    // The separator goes before each part except the first, so there is no trailing one to remove.
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? ui(u"、") : WideText()) + parts[i];
    return mergeSigns(text);
}

WideText SkillStateText(long art)
{
    const SkillRecord* record = gameTables.art(art);
    if (!record)
        return {};
    const SkillRecord& r = *record;
    // The sign chooses the meaning: a positive state is removed by the art, a negative one is
    // inflicted with a chance and a duration. State -3 with chance 30 and 5 rounds reads
    // "30%盲目5回合"; StateText finds the word despite the sign.
    const long state = r[SkillField::State];
    if (state > 0)
        return u"解除" + StateText(state);
    if (state < 0)
        return IntToWide(r[SkillField::StateChance]) + u"%" + StateText(state) + IntToWide(r[SkillField::StateRounds]) +
               u"回合";
    return {};
}
