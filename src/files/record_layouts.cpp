/*
 * Describes the fields of eleven record kinds as constant tables, so that other code can walk a
 * record or look up a field without hard-coded numbers. The number, run and text helpers build the
 * entries, and coversRecord proves at compile time that each table fits its record type. Each
 * table is then published through a RecordLayout, which callers query by field index with specOf
 * or by script name with find. allRecordLayouts lists the layouts for code that handles every
 * kind. Everything here is read-only, so no call order is needed.
 */
#include "files/record_layouts.h"

#include <cstring>

namespace {

// The casts in these helpers are required: brace initialisation refuses to narrow an int parameter
// to int16_t implicitly.
constexpr FieldSpec number(int first, const char* name)
{
    return {int16_t(first), 1, FieldKind::Number, FieldText::None, name};
}

// `width` counts fields, not bytes. The run shares one spec and one name, so a caller reaches
// value k as first + k.
constexpr FieldSpec run(int first, int width, const char* name)
{
    return {int16_t(first), int16_t(width), FieldKind::NumberRun, FieldText::None, name};
}

// Takes the size in bytes and stores it in fields: 10 bytes become width 5, and 30 bytes become
// width 15. The size must be even, because the halving would silently drop an odd byte.
constexpr FieldSpec text(int first, int bytes, FieldText encoding, const char* name)
{
    return {int16_t(first), int16_t(bytes / 2), FieldKind::Text, encoding, name};
}

// Each table lists every field once, in field order.

constexpr FieldSpec kRoleFields[] = {
    number(RoleField::Figure, "战斗动画"),
    number(RoleField::Battles, "出场次数"),
    number(RoleField::Retreats, "撤退次数"),
    number(RoleField::Kills, "杀人个数"),
    text(RoleField::Name, kRoleNameBytes, FieldText::SaveBig5, "名字"),
    text(RoleField::Title, 10, FieldText::SaveBig5, "称号"),
    number(RoleField::Sex, "性别"),
    number(RoleField::Level, "等级"),
    number(RoleField::Experience, "经验"),
    number(RoleField::Life, "当前生命"),
    number(RoleField::MaxLife, "最大生命"),
    number(RoleField::Injury, "受伤"),
    number(RoleField::Poisoned, "中毒"),
    number(RoleField::Stamina, "体力"),
    number(RoleField::ItemExperience, "物品经验"),
    number(RoleField::Weapon, "武器"),
    number(RoleField::Armour, "防具"),
    number(RoleField::Mount, "坐骑"),
    number(RoleField::InternalArt, "装备内功"),
    number(RoleField::LightArt, "装备轻功"),
    number(RoleField::Family, "血族"),
    number(RoleField::Sect, "门派"),
    number(RoleField::AttributePoints, "根骨"),
    number(RoleField::LimitsBroken, "是否破上限"),
    number(RoleField::Talent, "天赋"),
    number(RoleField::HiddenFromLegend, "不现于传奇"),
    number(RoleField::SpecialisedArt, "专精武功"),
    run(RoleField::ActionFramesFirst, 5, ""),
    number(RoleField::ForceNature, "内力性质"),
    number(RoleField::Force, "当前内力"),
    number(RoleField::MaxForce, "最大内力"),
    number(RoleField::Attack, "攻击"),
    number(RoleField::LightSkill, "轻功"),
    number(RoleField::Defence, "防御"),
    number(RoleField::Healing, "医疗"),
    number(RoleField::Poisoning, "用毒"),
    number(RoleField::Detoxing, "解毒"),
    number(RoleField::PoisonResistance, "抗毒"),
    number(RoleField::Fist, "拳掌"),
    number(RoleField::Sword, "御剑"),
    number(RoleField::Blade, "兵器"),
    number(RoleField::FingerLeg, "指腿"),
    number(RoleField::HiddenWeapon, "暗毒"),
    number(RoleField::Knowledge, "武常"),
    number(RoleField::Morality, "道德"),
    number(RoleField::AttackPoison, "带毒"),
    number(RoleField::DoubleAttack, "两次攻击"),
    number(RoleField::Constitution, "体质"),
    number(RoleField::Aptitude, "资质"),
    number(RoleField::StudyManual, "修炼秘籍"),
    number(RoleField::StudyPoints, "练功经验"),
    // The learned arts and their experience form the script member 所学技能 together.
    run(RoleField::ArtFirst, kLearnedArtSlots, "所学技能"),
    run(RoleField::ArtExperienceFirst, kLearnedArtSlots, ""),
    number(RoleField::CarriedItemFirst + 0, "携带物品1"),
    number(RoleField::CarriedItemFirst + 1, "携带物品2"),
    number(RoleField::CarriedItemFirst + 2, "携带物品3"),
    number(RoleField::CarriedItemFirst + 3, "携带物品4"),
    number(RoleField::CarriedCountFirst + 0, "物品1数量"),
    number(RoleField::CarriedCountFirst + 1, "物品2数量"),
    number(RoleField::CarriedCountFirst + 2, "物品3数量"),
    number(RoleField::CarriedCountFirst + 3, "物品4数量"),
    number(RoleField::ShortcutFirst + 0, "快捷键1"),
    number(RoleField::ShortcutFirst + 1, "快捷键2"),
    number(RoleField::ShortcutFirst + 2, "快捷键3"),
    run(RoleField::UnnamedFirst, 7, ""),
};

// The two texts take fields 0-9 and 10-24, which is why Art starts at 25. The craft slots are
// separate numbers rather than runs so that each has its own script name. Slot k pairs CraftFirst
// + k with CraftMaterialFirst + k: 炼成物品3 is field 77 and its amount 需要材料3 is field 81.
constexpr FieldSpec kItemFields[] = {
    text(ItemField::Name, kItemNameBytes, FieldText::SaveBig5, "物品名"),
    text(ItemField::Description, 30, FieldText::SaveBig5, "物品简介"),
    number(ItemField::Art, "技能"),
    number(ItemField::Animation, "动画索引"),
    number(ItemField::User, "使用者"),
    number(ItemField::EquipSlot, "装备类型"),
    number(ItemField::ShowDescription, "显示介绍"),
    number(ItemField::Kind, "物品类型"),
    number(ItemField::NeedFamily, "需血族"),
    number(ItemField::NeedSect, "需门派"),
    number(ItemField::Event, "引用事件"),
    number(ItemField::AddLife, "加当前生命"),
    number(ItemField::AddMaxLife, "加最大生命"),
    number(ItemField::AddPoisoned, "加中毒"),
    number(ItemField::AddStamina, "加体力"),
    number(ItemField::SetForceNature, "改内力性质"),
    number(ItemField::AddForce, "加当前内力"),
    number(ItemField::AddMaxForce, "加最大内力"),
    number(ItemField::AddAttack, "加攻击"),
    number(ItemField::AddLightSkill, "加轻功"),
    number(ItemField::AddDefence, "加防御"),
    number(ItemField::AddHealing, "加医疗"),
    number(ItemField::AddPoisoning, "加用毒"),
    number(ItemField::AddDetoxing, "加解毒"),
    number(ItemField::AddPoisonResistance, "加抗毒"),
    number(ItemField::AddFist, "加拳掌"),
    number(ItemField::AddSword, "加御剑"),
    number(ItemField::AddBlade, "加兵器"),
    number(ItemField::AddFingerLeg, "加指腿"),
    number(ItemField::AddHiddenWeapon, "加暗毒"),
    number(ItemField::AddKnowledge, "加武常"),
    number(ItemField::AddMorality, "加道德"),
    number(ItemField::DoubleAttack, "两次攻击"),
    number(ItemField::AddAttackPoison, "加带毒"),
    number(ItemField::OnlyRole1, "仅限人物1"),
    number(ItemField::NeedSex, "需性别"),
    number(ItemField::NeedForceNature, "需内力性质"),
    number(ItemField::NeedForce, "需内力"),
    number(ItemField::NeedAttack, "需攻击"),
    number(ItemField::NeedLightSkill, "需轻功"),
    number(ItemField::NeedPoisoning, "需用毒"),
    number(ItemField::NeedHealing, "需医疗"),
    number(ItemField::NeedDetoxing, "需解毒"),
    number(ItemField::NeedFist, "需拳掌"),
    number(ItemField::NeedSword, "需御剑"),
    number(ItemField::NeedBlade, "需兵器"),
    number(ItemField::NeedFingerLeg, "需指腿"),
    number(ItemField::NeedHiddenWeapon, "需暗毒"),
    number(ItemField::NeedAptitude, "需资质"),
    number(ItemField::NeedStudyPoints, "需经验"),
    number(ItemField::NeedItemExperience, "需物品经验"),
    number(ItemField::Material, "需材料"),
    number(ItemField::CraftFirst + 0, "炼成物品1"),
    number(ItemField::CraftFirst + 1, "炼成物品2"),
    number(ItemField::CraftFirst + 2, "炼成物品3"),
    number(ItemField::CraftFirst + 3, "炼成物品4"),
    number(ItemField::CraftMaterialFirst + 0, "需要材料1"),
    number(ItemField::CraftMaterialFirst + 1, "需要材料2"),
    number(ItemField::CraftMaterialFirst + 2, "需要材料3"),
    number(ItemField::CraftMaterialFirst + 3, "需要材料4"),
    number(ItemField::Price, "价格"),
    number(ItemField::SpecialEffect, "特殊效果"),
    number(ItemField::StateNumber, "加状态编号"),
    number(ItemField::StateChance, "加状态机率"),
    number(ItemField::StateRounds, "加状态回合"),
    number(ItemField::AttachedArt, "附加武功"),
    number(ItemField::NoviceItem, "新手物品"),
    number(ItemField::ForForging, "用于打造"),
    number(ItemField::OnlyRole2, "仅限人物2"),
    run(ItemField::UnnamedFirst, 3, ""),
};

// From Power on, the named fields stand ten apart (47, 57, 67, 77, 87), and the unnamed nine-field
// runs fill the space between them; 38 + 9 = 47 leads up to Power. These runs have no index
// constant, so their starting numbers are written out and must move together with the named fields
// around them. EffectNumber has a constant but no script name, so it is reached by index and not
// through find.
constexpr FieldSpec kSkillFields[] = {
    text(SkillField::Name, kSkillNameBytes, FieldText::SaveBig5, "技能名"),
    number(SkillField::HitRate, "命中率"),
    number(SkillField::SelfDamageRate, "自伤率"),
    number(SkillField::StaminaDamage, "杀体力"),
    number(SkillField::MaxLifeDamage, "杀生命上限"),
    number(SkillField::Event, "引用事件"),
    number(SkillField::Charge, "耗气"),
    number(SkillField::PassiveText, "装备效果"),
    number(SkillField::UseText, "使用效果"),
    number(SkillField::State, "加状态"),
    number(SkillField::StateChance, "加状态概率"),
    number(SkillField::StateRounds, "加状态回合"),
    number(SkillField::AutoAtFullCharge, "满气自动用"),
    number(SkillField::CriticalRate, "暴击率"),
    number(SkillField::DoubleHitRate, "双击率"),
    number(SkillField::TriggerArt, "触发技能"),
    number(SkillField::TriggerChance, "触发概率"),
    run(SkillField::ScriptOnlyFirst, 11, ""),
    number(SkillField::Kind, "技能类型"),
    number(SkillField::EffectNumber, ""),
    number(SkillField::DamageKind, "伤害类型"),
    number(SkillField::AreaType, "范围类型"),
    number(SkillField::ForceCost, "需内力"),
    number(SkillField::Poison, "带毒"),
    run(38, 9, ""),
    number(SkillField::Power, "威力"),
    run(48, 9, ""),
    number(SkillField::MoveDistance, "移动距离"),
    run(58, 9, ""),
    number(SkillField::AreaSize, "范围大小"),
    run(68, 9, ""),
    number(SkillField::ForceGain, "加内力"),
    run(78, 9, ""),
    number(SkillField::ForceDrain, "减内力"),
};

// Mind the order of the coordinates. Entrances, the start and the jumps alternate x and y, but the
// exits list three x values (16-18) and then three y values (19-21). Exit 2 is therefore fields 17
// and 20, not two neighbours.
constexpr FieldSpec kSceneFields[] = {
    number(SceneField::Unnamed0, ""),
    text(SceneField::Name, 10, FieldText::SaveBig5, "场景名"),
    number(SceneField::ExitMusic, "退出音乐"),
    number(SceneField::EntryMusic, "进入音乐"),
    number(SceneField::LinkedScene, "跳转场景"),
    number(SceneField::EntryCondition, "进入条件"),
    number(SceneField::Entrance1X, "入口1x"),
    number(SceneField::Entrance1Y, "入口1y"),
    number(SceneField::Entrance2X, "入口2x"),
    number(SceneField::Entrance2Y, "入口2y"),
    number(SceneField::StartX, "初始坐标x"),
    number(SceneField::StartY, "初始坐标y"),
    number(SceneField::Exit1X, "出口1x"),
    number(SceneField::Exit2X, "出口2x"),
    number(SceneField::Exit3X, "出口3x"),
    number(SceneField::Exit1Y, "出口1y"),
    number(SceneField::Exit2Y, "出口2y"),
    number(SceneField::Exit3Y, "出口3y"),
    number(SceneField::Jump1X, "跳转处1x"),
    number(SceneField::Jump1Y, "跳转处1y"),
    number(SceneField::Jump2X, "跳转处2x"),
    number(SceneField::Jump2Y, "跳转处2y"),
};

// No field has a script name, so find returns null for any string on this layout; specOf still
// works.
constexpr FieldSpec kSceneEventFields[] = {
    number(SceneEventField::Blocks, ""),
    number(SceneEventField::Unused, ""),
    number(SceneEventField::ActionScript, ""),
    number(SceneEventField::ItemScript, ""),
    number(SceneEventField::StepScript, ""),
    number(SceneEventField::Picture, ""),
    number(SceneEventField::LastPicture, ""),
    number(SceneEventField::FirstPicture, ""),
    number(SceneEventField::Animated, ""),
    number(SceneEventField::X, ""),
    number(SceneEventField::Y, ""),
};

// The bracketed names are the viewer's column names.
constexpr FieldSpec kShopFields[] = {
    run(ShopField::ItemFirst, kShopWares, ""),
    run(ShopField::StockFirst, kShopWares, "出售数量"),
    run(ShopField::PriceFirst, kShopWares, "购买价格"),
};

// Defence comes before light skill here, while RoleField and ItemField put light skill first, so
// bonuses must be matched by name and not by a shared offset. The name at the end is the one text
// marked FileBig5 instead of SaveBig5. It covers fields 14-23 and completes the 24.
constexpr FieldSpec kSuitFields[] = {
    number(SuitField::Weapon, "武器"),
    number(SuitField::Armour, "防具"),
    number(SuitField::Mount, "坐骑"),
    number(SuitField::InternalArt, "附加内功"),
    number(SuitField::LightArt, "附加轻功"),
    number(SuitField::AddAttack, "加攻击"),
    number(SuitField::AddDefence, "加防御"),
    number(SuitField::AddLightSkill, "加轻功"),
    number(SuitField::AddFist, "加拳掌"),
    number(SuitField::AddSword, "加御剑"),
    number(SuitField::AddBlade, "加兵器"),
    number(SuitField::AddFingerLeg, "加指腿"),
    number(SuitField::AddHiddenWeapon, "加暗毒"),
    number(SuitField::Talent, "附加天赋"),
    text(SuitField::Name, kSuitNameBytes, FieldText::FileBig5, ""),
};

// The bonuses in fields 7-14 follow the same order as fields 5-12 of a suit, two places further
// on. Members are single numbers so that scripts can address each by name; 人物7 is field 6.
constexpr FieldSpec kFormationFields[] = {
    number(FormationField::MemberFirst + 0, "人物1"),
    number(FormationField::MemberFirst + 1, "人物2"),
    number(FormationField::MemberFirst + 2, "人物3"),
    number(FormationField::MemberFirst + 3, "人物4"),
    number(FormationField::MemberFirst + 4, "人物5"),
    number(FormationField::MemberFirst + 5, "人物6"),
    number(FormationField::MemberFirst + 6, "人物7"),
    number(FormationField::AddAttack, "加攻击"),
    number(FormationField::AddDefence, "加防御"),
    number(FormationField::AddLightSkill, "加轻功"),
    number(FormationField::AddFist, "加拳掌"),
    number(FormationField::AddSword, "加御剑"),
    number(FormationField::AddBlade, "加兵器"),
    number(FormationField::AddFingerLeg, "加指腿"),
    number(FormationField::AddHiddenWeapon, "加暗毒"),
    number(FormationField::Reserved1, "保留1"),
    number(FormationField::Reserved2, "保留2"),
};

// Has the same shape as kArtMatchFields, three numbers in fields 0-2, but field 0 is a weapon here
// and a base art there. coversRecord cannot tell the two tables apart, so a mix-up would still
// compile.
constexpr FieldSpec kWeaponMatchFields[] = {
    number(WeaponMatchField::Weapon, ""),
    number(WeaponMatchField::Art, ""),
    number(WeaponMatchField::Bonus, ""),
};

constexpr FieldSpec kArtMatchFields[] = {
    number(ArtMatchField::BaseArt, ""),
    number(ArtMatchField::Art, ""),
    number(ArtMatchField::Bonus, ""),
};

// The components form a single run, so specOf gives the same spec for fields 0, 1 and 2.
constexpr FieldSpec kComprehendFields[] = {
    run(ComprehendField::ComponentFirst, kComprehendComponents, ""),
    number(ComprehendField::Result, ""),
};

// Each table covers its record exactly: fields in order, no gap, no overlap.
template <std::size_t N>
constexpr bool coversRecord(const FieldSpec (&fields)[N], int fieldCount)
{
    // Lowest field index not yet covered. For the role table it is 4 at Name, whose width of 5
    // moves it to 9, exactly where Title has to start.
    int next = 0;
    for (const FieldSpec& spec : fields) {
        // A start above `next` is a gap and one below it an overlap or a wrong order. The width
        // test is needed because a spec of width 0 would otherwise pass without covering anything.
        if (spec.first != next || spec.width < 1)
            return false;
        if (spec.kind == FieldKind::Number && spec.width != 1)
            return false;
        next += spec.width;
    }
    // Catches a table that stops early or runs past the record. For comprehendLayout the run of 3
    // and the single result add up to 4, its field count.
    return next == fieldCount;
}

// A field added to a record type breaks the build here until its table describes it. The checks
// look at positions and widths, not at names or text encodings.
static_assert(coversRecord(kRoleFields, RoleRecord::kFieldCount));
static_assert(coversRecord(kItemFields, ItemRecord::kFieldCount));
static_assert(coversRecord(kSkillFields, SkillRecord::kFieldCount));
static_assert(coversRecord(kSceneFields, SceneRecord::kFieldCount));
static_assert(coversRecord(kSceneEventFields, SceneEvent::kFieldCount));
static_assert(coversRecord(kShopFields, ShopRecord::kFieldCount));
static_assert(coversRecord(kSuitFields, SuitRecord::kFieldCount));
static_assert(coversRecord(kFormationFields, FormationRecord::kFieldCount));
static_assert(coversRecord(kWeaponMatchFields, WeaponMatchRecord::kFieldCount));
static_assert(coversRecord(kArtMatchFields, ArtMatchRecord::kFieldCount));
static_assert(coversRecord(kComprehendFields, ComprehendRecord::kFieldCount));

} // namespace

// The header's extern declarations give these const objects external linkage; without them each
// would be private to this source. The spans point at the constexpr tables above, which have
// static storage, so they stay valid for the whole run and take their length from the array.
const RecordLayout roleLayout{"RoleRecord", RoleRecord::kFieldCount, kRoleFields};
const RecordLayout itemLayout{"ItemRecord", ItemRecord::kFieldCount, kItemFields};
const RecordLayout skillLayout{"SkillRecord", SkillRecord::kFieldCount, kSkillFields};
const RecordLayout sceneLayout{"SceneRecord", SceneRecord::kFieldCount, kSceneFields};
const RecordLayout sceneEventLayout{"SceneEvent", SceneEvent::kFieldCount, kSceneEventFields};
const RecordLayout shopLayout{"ShopRecord", ShopRecord::kFieldCount, kShopFields};
const RecordLayout suitLayout{"SuitRecord", SuitRecord::kFieldCount, kSuitFields};
const RecordLayout formationLayout{"FormationRecord", FormationRecord::kFieldCount, kFormationFields};
const RecordLayout weaponMatchLayout{"WeaponMatchRecord", WeaponMatchRecord::kFieldCount, kWeaponMatchFields};
const RecordLayout artMatchLayout{"ArtMatchRecord", ArtMatchRecord::kFieldCount, kArtMatchFields};
const RecordLayout comprehendLayout{"ComprehendRecord", ComprehendRecord::kFieldCount, kComprehendFields};

const FieldSpec* RecordLayout::specOf(int fieldIndex) const
{
    // At most one spec can match, as coversRecord rules out overlaps. An index inside a text or
    // run yields the spec of the whole stretch: roleLayout.specOf(6) is the Name spec, which
    // starts at 4. Negative indexes and those from fieldCount up match nothing and give null.
    for (const FieldSpec& spec : fields)
        if (fieldIndex >= spec.first && fieldIndex < spec.first + spec.width)
            return &spec;
    return nullptr;
}

// Names are resolved within one layout, and the same name sits elsewhere in another: 加攻击 is field
// 41 of an item, 5 of a suit and 7 of a formation. A run is returned as one spec, so for 所学技能 the
// caller gets first 63 and width 40; the experience run behind it, at 103, has no name of its own.
const FieldSpec* RecordLayout::find(const char* scriptName) const
{
    // Unnamed fields store "", so without this test an empty name would match the first of them
    // instead of giving null.
    if (!scriptName || !*scriptName)
        return nullptr;
    for (const FieldSpec& spec : fields)
        if (strcmp(spec.name, scriptName) == 0)
            return &spec;
    return nullptr;
}

std::span<const RecordLayout* const> allRecordLayouts()
{
    // Static, because the returned span refers to this array after the call ends. A new layout has
    // to be entered here by hand; no check notices a missing one. BattleRecord has no layout and
    // so is not in the list.
    static const RecordLayout* const layouts[] = {
        &roleLayout, &itemLayout, &skillLayout, &sceneLayout, &sceneEventLayout, &shopLayout,
        &suitLayout, &formationLayout, &weaponMatchLayout, &artMatchLayout, &comprehendLayout,
    };
    return layouts;
}
