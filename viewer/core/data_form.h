// The data forms without a window: each form builds its tabs (a label, whether
// the tab is shown, a grid) from `gameTables` through its header table, its
// field table and a row buffer, the way every data form fills a grid
// (grid_fill.h).  The windows (viewer/qt) show these tabs; viewer_run prints
// them.
//
// Numbers read from records are looked up through the checked accessors: a
// role, item or art number outside its table names nothing (an empty cell).
#pragma once

#include "grid.h"
#include "grid_fill.h"

#include "files/record_layouts.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FormTab {
    WideText label;
    bool shown = false;
    Grid grid;
    // The caption the tab shows: the label, "(", a count, ")", localised;
    // the count is the data rows unless the form counts otherwise.
    WideText caption;
};

class DataFormCore {
public:
    DataFormCore(const char16_t* title, int tabCount, bool fillsOnShow = true);
    virtual ~DataFormCore() = default;
    DataFormCore(const DataFormCore&) = delete;
    DataFormCore& operator=(const DataFormCore&) = delete;

    // The form's caption, localised.
    WideText Title() const;
    const char16_t* TitleText() const { return title_; }
    // Whether showing the form loads and fills it (every form but the talk
    // form, which waits for its load button).
    bool FillsOnShow() const { return fillsOnShow_; }
    // Every tab hidden (what showing the form starts with).
    void HideTabs();
    // Fills the header and field tables and every tab the form shows, in its
    // order.  False when the fill did not run (the tabs keep their content).
    virtual bool ShowAllData() = 0;

    std::vector<FormTab> tabs;

protected:
    // Shows tab `index` with `label` and starts its grid with the headers.
    Grid& startTab(int index, const WideText& label, const std::vector<WideText>& headers);
    // Ends a tab's fill: the clean-up, then the caption.
    void finishTab(int index, const FillSteps& steps);

private:
    const char16_t* title_;
    bool fillsOnShow_;
};

// The forms, by their class names; null for a name that is none.
std::unique_ptr<DataFormCore> MakeDataForm(const std::string& className);
// The class names of every data form, in the order of the main menu.
const std::vector<std::string>& DataFormNames();

// Decoded names of numbered records, decoded once per fill: a fill asks for a
// name as often as it likes and pays for each decoding once.  Empty for a
// number outside its table.
class NameCache {
public:
    NameCache();
    const WideText& role(long number);
    const WideText& item(long number);
    const WideText& itemDescription(long number);
    const WideText& art(long number);
    // A role's first five characters (the forms' short name).
    WideText roleShort(long number) { return FirstChars(role(number), 5); }
    WideText artShort(long number) { return FirstChars(art(number), 5); }
    // TalkCell of a talk number, decoded once per number and width.
    const WideText& talk(long number, int width);

private:
    using Slots = std::vector<std::optional<WideText>>;
    template <class Record>
    const WideText& lookup(Slots& slots, const std::vector<Record>& table, long number, int field, size_t width);
    Slots roles_, items_, descriptions_, arts_;
    std::map<std::pair<long, int>, WideText> talks_;
};

// The game's labels of family values 1-4 and sect values 1-9 (game texts);
// other values above 0 show their digits, 0 and below nothing.
WideText FamilyLabel(long value);
WideText SectLabel(long value);

// A role's team class: 3 at first, 1 when it is in `TeamList`, 2 (winning)
// when it is in `LeaveList`.
int TeamClass(long role);

// The art kind of a book's art (art field 32) when item field 25 is above 0
// and names an art, else -1.
long BookKind(const ItemRecord& book);

// "是", localised.
WideText YesText();
// v and "%" when v is above 0, else empty.
WideText PercentText(long value);
// The talk text of `number`, wrapped at `width`, when 0 < number <= the talk
// count; else empty.
WideText TalkCell(long number, int width);
// Entries joined by CR LF, an entry already present not added again.
void AddUniqueEntry(WideText& list, const WideText& entry);
// Removes one trailing CR LF.
WideText WithoutTrailingCrLf(WideText text);

// The arts an art's use can trigger: every art j (1 to count - 1) whose field
// 19 is the art, as j's field 20 "%  " j's short name " （" its kind j's
// power "）", joined by CR LF without repeats.
class TriggerIndex {
public:
    explicit TriggerIndex(NameCache& names);
    WideText TriggeredArts(long art);

private:
    NameCache& names_;
    std::vector<std::vector<int>> triggers_; // by art number
};
