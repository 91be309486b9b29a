/*
 * Checks the INI reader and writer by running CINIParser on small files in a temporary folder and
 * comparing its entries, its log and the files it leaves. The fixture makes that folder the
 * current directory, so the tests can use bare file names. An entry's key, value and comment share
 * one index in separate vectors. A change sets modified, which decides whether save() or the
 * destructor writes the file. Syntax errors go to standard output, where logOf catches them.
 */
#include "script/ini_parser.h"
#include "files/file_services.h"
#include "base/zyr_exception.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Log output of an action (the console log goes to standard output).
std::string logOf(const std::function<void()>& action)
{
    // Text still buffered from before the action must leave now, or it would land in the file and
    // pass for the action's output.
    fflush(stdout);
    int saved = dup(1);
    int file = open("ini_log.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 1);
    close(file);
    action();
    // The action's buffered output has to be flushed while descriptor 1 still points at the file;
    // after the next line it would go to the real standard output.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text = readFileBytes("ini_log.txt");
    unlink("ini_log.txt");
    return text;
}

class IniParser : public ::testing::Test {
protected:
    void SetUp() override
    {
        chdir_ = std::make_unique<ScopedChdir>(folder_.path());
        clearFileExistsCache();
    }
    void TearDown() override
    {
        chdir_.reset();
        clearFileExistsCache();
    }
    TempDir folder_;
    std::unique_ptr<ScopedChdir> chdir_;
};

TEST_F(IniParser, ReadsValuesCommentsAndWritesThemBackInOrder)
{
    folder_.write("a.ini", "Path = resource / font.ttf ;font\n; alone\nName = a b\nSize=12\nMoney=$5\nEmpty=\r\nLast=x");
    {
        CINIParser ini;
        ASSERT_EQ(ini.load("a.ini"), 0);
        // The line holding only a comment takes an entry of its own with an empty key, so Name is
        // at index 2, not 1.
        EXPECT_EQ(ini.keys, (std::vector<std::string>{"Path", "", "Name", "Size", "Money", "Empty", "Last"}));
        EXPECT_EQ(ini.getString("Path", "", ""), "resource/font.ttf");
        EXPECT_EQ(ini.comments[0], ";font");
        EXPECT_EQ(ini.getString("Name", "", ""), "ab");
        EXPECT_EQ(ini.getInt("Size", 0, ""), 12);
        EXPECT_EQ(ini.getString("Money", "", ""), "$5");
        EXPECT_EQ(ini.getString("Empty", "d", ""), "");
        EXPECT_EQ(ini.getString("Last", "", ""), "x");
        EXPECT_EQ(ini.getString("Name", "", "filled"), "ab");
        EXPECT_FALSE(ini.modified) << "filling in a comment does not count as a change";
        ini.save();
        EXPECT_EQ(folder_.read("a.ini").substr(0, 4), "Path") << "unchanged store is not written";
        ini.setInt("Size", 14, "size");
        ini.setString("New", "v", "new key");
        EXPECT_TRUE(ini.modified);
    }
    // No save() follows the two changes: the destructor has written the file at the end of the
    // block. The comment filled in for Name, which did not count as a change, goes out with them.
    EXPECT_EQ(folder_.read("a.ini"), "Path=resource/font.ttf \t\t;font\n; alone\nName=ab \t\t;filled\nSize=14 \t\t;size\n"
                                     "Money=$5\nEmpty=\nLast=x\nNew=v \t\t;new key\n");
    CINIParser again;
    EXPECT_EQ(again.load("a.ini"), 0);
    EXPECT_EQ(again.getInt("Size", 0, ""), 14);
    EXPECT_EQ(again.getString("New", "", ""), "v");
    EXPECT_EQ(again.getInt("Missing", -3, "default"), -3);
    EXPECT_TRUE(again.hasKey("Missing"));
    // Asking for Missing added it as an entry; clearing the flag keeps the destructor from writing
    // it to a.ini.
    again.modified = false;
}

TEST_F(IniParser, SyntaxErrorsAreLoggedWithTheirPosition)
{
    struct Case {
        const char* text;
        const char8_t* log;
    };
    const Case cases[] = {
        {"a=1\n\nb=2\n", u8"语法错误(#4114)：bad.ini 行3 列1：需要赋值语句。\n"},
        {"a 1\n", u8"语法错误(#4114)：bad.ini 行1 列4：需要赋值语句。\n"},
        {"a=1 2\n", u8"语法错误(#4125)：bad.ini 行1 列6：需要回车。\n"},
        {"a=\"x\"\n", u8"语法错误(#4114)：bad.ini 行1 列6：需要赋值语句。\n"},
        {"a\n", u8"语法错误(#4114)：bad.ini 行2 列1：需要赋值语句。\n"},
        {"a=", u8"语法错误(#4114)：bad.ini 行1 列3：需要赋值语句。\n"},
        {"a=b 'x\n", u8"语法错误(#4108)：bad.ini 行1 列7：行连接符'之后要接回车。\n"},
    };
    for (const Case& c : cases) {
        folder_.write("bad.ini", c.text);
        CINIParser ini;
        int result = 0;
        LogComparedInFull compared;
        EXPECT_EQ(logOf([&] { result = ini.load("bad.ini"); }), utf8(c.log)) << c.text;
        EXPECT_EQ(result, 1);
    }
    CINIParser partial;
    folder_.write("bad.ini", "a=1\nb=2\nc=1 2\n");
    ExpectLogged third("语法错误(#4125)：bad.ini 行3 列6：需要回车。");
    logOf([&] { partial.load("bad.ini"); });
    EXPECT_EQ(partial.keys.size(), 2u) << "lines before the error stay";
    CINIParser missing;
    EXPECT_EQ(missing.load("none.ini"), 1);
}

TEST_F(IniParser, TruncatedFilesLoadOrFailCleanly)
{
    const std::string text = "Path = resource / font.ttf ;font\n; alone\nName=\"x\nSize=12 '\nMore=1\n";
    ExpectLogged syntax("：cut.ini 行");
    // Cut 0 gives the empty file and the last cut the whole text; between them, cuts fall inside
    // the open quotation and right after the line joiner.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        folder_.write("cut.ini", text.substr(0, cut));
        CINIParser ini;
        int result = -1;
        logOf([&] { result = ini.load("cut.ini"); });
        EXPECT_TRUE(result == 0 || result == 1) << cut;
        EXPECT_EQ(ini.keys.size(), ini.values.size());
        EXPECT_FALSE(ini.modified);
    }
}

TEST_F(IniParser, WhatSaveWritesLoadReadsBackTheSame)
{
    struct Case {
        const char* value;
        const char* comment;
    };
    // Values as setString and setInt leave them: empty, negative, dotted, dashed, paths, GBK.
    const Case cases[] = {
        {"", "c"},        {"", ";c"},    {"", ""},      {"-3", ""},        {"-3", "negative"},
        {"12", "size"},   {"$5", ""},    {"-", "c"},    {"0", ""},         {"1.5", ""},
        {"V3.30", ""},    {"a-b", ""},   {"12ab", ""},  {"x", ";;twice"}, {"resource/font.ttf", "font"},
        {"中文", "名字"},
    };
    {
        CINIParser ini;
        ini.path = "round.ini";
        for (size_t i = 0; i < std::size(cases); ++i)
            ini.setString("k" + std::to_string(i), cases[i].value, cases[i].comment);
        ini.save();
    }
    CINIParser again;
    std::string log = logOf([&] { EXPECT_EQ(again.load("round.ini"), 0); });
    EXPECT_EQ(log, "") << folder_.read("round.ini");
    ASSERT_EQ(again.keys.size(), std::size(cases)) << folder_.read("round.ini");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string comment = cases[i].comment;
        EXPECT_EQ(again.values[i], cases[i].value);
        // The semicolon is part of the comment once it is read back: "c" returns as ";c", while
        // ";c", ";;twice" and an empty comment return unchanged.
        EXPECT_EQ(again.comments[i], comment.empty() || comment[0] == ';' ? comment : ";" + comment);
    }
}

TEST_F(IniParser, SaveGoesThroughAUniqueTemporaryFile)
{
    // A file that happens to have the name "<path>.tmp" is not the writer's.
    folder_.write("a.ini.tmp", "someone else's");
    CINIParser ini;
    ini.path = "a.ini";
    ini.setString("a", "1", "");
    ini.save();
    EXPECT_EQ(folder_.read("a.ini"), "a=1\n");
    EXPECT_EQ(folder_.read("a.ini.tmp"), "someone else's");
}

TEST_F(IniParser, SaveFailureThrowsAndLeavesNoTemporaryFile)
{
    CINIParser ini;
    ini.path = "no_such_folder/x.ini";
    ini.setString("a", "1", "");
    try {
        ini.save();
        ADD_FAILURE() << "saving into a missing folder must fail";
    } catch (ZYR_Exception& error) {
        EXPECT_EQ(error.errorNumber(), 4);
        EXPECT_STREQ(error.message(), "Open no_such_folder/x.ini error!");
    }
    // The entry is still unsaved; with the flag set, the destructor would try to write into the
    // missing folder again.
    ini.modified = false;
}

} // namespace
