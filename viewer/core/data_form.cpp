/*
 * Holds what the data forms share: opening and closing tabs, cached decoding of names, and the
 * rules that turn record values into cell texts. A form calls startTab, appends rows to the grid
 * it gets back, then calls finishTab. NameCache and TriggerIndex take their sizes from gameTables
 * when built, so the tables must be loaded before and stay unchanged while either is in use.
 */
#include "data_form.h"

#include "game_tables.h"
#include "talk_texts.h"
#include "text_services.h"
#include "value_labels.h"

#include <algorithm>

// Only the pointer to the title is kept, so the text must outlive the form, as a literal does.
DataFormCore::DataFormCore(const char16_t* title, int tabCount, bool fillsOnShow)
    : tabs(size_t(tabCount)), title_(title), fillsOnShow_(fillsOnShow)
{
}

WideText DataFormCore::Title() const
{
    return LocalizeText(title_, UiText);
}

void DataFormCore::HideTabs()
{
    for (FormTab& tab : tabs)
        tab.shown = false;
}

Grid& DataFormCore::startTab(int index, const WideText& label, const std::vector<WideText>& headers)
{
    FormTab& tab = tabs[size_t(index)];
    tab.label = label;
    tab.shown = true;
    StartGridFill(tab.grid, headers);
    return tab.grid;
}

void DataFormCore::finishTab(int index, const FillSteps& steps)
{
    FormTab& tab = tabs[size_t(index)];
    FinishGridFill(tab.grid, steps);
    // Comes after the clean-up, so the caption is made from the finished grid; the label is the
    // one startTab stored.
    tab.caption = TabCaption(tab.label, tab.grid);
}

// ---------------------------------------------------------------------------

NameCache::NameCache()
    : roles_(gameTables.RoleTable.size()), items_(gameTables.ItemTable.size()),
      descriptions_(gameTables.ItemTable.size()), arts_(gameTables.ArtTable.size())
{
}

template <class Record>
const WideText& NameCache::lookup(Slots& slots, const std::vector<Record>& table, long number, int field,
                                  size_t width)
{
    static const WideText none;
    if (number < 0 || size_t(number) >= table.size() || size_t(number) >= slots.size())
        return none;
    // An empty optional means not decoded yet, so a name that decodes to nothing is still decoded
    // only once. The slots are never resized, which keeps returned references valid as long as the
    // cache lives.
    std::optional<WideText>& slot = slots[size_t(number)];
    if (!slot)
        slot = DecodeGameText(table[size_t(number)].text(field), width);
    return *slot;
}

const WideText& NameCache::role(long number)
{
    return lookup(roles_, gameTables.RoleTable, number, RoleField::Name, kRoleNameBytes);
}

const WideText& NameCache::item(long number)
{
    return lookup(items_, gameTables.ItemTable, number, ItemField::Name, kItemNameBytes);
}

const WideText& NameCache::itemDescription(long number)
{
    return lookup(descriptions_, gameTables.ItemTable, number, ItemField::Description, 30);
}

const WideText& NameCache::art(long number)
{
    return lookup(arts_, gameTables.ArtTable, number, SkillField::Name, kSkillNameBytes);
}

const WideText& NameCache::talk(long number, int width)
{
    // The width is part of the key because the text is wrapped to it. A map keeps its entries in
    // place, so references handed out earlier survive an insertion.
    const auto key = std::make_pair(number, width);
    auto found = talks_.find(key);
    if (found == talks_.end())
        found = talks_.emplace(key, TalkCell(number, width)).first;
    return found->second;
}

// ---------------------------------------------------------------------------

namespace {

WideText gameLabel(long value, std::initializer_list<const char16_t*> labels)
{
    if (value <= 0)
        return {};
    // With four labels, values 1 to 4 give the first to the fourth, and 5 gives "5".
    if (size_t(value) <= labels.size())
        return LocalizeText(labels.begin()[value - 1], GameText);
    return IntToWide(value);
}

bool listHolds(const std::vector<int16_t>& list, long value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

WideText FamilyLabel(long value)
{
    return gameLabel(value, {u"慕容世家", u"大理段氏", u"蒙古", u"天波楊府"});
}

WideText SectLabel(long value)
{
    return gameLabel(value,
                     {u"峨眉派", u"武當派", u"逍遙派", u"丐幫", u"桃花島", u"日月神教", u"華山派", u"明教", u"古墓派"});
}

int TeamClass(long role)
{
    int teamClass = 3;
    if (listHolds(gameTables.TeamList, role))
        teamClass = 1;
    // Tested last, so a role in both lists gets 2.
    if (listHolds(gameTables.LeaveList, role))
        teamClass = 2;
    return teamClass;
}

long BookKind(const ItemRecord& book)
{
    const long art = book[ItemField::Art];
    if (art <= 0)
        return -1;
    const SkillRecord* record = gameTables.art(art);
    return record ? (*record)[SkillField::Kind] : -1;
}

WideText YesText()
{
    return LocalizeText(u"是", UiText);
}

WideText PercentText(long value)
{
    return value > 0 ? IntToWide(value) + u"%" : WideText();
}

WideText TalkCell(long number, int width)
{
    if (number <= 0 || number > TalkCount())
        return {};
    return GetTalkText(int32_t(number), width);
}

void AddUniqueEntry(WideText& list, const WideText& entry)
{
    // The CR LF makes the search run to a line's end, so an entry that merely begins a longer line
    // is still added.
    const WideText line = entry + kCrLf;
    if (list.find(line) == WideText::npos)
        list += line;
}

WideText WithoutTrailingCrLf(WideText text)
{
    // The size is tested first: on a shorter text size() - 2 would wrap around and compare would
    // throw.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, kCrLf) == 0)
        text.resize(text.size() - 2);
    return text;
}

TriggerIndex::TriggerIndex(NameCache& names) : names_(names), triggers_(gameTables.ArtTable.size())
{
    // Turns the field round: when art 12 names art 5, 12 is filed under 5. This one pass spares a
    // scan of the table for each art asked about, and each list stays in table order.
    const std::vector<SkillRecord>& arts = gameTables.ArtTable;
    for (size_t j = 1; j < arts.size(); ++j) {
        const long target = arts[j][SkillField::TriggerArt];
        if (target >= 0 && size_t(target) < triggers_.size())
            triggers_[size_t(target)].push_back(int(j));
    }
}

WideText TriggerIndex::TriggeredArts(long art)
{
    if (art < 0 || size_t(art) >= triggers_.size())
        return {};
    WideText list;
    for (int j : triggers_[size_t(art)]) {
        const SkillRecord& other = gameTables.ArtTable[size_t(j)];
        // Repeats are judged by the finished text, so two arts with the same chance, short name,
        // kind and power share one line.
        AddUniqueEntry(list, IntToWide(other[SkillField::TriggerChance]) + u"%  " + names_.artShort(j) + u" （" +
                                 SkillTypeText(other[SkillField::Kind]) + IntToWide(other[SkillField::Power]) +
                                 u"）");
    }
    return WithoutTrailingCrLf(list);
}
