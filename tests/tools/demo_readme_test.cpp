// The demo README lists the names that the event sources may use, as the
// game's instruction table and extended table give them, so the two cannot
// drift apart.
#include "world/events/event_extended.h"
#include "world/events/event_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readmeText()
{
    std::ifstream file(std::string(MIREL_DEMO_SOURCES) + "/README.md", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The paragraph after the one that holds `marker`, its lines joined by blanks.
std::string listAfter(const std::string& readme, const std::string& marker)
{
    const size_t at = readme.find(marker);
    if (at == std::string::npos)
        return "no paragraph holds \"" + marker + "\"";
    const size_t start = readme.find("\n\n", at);
    if (start == std::string::npos)
        return "nothing follows \"" + marker + "\"";
    std::string list = readme.substr(start + 2, readme.find("\n\n", start + 2) - start - 2);
    std::replace(list.begin(), list.end(), '\n', ' ');
    return list;
}

TEST(DemoReadme, ListsEveryInstructionWithItsNameAndParameterCount)
{
    std::string expected;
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

} // namespace
