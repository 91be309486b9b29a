/*
 * Checks what the log writes in console mode and in file mode, and which finished lines a sink
 * receives. The mode is the global logToFile, so the tests set it themselves and those that turn
 * it on put it back to false. The file tests change into a temporary directory before opening the
 * log, because output.log is created relative to the current directory. The sink tests put the
 * previous sink back, since their own one writes into a local vector.
 */
#include "base/base_seams.h"
#include "base/log.h"

#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <regex>

// The literals are GBK bytes, so the expected Chinese text goes through utf8() to show that the
// console output was converted.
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
    // No line end here: after the cut at 20479 characters the next message follows directly on the
    // same line.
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
    // The limit counts the text before escaping: the 20000 bad bytes stay below 20479 and are all
    // shown, although they grow to 80000 characters.
    EXPECT_EQ(out, std::string(20479, 'x') + "\\xFF\\xFF|\n" + escapedLine + "\n");
}

TEST(Log, TheConsoleWriterPrintsUtf8UncutWhateverTheLogMode)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    // File mode is on with an open log, so output on stdout shows that the console writer ignores
    // the mode.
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
    // The first two calls make one line with one stamp, "ab". The match covers the whole file, so
    // text written after the close would fail it; D6 D0 are the GBK bytes of 中.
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

TEST(Log, TheSinkGetsWholeLinesAtTheHighestLevelOfTheirPiecesAndTheTextStaysAsItIs)
{
    std::vector<std::pair<LogLevel, std::string>> lines;
    const auto record = [&lines](LogLevel level, const std::string& line) { lines.emplace_back(level, line); };
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file" : "console");
        lines.clear();
        TempDir dir;
        ScopedChdir inDir(dir.path());
        logToFile = toFile;
        openLogFile();
        LogSink before = setLogSink(record);
        testing::internal::CaptureStdout();
        // Three calls at Info, Warning and Info form one line, which reaches the sink as a
        // Warning. The text after its line end starts a new line at Info again.
        writeLog("Pack %s: ", "a.pak");
        logWarning("entry %d runs past the end", 3);
        writeLog(".\nEnter scene 4.\n");
        // One call with two line ends gives the sink two lines, both at Error.
        logError("一\n二\n");
        // A bare line end counts as an empty line of its own, at Info and not at the level of the
        // error before it.
        writeLog("\n");
        logWarning("no end of line");
        const std::string out = testing::internal::GetCapturedStdout();
        closeLogFile();
        logToFile = false;
        // The line waiting for its end goes to the sink being replaced.
        setLogSink(before);

        // The sink's text is compared with plain GBK literals, while the console text below is
        // compared as UTF-8.
        const std::vector<std::pair<LogLevel, std::string>> expected = {
            {LogLevel::Warning, "Pack a.pak: entry 3 runs past the end."},
            {LogLevel::Info, "Enter scene 4."},
            {LogLevel::Error, "一"},
            {LogLevel::Error, "二"},
            {LogLevel::Info, ""},
            {LogLevel::Warning, "no end of line"},
        };
        EXPECT_EQ(lines, expected);
        const std::string text = "Pack a.pak: entry 3 runs past the end.\nEnter scene 4.\n" +
                                 utf8(u8"一\n二\n") + "\nno end of line";
        // The stamps differ from run to run, so in file mode only the number of lines is compared,
        // the last one without a line end included.
        if (toFile)
            EXPECT_EQ(linesOf(dir.read("output.log")).size(), 6u);
        else
            EXPECT_EQ(out, text);
    }
}

TEST(Log, ALineWaitingForItsEndIsHandedOnWhenFlushed)
{
    std::vector<std::string> lines;
    LogSink before = setLogSink([&lines](LogLevel, const std::string& line) { lines.push_back(line); });
    testing::internal::CaptureStdout();
    writeLog("{ ");
    writeLog("1:2 ");
    flushLogLine();
    flushLogLine(); // nothing waits: nothing more
    // The flush ended the earlier line for the sink, so this piece starts a new one instead of
    // being joined to it.
    writeLog("} \n");
    testing::internal::GetCapturedStdout();
    setLogSink(before);
    EXPECT_EQ(lines, (std::vector<std::string>{"{ 1:2 ", "} "}));
}
