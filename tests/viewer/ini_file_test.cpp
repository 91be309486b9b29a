// The settings file dorv.ini.
#include "support/viewer_fixture.h"

#include "ini_file.h"

#include <gtest/gtest.h>


// Runs IniFile against real files in a temporary folder. A read falls back to the caller's default
// when the key is not found or its value does not parse as an integer. A write reaches the file at
// once and returns whether it was saved; after a failed one the object still answers with the new
// value.
TEST(IniFileTest, ReadsIntegersWithTheirDefault)
{
    TempDir folder;
    folder.write("dorv.ini", "; viewer\r\n[setup]\r\n Language = 2 \r\nHex=$1F\r\nWord=two\r\nBig=99999999999\r\n"
                             "[Game]\r\nPath=/games/mirel\r\n");
    IniFile ini(folder.file("dorv.ini"));
    EXPECT_EQ(ini.ReadInteger("Setup", "Language", 1), 2);
    EXPECT_EQ(ini.ReadInteger("SETUP", "language", 1), 2);
    // A leading $ marks hexadecimal: 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger("Setup", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Setup", "Word", 7), 7);
    // 99999999999 does not fit a 32-bit integer, so the default comes back, not a truncated
    // number.
    EXPECT_EQ(ini.ReadInteger("Setup", "Big", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Setup", "Missing", 4000), 4000);
    EXPECT_EQ(ini.ReadInteger("Game", "Language", 1), 1); // another section
    EXPECT_EQ(ini.ReadString("Game", "Path", ""), "/games/mirel");

    IniFile missing(folder.file("none.ini"));
    EXPECT_EQ(missing.ReadInteger("Setup", "Language", 1), 1);
}

TEST(IniFileTest, EachWriteIsSavedAndKeepsTheOtherLines)
{
    TempDir folder;
    const std::string before = "; comment\r\n[Setup]\r\nLanguage=1\r\nStealAttack=4000\r\n\r\n[Other]\r\nx=1\r\n";
    folder.write("dorv.ini", before);
    IniFile ini(folder.file("dorv.ini"));
    ASSERT_TRUE(ini.WriteInteger("Setup", "Language", 2));
    EXPECT_EQ(folder.read("dorv.ini"),
              "; comment\r\n[Setup]\r\nLanguage=2\r\nStealAttack=4000\r\n\r\n[Other]\r\nx=1\r\n");
    ASSERT_TRUE(ini.WriteString("Setup", "StealAttackMax", "5999"));
    // A line feed inside a value would break the line in two, so it is stored as a blank.
    ASSERT_TRUE(ini.WriteString("Game", "Path", "/a\nb"));
    EXPECT_EQ(folder.read("dorv.ini"),
              "; comment\r\n[Setup]\r\nLanguage=2\r\nStealAttack=4000\r\nStealAttackMax=5999\r\n"
              "\r\n[Other]\r\nx=1\r\n\r\n[Game]\r\nPath=/a b\r\n");
    // A new file.
    IniFile fresh(folder.file("new.ini"));
    ASSERT_TRUE(fresh.WriteInteger("Setup", "Language", 2));
    // A new file gets plain \n line ends, while the existing one above kept its \r\n.
    EXPECT_EQ(folder.read("new.ini"), "[Setup]\nLanguage=2\n");
    EXPECT_EQ(IniFile(folder.file("new.ini")).ReadInteger("Setup", "Language", 1), 2);
}

TEST(IniFileTest, AnUnwritableFileIsReportedAndTheValueHoldsForTheRun)
{
    // The settings file's folder is a plain file: nothing can be made there.
    TempDir folder;
    folder.write("blocker", "not a folder");
    IniFile ini(folder.file("blocker/dorv.ini"));
    EXPECT_FALSE(ini.WriteInteger("Setup", "Language", 2));
    EXPECT_FALSE(ini.lastError().empty());
    EXPECT_EQ(ini.ReadInteger("Setup", "Language", 1), 2);
    EXPECT_EQ(folder.read("blocker"), "not a folder");
}
