// viewer_run FOLDER [--slot N] [--lang 1|2] tables|talk N [WIDTH]
//
// Runs the viewer's loading on a game folder without windows and prints what
// it found as tab-separated UTF-8 lines (a grid per command, header first);
// the messages the viewer would show go to standard error as "title: text".
//   tables       the layout, then one row per table: its name and its count
//   talk N       talk text N, decoded and localised; wrapped when WIDTH is given
// --slot N loads save slot N first; --lang sets the language for this run.
#include "game_loading.h"
#include "game_tables.h"
#include "grid_fill.h"
#include "talk_texts.h"
#include "text_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int usage()
{
    fprintf(stderr, "usage: viewer_run FOLDER [--slot N] [--lang 1|2] tables|talk N [WIDTH]\n");
    return 2;
}

bool parseNumber(const char* text, long& value)
{
    char* end = nullptr;
    value = strtol(text, &end, 10);
    return *text && end && *end == 0;
}

Grid tablesGrid()
{
    const GameTables& t = gameTables;
    Grid grid;
    StartGridFill(grid, {u"表", u"数量"});
    const std::pair<const char16_t*, size_t> rows[] = {
        {u"LayoutMode", size_t(t.LayoutMode)},
        {u"RoleTable", t.RoleTable.size()},
        {u"ItemTable", t.ItemTable.size()},
        {u"ArtTable", t.ArtTable.size()},
        {u"ShopTable", t.ShopTable.size()},
        {u"TeamList", t.TeamList.size()},
        {u"LeaveList", t.LeaveList.size()},
        {u"SuitList", t.SuitList.size()},
        {u"WeaponMatchList", t.WeaponMatchList.size()},
        {u"ArtMatchList", t.ArtMatchList.size()},
        {u"FormationList", t.FormationList.size()},
        {u"ComprehendList", t.ComprehendList.size()},
        {u"TalkCount", size_t(t.Talk.count())},
    };
    for (const auto& [name, count] : rows)
        AppendGridRow(grid, {name, IntToWide((long long)count)});
    return grid;
}

} // namespace

int main(int argc, char** argv)
{
    // The grids go to standard output; anything the engine's readers log goes
    // to standard error with the messages.
    const int gridOut = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    FILE* out = fdopen(gridOut, "w");
    if (!out)
        return 1;

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    const std::string folder = args[0];
    long slot = -1, language = 0;
    size_t at = 1;
    while (at + 1 < args.size() && args[at].rfind("--", 0) == 0) {
        long value;
        if (!parseNumber(args[at + 1].c_str(), value))
            return usage();
        if (args[at] == "--slot")
            slot = value;
        else if (args[at] == "--lang")
            language = value;
        else
            return usage();
        at += 2;
    }
    if (at >= args.size())
        return usage();

    DetectGameVersion(folder);
    if (language)
        gameTables.Language = int32_t(language);
    const GameDataResult loaded = LoadGameData();
    if (loaded == GameDataResult::NoLibrary)
        return 1;
    if (slot >= 0 && loaded == GameDataResult::Loaded)
        LoadSave(int32_t(slot));

    Grid grid;
    const std::string& command = args[at];
    if (command == "tables" && at + 1 == args.size()) {
        grid = tablesGrid();
    } else if (command == "talk" && (at + 2 == args.size() || at + 3 == args.size())) {
        long number, width = -1;
        const bool widthGiven = at + 3 == args.size();
        if (!parseNumber(args[at + 1].c_str(), number) || (widthGiven && !parseNumber(args[at + 2].c_str(), width)))
            return usage();
        const WideText text = width >= 0 ? GetTalkText(int32_t(number), int(width))
                                         : LocalizeText(ReadTalk(int32_t(number)), GameText);
        StartGridFill(grid, {u"序号", u"对话内容"});
        AppendGridRow(grid, {IntToWide(number), text});
    } else {
        return usage();
    }
    std::string tsv;
    {
        std::ostringstream stream;
        WriteGridTsv(grid, stream);
        tsv = stream.str();
    }
    fputs(tsv.c_str(), out);
    fclose(out);
    return loaded == GameDataResult::Loaded ? 0 : 3;
}
