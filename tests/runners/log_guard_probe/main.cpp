// Tests for the log guard to judge, one at a time (tests/base/test_environment_test.cpp).
#include "base/log.h"
#include "support/log_guard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Probe, OnlyInformation)
{
    writeLog("Enter scene %d.\n", 3);
    writeLog("Play music %s\n", "music/3.mp3");
}

TEST(Probe, AnUnannouncedWarning)
{
    logWarning("Scene %d: linked scene %d is outside the scene table.\n", 4, 900);
}

TEST(Probe, AnAnnouncedWarning)
{
    ExpectLogged outside("is outside the scene table");
    logWarning("Scene %d: linked scene %d is outside the scene table.\n", 4, 900);
    logWarning("Scene %d: linked scene %d is outside the scene table.\n", 5, 901);
    writeLog("Enter scene %d.\n", 4);
    EXPECT_EQ(outside.count(), 2);
    const std::vector<LoggedLine> lines = loggedLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].level, LogLevel::Warning);
    EXPECT_EQ(lines[1].text, "Scene 5: linked scene 901 is outside the scene table.");
    EXPECT_EQ(lines[2].level, LogLevel::Info);
}

TEST(Probe, AWarningUnderAnEmptyAnnouncement)
{
    ExpectLogged nothing("");
    logWarning("Talk text %d does not exist (the talk texts hold %d).\n", 5, 3);
}

TEST(Probe, AnUnannouncedErrorWrittenInPieces)
{
    writeLog("Pack %s: ", "a.pak");
    logError("its index cannot be read");
    writeLog(".\n");
}

TEST(Probe, AWarningAfterItsAnnouncementEnded)
{
    {
        ExpectLogged first("cannot be read");
        logWarning("The profile %s cannot be read (%s).\n", "cycle.dat", "too short");
    }
    logWarning("The profile %s cannot be read (%s).\n", "global.dat", "too short");
}

TEST(Probe, AnAnnouncementNoLineMet)
{
    ExpectLogged never("is not saved");
    writeLog("Game progress %d is saved.\n", 1);
}

TEST(Probe, AWarningOfAnotherThread)
{
    std::thread sound([] { logWarning("The video %s: its sound cannot be converted.\n", "a.mkv"); });
    sound.join();
}

TEST(Probe, AnErrorWithoutItsEndOfLine)
{
    logError("错误：变量 %s 已经存在。", "甲");
}

TEST(Probe, AnErrorUnderAComparisonInFull)
{
    LogComparedInFull compared;
    logError("语法错误(#%d)：脚本 %s.velt 行1 列9：需要数学表达式。\n", 4115, "case");
}

TEST(Probe, AWarningOfASkippedTest)
{
    logWarning("OpenGL cannot be used (%s); this run draws without it.\n", "no display");
    GTEST_SKIP() << "skipped on purpose";
}

// The gate of the player's files logs these (files/player_file_gate.h); the
// probe writes the same lines.
constexpr const char* kBypassLine =
    "The player's file %s is read outside the gate of the player's files (a replay, in no pass of its kind).\n";
constexpr const char* kOverrunLine = "The replay read of %s held the game %d ms of processor time without a look at "
                                     "the input, past its budget of 2000 ms.\n";

TEST(Probe, AGateErrorUnderAnAnnouncementOfItsFile)
{
    ExpectLogged refused("replay/worst.zyrrep");
    logWarning("Replay %s is refused: %s.\n", "replay/worst.zyrrep", "too many rounds");
    logError(kBypassLine, "replay/worst.zyrrep");
    logError(kOverrunLine, "replay/worst.zyrrep", 2400);
}

TEST(Probe, AGateErrorUnderAComparisonInFull)
{
    LogComparedInFull compared;
    logError(kBypassLine, "replay/a.zyrrep");
}

TEST(Probe, AGateErrorOfASkippedTest)
{
    logError(kOverrunLine, "replay/a.zyrrep", 2400);
    GTEST_SKIP() << "skipped on purpose";
}

TEST(Probe, AGateErrorUnderAnAnnouncementOfTheGate)
{
    ExpectLogged caught("replay/a.zyrrep is read outside the gate of the player's files");
    ExpectLogged overrun("without a look at the input, past its budget");
    logError(kBypassLine, "replay/a.zyrrep");
    logError(kOverrunLine, "replay/a.zyrrep", 2400);
}
