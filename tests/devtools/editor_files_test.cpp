/*
 * Checks the two editor support files made from the global script tables: a plain keyword list,
 * and an XML completion file whose names are written as character references. The fixture fills
 * those tables with a few known rows inside a temporary folder. Tests then call the writers and
 * read the files back, or call the text builders directly. The tables and Language are shared by
 * the whole process, so what a test puts there has to be taken out again before the next one. The
 * last test loads the game's own tables instead of the small ones.
 */
#include "devtools/editor_files.h"

#include "base/text_encoding.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "script/velt_variable.h"
#include "world/bindings/script_bindings.h"
#include "world/bindings/system_functions.h"

#include "support/file_size_limit.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Fills the function slot of the struct table. The expected files depend on the names alone, so an
// empty member table is enough.
VELTVarTable noMembers(CVELTParser&, VELTArguments)
{
    return {};
}

// Two struct functions, five rows of the function table, two system
// variables and two constants, put back empty afterwards.
class ScriptTablesTest : public testing::Test {
protected:
    ScriptTablesTest()
    {
        // Names go in against their GBK order here and in the two tables below, so the expected
        // files show sorting and not the order of insertion.
        structFunctionMap = {{"S物品资料", noMembers}, {"S角色资料", noMembers}};
        systemFunctionTable = kRows;
        systemVariables.clear();
        systemVariables["S周目数"] = CVELTVariable();
        systemVariables["S所有轻功"] = CVELTVariable();
        constantValues = {{"物品旧船桨", 3}, {"角色贺伯", 1}};
    }
    ~ScriptTablesTest() override
    {
        structFunctionMap.clear();
        systemFunctionTable = {};
        systemVariables.clear();
        constantValues.clear();
        // The completion text test switches this global from case to case, and a leftover value of
        // 1 would turn later output into traditional characters.
        Language = 0;
    }

    // The last number of a row decides the parameter list in the completion file: 0 gives "()", 2
    // gives two numbered parameters, and -1 gives one placeholder for any number of them. The
    // middle number shows up in neither file. These rows are deliberately unsorted, because
    // functions keep their table order.
    static constexpr VELTFuncEntry kRows[] = {
        {"大小", 0, 1}, {"得失物品", 25, 2}, {"最大数", 22, -1}, {"本脚本第几次运行", 3, 0}, {"登记状态技能", 26, 4},
    };

    TempDir dir;
    // Needs dir.path(), so it has to be declared after dir. Members are destroyed in reverse,
    // which ends the stay in the folder before the folder object goes.
    ScopedChdir inDir{dir.path()};
};

// "&#xHHHH;" for every character outside ASCII of a UTF-8 text, decoded here
// without the program's converters.
std::string references(const char8_t* text)
{
    std::string out;
    const std::string bytes = utf8(text);
    // Takes ASCII and three-byte characters alone. Two-byte or four-byte sequences would be
    // misread, and the two bytes after a lead byte are read without a length check. Example: 大 is
    // E5 A4 A7, which gives 5 << 12 | 0x24 << 6 | 0x27 = 0x5927.
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // Three-byte sequences: every Chinese character of these names.
        const unsigned code = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(bytes[i + 1]) & 0x3Fu) << 6 |
                              (static_cast<unsigned char>(bytes[i + 2]) & 0x3Fu);
        char reference[16];
        // Three bytes carry 16 bits, so four hex digits are enough and "&#x5927;" with its
        // terminator takes 9 of the 16 bytes.
        snprintf(reference, sizeof reference, "&#x%04X;", code);
        out += reference;
        i += 3;
    }
    return out;
}

} // namespace

TEST_F(ScriptTablesTest, TheKeywordFileListsKeywordsStructsFunctionsVariablesAndConstants)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(writeKeywordFile());
    // Success is silent; a failed write prints a line, as the test with the size limit shows.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // GBK: 角 (BD C7) sorts before 物 (CE EF), 所 (CB F9) before 周 (D6 DC).
    EXPECT_EQ(dir.read("velt.txt"), "如果\n那么\n否则\n以及\n结束\n显示\n显示并换行\n对每一个\n从\n到\n之中的\n每当\n的时候\n"
                                    "S角色资料\nS物品资料\n"
                                    "大小\n得失物品\n最大数\n本脚本第几次运行\n登记状态技能\n"
                                    "S所有轻功\nS周目数\n"
                                    "角色贺伯\n物品旧船桨\n");
}

TEST_F(ScriptTablesTest, TheCompletionFileWritesCharacterReferencesAndParameterLists)
{
    ASSERT_TRUE(writeCompletionFile());
    const std::string keyWord = "\t\t<KeyWord name=\"";
    std::string expected =
        "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<NotepadPlus>\n\t<AutoComplete language=\"绛霓天书\">\n"
        "\t\t<Environment ignoreCase=\"no\" startFunc=\"(\" stopFunc=\")\" paramSeparator=\",\" terminal=\";\" />\n";
    // The fixed statement patterns come first, in this order. Bars, braces and dollar signs are
    // ASCII, so references() copies them unchanged.
    for (const char8_t* pattern :
         {u8"如果 |条件| 那么 |语句|", u8"如果 |条件| 那么 |语句| 否则 |语句|", u8"以及", u8"结束", u8"显示", u8"显示并换行",
          u8"对每一个 |集合| 之中的 $|变量| { |语句| }", u8"对每一个 |集合| 之中的 $|变量1|:$|变量2| { |语句| }",
          u8"对每一个 从 |数1| 到 |数2| 之中的 $|变量| { |语句| }", u8"每当 |条件| 的时候 { |语句| }"})
        expected += keyWord + references(pattern) + "\" />\n";
    expected += keyWord + "S" + references(u8"角色资料") + "(|$ID|)\" />\n";
    expected += keyWord + "S" + references(u8"物品资料") + "(|$ID|)\" />\n";
    expected += keyWord + references(u8"大小") + "(|&#x53C2;&#x6570;1|)\" />\n";
    expected += keyWord + references(u8"得失物品") + "(|&#x53C2;&#x6570;1, &#x53C2;&#x6570;2|)\" />\n";
    expected += keyWord + references(u8"最大数") + "(|&#x82E5;&#x5E72;&#x53C2;&#x6570;|)\" />\n";
    expected += keyWord + references(u8"本脚本第几次运行") + "()\" />\n";
    expected += keyWord + references(u8"登记状态技能") +
                "(|&#x53C2;&#x6570;1, &#x53C2;&#x6570;2, &#x53C2;&#x6570;3, &#x53C2;&#x6570;4|)\" />\n";
    // The closing tags follow the last function directly: system variables and constants go into
    // the keyword file but not into this one.
    expected += "\t</AutoComplete>\n</NotepadPlus>\n";
    EXPECT_EQ(dir.read("绛霓天书.xml"), expected);
}

TEST_F(ScriptTablesTest, BeforeTheScriptsAreSetUpOnlyTheFixedPartsAreListed)
{
    // Undoes the fixture's set-up, which has already run at this point.
    structFunctionMap.clear();
    systemFunctionTable = {};
    systemVariables.clear();
    constantValues.clear();
    EXPECT_EQ(keywordFileText(), "如果\n那么\n否则\n以及\n结束\n显示\n显示并换行\n对每一个\n从\n到\n之中的\n每当\n的时候\n");
    const std::string completion = completionFileText();
    // The last fixed pattern is followed at once by the closing tags, which shows that empty
    // tables add no entries.
    EXPECT_TRUE(completion.ends_with(references(u8"每当 |条件| 的时候 { |语句| }") +
                                     "\" />\n\t</AutoComplete>\n</NotepadPlus>\n"))
        << completion;
}

TEST_F(ScriptTablesTest, CompletionTextEscapesMarkupAndFollowsTheLanguage)
{
    struct Case {
        const char* name;
        std::string text;
        bool escape;
        int language;
        std::string expected;
    };
    // The double quote stays as it is even with escaping on. 绛 becomes 7EDB in simplified and 7D73
    // in traditional text, while 霓 is 9713 in both. The lone byte B0 announces a second byte that
    // is missing, so it is copied and nothing past the end is read.
    const Case cases[] = {
        {"markup escaped", "a'b&c<d>e\"", true, 0, "a&apos;b&amp;c&lt;d&gt;e\""},
        {"names keep markup bytes", "a'b&c<d>e", false, 0, "a'b&c<d>e"},
        {"simplified", "绛霓", true, 0, "&#x7EDB;&#x9713;"},
        {"traditional", "绛霓", true, 1, "&#x7D73;&#x9713;"},
        {"a lead byte at the end stays", "a\xB0", true, 0, "a\xB0"},
    };
    ASSERT_TRUE(openChineseConverters());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // completionText() gets no language argument, so the global has to be set before the call.
        Language = c.language;
        EXPECT_EQ(completionText(c.text, c.escape), c.expected);
    }
    closeChineseConverters();
}

TEST_F(ScriptTablesTest, AFileThatCannotBeWrittenIsLoggedAndTheOldOneStays)
{
    dir.write("velt.txt", "old keywords");
    dir.write("绛霓天书.xml", "old completion");
    // Makes the keyword file too large for the limit of 300 bytes: ten names of 6 bytes and ninety
    // of 7, line ends included, are 690 bytes from these constants alone.
    for (int i = 0; i < 100; ++i)
        constantValues["常量" + std::to_string(i)] = i;
    {
        // Room for the captured output, not for the files.
        ScopedFileSizeLimit full(300);
        ExpectLogged keywords("Cannot create velt.txt.");
        ExpectLogged completion("Cannot create 绛霓天书.xml.");
        testing::internal::CaptureStdout();
        EXPECT_FALSE(writeKeywordFile());
        EXPECT_FALSE(writeCompletionFile());
        // The log guards above expect the Chinese file name in the program's own encoding, while
        // standard output carries it as UTF-8.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Cannot create velt.txt.\n" + utf8(u8"Cannot create 绛霓天书.xml.\n"));
    }
    EXPECT_EQ(dir.read("velt.txt"), "old keywords");
    EXPECT_EQ(dir.read("绛霓天书.xml"), "old completion");
    // Two entries are the two old files, so a failed write leaves no partial or temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// With the game's own tables (the function rows as the program hands them
// down at start-up, the rest set up as the first script parse does), the
// files list every system function in table order with its parameters.
TEST(ScriptTablesOfTheGame, TheFilesListTheGamesSystemFunctions)
{
    TempDir dir;
    ScopedChdir inDir{dir.path()};
    dir.write(scriptRoot + "alias.velt", ""); // no other names for scripts
    systemFunctionTable = systemFunctionRows;
    resetScriptBindings();
    initScriptBindings();
    const std::string keywords = keywordFileText();
    size_t at = 0;
    for (const VELTFuncEntry& row : systemFunctionRows) {
        // The line ends on both sides make this match a whole line, not a part of a longer name.
        const size_t found = keywords.find("\n" + std::string(row.name) + "\n", at);
        ASSERT_NE(found, std::string::npos) << row.name;
        // Continues at the name just found, so the line end after it can serve as the one before
        // the next name. In "\nA\nB\n" A is found at 0, the search goes on from 1 and B is found
        // at 2. A name that stands before its predecessor is not found.
        at = found + 1;
    }
    EXPECT_NE(keywords.find("\nS角色受伤资料\n"), std::string::npos);
    EXPECT_NE(keywords.find("\nS所有可收队友\n"), std::string::npos);
    EXPECT_NE(keywords.find("\n银两ID\n"), std::string::npos);
    const std::string completion = completionFileText();
    EXPECT_NE(completion.find(references(u8"修改战场贴图") +
                              "(|&#x53C2;&#x6570;1, &#x53C2;&#x6570;2, &#x53C2;&#x6570;3, &#x53C2;&#x6570;4, "
                              "&#x53C2;&#x6570;5|)\" />\n"),
              std::string::npos);
    EXPECT_NE(completion.find(references(u8"战场数据修正") + "()\" />\n"), std::string::npos);
    // No fixture cleans up after this test, so it takes the game's tables out itself.
    resetScriptBindings();
    resetScriptState();
    systemFunctionTable = {};
}
