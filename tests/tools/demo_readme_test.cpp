// The demo README lists the names that the event sources may use, as the
// game's instruction table and extended table give them, so the two cannot
// drift apart; the project's README says how much of the engine the demo
// uses, counted here from the demo's sources.
#include "base/text_encoding.h"
#include "world/bindings/system_functions.h"
#include "world/events/event_extended.h"
#include "world/events/event_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Gives the file's bytes unchanged. A file that cannot be opened raises no error and gives an
// empty string, so callers notice it only through what they then fail to find.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string readmeText()
{
    return fileText(std::string(MIREL_DEMO_SOURCES) + "/README.md");
}

// The paragraph after the one that holds `marker`, its lines joined by blanks.
std::string listAfter(const std::string& readme, const std::string& marker)
{
    // The text is still unjoined here, so the marker must stand on one line of the README. A
    // failed search comes back as a sentence, which the caller's comparison then prints as the
    // reason.
    const size_t at = readme.find(marker);
    if (at == std::string::npos)
        return "no paragraph holds \"" + marker + "\"";
    const size_t start = readme.find("\n\n", at);
    if (start == std::string::npos)
        return "nothing follows \"" + marker + "\"";
    // For a last paragraph the inner find gives npos; the count stays huge after the subtraction
    // and substr stops at the end of the text.
    std::string list = readme.substr(start + 2, readme.find("\n\n", start + 2) - start - 2);
    std::replace(list.begin(), list.end(), '\n', ' ');
    return list;
}

TEST(DemoReadme, ListsEveryInstructionWithItsNameAndParameterCount)
{
    std::string expected;
    // Opcode 0 alone gets no comma before it, so its row has to come first for the text to read as
    // one list: "0 NAME 2, 1 NAME 0" and so on, closed by a full stop.
    for (const InstructionEntry& row : instructionTable)
        expected += (row.opcode ? ", " : "") + std::to_string(row.opcode) + " " + row.name + " " +
                    std::to_string(row.parameterCount);
    expected += ".";
    EXPECT_EQ(listAfter(readmeText(), "Names and parameter counts, by opcode"), expected)
        << "data/demo/README.md lists the instruction table (src/world/events/event_table.cpp)";
}

TEST(DemoReadme, ListsEverySubInstructionOfTheExtendedInstructionWithItsName)
{
    std::string expected;
    for (const ExtendedEntry& row : extendedTable)
        expected += (row.subInstruction ? ", " : "") + std::to_string(row.subInstruction) + " " + row.name;
    expected += ".";
    EXPECT_EQ(listAfter(readmeText(), "Sub-instruction names, by number"), expected)
        << "data/demo/README.md lists the extended table (src/world/events/event_extended.cpp)";
}

// The instructions the demo's event lists name (the first word of each
// instruction line; "op K" by its number).
std::set<std::string> instructionsTheDemoUses()
{
    std::set<std::string> used;
    std::istringstream lines(fileText(std::string(MIREL_DEMO_SOURCES) + "/events.txt"));
    for (std::string line; std::getline(lines, line);) {
        // Cuts the comment that a semicolon starts; without one, find gives npos and the whole
        // line stays.
        line = line.substr(0, line.find(';'));
        std::istringstream words(line);
        std::string first, second;
        // Blank lines, "event" lines and labels such as "loop:" name no instruction. back() is
        // reached only after a word was read, so it never sees an empty string.
        if (!(words >> first) || first == "event" || first.back() == ':')
            continue;
        if (first == "op" && words >> second) {
            // The number is used as an index, which relies on each row standing at the position of
            // its opcode. An instruction written both by number and by name then counts once. A
            // number outside the table leaves the word "op", which the test looks up like any
            // other name.
            const int opcode = std::stoi(second);
            if (opcode >= 0 && size_t(opcode) < std::size(instructionTable))
                first = instructionTable[size_t(opcode)].name;
        }
        used.insert(first);
    }
    return used;
}

// The system functions the demo's scripts call ("?S随机数(99)").
std::set<std::string> systemFunctionsTheDemoUses()
{
    std::string scripts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(MIREL_DEMO_SOURCES) + "/velt"))
        if (entry.is_regular_file())
            scripts += fileText(entry.path());
    std::set<std::string> used;
    for (const VELTFuncEntry& row : systemFunctionRows) {
        const std::string name = gbkToUtf8Escaped(row.name);
        // The bracket after the name keeps a function from counting where the script calls a
        // longer name that merely begins with it.
        if (std::regex_search(scripts, std::regex("\\?S" + name + "\\s*\\(")))
            used.insert(name);
    }
    return used;
}

// The kinds of a battle's own hook: those the battle calls
// (perBattleHook(battleNumber, "before_round") in src/battle), and those the
// demo writes (velt/battle/battle0001_run_before_round.velt).
std::set<std::string> battleHookKinds(const std::filesystem::path& folder, const std::regex& pattern)
{
    std::set<std::string> kinds;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // C++ sources are searched by content, everything else by its bare file name, so one
        // function serves both the calls and the demo's scripts.
        const std::string text =
            entry.path().extension() == ".cpp" ? fileText(entry.path()) : entry.path().filename().string();
        // Both patterns need the kind as their first group: battle0001_run_before_round.velt gives
        // "before_round".
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            kinds.insert((*it)[1].str());
    }
    return kinds;
}

TEST(DemoReadme, TheReadmeSaysHowMuchOfTheEngineTheDemoUses)
{
    const std::set<std::string> instructions = instructionsTheDemoUses();
    for (const std::string& name : instructions)
        EXPECT_TRUE(std::any_of(std::begin(instructionTable), std::end(instructionTable),
                                [&](const InstructionEntry& row) { return name == row.name; }))
            << name;
    const std::set<std::string> functions = systemFunctionsTheDemoUses();
    // Only calls spelled exactly like this are counted; one with another argument name or a line
    // break inside would lower the total.
    const std::set<std::string> hooks = battleHookKinds(std::string(MIREL_SOURCE_DIR) + "/src/battle",
                                                        std::regex(R"re(perBattleHook\(battleNumber, "([a-z_]+)"\))re"));
    const std::set<std::string> demoHooks = battleHookKinds(std::string(MIREL_DEMO_SOURCES) + "/velt/battle",
                                                            std::regex(R"(^battle[0-9]{4}_run_([a-z_]+)\.velt$)"));
    // Each demo hook must be among the battle's, or "so many of so many" would count strangers.
    for (const std::string& kind : demoHooks)
        EXPECT_TRUE(hooks.count(kind)) << kind << " is no hook the battle calls";
    // Unreadable sources or a pattern that has stopped matching would give tiny counts; these
    // floors stop the test before such numbers are asked of the README.
    ASSERT_GT(instructions.size(), 10u);
    ASSERT_GT(functions.size(), 5u);
    ASSERT_GT(hooks.size(), 5u);

    std::string readme = fileText(std::string(MIREL_SOURCE_DIR) + "/README.md");
    // The sentence may be wrapped anywhere in the README, so line ends become blanks before the
    // search.
    std::replace(readme.begin(), readme.end(), '\n', ' ');
    const std::string says = "it uses " + std::to_string(instructions.size()) + " of the " +
                             std::to_string(std::size(instructionTable)) + " event instructions, " +
                             std::to_string(functions.size()) + " of the " +
                             std::to_string(systemFunctionRows.size()) + " system functions and " +
                             std::to_string(demoHooks.size()) + " of the " + std::to_string(hooks.size()) +
                             " hooks a battle may have of its own";
    EXPECT_NE(readme.find(says), std::string::npos) << "README.md should say: " << says;
}

} // namespace
