// The forms of the small lists: shop goods (TfrmShop), formations
// (TfrmZhenFa), combined arts (TfrmZuHe) and pairings (TfrmMatch).
#include "data_forms.h"

#include "game_tables.h"
#include "text_services.h"
#include "value_labels.h"

namespace {

// Shared by the formation and pairing lists; the shop and combined art lists pass finishTab their
// own steps, so a change here leaves those two as they are.
const FillSteps kWideSteps = {true, true, WidthRule::Wide};

} // namespace

TfrmShop::TfrmShop() : DataFormCore(u"商店出售", 10) {}

// Walks each shop and its slots in table order and adds one row per ware on sale. An empty slot
// gives no row, so a shop with nothing to sell does not appear at all.
bool TfrmShop::ShowAllData()
{
    NameCache names;
    Grid& grid = startTab(0, u"商店出售物品",
                          {u"商店序号", u"物品序号", u"物品名称", u"物品说明", u"出售数量", u"购买价格", u"售出价格"});
    const std::vector<ShopRecord>& shops = gameTables.ShopTable;
    for (size_t s = 0; s < shops.size(); ++s)
        for (int slot = 0; slot < kShopWares; ++slot) {
            // A shop record holds parallel blocks: the item number at slot, the amount at slot + 5
            // and the purchase price at slot + 10. Slot 2 therefore reads fields 2, 7 and 12. The
            // offsets hold only while kShopWares is at most 5, since a sixth slot would read the
            // first amount as an item number.
            const long item = shops[s][slot];
            const long amount = shops[s][slot + 5];
            // Item 0 is a valid ware, so only negative numbers mark a free slot. An amount of zero
            // or less drops the slot even if it names an item.
            if (item < 0 || amount <= 0)
                continue;
            // The purchase price comes from the shop, but the last column comes from the item's
            // own record. If the lookup gives null, that cell stays empty and the row is still
            // listed.
            const ItemRecord* record = gameTables.item(item);
            AppendGridRow(grid, {IntToWide(long(s)), IntToWide(item), names.item(item),
                                 FirstChars(names.itemDescription(item), 15), IntToWide(amount),
                                 IntToWide(shops[s][slot + 10]),
                                 record ? IntToWide((*record)[ItemField::Price]) : WideText()});
        }
    finishTab(0, {true, true, WidthRule::Narrow});
    return true;
}

// ---------------------------------------------------------------------------

TfrmZhenFa::TfrmZhenFa() : DataFormCore(u"阵法加成", 10) {}

// The vectors headers and fields grow in step, so column c shows record field fields[c]. The -1
// for column 0 is a placeholder for the row number and must not be used as an index, which is why
// the cell loop starts at 1.
bool TfrmZhenFa::ShowAllData()
{
    std::vector<WideText> headers = {u"序号"};
    std::vector<int> fields = {-1};
    for (int k = 0; k < kFormationMembers; ++k) {
        headers.push_back(u"人物");
        fields.push_back(FormationField::MemberFirst + k);
    }
    // The order of these labels decides which field each one shows, so a new or moved label must
    // follow the layout of the record.
    for (const char16_t* bonus : {u"加攻击", u"加防御", u"加轻功", u"加拳掌", u"加御剑", u"加兵器", u"加指腿", u"加暗毒"}) {
        headers.push_back(bonus);
        // The size is read before the push, so column c gets field c - 1. The first bonus column
        // has 1 + kFormationMembers entries before it and reads field kFormationMembers, the one
        // right after the members as long as MemberFirst is 0.
        fields.push_back(int(fields.size()) - 1);
    }
    NameCache names;
    Grid& grid = startTab(0, u"阵法加成", headers);
    // One row serves all formations. It needs no clearing because every cell is written again on
    // each pass.
    std::vector<WideText> row(headers.size());
    const std::vector<FormationRecord>& formations = gameTables.FormationList;
    for (size_t f = 0; f < formations.size(); ++f) {
        const FormationRecord& formation = formations[f];
        // A negative first member marks an unused formation. Role 0 is a valid member, and the
        // number in column 0 is the table position, so skipped entries leave gaps in the
        // numbering.
        if (formation[FormationField::MemberFirst] < 0)
            continue;
        row[0] = IntToWide(long(f));
        for (size_t c = 1; c < fields.size(); ++c) {
            const long v = formation[fields[c]];
            // The field number, not the column, tells role numbers from bonuses. A negative member
            // gives an empty cell, while a bonus is printed even when it is zero or negative.
            if (fields[c] < FormationField::MemberFirst + kFormationMembers)
                row[c] = v >= 0 ? names.roleShort(v) : WideText();
            else
                row[c] = IntToWide(v);
        }
        AppendGridRow(grid, row);
    }
    finishTab(0, kWideSteps);
    return true;
}

// ---------------------------------------------------------------------------

TfrmZuHe::TfrmZuHe() : DataFormCore(u"组合大绝", 10) {}

// Each row has 18 cells: the number in 0, three cells for each component in 1 to 9 and the
// resulting art in 10 to 17. The header list, the row size and the fixed indexes below must change
// together.
bool TfrmZuHe::ShowAllData()
{
    NameCache names;
    Grid& grid = startTab(0, u"组合大绝",
                          {u"序号", u"武功", u" 类型 ", u"等级", u"武功", u" 类型 ", u"等级", u"武功", u" 类型 ",
                           u"等级", u" 合成大绝 ", u" 类型 ", u" 威力 ", u"攻击范围", u"移动距离", u"杀伤范围",
                           u"命中", u"需气格"});
    std::vector<WideText> row(18);
    const std::vector<ComprehendRecord>& list = gameTables.ComprehendList;
    for (size_t r = 0; r < list.size(); ++r) {
        const ComprehendRecord& record = list[r];
        // Art 0 counts as none here, so a record is listed only if its first component is above 0.
        if (record[0] <= 0)
            continue;
        // The row is reused and the steps below skip cells of absent arts. Without this reset
        // those cells would show the text of the combination before.
        std::fill(row.begin(), row.end(), WideText());
        row[0] = IntToWide(long(r));
        for (int k = 0; k < kComprehendComponents; ++k) {
            const long art = record[k];
            const SkillRecord* component = art > 0 ? gameTables.art(art) : nullptr;
            if (!component)
                continue;
            // Components 0, 1 and 2 start at cells 1, 4 and 7. A fourth would start at 10, where
            // the resulting art begins.
            const size_t at = size_t(1 + 3 * k);
            row[at] = names.artShort(art);
            row[at + 1] = SkillTypeText((*component)[SkillField::Kind]);
            // The grade belongs to the book that teaches the art, not to the art itself, so an art
            // for which no book is found has an empty grade beside its name and type.
            const int32_t book = FindBookOfSkill(art);
            row[at + 2] = book >= 0 ? BookGradeText(book) : WideText();
        }
        const long result = record[ComprehendField::Result];
        // When the result is not above 0 or has no record, cells 10 to 17 stay empty and the row
        // still lists the components.
        if (const SkillRecord* combined = result > 0 ? gameTables.art(result) : nullptr) {
            row[10] = names.artShort(result);
            row[11] = SkillTypeText((*combined)[SkillField::Kind]);
            row[12] = IntToWide((*combined)[SkillField::Power]);
            row[13] = AreaShapeText((*combined)[SkillField::AreaType]);
            row[14] = IntToWide((*combined)[SkillField::MoveDistance]);
            row[15] = IntToWide((*combined)[SkillField::AreaSize]);
            row[16] = IntToWide((*combined)[SkillField::HitRate]);
            row[17] = IntToWide((*combined)[SkillField::Charge]);
        }
        AppendGridRow(grid, row);
    }
    finishTab(0, {true, false, WidthRule::Wide});
    return true;
}

// ---------------------------------------------------------------------------

TfrmMatch::TfrmMatch() : DataFormCore(u"武功配合", 10) {}

// Fills four tabs from the weapon and art pairing tables. Each tab builds its rows anew, and
// filter 9 runs all three sections one after the other: weapons, internal arts, light arts.
bool TfrmMatch::ShowAllData()
{
    struct Tab {
        long filter;
        const char16_t* label;
    };
    static const Tab kTabs[] = {{9, u"全部武功配合"}, {1, u"武器配合"}, {2, u"内功配合"}, {3, u"轻功配合"}};
    NameCache names;
    // Columns 0-3: the art the pairing serves.
    auto describeArt = [&names](std::vector<WideText>& row, long art) {
        // An art without a record still gets its number and name cells; only type and power are
        // left empty.
        const SkillRecord* record = gameTables.art(art);
        row[0] = record ? SkillTypeText((*record)[SkillField::Kind]) : WideText();
        row[1] = IntToWide(art);
        row[2] = names.artShort(art);
        row[3] = record ? IntToWide((*record)[SkillField::Power]) : WideText();
    };
    for (int t = 0; t < 4; ++t) {
        const long filter = kTabs[t].filter;
        Grid& grid = startTab(t, kTabs[t].label,
                              {u"武功类型", u"武功序号", u"武功名称", u"武功威力", u"武器序号", u"武器名称",
                               u"武器加成", u"内功序号", u"内功名称", u"内功加成", u"轻功序号", u"轻功名称",
                               u"轻功加成"});
        // A fresh row per tab, so the weapon section, which runs first, finds columns 7 to 12
        // empty and never has to clear them.
        std::vector<WideText> row(13);
        if (filter == 1 || filter == 9) {
            for (const WeaponMatchRecord& match : gameTables.WeaponMatchList) {
                const long weapon = match[WeaponMatchField::Weapon];
                if (weapon <= 0)
                    continue;
                describeArt(row, match[WeaponMatchField::Art]);
                row[4] = IntToWide(weapon);
                row[5] = FirstChars(names.item(weapon), 5);
                // The stored bonus is shown doubled here and in the art sections: a stored 15
                // appears as 30.
                row[6] = IntToWide(match[WeaponMatchField::Bonus] * 2);
                AppendGridRow(grid, row);
            }
        }
        // The art pairings of first arts of one kind, into three columns.
        auto artSection = [&](long kind, size_t first) {
            // Removes what the previous section left in the shared row. Without it, on the tab
            // with all pairings, the last weapon would stay in columns 4 to 6 of every art row.
            std::fill(row.begin(), row.end(), WideText());
            for (const ArtMatchRecord& match : gameTables.ArtMatchList) {
                const long base = match[ArtMatchField::BaseArt];
                const SkillRecord* record = base > 0 ? gameTables.art(base) : nullptr;
                // The kind is tested on the base art, which fills the three columns from first on.
                // The other art of the pair goes to columns 0 to 3 whatever its kind.
                if (!record || (*record)[SkillField::Kind] != kind)
                    continue;
                describeArt(row, match[ArtMatchField::Art]);
                row[first] = IntToWide(base);
                row[first + 1] = names.artShort(base);
                row[first + 2] = IntToWide(match[ArtMatchField::Bonus] * 2);
                AppendGridRow(grid, row);
            }
        };
        if (filter == 2 || filter == 9)
            artSection(ArtKind::Internal, 7);
        if (filter == 3 || filter == 9)
            artSection(ArtKind::Light, 10);
        finishTab(t, kWideSteps);
    }
    return true;
}
