// TfrmRenWu, the roles, and TfrmBaoDian, the compendium of books: each book
// with its requirements and effects and the figures, pairings and triggers of
// the art it teaches.
#include "data_forms.h"

#include "game_tables.h"
#include "text_services.h"
#include "value_labels.h"

namespace {

// Keeps a header and its field side by side, so the list below cannot pair them wrongly when a
// column is added.
struct Column {
    const char16_t* header;
    int field; // the role field, or -1
};

// Two vectors of equal length: the index is the grid column in both.
struct RoleColumns {
    std::vector<WideText> headers;
    std::vector<int> fields;
};

const RoleColumns& roleColumns()
{
    // The lambda runs once, on the first call; later calls return the same object, so its content
    // must not depend on loaded game data.
    static const RoleColumns columns = [] {
        // Positions matter beyond display: TfrmRenWu::ShowAllData clears cells 6, 31 and 35 by
        // number. A column inserted before one of them shifts the target, and those numbers must
        // be changed too.
        std::vector<Column> list = {
            {u"序号", -1},     {u"头像编号", -1}, {u"姓名", 4},     {u"外号", 9},     {u"性别", 14},
            {u"等级", 15},     {u"经验值", 16},   {u"生命", 17},    {u"血量", 18},    {u"内力性质", 40},
            {u"内力", 41},     {u"功力", 42},     {u"攻击", 43},    {u"轻功", 44},    {u"防御", 45},
            {u"医疗", 46},     {u"用毒", 47},     {u"解毒", 48},    {u"抗毒", 49},    {u"拳掌", 50},
            {u"御剑", 51},     {u"兵器", 52},     {u"指腿", 53},    {u"暗毒", 54},    {u"武常", 55},
            {u"品德", 56},     {u"攻击带毒", 57}, {u"左右互搏", 58}, {u"体质", 59},   {u"资质", 60},
            {u"修炼物品", 61}, {u"修炼点数", 62}, {u"受伤", 19},    {u"中毒", 20},    {u"体力", 21},
            {u"物品修炼点数", 22}, {u"武器", 23}, {u"防具", 24},    {u"坐骑", 25},    {u"装备内功", 26},
            {u"装备轻功", 27}, {u"天赋", 32},     {u"根骨", 30},    {u"头像代号", 0}, {u"出战次数", 1},
            {u"撤退次数", 2},  {u"杀敌总数", 3},  {u"血族", 28},    {u"门派", 29},    {u"专精武功", 34},
        };
        RoleColumns result;
        for (const Column& column : list) {
            result.headers.push_back(column.header);
            result.fields.push_back(column.field);
        }
        // The labels count from 1 but the fields from 0, so the first art column reads ArtFirst
        // itself.
        for (int k = 1; k <= kLearnedArtSlots; ++k) {
            result.headers.push_back(u"武功" + IntToWide(k));
            result.fields.push_back(RoleField::ArtFirst + k - 1);
        }
        return result;
    }();
    return columns;
}

// Turns one role field into cell text. Fields with a special form are handled by the switch, the
// learned arts by a range test after it, and everything else is printed as a plain number.
WideText roleCell(const RoleRecord& role, int field, NameCache& names)
{
    const long v = role[field];
    switch (field) {
    case RoleField::Name:
    case RoleField::Title: return FirstChars(DecodeGameText(role.text(field), kRoleNameBytes), 5);
    case RoleField::Sex: return SexText(v);
    case RoleField::ForceNature: return ForceNatureText(v, 0);
    case RoleField::DoubleAttack: return DoubleAttackText(v);
    // Item fields accept 0 as a valid number, whereas the art fields below treat 0 as none. The
    // two tests must not be merged.
    case RoleField::Weapon:
    case RoleField::Armour:
    case RoleField::Mount:
    case RoleField::StudyManual: return v >= 0 ? names.item(v) : WideText();
    case RoleField::InternalArt:
    case RoleField::LightArt:
    case RoleField::Talent:
    case RoleField::SpecialisedArt: return v > 0 ? names.artShort(v) : WideText();
    case RoleField::Family: return FamilyLabel(v);
    case RoleField::Sect: return SectLabel(v);
    default: break;
    }
    // The art slots are a run of fields whose length is a constant, so they are tested as a range
    // and not as case labels. The cell reads as the name with the power in brackets, such as
    // name(850), and is empty for art 0 or an art without a record.
    if (field >= RoleField::ArtFirst && field < RoleField::ArtFirst + kLearnedArtSlots) {
        const SkillRecord* art = v > 0 ? gameTables.art(v) : nullptr;
        return art ? names.artShort(v) + u"(" + IntToWide((*art)[SkillField::Power]) + u")" : WideText();
    }
    return IntToWide(v);
}

// Both forms use this type but read the filter differently: the roles take it as an upper limit
// for the team class, the books as an exact kind, with 9 for all.
struct Tab {
    long filter;
    const char16_t* label;
};

const FillSteps kWideSteps = {true, true, WidthRule::Wide};

} // namespace

TfrmRenWu::TfrmRenWu() : DataFormCore(u"武林传奇", 10) {}

// Builds every role's row once and then adds it to each tab that accepts its class, so the name
// lookups are not repeated per tab.
bool TfrmRenWu::ShowAllData()
{
    static const Tab kTabs[] = {{9, u"全部人物"}, {1, u"队友"}, {2, u"可加入队伍"}};
    const RoleColumns& columns = roleColumns();
    NameCache names;
    const std::vector<RoleRecord>& roles = gameTables.RoleTable;
    std::vector<std::vector<WideText>> rows(roles.size());
    std::vector<int> classes(roles.size());
    for (size_t r = 0; r < roles.size(); ++r) {
        classes[r] = TeamClass(long(r));
        std::vector<WideText>& row = rows[r];
        row.assign(columns.headers.size(), WideText());
        row[0] = IntToWide(long(r));
        // Starts at 2 because columns 0 and 1 have field -1, which must not reach roleCell as an
        // index. Column 0 was set above and column 1 stays empty.
        for (size_t c = 2; c < columns.fields.size(); ++c)
            row[c] = roleCell(roles[r], columns.fields[c], names);
        // These three cells are emptied after the loop has filled them; their headers stay, so the
        // columns after them keep their places.
        row[6].clear();  // 经验值
        row[31].clear(); // 修炼点数
        row[35].clear(); // 物品修炼点数
    }
    for (int t = 0; t < 3; ++t) {
        Grid& grid = startTab(t, kTabs[t].label, columns.headers);
        // The test is "at most", so the tabs overlap: class 1 appears on all three, class 2 on the
        // first and third, and classes 3 to 9 on the first only.
        for (size_t r = 0; r < roles.size(); ++r)
            if (classes[r] <= kTabs[t].filter)
                AppendGridRow(grid, rows[r]);
        finishTab(t, kWideSteps);
    }
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// Must keep the order of the texts in baoDianHeaders(), since cells and headers meet by position.
// BdCount stays last as the row size.
enum BaoDianColumn : size_t {
    BdKind, BdGrade, BdName, BdArt, BdNeeds, BdGives, BdEffect, BdState, BdMove, BdRange, BdHit, BdCost,
    BdCharge, BdPower, BdWeapons, BdInternal, BdLight, BdOther, BdTriggers, BdNovice, BdCount
};

const std::vector<WideText>& baoDianHeaders()
{
    static const std::vector<WideText> texts = {
        u"秘籍种类", u"等级",     u"秘籍名称", u"练出武功", u"修炼要求", u"修炼效果", u"攻击范围和效果",
        u"附加状态效果", u"移动范围", u"杀伤范围", u"命中率", u"耗内力",   u"蓄气格",   u"武功威力",
        u"配合武器", u"配合内功", u"配合轻功", u"配合武功", u"可触发武功", u"新手光环计算",
    };
    return texts;
}

// The pairing columns of an art: weapons, and partner arts by their kind.
struct Pairings {
    // Each text holds one partner per line, as the name, a plus sign and the doubled bonus.
    WideText weapons, internal, light, other;
};

// Collects the partners of one art by scanning both pairing tables in full, so the cost per book
// grows with the size of those tables.
Pairings pairingsOf(long art, NameCache& names)
{
    Pairings found;
    for (const WeaponMatchRecord& match : gameTables.WeaponMatchList)
        if (match[WeaponMatchField::Art] == art)
            found.weapons += FirstChars(names.item(match[WeaponMatchField::Weapon]), 5) + u"+" +
                             IntToWide(match[WeaponMatchField::Bonus] * 2) + kCrLf;
    auto file = [&](long partner, long bonus) {
        // A partner without a record has no kind to sort by and is left out.
        const SkillRecord* record = gameTables.art(partner);
        if (!record)
            return;
        const long kind = (*record)[SkillField::Kind];
        // The bonus is doubled as for the weapons above: a stored 10 reads +20.
        const WideText entry = names.artShort(partner) + u"+" + IntToWide(bonus * 2) + kCrLf;
        // Internal and light arts have columns of their own. Other kinds from 0 up share the last
        // one, and a negative kind is listed nowhere.
        if (kind == ArtKind::Internal)
            found.internal += entry;
        else if (kind == ArtKind::Light)
            found.light += entry;
        else if (kind >= 0)
            found.other += entry;
    };
    // A pairing is found from either side: a record with base art 30 and art 12 lists 30 for art
    // 12 and 12 for art 30. The tests are independent, so an art paired with itself would be
    // entered twice.
    for (const ArtMatchRecord& match : gameTables.ArtMatchList) {
        if (match[ArtMatchField::BaseArt] == art)
            file(match[ArtMatchField::Art], match[ArtMatchField::Bonus]);
        if (match[ArtMatchField::Art] == art)
            file(match[ArtMatchField::BaseArt], match[ArtMatchField::Bonus]);
    }
    // Every entry ends in a line break, so the last one has to go or the cell would end in an
    // empty line.
    found.weapons = WithoutTrailingCrLf(found.weapons);
    found.internal = WithoutTrailingCrLf(found.internal);
    found.light = WithoutTrailingCrLf(found.light);
    found.other = WithoutTrailingCrLf(found.other);
    return found;
}

} // namespace

TfrmBaoDian::TfrmBaoDian() : DataFormCore(u"琅寰宝典", 10) {}

// Builds one row per manual, first from the book and then from the art it teaches, and spreads the
// rows over the tabs by book kind.
bool TfrmBaoDian::ShowAllData()
{
    static const Tab kTabs[] = {{9, u"全部武功宝典"}, {1, u"拳掌"}, {2, u"剑术"}, {3, u"兵器"}, {4, u"指腿"},
                                {0, u"暗毒"},         {5, u"内功"}, {6, u"轻功"}, {-1, u"其它"}};
    NameCache names;
    TriggerIndex triggers(names);
    const std::vector<ItemRecord>& items = gameTables.ItemTable;
    std::vector<std::vector<WideText>> rows(items.size());
    // Items that are not manuals keep kind 0 here, which is also the filter of a real tab. Only
    // the test for an empty row keeps them off that tab.
    std::vector<long> kinds(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemRecord& book = items[i];
        // Leaves the row empty, which the tab loop below takes as "not listed".
        if (book[ItemField::Kind] != ItemKind::Manual)
            continue;
        kinds[i] = BookKind(book);
        std::vector<WideText>& row = rows[i];
        row.assign(BdCount, WideText());
        const long a = book[ItemField::Art];
        row[BdKind] = SkillTypeText(kinds[i]);
        row[BdName] = names.item(long(i));
        row[BdNeeds] = ItemRequirementText(long(i));
        row[BdGives] = ItemEffectText(long(i));
        row[BdNovice] = book[ItemField::NoviceItem] == 1 ? YesText() : WideText();
        // The cells above need only the book and are set before this point on purpose: a manual
        // whose art is 0 or has no record is still listed, with its art columns empty.
        const SkillRecord* art = a > 0 ? gameTables.art(a) : nullptr;
        if (!art)
            continue;
        row[BdGrade] = BookGradeText(long(i));
        row[BdArt] = names.artShort(a);
        row[BdEffect] = SkillEffectText(a);
        row[BdState] = SkillStateText(a);
        row[BdMove] = IntToWide((*art)[SkillField::MoveDistance]);
        row[BdRange] = IntToWide((*art)[SkillField::AreaSize]);
        row[BdHit] = IntToWide((*art)[SkillField::HitRate]) + u"%";
        row[BdCost] = IntToWide((*art)[SkillField::ForceCost]);
        row[BdCharge] = IntToWide((*art)[SkillField::Charge]);
        row[BdPower] = IntToWide((*art)[SkillField::Power]);
        // The result is local to this pass, so its texts can be moved into the cells without a
        // copy. It must not be read afterwards.
        Pairings pairings = pairingsOf(a, names);
        row[BdWeapons] = std::move(pairings.weapons);
        row[BdInternal] = std::move(pairings.internal);
        row[BdLight] = std::move(pairings.light);
        row[BdOther] = std::move(pairings.other);
        row[BdTriggers] = triggers.TriggeredArts(a);
    }
    // The count must match kTabs. A book whose kind has no tab of its own still appears on the
    // first one.
    for (int t = 0; t < 9; ++t) {
        Grid& grid = startTab(t, kTabs[t].label, baoDianHeaders());
        for (size_t i = 0; i < items.size(); ++i)
            if (!rows[i].empty() && (kTabs[t].filter == 9 || kinds[i] == kTabs[t].filter))
                AppendGridRow(grid, rows[i]);
        finishTab(t, kWideSteps);
    }
    return true;
}
