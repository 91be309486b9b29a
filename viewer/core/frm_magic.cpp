// TfrmMagic: the martial arts by class, with the book that teaches each, the
// arts its use can trigger and, within a power range, the roles that hold it
// first (the steal targets).
#include "data_forms.h"

#include "game_tables.h"
#include "ini_file.h"
#include "text_services.h"
#include "value_labels.h"

namespace {

// The art class: -1 special (field 9 above 0), -2 recovery (damage type
// neither 0 nor 1), else the art kind.
long artClass(const SkillRecord& art)
{
    // Tested before the damage type, so an art with an event above 0 and damage type 2 is class
    // -1, not -2. The negative classes share one number range with the art kinds and serve as tab
    // filters in ShowAllData.
    if (art[SkillField::Event] > 0)
        return -1;
    const long damage = art[SkillField::DamageKind];
    if (damage != 0 && damage != 1)
        return -2;
    return art[SkillField::Kind];
}

// A bound: at most nine digits.
bool parseBound(const WideText& text, long& value)
{
    // Nine digits reach 999999999 at most, which fits an int32_t, so the casts made when the
    // bounds are saved lose nothing. Empty text is refused, not read as 0.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char16_t c : text) {
        // Signs and spaces are refused as well, so a bound is never negative. On failure value may
        // already hold the digits read so far, and the caller must not use it.
        if (c < u'0' || c > u'9')
            return false;
        // For "250" the value goes 2, 25, 250.
        value = value * 10 + (c - u'0');
    }
    return true;
}

// The order must match the texts in headers(), as both are used by position. ColCount stays last
// because it gives the row size.
enum Column : size_t {
    ColClass, ColNumber, ColName, ColBook, ColDamage, ColPower, ColHeal, ColRestore, ColDrain, ColAbsorb,
    ColArea, ColMove, ColRange, ColHit, ColCost, ColPoison, ColSelfDamage, ColStamina, ColMaxLife, ColEvent,
    ColCharge, ColRemoveState, ColAddState, ColStateChance, ColRounds, ColCritical, ColDouble, ColTriggeredBy,
    ColTriggerChance, ColTriggers, ColSteal, ColPassive, ColUse, ColCount
};

const std::vector<WideText>& headers()
{
    static const std::vector<WideText> texts = {
        u"武功种类", u"序号",     u"名称",       u"修炼秘籍",   u"伤害类型", u"武功威力", u"回复生命",
        u"回复内力", u"杀伤内力", u"吸取内力",   u"攻击范围",   u"移动距离", u"杀伤范围", u"命中率",
        u"耗内力",   u"中毒",     u"自伤比例",   u"杀体力",     u"杀生命上限", u"引用事件", u"需气格",
        u"解除状态", u"附加状态", u"几率",       u"回合",       u"暴击率",   u"双击率",   u"被触发武功",
        u"被触发几率", u"可触发武功", u"偷取目标", u"被动效果说明", u"使用效果说明",
    };
    return texts;
}

// The filter is compared with artClass; 9 stands for every art.
struct Tab {
    long filter;
    const char16_t* label;
};

} // namespace

TfrmMagic::TfrmMagic() : DataFormCore(u"神功奇技", 10) {}

// Checks and saves the power range, gathers books and role holders per art, builds each art's row
// once and then hands the finished rows to the tabs. Returns false only when a bound cannot be
// read.
bool TfrmMagic::ShowAllData()
{
    long lower = 0, upper = 0;
    // Done before any tab is started, so wrong input leaves the grids untouched. A lower bound
    // above a nonzero upper one is accepted and simply matches no art.
    if (!parseBound(edtForce, lower) || !parseBound(edtForceMax, upper)) {
        ShowMsg(u"武功威力范围必须是整数。");
        return false;
    }
    const bool steal = chkSteal;
    const bool trainableOnly = chkXiuLian;
    // The range is saved even when the steal option is off. A failed write only shows a message
    // and the fill goes on; if the first write fails, the second is not tried.
    if (IniFile* settings = gameTables.Settings.get()) {
        if (!settings->WriteInteger("Setup", "StealAttack", int32_t(lower)) ||
            !settings->WriteInteger("Setup", "StealAttackMax", int32_t(upper)))
            ShowMsg(u"无法保存设置文件" + Utf8ToWide(settings->path()) + u"：" + Utf8ToWide(settings->lastError()));
    }

    static const Tab kTabs[] = {{9, u"全部武功"}, {1, u"拳掌"}, {2, u"剑术"}, {3, u"兵器"},   {4, u"指腿"},
                                {0, u"暗毒"},     {5, u"内功"}, {6, u"轻功"}, {-1, u"特技类"}, {-2, u"回复类"}};
    NameCache names;
    TriggerIndex triggers(names);
    const std::vector<SkillRecord>& arts = gameTables.ArtTable;
    const std::vector<RoleRecord>& roles = gameTables.RoleTable;

    // What a row needs beyond its own record, once per fill.
    std::vector<int32_t> books(arts.size(), -1);
    for (size_t i = 0; i < gameTables.ItemTable.size(); ++i) {
        const long art = gameTables.ItemTable[i][ItemField::Art];
        // Only the first item found for an art is kept: if items 40 and 55 both name art 12,
        // books[12] stays 40. The range test keeps item data with a negative or too large art
        // number from indexing outside the vector.
        if (art >= 0 && size_t(art) < books.size() && books[size_t(art)] < 0)
            books[size_t(art)] = int32_t(i);
    }
    // For each art, the roles that have it in their first art slot, in table order. Arts in a
    // role's other slots do not count.
    std::vector<std::vector<int>> holders(arts.size());
    for (size_t r = 0; r < roles.size(); ++r) {
        const long art = roles[r][RoleField::ArtFirst];
        if (art >= 0 && size_t(art) < holders.size())
            holders[size_t(art)].push_back(int(r));
    }
    // Indexed by art number. A row left empty means the art is not to be listed, and the tab loop
    // relies on that for arts dropped by the trainable option.
    std::vector<std::vector<WideText>> rows(arts.size());
    for (size_t a = 1; a < arts.size(); ++a) {
        const SkillRecord& art = arts[a];
        const int32_t book = books[a];
        if (trainableOnly && book < 0)
            continue;
        std::vector<WideText>& row = rows[a];
        // Sizing the row is also what marks the art as listed, so it must come after the test
        // above.
        row.assign(ColCount, WideText());
        row[ColClass] = SkillTypeText(artClass(art));
        row[ColNumber] = IntToWide(long(a));
        row[ColName] = names.artShort(long(a));
        row[ColBook] = book >= 0 ? names.item(book) : WideText();
        row[ColDamage] = DamageTypeText(art[SkillField::DamageKind]);
        // The one power figure goes into the damage, healing and restoring columns at first, as
        // the state goes into both state columns below. The switch on the damage type then clears
        // those that do not apply.
        row[ColPower] = row[ColHeal] = row[ColRestore] = IntToWide(art[SkillField::Power]);
        row[ColDrain] = IntToWide(art[SkillField::ForceDrain]);
        row[ColAbsorb] = IntToWide(art[SkillField::ForceGain]);
        row[ColArea] = AreaShapeText(art[SkillField::AreaType]);
        row[ColMove] = IntToWide(art[SkillField::MoveDistance]);
        row[ColRange] = IntToWide(art[SkillField::AreaSize]);
        row[ColHit] = PercentText(art[SkillField::HitRate]);
        row[ColCost] = IntToWide(art[SkillField::ForceCost]);
        row[ColPoison] = IntToWide(art[SkillField::Poison]);
        row[ColSelfDamage] = PercentText(art[SkillField::SelfDamageRate]);
        row[ColStamina] = IntToWide(art[SkillField::StaminaDamage]);
        row[ColMaxLife] = IntToWide(art[SkillField::MaxLifeDamage]);
        row[ColEvent] = IntToWide(art[SkillField::Event]);
        row[ColCharge] = IntToWide(art[SkillField::Charge]);
        row[ColRemoveState] = row[ColAddState] = StateText(art[SkillField::State]);
        row[ColStateChance] = PercentText(art[SkillField::StateChance]);
        row[ColRounds] = IntToWide(art[SkillField::StateRounds]);
        row[ColCritical] = PercentText(art[SkillField::CriticalRate]);
        row[ColDouble] = PercentText(art[SkillField::DoubleHitRate]);
        const long triggeredBy = art[SkillField::TriggerArt];
        row[ColTriggeredBy] = triggeredBy > 0 ? names.artShort(triggeredBy) : WideText();
        row[ColTriggerChance] = PercentText(art[SkillField::TriggerChance]);
        row[ColPassive] = names.talk(art[SkillField::PassiveText], 25);
        row[ColUse] = names.talk(art[SkillField::UseText], 25);

        // Types 0 and 1 keep power, drain, absorb and the added state. Types 2 and 3 keep the
        // removed state and one of the two recovery columns. Any other type keeps them all.
        switch (art[SkillField::DamageKind]) {
        case 0:
        case 1: row[ColHeal].clear(), row[ColRestore].clear(), row[ColRemoveState].clear(); break;
        case 2:
        case 3:
            // After the shared columns, type 2 also loses the restoring column and so keeps
            // healing, while type 3 keeps restoring.
            row[ColPower].clear(), row[ColDrain].clear(), row[ColAbsorb].clear(), row[ColAddState].clear();
            (art[SkillField::DamageKind] == 2 ? row[ColRestore] : row[ColHeal]).clear();
            break;
        default: break;
        }

        const long power = art[SkillField::Power];
        // Both bounds are inclusive and an upper bound of 0 means no limit: with 300 and 0 a power
        // of 900 passes, with 300 and 800 it does not. The range affects only the steal column;
        // arts outside it are still listed.
        if (steal && power >= lower && (upper == 0 || power <= upper)) {
            WideText targets;
            for (int r : holders[a])
                AddUniqueEntry(targets, names.roleShort(r));
            row[ColSteal] = WithoutTrailingCrLf(targets);
        }
        row[ColTriggers] = triggers.TriggeredArts(long(a));
    }

    // The count must match kTabs. An art goes to the first tab and to the one whose filter equals
    // its class; a kind without a tab of its own shows up only in the first.
    for (int t = 0; t < 10; ++t) {
        Grid& grid = startTab(t, kTabs[t].label, headers());
        for (size_t a = 1; a < arts.size(); ++a)
            if (!rows[a].empty() && (kTabs[t].filter == 9 || artClass(arts[a]) == kTabs[t].filter))
                AppendGridRow(grid, rows[a]);
        finishTab(t, {true, true, WidthRule::Narrow});
    }
    return true;
}
