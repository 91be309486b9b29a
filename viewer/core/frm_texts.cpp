// TfrmTianFu, the arts whose passive effects work on each role, and TfrmTalk,
// the story texts; and the table of every data form.
#include "data_forms.h"

#include "game_tables.h"
#include "talk_texts.h"
#include "text_services.h"

#include <functional>
#include <utility>

TfrmTianFu::TfrmTianFu() : DataFormCore(u"天赋效果", 10) {}

// Each role's rows are built once, before any tab is started, and the three tabs then pick from
// them by the role's team class. Name and text lookups therefore run once per art and not once per
// tab.
bool TfrmTianFu::ShowAllData()
{
    struct Tab {
        long filter;
        const char16_t* label;
    };
    // The filter is an upper bound on the class, not an exact match. A role of class 1 passes 1 <=
    // 9, 1 <= 1 and 1 <= 2 and is listed in all three tabs; one of class 2 is listed in the first
    // and third only.
    static const Tab kTabs[] = {{9, u"全部人物"}, {1, u"队友"}, {2, u"可加入队伍"}};
    NameCache names;
    const std::vector<RoleRecord>& roles = gameTables.RoleTable;
    // The rows of each role, once.
    std::vector<std::vector<std::vector<WideText>>> rows(roles.size());
    std::vector<int> classes(roles.size());
    for (size_t r = 0; r < roles.size(); ++r) {
        const RoleRecord& role = roles[r];
        classes[r] = TeamClass(long(r));
        const SuitRecord* suit = nullptr;
        // The first suit whose fields 0 to 2 equal the role's weapon, armour and mount wins. A
        // partial set leaves the pointer null, so the suit arts below must test it first.
        for (const SuitRecord& candidate : gameTables.SuitList)
            if (candidate[0] == role[RoleField::Weapon] && candidate[1] == role[RoleField::Armour] &&
                candidate[2] == role[RoleField::Mount]) {
                suit = &candidate;
                break;
            }
        std::vector<std::pair<const char16_t*, long>> arts;
        // The check box governs the role's own two arts only; the talent and the suit's arts are
        // listed whatever its state. A number of 0 or less adds no row.
        if (chkNeiGong && role[RoleField::InternalArt] > 0)
            arts.emplace_back(u"内功", role[RoleField::InternalArt]);
        if (chkNeiGong && role[RoleField::LightArt] > 0)
            arts.emplace_back(u"轻功", role[RoleField::LightArt]);
        if (role[RoleField::Talent] > 0)
            arts.emplace_back(u"天赋", role[RoleField::Talent]);
        if (suit && (*suit)[3] > 0)
            arts.emplace_back(u"套装内功", (*suit)[3]);
        if (suit && (*suit)[4] > 0)
            arts.emplace_back(u"套装轻功", (*suit)[4]);
        if (suit && (*suit)[13] > 0)
            arts.emplace_back(u"套装天赋", (*suit)[13]);
        for (const auto& [type, art] : arts) {
            const SkillRecord* record = gameTables.art(art);
            // An art number without a record still gets its row, with text number 0.
            const long talk = record ? (*record)[SkillField::PassiveText] : 0;
            // The six cells follow the order of the headings passed to startTab; change both
            // together.
            rows[r].push_back({IntToWide(long(r)), names.roleShort(long(r)), type, IntToWide(art), names.artShort(art),
                               names.talk(talk, 40)});
        }
    }
    for (int t = 0; t < 3; ++t) {
        Grid& grid = startTab(t, kTabs[t].label, {u"序号", u"姓名", u"类型", u"天赋编号", u"名称", u"效果说明"});
        for (size_t r = 0; r < roles.size(); ++r)
            if (classes[r] <= kTabs[t].filter)
                for (const std::vector<WideText>& row : rows[r])
                    AppendGridRow(grid, row);
        finishTab(t, {true, false, WidthRule::Narrow});
    }
    return true;
}

// ---------------------------------------------------------------------------

TfrmTalk::TfrmTalk() : DataFormCore(u"剧情对话", 10, false) {}

bool TfrmTalk::ShowAllData()
{
    Grid& grid = startTab(0, u"剧情对话", {u"序号", u"对话内容"});
    const int32_t count = TalkCount();
    for (int32_t n = 0; n < count; ++n)
        AppendGridRow(grid, {IntToWide(n), GetTalkText(n, 80)});
    finishTab(0, {true, false, WidthRule::Narrow});
    return true;
}

// ---------------------------------------------------------------------------

namespace {

using Maker = std::function<std::unique_ptr<DataFormCore>()>;

// Form needs a default constructor and must derive from DataFormCore, since the new pointer is
// converted to the base.
template <class Form>
std::pair<std::string, Maker> entry(const char* name)
{
    return {name, [] { return std::make_unique<Form>(); }};
}

// The table is built on the first call, so it does not depend on the order in which static objects
// are set up.
const std::vector<std::pair<std::string, Maker>>& makers()
{
    static const std::vector<std::pair<std::string, Maker>> table = {
        entry<TfrmRenWu>("TfrmRenWu"),   entry<TfrmTianFu>("TfrmTianFu"), entry<TfrmMiJi>("TfrmMiJi"),
        entry<TfrmZhuangBei>("TfrmZhuangBei"), entry<TfrmYao>("TfrmYao"), entry<TfrmAnQi>("TfrmAnQi"),
        entry<TfrmShop>("TfrmShop"),     entry<TfrmMagic>("TfrmMagic"),   entry<TfrmMatch>("TfrmMatch"),
        entry<TfrmZhenFa>("TfrmZhenFa"), entry<TfrmZuHe>("TfrmZuHe"),     entry<TfrmTalk>("TfrmTalk"),
        entry<TfrmBaoDian>("TfrmBaoDian"),
    };
    return table;
}

} // namespace

// Names are compared exactly, case included. Each call makes a new form that the caller owns.
std::unique_ptr<DataFormCore> MakeDataForm(const std::string& className)
{
    for (const auto& [name, make] : makers())
        if (name == className)
            return make();
    return nullptr;
}

const std::vector<std::string>& DataFormNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& item : makers())
            list.push_back(item.first);
        return list;
    }();
    return names;
}
