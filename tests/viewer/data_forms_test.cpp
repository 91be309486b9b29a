// The data forms without windows: their columns, cell rules, filters,
// clean-up and captions, on small tables set up through the record layouts.
#include "support/viewer_fixture.h"

#include "data_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The column of a grid whose header is `header` (the first one), or -1.
int columnOf(const Grid& grid, const std::string& header)
{
    // Cell takes the column first and the row second. Row 0 holds the headers, so the data rows
    // count from 1.
    for (int c = 0; c < grid.ColCount(); ++c)
        if (u8(grid.Cell(c, 0)) == header)
            return c;
    return -1;
}

// The cell under `header` in data row `row` (from 1); "<none>" without the column.
std::string cell(const Grid& grid, const std::string& header, int row)
{
    const int c = columnOf(grid, header);
    return c < 0 ? "<none>" : u8(grid.Cell(c, row));
}

// The whole header row in column order, repeated headers included. columnOf stops at the first
// match, so it cannot check headers that occur more than once.
std::vector<std::string> headersOf(const Grid& grid)
{
    std::vector<std::string> headers;
    for (int c = 0; c < grid.ColCount(); ++c)
        headers.push_back(u8(grid.Cell(c, 0)));
    return headers;
}

// Talk texts 0 to n - 1 as the game stores them (Big5, a NUL, bytes inverted):
// a talk count of n.
void setTalk(const std::vector<std::string>& texts)
{
    // bytes takes the entries back to back, and ends the offset just past each one. For {"甲", "乙"}
    // an entry is two Big5 bytes and a NUL, so the offsets are 3 and 6.
    std::string bytes, ends;
    for (const std::string& text : texts) {
        // The NUL joins the entry before the inversion, so it is stored as 0xFF.
        std::string entry = big5(text) + '\0';
        for (char& byte : entry)
            byte = char(~byte);
        bytes += entry;
        // Measured after the append, so the offset is cumulative: a text starts where the one
        // before it ends.
        const int32_t end = int32_t(bytes.size());
        // The offset goes in as its four raw bytes, in the byte order of the machine that runs the
        // test.
        ends.append(reinterpret_cast<const char*>(&end), 4);
    }
    gameTables.Talk.assign(ends, bytes);
}

// Hidden tabs are skipped, so a position in this list equals the tab's index only while no tab
// before it is hidden.
std::vector<std::string> captionsOf(const DataFormCore& form)
{
    std::vector<std::string> captions;
    for (const FormTab& tab : form.tabs)
        if (tab.shown)
            captions.push_back(u8(tab.caption));
    return captions;
}

// Gives the tests four named roles and eight named arts to start from. A test changes the global
// gameTables through the helpers, fills a form and reads its grids. Records refer to each other by
// their number in the table, from 0.
class DataForms : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        roles(4);
        // 上官無名氏 takes ten Big5 bytes, which fills the name field and leaves no room for a NUL.
        const char* roleNames[] = {"葉歸舟", "賀伯", "林小蝶", "上官無名氏"};
        for (int i = 0; i < 4; ++i)
            setBig5(role(i).text(RoleField::Name), 10, roleNames[i]);
        arts(8);
        const char* artNames[] = {"無", "長拳", "流雲劍", "黑風刀", "點穴指", "靜心訣", "踏浪步", "天賦"};
        for (int k = 0; k < 8; ++k) {
            setBig5(art(k).text(SkillField::Name), 10, artNames[k]);
            art(k)[SkillField::Kind] = int16_t(k == 0 ? 0 : k); // art k is of kind k; art 0 of kind 0
        }
    }

    // Replaces the table with zeroed records, so names and fields set before are lost and a test
    // that needs names sets them again. The equipment fields get -1 because 0 is the number of the
    // first item.
    void roles(size_t n)
    {
        gameTables.RoleTable.assign(n, RoleRecord{});
        for (RoleRecord& r : gameTables.RoleTable)
            r[RoleField::Weapon] = r[RoleField::Armour] = r[RoleField::Mount] = -1;
    }
    // Drops the names and kinds that SetUp gave the arts; what a test does not set again reads as
    // 0.
    void arts(size_t n) { gameTables.ArtTable.assign(n, SkillRecord{}); }
    // Item n of `kind`, named `name`, reserved to nobody.
    ItemRecord& addItem(int kind, const std::string& name)
    {
        gameTables.ItemTable.emplace_back();
        // The reference points into the table and may dangle once another item makes the table
        // grow. Set the fields of one item before adding the next, and reach older items by
        // number.
        ItemRecord& item = gameTables.ItemTable.back();
        item = ItemRecord{};
        item[ItemField::Kind] = int16_t(kind);
        // -1 stands for nobody, as 0 is the number of the first role.
        item[ItemField::OnlyRole1] = item[ItemField::OnlyRole2] = -1;
        item[ItemField::NeedSex] = item[ItemField::NeedForceNature] = -1;
        item[ItemField::Material] = -1;
        for (int k = 0; k < 4; ++k)
            item[ItemField::CraftFirst + k] = -1;
        setBig5(item.text(ItemField::Name), 20, name);
        return item;
    }
    RoleRecord& role(int n) { return gameTables.RoleTable[size_t(n)]; }
    SkillRecord& art(int n) { return gameTables.ArtTable[size_t(n)]; }
};

} // namespace

// With one data row no column is removed: every form's columns, as designed.
TEST_F(DataForms, EveryFormHasItsColumnsWithOneDataRow)
{
    // One item of each kind, numbered 0 to 3 in the order added, gives each item form a single
    // data row.
    addItem(2, "拳經")[ItemField::Art] = 1;
    addItem(1, "長劍");
    addItem(3, "金創藥");
    addItem(4, "飛刀");
    gameTables.ItemTable[0][ItemField::CraftFirst] = 2; // the book makes the medicine
    gameTables.ShopTable.assign(1, ShopRecord{});
    gameTables.ShopTable[0][0] = 1;
    // The amount sits five words after the item number. An amount of 0 gives no row, so the other
    // four slots, left zeroed, add nothing.
    gameTables.ShopTable[0][5] = 3;
    gameTables.FormationList.assign(1, FormationRecord{});
    gameTables.ComprehendList.assign(1, ComprehendRecord{});
    // The forms leave out an entry whose first number is 0, so this list and the weapon pairings
    // below both need another number there to get their row.
    gameTables.ComprehendList[0][0] = 1;
    gameTables.WeaponMatchList.assign(1, WeaponMatchRecord{});
    gameTables.WeaponMatchList[0][0] = 1;
    roles(1);
    role(0)[RoleField::Talent] = 7;
    setTalk({"甲"});
    struct Case {
        const char* form;
        int columns;
        int tabs;
    };
    const Case cases[] = {
        {"TfrmMiJi", 62, 9},    {"TfrmYao", 60, 3},  {"TfrmAnQi", 59, 1},  {"TfrmZhuangBei", 56, 5},
        {"TfrmMagic", 33, 10},  {"TfrmRenWu", 90, 3}, {"TfrmBaoDian", 20, 9}, {"TfrmShop", 7, 1},
        {"TfrmZhenFa", 16, 1},  {"TfrmMatch", 13, 4}, {"TfrmZuHe", 18, 1},  {"TfrmTianFu", 6, 3},
        {"TfrmTalk", 2, 1},
    };
    // Only arts 0 and 1 stay. Art 0 gets no row, so TfrmMagic shows art 1 alone. The talent 7 set
    // above now lies beyond the table, but still has its row in TfrmTianFu.
    gameTables.ArtTable.resize(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        std::unique_ptr<DataFormCore> form = MakeDataForm(c.form);
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->ShowAllData());
        EXPECT_EQ(captionsOf(*form).size(), size_t(c.tabs));
        const Grid& grid = form->tabs[0].grid;
        // The header row and the one data row.
        EXPECT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(grid.FixedRows, 1);
        EXPECT_EQ(grid.ColCount(), c.columns);
    }
    // This number equals the number of cases above, so a form added to the names without a case of
    // its own fails here.
    EXPECT_EQ(DataFormNames().size(), 13u);
    EXPECT_FALSE(MakeDataForm("TfrmNone"));
}

TEST_F(DataForms, HeadersAreTheDesignedTexts)
{
    addItem(2, "拳經");
    // A single book keeps its uniform columns, so the full row of 62 headers can be compared.
    TfrmMiJi books;
    books.ShowAllData();
    const std::vector<std::string> h = headersOf(books.tabs[0].grid);
    ASSERT_EQ(h.size(), 62u);
    const std::vector<std::string> expected = {
        "秘籍种类", "物品序号", "物品名称", "练出武功", "物品说明", "需资质", "需拳掌", "需御剑", "需兵器", "需指腿",
        "需暗毒", "限使用人物", "需性别", "需内力性质", "需内力", "需攻击", "需轻功", "需用毒", "需医疗", "需解毒",
        "加生命", "加血量", "加中毒解毒", "加体力", "改变内力性质", "加内力", "加功力", "加攻击", "加轻功", "加防御",
        "加医疗", "加用毒", "加解毒", "加抗毒", "加拳掌", "加御剑", "加兵器", "加指腿", "加暗毒", "加武常", "加品德",
        "攻击次数", "加攻击带毒", "出售价格", "使用人", "装备类型", "附加状态", "附加状态几率", "状态持续回合",
        "附加模拟武功", "需材料", "练出物品1", "练出物品2", "练出物品3", "练出物品4", "需材料数量1", "需材料数量2",
        "需材料数量3", "需材料数量4", "需血族", "需门派", "新手光环计算"};
    EXPECT_EQ(h, expected);

    gameTables.ComprehendList.assign(1, ComprehendRecord{});
    gameTables.ComprehendList[0][0] = 1;
    TfrmZuHe combined;
    combined.ShowAllData();
    // The three source arts repeat the headers 武功, 类型 and 等级, so only a comparison of the whole
    // row covers them.
    EXPECT_EQ(headersOf(combined.tabs[0].grid),
              (std::vector<std::string>{"序号", "武功", " 类型 ", "等级", "武功", " 类型 ", "等级", "武功", " 类型 ",
                                        "等级", " 合成大绝 ", " 类型 ", " 威力 ", "攻击范围", "移动距离", "杀伤范围",
                                        "命中", "需气格"}));
    TfrmRenWu roleForm;
    // The four roles of the fixture differ in nothing but their number and name, which leaves two
    // columns.
    roleForm.ShowAllData();
    const std::vector<std::string> r = headersOf(roleForm.tabs[0].grid);
    EXPECT_EQ(r, (std::vector<std::string>{"序号", "姓名"})); // the rest is uniform and removed
    // Set before the fill, because the headers and the caption are read back in the new language
    // afterwards.
    gameTables.Language = 2;
    TfrmTalk talk;
    talk.ShowAllData();
    EXPECT_EQ(headersOf(talk.tabs[0].grid), (std::vector<std::string>{"序號", "對話內容"}));
    EXPECT_EQ(u8(talk.tabs[0].caption), "劇情對話(0)");
    // Without a talk text the grid has no data row, and then its header row is not fixed.
    EXPECT_EQ(talk.tabs[0].grid.FixedRows, 0);
    EXPECT_EQ(u8(talk.Title()), "劇情對話");
}

TEST_F(DataForms, BooksAreFiledByTheKindOfTheirArt)
{
    addItem(2, "拳經")[ItemField::Art] = 1;   // kind 1
    addItem(2, "劍譜")[ItemField::Art] = 2;   // kind 2
    addItem(2, "空白書")[ItemField::Art] = 0; // no art: kind -1
    addItem(2, "天書")[ItemField::Art] = 7;   // kind 7: only under the first tab
    addItem(2, "殘卷")[ItemField::Art] = 99;  // beyond the table: kind -1, no name
    addItem(1, "長劍");                       // not a book
    TfrmMiJi form;
    // Five books: one each for kinds 1 and 2, two without a usable art under 其它, and one of kind 7
    // that only the first tab lists. The class tabs therefore add up to 4, not 5.
    ASSERT_TRUE(form.ShowAllData());
    EXPECT_EQ(captionsOf(form), (std::vector<std::string>{"全部武功秘籍(5)", "拳掌(1)", "剑术(1)", "兵器(0)", "指腿(0)",
                                                          "暗毒(0)", "内功(0)", "轻功(0)", "其它(2)"}));
    const Grid& all = form.tabs[0].grid;
    // Row 3 is the book of art 0. It is counted under 其它, yet its kind reads 特技类.
    EXPECT_EQ(cell(all, "秘籍种类", 3), "特技类");
    EXPECT_EQ(cell(all, "物品序号", 1), "0"); // column 1 keeps its "0"
    EXPECT_EQ(cell(all, "练出武功", 5), "");
    // A tab of one kind loses column 0 (uniform); the first tab keeps it.
    EXPECT_EQ(columnOf(form.tabs[8].grid, "秘籍种类"), -1);
    EXPECT_EQ(columnOf(all, "秘籍种类"), 0);
    // The fixed row depends on the data: a tab with a book fixes its header, while an empty tab
    // holds the unfixed header row alone.
    EXPECT_EQ(form.tabs[1].grid.FixedRows, 1);
    EXPECT_EQ(form.tabs[3].grid.FixedRows, 0);
    EXPECT_EQ(form.tabs[3].grid.RowCount(), 1);
}

TEST_F(DataForms, ItemCellRules)
{
    ItemRecord& book = addItem(2, "拳經");
    book[ItemField::Art] = 1;
    // Role 0 is a real role here, so both places are filled and the cell joins the two names with
    // "、".
    book[ItemField::OnlyRole1] = 0;
    book[ItemField::OnlyRole2] = 3;
    book[ItemField::NoviceItem] = 1;
    book[ItemField::NeedFamily] = 2;
    // Family 2 has a name in the form, while sect 12 has none and is shown as its number.
    book[ItemField::NeedSect] = 12;
    book[ItemField::User] = 3;
    // Sixteen characters take 32 Big5 bytes and the field holds 30, so the last one, 己, falls away
    // and fifteen are shown.
    setBig5(book.text(ItemField::Description), 30, "一二三四五六七八九十甲乙丙丁戊己");
    // The second book differs from the first in the tested fields. With equal values the columns
    // would be uniform and removed, and the cells could not be read.
    ItemRecord& second = addItem(2, "劍譜");
    second[ItemField::Art] = 2;
    // Only the second place is filled, so the name must stand alone without a separator.
    second[ItemField::OnlyRole2] = 1;
    second[ItemField::NeedFamily] = 0;
    second[ItemField::User] = 77; // beyond the roles
    TfrmMiJi books;
    books.ShowAllData();
    const Grid& g = books.tabs[0].grid;
    // The names are stored in traditional characters and shown in simplified ones.
    EXPECT_EQ(cell(g, "限使用人物", 1), "叶归舟、上官无名氏");
    EXPECT_EQ(cell(g, "限使用人物", 2), "贺伯");
    EXPECT_EQ(cell(g, "物品说明", 1), "一二三四五六七八九十甲乙丙丁戊");
    EXPECT_EQ(cell(g, "新手光环计算", 1), "是");
    EXPECT_EQ(cell(g, "需血族", 1), "大理段氏");
    EXPECT_EQ(cell(g, "需门派", 1), "12");
    EXPECT_EQ(cell(g, "使用人", 1), "上官无名氏");
    EXPECT_EQ(cell(g, "使用人", 2), "");
    EXPECT_EQ(cell(g, "装备类型", 1), "<none>"); // empty for books: uniform, removed

    // The medicine form names whole and joins no second role.
    ItemRecord& pill = addItem(3, "金創藥");
    pill[ItemField::OnlyRole1] = 3;
    pill[ItemField::OnlyRole2] = 0;
    pill[ItemField::NeedForceNature] = 1;
    ItemRecord& other = addItem(3, "大還丹");
    other[ItemField::NeedForceNature] = 1;
    // The first book is reached by number, since the items added after it may have moved it. Its
    // craft slot names item 2, the 金創藥, which gives the two narrower tabs their count of 1.
    gameTables.ItemTable[0][ItemField::CraftFirst] = 2;
    TfrmYao medicines;
    medicines.ShowAllData();
    EXPECT_EQ(captionsOf(medicines), (std::vector<std::string>{"全部灵丹妙药(2)", "可修炼(1)", "修炼秘籍(1)"}));
    const Grid& m = medicines.tabs[0].grid;
    EXPECT_EQ(cell(m, "限使用人物", 1), "上官无名氏");
    EXPECT_EQ(cell(m, "修炼秘籍", 1), "拳经");
    EXPECT_EQ(cell(m, "修炼秘籍", 2), "");
    EXPECT_EQ(cell(m, "需内力性质", 1), "<none>"); // kinds 1 and 2 only: uniform empty
    // The result is an item number, so 0 is a hit on the first book, and -1 means that no book
    // makes the product.
    EXPECT_EQ(FindBookOfProduct(2), 0);
    EXPECT_EQ(FindBookOfProduct(3), -1);
}

TEST_F(DataForms, SuitsGiveFourRowsEachAndCountSuits)
{
    addItem(1, "竹劍")[ItemField::EquipSlot] = 0;
    addItem(1, "布衣")[ItemField::EquipSlot] = 1;
    gameTables.SuitList.assign(10, SuitRecord{});
    // Suit s takes the rows 4s + 1 to 4s + 4, so ten suits and the header make 41 rows.
    for (int s = 0; s < 10; ++s) {
        SuitRecord& suit = gameTables.SuitList[size_t(s)];
        suit[0] = 0;
        suit[1] = 1;
        suit[2] = int16_t(s == 3 ? 500 : -1); // a mount beyond the table, or none
        // The attack bonus equals the suit's number, so row 8, the last row of suit 1, must show
        // 1.
        suit[5] = int16_t(s);
        suit[13] = 7;
        // Art 99 lies beyond the eight arts, which leaves the cell of suit 0 blank; the other
        // suits name art 5, 静心诀.
        suit[3] = int16_t(s == 0 ? 99 : 5);
        setBig5(suit.text(14), 20, "青禾套裝" + std::to_string(s));
    }
    TfrmZhuangBei form;
    form.ShowAllData();
    EXPECT_EQ(captionsOf(form),
              (std::vector<std::string>{"全部神兵宝甲(2)", "武器(1)", "防具(1)", "骑宠(0)", "套装(10)"}));
    const Grid& suits = form.tabs[4].grid;
    EXPECT_EQ(suits.RowCount(), 41);
    // 序号 is the number of the suit, from 0, and not the number of the row.
    EXPECT_EQ(cell(suits, "序号", 4), "0");
    EXPECT_EQ(cell(suits, "序号", 8), "1");
    EXPECT_EQ(cell(suits, "物品名称", 1), "竹剑");
    // The mount row of suit 0 stays in the grid although the suit has no mount; only its name is
    // blank.
    EXPECT_EQ(cell(suits, "物品名称", 3), "");
    EXPECT_EQ(cell(suits, "加攻击", 8), "1");
    EXPECT_EQ(cell(suits, "附加天赋", 4), "天赋");
    EXPECT_EQ(cell(suits, "附加内功", 4), "");
    EXPECT_EQ(cell(suits, "附加内功", 8), "静心诀");
    EXPECT_EQ(columnOf(suits, "物品说明"), -1);
    EXPECT_EQ(columnOf(suits, "物品序号"), -1);
    EXPECT_EQ(columnOf(suits, "装备种类"), -1);
    EXPECT_EQ(u8(suits.Cell(2, 0)), "物品名称");
    // The equipment rows of one slot: 装备类型 uniform and removed; 限制打造 "是".
    EXPECT_EQ(cell(form.tabs[0].grid, "装备类型", 1), "武器");
    EXPECT_EQ(cell(form.tabs[0].grid, "限制打造", 1), "<none>"); // both "是": uniform
    gameTables.Language = 2;
    // The same form is filled a second time. The count stays at 10, so a fill replaces the earlier
    // rows instead of adding to them.
    form.ShowAllData();
    EXPECT_EQ(u8(form.tabs[4].grid.Cell(0, 0)), "序号"); // not localised
    EXPECT_EQ(u8(form.tabs[4].caption), "套裝(10)");
}

TEST_F(DataForms, ArtsByClassWithTheirBooksTriggersAndStealTargets)
{
    arts(9);
    for (int k = 1; k < 9; ++k)
        setBig5(art(k).text(SkillField::Name), 10, "招式" + std::to_string(k));
    art(1)[SkillField::Kind] = 1;
    art(1)[SkillField::Power] = 4500;
    art(2)[SkillField::Kind] = 2;
    art(2)[SkillField::Event] = 3;      // special
    art(3)[SkillField::DamageKind] = 2; // recovery: power under 回复生命
    art(3)[SkillField::Power] = 50;
    art(4)[SkillField::DamageKind] = 3;
    art(4)[SkillField::Power] = 60;
    // TriggerArt names the art that sets this one off. Arts 5 and 6 both name art 1, so the row of
    // art 1 lists the two, and the row of art 5 points back to art 1.
    art(5)[SkillField::TriggerArt] = 1;
    art(5)[SkillField::TriggerChance] = 20;
    art(5)[SkillField::Kind] = 3;
    art(5)[SkillField::Power] = 70;
    art(6)[SkillField::TriggerArt] = 1;
    art(6)[SkillField::TriggerChance] = 5;
    art(6)[SkillField::Kind] = 6;
    // Talk texts count from 0, so 1 is the second text, 乙.
    art(7)[SkillField::PassiveText] = 1;
    art(7)[SkillField::UseText] = 3; // above the talk count
    art(8)[SkillField::Kind] = 4;
    roles(3);
    setBig5(role(0).text(RoleField::Name), 10, "葉歸舟");
    // Two roles share a name and both know art 1; the steal cell must list that name once.
    setBig5(role(1).text(RoleField::Name), 10, "葉歸舟");
    setBig5(role(2).text(RoleField::Name), 10, "賀伯");
    for (int r = 0; r < 3; ++r)
        role(r)[RoleField::ArtFirst] = 1;
    addItem(2, "拳經")[ItemField::Art] = 1;
    setTalk({"甲", "乙"});
    TfrmMagic form;
    ASSERT_TRUE(form.ShowAllData());
    // Art 2 has kind 2, but its event moves it to 特技类. Arts 3 and 4 go to 回复类 by their damage
    // kind, and art 7 keeps kind 0, which is 暗毒. Arts 1, 5, 6 and 8 follow their kinds 1, 3, 6 and
    // 4. Art 0 is not counted.
    EXPECT_EQ(captionsOf(form), (std::vector<std::string>{"全部武功(8)", "拳掌(1)", "剑术(0)", "兵器(1)", "指腿(1)",
                                                          "暗毒(1)", "内功(0)", "轻功(1)", "特技类(1)", "回复类(2)"}));
    const Grid& all = form.tabs[0].grid;
    EXPECT_EQ(cell(all, "修炼秘籍", 1), "拳经");
    EXPECT_EQ(cell(all, "偷取目标", 1), "叶归舟\r\n贺伯");
    // Each line gives the chance and the name, then the class and power in brackets. A power of 0
    // is written out.
    EXPECT_EQ(cell(all, "可触发武功", 1), "20%  招式5 （兵器70）\r\n5%  招式6 （轻功0）");
    EXPECT_EQ(cell(all, "被触发武功", 5), "招式1");
    EXPECT_EQ(cell(all, "被触发几率", 5), "20%");
    // The power of a recovery art leaves this column and appears under 回复生命 for damage kind 2 or
    // 回复内力 for kind 3.
    EXPECT_EQ(cell(all, "武功威力", 3), "");
    EXPECT_EQ(cell(all, "回复生命", 3), "50");
    EXPECT_EQ(cell(all, "回复内力", 3), "");
    EXPECT_EQ(cell(all, "回复生命", 4), "");
    EXPECT_EQ(cell(all, "回复内力", 4), "60");
    EXPECT_EQ(cell(all, "武功威力", 1), "4500");
    EXPECT_EQ(cell(all, "回复生命", 1), "");
    EXPECT_EQ(cell(all, "被动效果说明", 7), "乙");
    EXPECT_EQ(cell(all, "使用效果说明", 7), "<none>"); // above the talk count: empty everywhere
    EXPECT_EQ(form.tabs[1].grid.Cell(1, 1), u"1");

    // Bounds: no upper bound with 0; lower above upper lists nobody; the steal
    // switch off empties the column (and it goes as uniform).
    form.edtForce = u"4600";
    form.edtForceMax = u"0";
    // Art 1 has power 4500, which is below 4600, so it gets no targets. With 4000 it gets them
    // back while the upper bound is still 0.
    form.ShowAllData();
    EXPECT_EQ(cell(form.tabs[0].grid, "偷取目标", 1), "<none>");
    form.edtForce = u"4000";
    form.ShowAllData();
    EXPECT_EQ(cell(form.tabs[0].grid, "偷取目标", 1), "叶归舟\r\n贺伯");
    form.chkSteal = false;
    form.ShowAllData();
    EXPECT_EQ(cell(form.tabs[0].grid, "偷取目标", 1), "<none>");
    // Only arts a book teaches.
    form.chkXiuLian = true;
    // The one book teaches art 1, so one of the eight arts is left.
    form.ShowAllData();
    EXPECT_EQ(u8(form.tabs[0].caption), "全部武功(1)");
}

TEST_F(DataForms, AMagicBoundThatIsNoWholeNumberStopsTheFill)
{
    art(1)[SkillField::Power] = 4500;
    TempDir folder;
    // A successful fill stores the upper bound in the settings. A file in a temporary folder lets
    // the test read back what was written.
    gameTables.Settings = std::make_unique<IniFile>(folder.file("dorv.ini"));
    TfrmMagic form;
    ASSERT_TRUE(form.ShowAllData());
    EXPECT_EQ(gameTables.Settings->ReadInteger("Setup", "StealAttackMax", 0), 5999);
    const std::string filled = u8(form.tabs[0].caption);
    // The eight arts gave a count of seven, as art 0 is not listed. A fill would now count one, so
    // an unchanged caption shows that a refused bound left the tab as it was.
    gameTables.ArtTable.resize(2);
    // An empty text, a fraction and a number of ten digits, which is refused although it would fit
    // in 32 bits.
    for (const char16_t* bound : {u"", u"12.5", u"1234567890"}) {
        recorder.messages.clear();
        form.edtForceMax = bound;
        EXPECT_FALSE(form.ShowAllData());
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{"武功威力范围必须是整数。"});
        EXPECT_EQ(u8(form.tabs[0].caption), filled);
    }
    // A refused bound is not stored either; the value of the last successful fill remains.
    EXPECT_EQ(gameTables.Settings->ReadInteger("Setup", "StealAttackMax", 0), 5999);
    form.edtForceMax = u"800";
    EXPECT_TRUE(form.ShowAllData());
    // Read through a new IniFile, so the value must have reached the file and not just the
    // settings in memory.
    EXPECT_EQ(IniFile(folder.file("dorv.ini")).ReadInteger("Setup", "StealAttackMax", 0), 800);
}

TEST_F(DataForms, RolesByTeamClassWithTheirArts)
{
    role(0)[RoleField::ArtFirst] = 1;
    role(0)[RoleField::ArtFirst + 1] = 500; // beyond the arts
    // Role 1 fills the second slot so that 武功2 is not uniform. Without it the column would go, and
    // the blank cell of role 0 for art 500 could not be checked.
    role(1)[RoleField::ArtFirst + 1] = 1;
    addItem(1, "長劍");
    role(0)[RoleField::Weapon] = 0;
    art(1)[SkillField::Power] = 30;
    role(1)[RoleField::Experience] = 700;
    role(1)[RoleField::Family] = 9;
    role(2)[RoleField::Sect] = 2;
    role(3)[RoleField::Weapon] = 40; // beyond the items
    gameTables.TeamList = {0, 2, -1};
    gameTables.LeaveList = {2, 3, 0};
    TfrmRenWu form;
    form.ShowAllData();
    // 0 is in both lists: class 2; 2 likewise; 3 leaves: class 2; 1 is neither.
    EXPECT_EQ(captionsOf(form), (std::vector<std::string>{"全部人物(4)", "队友(0)", "可加入队伍(3)"}));
    const Grid& g = form.tabs[0].grid;
    EXPECT_EQ(cell(g, "武功1", 1), "长拳(30)");
    EXPECT_EQ(cell(g, "武功2", 1), "");
    // One role alone has experience, so the column would not count as uniform: the form simply has
    // none of that name.
    EXPECT_EQ(cell(g, "经验值", 2), "<none>");
    EXPECT_EQ(cell(g, "血族", 2), "9");
    EXPECT_EQ(cell(g, "门派", 3), "武当派");
    EXPECT_EQ(cell(g, "武器", 4), "");
    EXPECT_EQ(columnOf(g, "头像编号"), -1);
    EXPECT_EQ(TeamClass(1), 3);
    gameTables.LeaveList = {};
    // Role 0 is in the team list both times. Class 2 before and class 1 now show that the leave
    // list wins over the team list.
    EXPECT_EQ(TeamClass(0), 1);
}

TEST_F(DataForms, TheCompendiumJoinsPairingsBothWays)
{
    ItemRecord& book = addItem(2, "拳經");
    book[ItemField::Art] = 1;
    ItemRecord& blank = addItem(2, "空白書");
    blank[ItemField::NoviceItem] = 1;
    addItem(1, "長劍");
    gameTables.WeaponMatchList.assign(1, WeaponMatchRecord{});
    // A weapon pairing holds the item, the art and the bonus. The bonus is shown doubled: 15
    // becomes +30.
    gameTables.WeaponMatchList[0][0] = 2;
    gameTables.WeaponMatchList[0][1] = 1;
    gameTables.WeaponMatchList[0][2] = 15;
    // Art 1 counts in either place, and the kind of its partner picks the column: art 5 gives 内功
    // +20 and art 6 gives 轻功 +6. The pairing of art 1 with itself matches in both places and so
    // gives two lines; art 99 is beyond the table and gives none.
    gameTables.ArtMatchList = {ArtMatchRecord{{1, 5, 10}}, ArtMatchRecord{{6, 1, 3}}, ArtMatchRecord{{1, 1, 2}},
                               ArtMatchRecord{{1, 99, 4}}};
    TfrmBaoDian form;
    form.ShowAllData();
    const Grid& g = form.tabs[0].grid;
    EXPECT_EQ(u8(form.tabs[0].caption), "全部武功宝典(2)");
    EXPECT_EQ(cell(g, "配合武器", 1), "长剑+30");
    EXPECT_EQ(cell(g, "配合内功", 1), "静心诀+20");
    EXPECT_EQ(cell(g, "配合轻功", 1), "踏浪步+6");
    EXPECT_EQ(cell(g, "配合武功", 1), "长拳+4\r\n长拳+4");
    EXPECT_EQ(cell(g, "命中率", 1), "0%");
    // A book without an art has a blank hit rate, while an art with the value 0 shows "0%".
    EXPECT_EQ(cell(g, "命中率", 2), "");
    EXPECT_EQ(cell(g, "新手光环计算", 2), "是");
    EXPECT_EQ(cell(g, "秘籍种类", 2), "特技类");
}

TEST_F(DataForms, ShopsFormationsCombinationsAndPairings)
{
    addItem(3, "金創藥")[ItemField::Price] = 40;
    gameTables.ShopTable.assign(2, ShopRecord{});
    // Shop 0 stays zeroed, so its amounts are 0 and the rows below come from shop 1 alone.
    ShopRecord& shop = gameTables.ShopTable[1];
    shop[0] = 0, shop[5] = 2, shop[10] = 30;  // a row
    shop[1] = 0, shop[6] = 0;                 // amount 0: no row
    shop[2] = -1, shop[7] = 5;                // no item: no row
    shop[3] = 300, shop[8] = 1, shop[13] = 9; // beyond the items: a row of blanks
    for (int k : {4})
        shop[k] = -1;
    TfrmShop shops;
    shops.ShowAllData();
    EXPECT_EQ(u8(shops.tabs[0].caption), "商店出售物品(2)");
    // The price shown is the item's own 40, not the 30 in word 10 of the shop.
    EXPECT_EQ(cell(shops.tabs[0].grid, "售出价格", 1), "40");
    EXPECT_EQ(cell(shops.tabs[0].grid, "物品名称", 2), "");

    gameTables.FormationList.assign(2, FormationRecord{});
    // A formation that starts with -1 is left out, which is why the caption counts one of two.
    gameTables.FormationList[0][0] = -1;
    FormationRecord& formation = gameTables.FormationList[1];
    formation[0] = 1, formation[1] = -1, formation[2] = 77;
    for (int k = 3; k < 7; ++k)
        formation[k] = -1;
    formation[7] = 10;
    TfrmZhenFa formations;
    formations.ShowAllData();
    EXPECT_EQ(u8(formations.tabs[0].caption), "阵法加成(1)");
    EXPECT_EQ(formations.tabs[0].grid.ColCount(), 16);
    EXPECT_EQ(u8(formations.tabs[0].grid.Cell(1, 1)), "贺伯");
    EXPECT_EQ(u8(formations.tabs[0].grid.Cell(3, 1)), "");

    // The first entry makes art 3 out of arts 1 and 2, with its third place empty. The second
    // starts with 0 and is dropped. The third names art 900, beyond the table, and keeps its row
    // with blank cells.
    gameTables.ComprehendList = {ComprehendRecord{{1, 2, 0, 3}}, ComprehendRecord{{0, 1, 2, 3}},
                                 ComprehendRecord{{1, 900, -1, 900}}};
    addItem(2, "劍譜")[ItemField::Art] = 2;
    TfrmZuHe combined;
    combined.ShowAllData();
    const Grid& c = combined.tabs[0].grid;
    EXPECT_EQ(u8(combined.tabs[0].caption), "组合大绝(2)");
    EXPECT_EQ(c.ColCount(), 18); // uniform columns stay
    // The headers repeat, so the cells are reached by number: each source art takes three columns
    // from column 1 on, and the combined art starts at column 10.
    EXPECT_EQ(u8(c.Cell(4, 1)), "流云剑");
    EXPECT_EQ(u8(c.Cell(3, 1)), "");
    EXPECT_EQ(u8(c.Cell(10, 1)), "黑风刀");
    EXPECT_EQ(u8(c.Cell(11, 1)), "兵器");
    EXPECT_EQ(u8(c.Cell(4, 2)), "");
    EXPECT_EQ(u8(c.Cell(10, 2)), "");
    EXPECT_EQ(u8(c.Cell(13, 2)), "");

    // The pairing of item 0 is dropped. The one with art 600 stays and shows no art name.
    gameTables.WeaponMatchList = {WeaponMatchRecord{{0, 1, 15}}, WeaponMatchRecord{{1, 2, 15}},
                                  WeaponMatchRecord{{2, 600, 1}}};
    // The kind of the first art sorts a pairing: art 6 is 轻功 and art 5 is 内功. Art 1 is neither and
    // art 700 does not exist, so those two are dropped and the total is 2 + 1 + 1.
    gameTables.ArtMatchList = {ArtMatchRecord{{6, 1, 3}}, ArtMatchRecord{{5, 2, 4}}, ArtMatchRecord{{1, 2, 9}},
                               ArtMatchRecord{{700, 2, 9}}};
    TfrmMatch pairings;
    pairings.ShowAllData();
    EXPECT_EQ(captionsOf(pairings),
              (std::vector<std::string>{"全部武功配合(4)", "武器配合(2)", "内功配合(1)", "轻功配合(1)"}));
    // The rows are grouped by class: weapons in 1 and 2, then 内功 in 3 and 轻功 in 4, although the 轻功
    // pairing comes first in its list.
    const Grid& p = pairings.tabs[0].grid;
    EXPECT_EQ(cell(p, "武器加成", 1), "30");
    EXPECT_EQ(cell(p, "武功名称", 2), "");
    EXPECT_EQ(cell(p, "内功名称", 3), "静心诀");
    EXPECT_EQ(cell(p, "轻功加成", 4), "6");
    EXPECT_EQ(cell(p, "武器名称", 4), "");
}

TEST_F(DataForms, TalentsOfEachRoleWithTheirSuit)
{
    addItem(1, "竹劍");
    art(7)[SkillField::PassiveText] = 1;
    art(5)[SkillField::PassiveText] = 9; // above the talk count
    setTalk({"開", "力氣大增"});
    // Role 0 gives the rows 1 to 3, one for each of its three arts.
    role(0)[RoleField::InternalArt] = 5;
    role(0)[RoleField::LightArt] = 6;
    role(0)[RoleField::Talent] = 7;
    role(1)[RoleField::Weapon] = 0;
    role(1)[RoleField::Talent] = 300; // beyond the arts
    role(2)[RoleField::Weapon] = 0;
    role(2)[RoleField::Armour] = 0;
    gameTables.SuitList.assign(1, SuitRecord{});
    SuitRecord& suit = gameTables.SuitList[0];
    // The equipment 0, -1, -1 is just what role 1 wears, while role 2 has armour 0. Of the six
    // rows three belong to role 0 and one is the talent of role 1, which leaves a single pair of
    // suit rows: the suit counts for one role only.
    suit[0] = 0, suit[1] = -1, suit[2] = -1, suit[4] = 6, suit[13] = 7;
    gameTables.TeamList = {0};
    TfrmTianFu form;
    form.ShowAllData();
    EXPECT_EQ(captionsOf(form), (std::vector<std::string>{"全部人物(6)", "队友(3)", "可加入队伍(3)"}));
    const Grid& g = form.tabs[0].grid;
    EXPECT_EQ(u8(g.Cell(2, 1)), "内功");
    EXPECT_EQ(u8(g.Cell(5, 1)), "");
    EXPECT_EQ(u8(g.Cell(2, 3)), "天赋");
    EXPECT_EQ(u8(g.Cell(5, 3)), "力气大增");
    EXPECT_EQ(u8(g.Cell(1, 4)), "贺伯");
    EXPECT_EQ(u8(g.Cell(4, 4)), "");
    EXPECT_EQ(u8(g.Cell(2, 5)), "套装轻功");
    EXPECT_EQ(u8(g.Cell(2, 6)), "套装天赋");
    // The switch removes the 内功 and the 轻功 row of role 0, so 6 becomes 4 and the talent moves up
    // to row 1. The suit rows stay.
    form.chkNeiGong = false;
    gameTables.Language = 2;
    form.ShowAllData();
    EXPECT_EQ(u8(form.tabs[0].caption), "全部人物(4)");
    EXPECT_EQ(u8(form.tabs[0].grid.Cell(2, 1)), "天赋"); // type texts stay simplified
}

TEST_F(DataForms, TalkTextsUpToTheCount)
{
    // The empty text still counts, so the caption says 2.
    setTalk({"開門", ""});
    TfrmTalk form;
    EXPECT_FALSE(form.FillsOnShow());
    form.ShowAllData();
    EXPECT_EQ(u8(form.tabs[0].caption), "剧情对话(2)");
    EXPECT_EQ(u8(form.tabs[0].grid.Cell(0, 1)), "0");
}
