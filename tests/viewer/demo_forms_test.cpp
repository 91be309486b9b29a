// Every data form on the demo game, through viewer_run, against an
// independent reader of the demo's sources (demo_tables.py).
#include "support/viewer_fixture.h"

#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Runs each form in a process of its own and reads what it prints. The demo folder is shared by
// the tests of the suite, so a test must leave it unchanged.
class DemoForms : public ::testing::Test {
protected:
    // The demo folder, built once for the suite.
    static void SetUpTestSuite()
    {
        // Held by pointer so that TearDownTestSuite can delete the folder, rather than the end of
        // the program.
        folder = std::make_unique<TempDir>();
        const ProgramResult built =
            runProgram({MIREL_DEMO_BUILDER, MIREL_DEMO_SOURCES, folder->file("demo")}, folder->path());
        ASSERT_EQ(built.exitStatus, 0) << built.output;
    }
    static void TearDownTestSuite() { folder.reset(); }

    static ProgramResult form(const std::string& name)
    {
        return runProgram({MIREL_VIEWER_RUN, folder->file("demo"), "form", name}, ".");
    }
    // The tab captions a form prints.
    static std::vector<std::string> captions(const ProgramResult& result)
    {
        // A caption line starts with "# "; the mark is cut off and the other lines are skipped.
        std::vector<std::string> found;
        for (const std::string& line : linesOf(result.output))
            if (line.rfind("# ", 0) == 0)
                found.push_back(line.substr(2));
        return found;
    }

    static std::unique_ptr<TempDir> folder;
};

std::unique_ptr<TempDir> DemoForms::folder;

std::vector<std::string> split(const std::string& text, char separator)
{
    // Starting with one part means that an empty text gives one empty string. Two separators in a
    // row give an empty part, so the cells keep their column positions.
    std::vector<std::string> parts(1);
    for (char c : text)
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    return parts;
}

} // namespace

TEST_F(DemoForms, EveryFormFillsWithoutAMessage)
{
    const std::map<std::string, size_t> tabs = {
        {"TfrmRenWu", 3}, {"TfrmTianFu", 3}, {"TfrmMiJi", 9},  {"TfrmZhuangBei", 5}, {"TfrmYao", 3},
        {"TfrmAnQi", 1},  {"TfrmShop", 1},   {"TfrmMagic", 10}, {"TfrmMatch", 4},    {"TfrmZhenFa", 1},
        {"TfrmZuHe", 1},  {"TfrmTalk", 1},   {"TfrmBaoDian", 9},
    };
    for (const auto& [name, count] : tabs) {
        SCOPED_TRACE(name);
        const ProgramResult result = form(name);
        EXPECT_EQ(result.exitStatus, 0);
        // Fatal, because captions(result)[0] below needs at least one printed caption.
        ASSERT_FALSE(result.output.empty());
        EXPECT_EQ(result.output.rfind("# ", 0), 0u) << result.output.substr(0, 200); // no message first
        EXPECT_EQ(captions(result).size(), count);
        // The first tab of every form has rows on the demo.
        EXPECT_EQ(captions(result)[0].find("(0)"), std::string::npos) << captions(result)[0];
    }
}

TEST_F(DemoForms, TheCaptionsAndCellsAgreeWithAnIndependentReader)
{
    const ProgramResult expected = runPython("demo_tables.py", {MIREL_DEMO_SOURCES});
    ASSERT_EQ(expected.exitStatus, 0) << expected.output;
    std::string current;
    std::map<std::string, std::vector<std::string>> wanted;
    std::vector<std::vector<std::string>> cells;
    bool inCells = false;
    for (const std::string& line : linesOf(expected.output)) {
        // The reader prints "FORM name" followed by that form's captions, then CELLS and the lines
        // with single values. Once CELLS is seen, the rest goes to cells.
        if (line == "CELLS")
            inCells = true;
        else if (inCells)
            cells.push_back(split(line, ' '));
        else if (line.rfind("FORM ", 0) == 0)
            current = line.substr(5);
        else
            wanted[current].push_back(line);
    }
    // Guards the loop below, which would pass without comparing anything if the reader had printed
    // no form.
    ASSERT_EQ(wanted.size(), 5u);
    for (const auto& [name, list] : wanted)
        EXPECT_EQ(captions(form(name)), list) << name;

    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(captions(form("TfrmTianFu"))[0], "全部人物(" + cells[0][2] + ")");
    // The steal target: the row of the art under 偷取目标.
    const std::vector<std::string> lines = linesOf(form("TfrmMagic").output);
    const std::vector<std::string> header = split(lines[1], '\t');
    // Looked up by its header, since removed uniform columns would shift a fixed number. A missing
    // header gives header.size(), which the next check refuses.
    const size_t steal = size_t(std::find(header.begin(), header.end(), "偷取目标") - header.begin());
    ASSERT_LT(steal, header.size());
    bool found = false;
    for (const std::string& line : lines) {
        const std::vector<std::string> row = split(line, '\t');
        // The length is checked first because captions and short lines are among the lines too.
        if (row.size() > steal && row[1] == cells[1][2]) {
            EXPECT_EQ(row[steal], cells[1][3]);
            found = true;
            break;
        }
    }
    EXPECT_TRUE(found);
}
