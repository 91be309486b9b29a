/*
 * Reads C++ sources as plain text, line by line, collects the classes that derive from ZYR_Object
 * and the places that make a shared widget, and compares them with what pictures recorded.
 * panelsInCode has to run first: its result carries the class tree that panelsOfPicture climbs and
 * the source lines that isOffTheTour searches. panelTourGaps reports whatever is missing from the
 * set it is given, so that set has to be the union over all pictures. Panels are matched as
 * strings throughout, so both sides must spell class, path and line number alike.
 */
#include "screen_panels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// The plain object a screen builds its page on and the widgets that many
// screens make for menus and boxes of their own: the list names each place
// that makes one instead of the class.
const std::vector<std::string> kSharedWidgets = {"ZYR_Object", "CObjMenu", "CObjMsgBox", "CObjListBox",
                                                 "CObjTextView"};

// Matches the exact name only: a class derived from CObjMenu is no shared widget and is listed as
// a class of its own.
bool isSharedWidget(const std::string& name)
{
    return std::find(kSharedWidgets.begin(), kSharedWidgets.end(), name) != kSharedWidgets.end();
}

struct SourceLine {
    std::string file; // under src/, as the runner names it
    // Counted from 1. It becomes part of a widget's panel name, so it must agree with the number
    // the picture's file gives for the same place.
    int number;
    std::string text;
};

// Reads the .cpp and .h files below the folder into one flat list. A folder that does not exist
// makes the directory iterator throw; a file that cannot be opened adds no lines.
std::vector<SourceLine> sourceLines(const std::string& sourceRoot)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sourceRoot))
        if (entry.is_regular_file() && (entry.path().extension() == ".cpp" || entry.path().extension() == ".h"))
            files.push_back(entry.path());
    // The directory iterator promises no order. Sorting makes each run alike, including which
    // declaration wins when two classes share a name.
    std::sort(files.begin(), files.end());
    std::vector<SourceLine> lines;
    for (const fs::path& path : files) {
        std::ifstream in(path);
        const std::string file = fs::relative(path, sourceRoot).generic_string();
        int number = 0;
        for (std::string text; std::getline(in, text);)
            lines.push_back({file, ++number, text});
    }
    return lines;
}

// The class and every class of the object tree it derives from.
void classAndBases(const std::string& name, const std::map<std::string, std::vector<std::string>>& bases,
                   std::set<std::string>& found, int depth = 0)
{
    const auto at = bases.find(name);
    // A name without an entry ends the climb and leaves nothing in `found`, so with
    // PanelsInCode::bases only classes of the object tree are collected. The failed insert stops a
    // second climb through a class reached by two ways.
    if (at == bases.end() || depth > 20 || !found.insert(name).second)
        return;
    for (const std::string& base : at->second)
        classAndBases(base, bases, found, depth + 1);
}

// The classes a line declares with the classes they derive from
// ("class A final : public B, public C {").
bool declaredClass(const std::string& text, std::string& name, std::vector<std::string>& bases)
{
    // The character after the colon may not be another colon, which keeps a qualified name such as
    // "class A::B" from being read as A with a base list. The list ends at "{", ";" or the end of
    // the line.
    static const std::regex declared(R"(\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:([^:{][^{;]*))");
    static const std::regex base(R"(^\s*(?:(?:public|protected|private)\s+)?(?:virtual\s+)?([\w:]+))");
    std::smatch match;
    // Every source line comes through here, so the plain searches spare most of them the slower
    // regex.
    if ((text.find("class ") == std::string::npos && text.find("struct ") == std::string::npos) ||
        !std::regex_search(text, match, declared))
        return false;
    name = match[1];
    bases.clear();
    const std::string list = match[2];
    // For "class A final : public B, public C {" the list is " public B, public C ", 20
    // characters. The first comma is at 9 and gives B; from 10 on there is none, so min() yields
    // 20 and gives C, and `from` becomes 21, which ends the loop.
    for (size_t from = 0; from <= list.size();) {
        const size_t comma = std::min(list.find(',', from), list.size());
        std::smatch one;
        // The match keeps iterators into the string it searched, so the part has to be a named
        // string that is still alive when one[1] is read.
        const std::string part = list.substr(from, comma - from);
        if (std::regex_search(part, one, base))
            bases.push_back(one[1]);
        from = comma + 1;
    }
    return true;
}

// Whether the class derives from ZYR_Object, however deep.
bool inObjectTree(const std::string& name, const std::map<std::string, std::vector<std::string>>& bases, int depth = 0)
{
    const auto at = bases.find(name);
    // A class without a base list has no entry and ends the climb. The depth limit ends one that
    // would run in circles, which can come up because classes are told apart by name alone.
    if (at == bases.end() || depth > 20)
        return false;
    for (const std::string& base : at->second)
        if (base == "ZYR_Object" || inObjectTree(base, bases, depth + 1))
            return true;
    return false;
}

} // namespace

PanelsInCode panelsInCode(const std::string& sourceRoot)
{
    const std::vector<SourceLine> lines = sourceLines(sourceRoot);
    // Every class with the classes it derives from first: the tree is what
    // derives from ZYR_Object, however deep.
    std::map<std::string, std::vector<std::string>> bases;
    for (const SourceLine& line : lines) {
        std::string name;
        std::vector<std::string> derivedFrom;
        if (declaredClass(line.text, name, derivedFrom))
            bases[name] = derivedFrom;
    }
    PanelsInCode code;
    for (const auto& [name, derivedFrom] : bases)
        if (inObjectTree(name, bases)) {
            // Shared widgets stay in the tree although they are no panels as classes: without them
            // classAndBases could not climb through a widget to the classes above it.
            code.bases[name] = derivedFrom;
            if (!isSharedWidget(name))
                code.panels.push_back(name);
        }
    // Each place that makes a shared widget: by new, as a local object or
    // through make_unique (where the widget would take make_unique's place
    // as its maker: the tour then shows it nowhere, and says so).
    for (const std::string& widget : kSharedWidgets) {
        // The third form wants the start of the line or a character other than a word character or
        // colon before the name, so a longer name that merely ends in the widget's does not count.
        const std::regex made("(?:\\bnew\\s+" + widget + "\\s*\\(|make_unique<" + widget + ">|(?:^|[^\\w:])" +
                              widget + "\\s+\\w+\\s*[({;])");
        for (const SourceLine& line : lines)
            if (line.text.find(widget) != std::string::npos && std::regex_search(line.text, made)) {
                const std::string panel = widget + " " + line.file + ":" + std::to_string(line.number);
                code.panels.push_back(panel);
                // Kept because the rows of panelsOffTheTour name a place by its wording, while the
                // panel's name holds only the number.
                code.lineText[panel] = line.text;
            }
    }
    std::sort(code.panels.begin(), code.panels.end());
    return code;
}

std::set<std::string> panelsOfPicture(const std::string& panelsFile, const PanelsInCode& code)
{
    std::set<std::string> shown;
    std::ifstream in(panelsFile);
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, line.find(' '));
        // The whole line is kept, place included, since it has to equal an entry such as "CObjMenu
        // screens/menus/item_transactions.cpp:179".
        if (isSharedWidget(name)) {
            shown.insert(line);
            continue;
        }
        std::set<std::string> kinds;
        classAndBases(name, code.bases, kinds);
        if (kinds.empty())
            shown.insert(name); // a class the list does not know
        for (const std::string& kind : kinds)
            if (!isSharedWidget(kind))
                shown.insert(kind);
    }
    // A plain object without the place that made it names no panel.
    shown.erase("ZYR_Object");
    // Only the plain object is dropped when its place is missing. A bare "CObjMenu" stays in the
    // set, and panelTourGaps reports it as unknown to the list.
    return shown;
}

const std::map<std::string, std::string>& panelsOffTheTour()
{
    // A key without ": " is a class and must equal the panel's name; otherwise the first ": "
    // parts class and file from a piece of the source line. Each row must match a panel of the
    // code, or panelTourGaps reports it.
    static const std::map<std::string, std::string> table = {
        {"CObjTimer", "a timer: never drawn"},
        {"CObjWait", "the object of a key wait: it takes the focus and draws nothing"},
        {"CObjRoundBox", "no screen of the game makes one"},
        {"ZYR_Object game/startup.cpp: ScreenRoot =", "the screen root, under everything: no panel of its own"},
        {"ZYR_Object battle/replays/replay_control.cpp: holder = new",
         "the object whose loop holds a paused replay: never shown, it draws nothing"},
        {"CObjMsgBox battle/bindings/battle_bindings.cpp: CObjMsgBox box(",
         "the battle scripts' 吃药并显示, which no script of the demo calls (its medicines are eaten through the "
         "item menu)"},
        {"CObjMsgBox battle/commands/action_effects.cpp: CObjMsgBox box(",
         "the talk that tells of a stolen art or talent: no art of the demo steals"},
        {"CObjMsgBox world/bindings/system_functions.cpp: CObjMsgBox> dialogue(",
         "the scripts' 显示消息 with a text of its own and a portrait: the demo's scripts show talk texts by number "
         "(the town's first visit)"},
        {"CObjMenu battle/screens/command_menu.cpp: CObjMenu strike(",
         "the choice of a blow with all the charge, offered only when the attacker's charge has passed 9: no "
         "picture of the road's fights is taken at such a blow"},
        {"CObjMenu battle/screens/command_menu.cpp: CObjMenu which(",
         "the choice of the worn weapon's own art, offered only when the weapon carries one: the lead's weapons on "
         "the road carry none (the refusal of key 0, battle-refusal)"},
        {"CObjMenu battle/screens/item_menus.cpp: CObjMenu list(",
         "the battle's list of inner or light arts to change to, after 运功: the command is greyed for the road's "
         "lead (battle-inner)"},
        {"CObjMsgBox battle/screens/item_menus.cpp: CObjMsgBox title(", "the caption of that list"},
        {"CObjMsgBox screens/menus/panel_item.cpp: box.reset(",
         "the smithy's chooser of what to forge with: the smith forges only for a lead of more than 5,000 most "
         "life, which the demo's lead never has (smithy-refusal)"},
        {"CObjRoleActionAni", "a battle role's move, figures without text: no panel, chooser, dialog or box"},
        {"CObjSkillAni", "an art's effect in battle, figures without text: no panel, chooser, dialog or box"},
        {"CObjMsgBox world/rules/role_growth.cpp: CObjMsgBox box(",
         "the talk of the lead's talent growing, from level 60 of the first playthrough on: past the demo's road"},
    };
    return table;
}

bool isOffTheTour(const std::string& panel, const std::string& entry, const PanelsInCode& code)
{
    // For "CObjMenu battle/screens/command_menu.cpp: CObjMenu strike(" the colon is at 40. A panel
    // of that file has its last colon at 40 too, before the line number, so the first 40
    // characters are compared and "CObjMenu strike(" is looked for in the panel's source line.
    const size_t colon = entry.find(": ");
    if (colon == std::string::npos)
        return panel == entry;
    const size_t line = panel.rfind(':');
    const auto text = code.lineText.find(panel);
    return line != std::string::npos && panel.compare(0, line, entry, 0, colon) == 0 && line == colon &&
           text != code.lineText.end() && text->second.find(entry.substr(colon + 2)) != std::string::npos;
}

std::vector<std::string> panelTourGaps(const PanelsInCode& code, const std::set<std::string>& shown)
{
    const std::map<std::string, std::string>& off = panelsOffTheTour();
    const std::set<std::string> listed(code.panels.begin(), code.panels.end());
    std::vector<std::string> gaps;
    std::set<std::string> offEntriesFound;
    for (const std::string& panel : code.panels) {
        // The first matching row in key order is the one counted as found. One row may excuse
        // several panels, when several lines of its file hold the same wording.
        const auto entry = std::find_if(off.begin(), off.end(),
                                        [&](const auto& row) { return isOffTheTour(panel, row.first, code); });
        if (entry == off.end()) {
            if (!shown.count(panel))
                gaps.push_back(panel + " is shown on no picture of the tour");
            continue;
        }
        // Noted even if a picture shows the panel, so that such a row is reported once, as shown
        // after all, and not also as gone from the code.
        offEntriesFound.insert(entry->first);
        if (shown.count(panel))
            gaps.push_back(panel + " is off the tour (" + entry->second + "), but a picture shows it");
    }
    for (const auto& [entry, reason] : off)
        if (!offEntriesFound.count(entry))
            gaps.push_back(entry + " is off the tour (" + reason + "), but the code no longer has it");
    for (const std::string& panel : shown)
        if (!listed.count(panel))
            gaps.push_back(panel + " is shown on a picture, but the list from the code does not know it");
    return gaps;
}
