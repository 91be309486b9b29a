#include "base/log.h"

#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <regex>

TEST(Log, ConsoleModeWritesUtf8)
{
    logToFile = false;
    testing::internal::CaptureStdout();
    writeLog("Play music %s\n", "music/3.mp3");
    writeLog("字符串%s解析为数字失败\n", "12x");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Play music music/3.mp3\n" + utf8(u8"字符串12x解析为数字失败\n"));
}

TEST(Log, ConsoleModeCutsLongTextAndShowsBadBytesEscaped)
{
    logToFile = false;
    std::string longText(30000, 'x');
    std::string badLine(20000, '\xFF');
    testing::internal::CaptureStdout();
    writeLog("%s", longText.c_str());
    writeLog("\xFF\xFF|\n"); // not GBK: shown escaped and the rest goes on
    writeLog("%s\n", badLine.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    std::string escapedLine;
    for (int i = 0; i < 20000; ++i)
        escapedLine += "\\xFF";
    EXPECT_EQ(out, std::string(20479, 'x') + "\\xFF\\xFF|\n" + escapedLine + "\n");
}

TEST(Log, TheConsoleWriterPrintsUtf8UncutWhateverTheLogMode)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    logToFile = true;
    openLogFile();
    const std::string longText(30000, 'x');
    testing::internal::CaptureStdout();
    writeConsole("最新的版本信息是 %s\n", "V3.40");
    writeConsole("%s|\n", longText.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    closeLogFile();
    logToFile = false;
    EXPECT_EQ(out, utf8(u8"最新的版本信息是 V3.40\n") + longText + "|\n");
    EXPECT_EQ(dir.read("output.log"), ""); // the log file gets none of it
}

TEST(Log, FileModeStampsOnlyLineStartsAndKeepsGbk)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    logToFile = true;
    openLogFile();
    writeLog("a");
    writeLog("b\n");
    writeLog("c\n");
    writeLog("中\n");
    closeLogFile();
    writeLog("after close\n"); // no file: nothing is written
    logToFile = false;

    std::string log = dir.read("output.log");
    std::regex expected("\\d\\d:\\d\\d:\\d\\d ab\n\\d\\d:\\d\\d:\\d\\d c\n\\d\\d:\\d\\d:\\d\\d \xD6\xD0\n");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST(Log, FileModeAppendsToAnExistingLog)
{
    TempDir dir;
    dir.write("output.log", "old line\n");
    ScopedChdir inDir(dir.path());
    logToFile = true;
    openLogFile();
    writeLog("new\n");
    closeLogFile();
    logToFile = false;
    std::string log = dir.read("output.log");
    EXPECT_EQ(log.rfind("old line\n", 0), 0u);
    EXPECT_NE(log.find(" new\n"), std::string::npos);
}
