// The item forms: books (TfrmMiJi), equipment and suits (TfrmZhuangBei),
// medicines and the books that make them (TfrmYao), hidden weapons (TfrmAnQi).
// They share one column skeleton and one set of cell rules.
#include "data_forms.h"

#include "game_tables.h"
#include "text_services.h"
#include "value_labels.h"

#include <algorithm>

namespace {

// A column: its header and the item field that feeds it (kComputed: the form
// fills it).
constexpr int kComputed = -1;
struct Column {
    const char16_t* header;
    int field;
};

// Columns 0-49, shared by the four forms (column 0 and 46, 49 differ by form).
const std::vector<Column>& skeleton()
{
    // The order matters: columnsOf renames columns 0, 46 and 49 by position, ItemRows::write
    // treats 0 and 1 apart, and the form's own columns start at 50 because exactly 50 stand here.
    // A column added or removed moves these and the fixed index 59 of the medicine form.
    static const std::vector<Column> columns = {
        {u"秘籍种类", kComputed}, {u"物品序号", kComputed}, {u"物品名称", 0},     {u"练出武功", 25},
        {u"物品说明", 10},        {u"需资质", 71},          {u"需拳掌", 66},       {u"需御剑", 67},
        {u"需兵器", 68},          {u"需指腿", 69},          {u"需暗毒", 70},       {u"限使用人物", 57},
        {u"需性别", 58},          {u"需内力性质", 59},      {u"需内力", 60},       {u"需攻击", 61},
        {u"需轻功", 62},          {u"需用毒", 63},          {u"需医疗", 64},       {u"需解毒", 65},
        {u"加生命", 34},          {u"加血量", 35},          {u"加中毒解毒", 36},   {u"加体力", 37},
        {u"改变内力性质", 38},    {u"加内力", 39},          {u"加功力", 40},       {u"加攻击", 41},
        {u"加轻功", 42},          {u"加防御", 43},          {u"加医疗", 44},       {u"加用毒", 45},
        {u"加解毒", 46},          {u"加抗毒", 47},          {u"加拳掌", 48},       {u"加御剑", 49},
        {u"加兵器", 50},          {u"加指腿", 51},          {u"加暗毒", 52},       {u"加武常", 53},
        {u"加品德", 54},          {u"攻击次数", 55},        {u"加攻击带毒", 56},   {u"出售价格", 83},
        {u"使用人", 27},          {u"装备类型", 28},        {u"附加状态", 85},     {u"附加状态几率", 86},
        {u"状态持续回合", 87},    {u"附加模拟武功", 88},
    };
    return columns;
}

// Columns 50-58 of the book, medicine and hidden-weapon forms.
const std::vector<Column>& craftColumns()
{
    static const std::vector<Column> columns = {
        {u"需材料", 74},      {u"练出物品1", 75},   {u"练出物品2", 76},   {u"练出物品3", 77},   {u"练出物品4", 78},
        {u"需材料数量1", 79}, {u"需材料数量2", 80}, {u"需材料数量3", 81}, {u"需材料数量4", 82},
    };
    return columns;
}

enum class ItemForm { MiJi, ZhuangBei, Yao, AnQi };

// The header and field tables of a form.
struct ColumnTables {
    std::vector<WideText> headers;
    std::vector<int> fields;
};

ColumnTables columnsOf(ItemForm form)
{
    // A copy, so the headers renamed for one form do not reach the shared table.
    std::vector<Column> columns = skeleton();
    if (form == ItemForm::ZhuangBei) {
        columns[0].header = u"装备种类";
        columns[49].header = u"使用武功";
        // The three columns with field 13 stay blank in item rows, since cell returns nothing for
        // it. The summary rows of the suits fill them, finding them by header.
        columns.insert(columns.end(), {{u"附加天赋", 13},
                                       {u"附加内功", 13},
                                       {u"附加轻功", 13},
                                       {u"需血族", 31},
                                       {u"需门派", 32},
                                       {u"限制打造", 90}});
    } else {
        if (form == ItemForm::Yao)
            columns[46].header = u"解除状态";
        columns.insert(columns.end(), craftColumns().begin(), craftColumns().end());
        if (form == ItemForm::MiJi)
            columns.insert(columns.end(), {{u"需血族", 31}, {u"需门派", 32}, {u"新手光环计算", 89}});
        // Lands at 50 + 9 = 59, the index TfrmYao::ShowAllData writes to.
        if (form == ItemForm::Yao)
            columns.push_back({u"修炼秘籍", kComputed});
    }
    ColumnTables tables;
    for (const Column& column : columns) {
        tables.headers.push_back(column.header);
        tables.fields.push_back(column.field);
    }
    return tables;
}

// Fills rows of one item form: the cell rules of the item columns.
class ItemRows {
public:
    ItemRows(ItemForm form, NameCache& names) : form_(form), names_(names), tables_(columnsOf(form)) {}

    const std::vector<WideText>& headers() const { return tables_.headers; }
    size_t columnCount() const { return tables_.headers.size(); }

    // Writes the cells of item `number` from `offset` on into `row`
    // (columns 0 and 1 included); column 0 is the form's.
    void write(std::vector<WideText>& row, long number, size_t offset, const WideText& column0)
    {
        // The row needs room for offset + columnCount() cells. Cells from column 2 on are written
        // even when empty, so a buffer can be reused without clearing, but a computed column must
        // be filled after this call. A number outside the item table leaves those cells blank and
        // still shows itself in column 1.
        const ItemRecord* item = gameTables.item(number);
        row[offset] = column0;
        row[offset + 1] = IntToWide(number);
        for (size_t c = 2; c < tables_.fields.size(); ++c)
            row[offset + c] = item && tables_.fields[c] != kComputed ? cell(*item, number, tables_.fields[c]) : WideText();
    }

private:
    bool shortNames() const { return form_ == ItemForm::MiJi || form_ == ItemForm::ZhuangBei; }
    // The book and equipment forms cut role and art names to five characters; the other two show
    // them whole.
    WideText named(const WideText& name) const { return shortNames() ? FirstChars(name, 5) : name; }

    WideText cell(const ItemRecord& item, long number, int field)
    {
        const long v = item[field];
        const long kind = item[ItemField::Kind];
        switch (field) {
        case 0: return names_.item(number);
        case 10: return FirstChars(names_.itemDescription(number), 15);
        case 13: return {};
        case 25:
        // Art 0 means none here, while role and item numbers count from 0 and only a negative one
        // means none; hence > 0 in this case and >= 0 for roles and products.
        case 88: return v > 0 ? named(names_.art(v)) : WideText();
        case 27: return v >= 0 ? named(names_.role(v)) : WideText();
        case 57: return reservedRoles(item);
        case 28: return kind == ItemKind::Equipment ? EquipTypeText(v) : WideText();
        case 31: return FamilyLabel(v);
        case 32: return SectLabel(v);
        case 38: return ForceNatureText(v, 2);
        case 55: return DoubleAttackText(v);
        case 58: return SexText(v);
        case 59:
            // In the medicine form only items of kind 1 or 2 show this requirement; the other
            // forms show it whatever the kind.
            if (form_ == ItemForm::Yao && kind != 1 && kind != 2)
                return {};
            return ForceNatureText(v, 1);
        case 74:
        case 75:
        case 76:
        case 77:
        case 78: return v >= 0 ? names_.item(v) : WideText();
        case 85: return StateText(v);
        case 89: return v == 1 ? YesText() : WideText();
        // The reverse of field 89: the mark appears for every value except 1, so also for 0.
        case 90: return v != 1 ? YesText() : WideText();
        default: return IntToWide(v);
        }
    }

    // The reserved role (field 57), and in the book and equipment forms the
    // second one (field 91) after "、".
    WideText reservedRoles(const ItemRecord& item)
    {
        const long first = item[ItemField::OnlyRole1];
        WideText text = first >= 0 ? named(names_.role(first)) : WideText();
        if (!shortNames())
            return text;
        const long second = item[ItemField::OnlyRole2];
        // The separator follows only a first name, so a second role on its own stands without it.
        if (second >= 0) {
            if (!text.empty())
                text += LocalizeText(u"、", UiText);
            text += FirstChars(names_.role(second), 5);
        }
        return text;
    }

    ItemForm form_;
    NameCache& names_;
    ColumnTables tables_;
};

// For each item, the first item whose products hold it, or -1.
std::vector<int32_t> booksOfProducts()
{
    const std::vector<ItemRecord>& items = gameTables.ItemTable;
    // One pass gives every item's answer at once, where FindBookOfProduct scans for a single item.
    // Lower items come first and a filled entry is kept, so the first one wins: if items 12 and 40
    // both make item 7, books[7] is 12. Negative and out-of-range products are skipped.
    std::vector<int32_t> books(items.size(), -1);
    for (size_t i = 0; i < items.size(); ++i)
        for (int field = ItemField::CraftFirst; field < ItemField::CraftFirst + 4; ++field) {
            const long product = items[i][field];
            if (product >= 0 && size_t(product) < books.size() && books[size_t(product)] < 0)
                books[size_t(product)] = int32_t(i);
        }
    return books;
}

// The meaning of filter is up to the form: an art kind for books and an equipment slot for
// equipment, with 9 taking all in both, and codes of its own (1, 2, -1) for medicines.
struct Tab {
    long filter;
    const char16_t* label;
};

const FillSteps kItemSteps = {true, true, WidthRule::Narrow};

} // namespace

int32_t FindBookOfProduct(long item)
{
    // The comparison is plain, so pass a number of 0 or above: a negative one would match a
    // product field that holds the same value.
    const std::vector<ItemRecord>& items = gameTables.ItemTable;
    for (size_t i = 0; i < items.size(); ++i)
        for (int field = ItemField::CraftFirst; field < ItemField::CraftFirst + 4; ++field)
            if (items[i][field] == item)
                return int32_t(i);
    return -1;
}

// ---------------------------------------------------------------------------

TfrmMiJi::TfrmMiJi() : DataFormCore(u"武功秘籍", 10) {}

bool TfrmMiJi::ShowAllData()
{
    static const Tab kTabs[] = {{9, u"全部武功秘籍"}, {1, u"拳掌"}, {2, u"剑术"}, {3, u"兵器"}, {4, u"指腿"},
                                {0, u"暗毒"},         {5, u"内功"}, {6, u"轻功"}, {-1, u"其它"}};
    NameCache names;
    ItemRows rows(ItemForm::MiJi, names);
    const std::vector<ItemRecord>& items = gameTables.ItemTable;
    // Worked out once, since all nine tabs test them. BookKind gives -1 for a manual that names no
    // art, which puts it under the tab with filter -1.
    std::vector<long> kinds(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        kinds[i] = BookKind(items[i]);
    std::vector<WideText> buffer(rows.columnCount());
    for (int t = 0; t < 9; ++t) {
        Grid& grid = startTab(t, kTabs[t].label, rows.headers());
        for (size_t i = 0; i < items.size(); ++i) {
            // A manual whose art kind has no tab, 7 for example, is still listed in the first one.
            if (items[i][ItemField::Kind] != ItemKind::Manual || (kinds[i] != kTabs[t].filter && kTabs[t].filter != 9))
                continue;
            rows.write(buffer, long(i), 0, SkillTypeText(kinds[i]));
            AppendGridRow(grid, buffer);
        }
        finishTab(t, kItemSteps);
    }
    return true;
}

// ---------------------------------------------------------------------------

TfrmZhuangBei::TfrmZhuangBei() : DataFormCore(u"神兵宝甲", 10) {}

bool TfrmZhuangBei::ShowAllData()
{
    static const Tab kTabs[] = {{9, u"全部神兵宝甲"}, {0, u"武器"}, {1, u"防具"}, {2, u"骑宠"}};
    NameCache names;
    ItemRows rows(ItemForm::ZhuangBei, names);
    const std::vector<ItemRecord>& items = gameTables.ItemTable;
    std::vector<WideText> buffer(rows.columnCount());
    for (int t = 0; t < 4; ++t) {
        Grid& grid = startTab(t, kTabs[t].label, rows.headers());
        for (size_t i = 0; i < items.size(); ++i) {
            const long slot = items[i][ItemField::EquipSlot];
            // Equipment with a slot other than 0, 1 or 2 is listed in the first tab only.
            if (items[i][ItemField::Kind] != ItemKind::Equipment || (slot != kTabs[t].filter && kTabs[t].filter != 9))
                continue;
            rows.write(buffer, long(i), 0, EquipTypeText(slot));
            AppendGridRow(grid, buffer);
        }
        finishTab(t, kItemSteps);
    }

    // The suits: three item rows and a summary row each.
    std::vector<WideText> headers = {u"序号", u"套装名称"};
    // A suit row is an item row with two cells in front, so each item column sits two places
    // further right; this is the offset 2 given to write.
    headers.insert(headers.end(), rows.headers().begin(), rows.headers().end());
    Grid& grid = startTab(4, u"套装", headers);
    grid.SetCell(0, 0, u"序号");
    grid.SetCell(1, 0, u"套装名称");
    auto columnOf = [&headers](const char16_t* header) {
        // The search skips the two front cells but the index counts from the row's start: 加攻击 is
        // column 27 of the item table and gives 29. The header must exist, or the index would lie
        // one past the row's end.
        return size_t(std::find(headers.begin() + 2, headers.end(), WideText(header)) - headers.begin());
    };
    std::vector<WideText> suitRow(headers.size());
    for (size_t s = 0; s < gameTables.SuitList.size(); ++s) {
        const SuitRecord& suit = gameTables.SuitList[s];
        const WideText number = IntToWide(long(s));
        const WideText name = DecodeGameText(suit.text(14), kSuitNameBytes);
        for (int k = 0; k < 3; ++k) {
            const long item = suit[k];
            // An item number outside the table still gets its row, so each suit adds exactly four
            // rows.
            const ItemRecord* record = gameTables.item(item);
            rows.write(suitRow, item, 2, record ? EquipTypeText((*record)[ItemField::EquipSlot]) : WideText());
            suitRow[0] = number;
            suitRow[1] = name;
            AppendGridRow(grid, suitRow);
        }
        // Clears the third item's cells, which would otherwise show in the summary row.
        std::fill(suitRow.begin(), suitRow.end(), WideText());
        suitRow[0] = number;
        suitRow[1] = name;
        const std::pair<const char16_t*, int> bonuses[] = {{u"加攻击", 5}, {u"加防御", 6}, {u"加轻功", 7},
                                                           {u"加拳掌", 8}, {u"加御剑", 9}, {u"加兵器", 10},
                                                           {u"加指腿", 11}, {u"加暗毒", 12}};
        // Placed by header, so the suit's bonuses line up with the same columns of its items.
        // Bonuses are written even when 0, arts only when above 0.
        for (const auto& [header, field] : bonuses)
            suitRow[columnOf(header)] = IntToWide(suit[field]);
        const std::pair<const char16_t*, int> arts[] = {{u"附加天赋", 13}, {u"附加内功", 3}, {u"附加轻功", 4}};
        for (const auto& [header, field] : arts)
            if (suit[field] > 0)
                suitRow[columnOf(header)] = names.art(suit[field]);
        AppendGridRow(grid, suitRow);
    }
    // 物品说明, 物品序号 and 装备种类 go, in that order.
    DeleteColumn(grid, int(columnOf(u"物品说明")) + 1);
    // DeleteColumn is given positions counted from 1. Deleting from right to left moves no column
    // still to go: 物品说明 has index 6 and goes as 7, 物品序号 has index 3 and goes as 4, 装备种类 has index
    // 2 and goes as 3.
    DeleteColumn(grid, 2 + 1 + 1);
    DeleteColumn(grid, 2 + 1);
    // Called directly instead of through finishTab because this caption counts suits, not rows:
    // two suits make 1 + 8 rows, and (9 - 1) / 4 = 2.
    FinishGridFill(grid, kItemSteps);
    tabs[4].caption = LocalizeText(WideText(u"套装(") + IntToWide((grid.RowCount() - 1) / 4) + u")", UiText);
    return true;
}

// ---------------------------------------------------------------------------

TfrmYao::TfrmYao() : DataFormCore(u"灵丹妙药", 10) {}

bool TfrmYao::ShowAllData()
{
    static const Tab kTabs[] = {{1, u"全部灵丹妙药"}, {2, u"可修炼"}, {-1, u"修炼秘籍"}};
    NameCache names;
    ItemRows rows(ItemForm::Yao, names);
    const std::vector<ItemRecord>& items = gameTables.ItemTable;
    // Serves both the second tab's filter and column 59, without a scan of the table for each
    // medicine.
    const std::vector<int32_t> books = booksOfProducts();
    std::vector<WideText> buffer(rows.columnCount());
    for (int t = 0; t < 3; ++t) {
        Grid& grid = startTab(t, kTabs[t].label, rows.headers());
        const long filter = kTabs[t].filter;
        for (size_t i = 0; i < items.size(); ++i) {
            const long kind = items[i][ItemField::Kind];
            const bool medicine = kind == ItemKind::Medicine;
            // Filter 1 takes every medicine, 2 only those that some item produces, and -1 turns to
            // the manuals, chosen by their first product field. The third tab therefore lists
            // books, not medicines.
            const bool passes = (filter == 1 && medicine) || (filter == 2 && medicine && books[i] >= 0) ||
                                (filter == -1 && kind == ItemKind::Manual && items[i][ItemField::CraftFirst] >= 0);
            if (!passes)
                continue;
            rows.write(buffer, long(i), 0, WideText());
            // Must follow write, which blanks this computed column. It holds the first item that
            // makes the medicine and stays empty for manuals.
            buffer[59] = medicine && books[i] >= 0 ? names.item(books[i]) : WideText();
            AppendGridRow(grid, buffer);
        }
        finishTab(t, kItemSteps);
    }
    return true;
}

// ---------------------------------------------------------------------------

TfrmAnQi::TfrmAnQi() : DataFormCore(u"伤人暗器", 10) {}

bool TfrmAnQi::ShowAllData()
{
    NameCache names;
    ItemRows rows(ItemForm::AnQi, names);
    const std::vector<ItemRecord>& items = gameTables.ItemTable;
    std::vector<WideText> buffer(rows.columnCount());
    // A single tab without a filter: the item kind alone chooses the rows, and column 0 is left
    // blank.
    Grid& grid = startTab(0, u"伤人暗器", rows.headers());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i][ItemField::Kind] != ItemKind::HiddenWeapon)
            continue;
        rows.write(buffer, long(i), 0, WideText());
        AppendGridRow(grid, buffer);
    }
    finishTab(0, kItemSteps);
    return true;
}
