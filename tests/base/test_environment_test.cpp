// The test runner hands every suite the headless environment it relies on.
#include "support/temp_dir.h"
#include "support/test_gaps.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(TestEnvironment, HeadlessDriversAndProgramPathAreSet)
{
    const char* video = getenv("SDL_VIDEODRIVER");
    const char* audio = getenv("SDL_AUDIODRIVER");
    const char* binary = getenv("MIREL_BINARY");
    // These must stop the test on null, because the path is turned into a std::string further
    // down.
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(binary, nullptr);
    EXPECT_STRNE(audio, "");
    EXPECT_NE(std::string(binary).find("mirel"), std::string::npos);
}

TEST(TestEnvironment, WhatAGlDriverLeaksIsSuppressedAndOurOwnLeaksAreNot)
{
#if defined(__SANITIZE_ADDRESS__)
    // The probe runs with the test programs' environment: a stand-in driver
    // leaks 128 bytes and is unloaded, as libGL does with the GL driver.
    const std::string probe = std::string(MIREL_BINARY_DIR) + "/tests/runners/leak_probe/leak_probe";
    // Leak detection is switched on for the probe explicitly, so both runs are checked for leaks
    // whatever the default of the platform is.
    const std::vector<std::string> leakChecked = {"ASAN_OPTIONS=detect_leaks=1"};
    ProgramResult driver = runProgram({probe, "driver"}, ".", leakChecked);
    EXPECT_EQ(driver.exitStatus, 0) << driver.output;
    ProgramResult own = runProgram({probe, "own"}, ".", leakChecked);
    EXPECT_NE(own.exitStatus, 0) << own.output;
    // A failing status alone could have another cause, so the report must also name the leak of
    // 128 bytes. Together the two runs show that the suppression covers the driver without hiding
    // the program's own leaks.
    EXPECT_NE(own.output.find("Direct leak of 128 byte(s)"), std::string::npos) << own.output;
#else
    cannotRunHere("the leak check needs the sanitizer build (MIREL_SANITIZE)");
#endif
}

TEST(TestEnvironment, TheLogGuardFailsATestForEachWarningOrErrorItDidNotAnnounce)
{
    // One probe test and its expected outcome: whether its process exits with 0, the texts its
    // output must contain and those it must not.
    struct Case {
        const char* test;
        bool passes;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    // The texts tell apart the two ways to fail: a warning or error nobody announced is quoted
    // with its level, and an announcement that met no line is reported as "No log line held". The
    // empty announcement, for example, must fail through the quoted warning alone. Where a test
    // passes, the forbidden texts make sure that the guard did not complain without failing it.
    const Case cases[] = {
        {"OnlyInformation", true, {}, {"did not announce"}},
        {"AnUnannouncedWarning", false, {"  warning: Scene 4: linked scene 900 is outside the scene table."}, {}},
        {"AnAnnouncedWarning", true, {}, {"did not announce", "No log line held"}},
        {"AWarningUnderAnEmptyAnnouncement",
         false,
         {"  warning: Talk text 5 does not exist (the talk texts hold 3)."},
         {"No log line held"}},
        {"AnUnannouncedErrorWrittenInPieces", false, {"  error: Pack a.pak: its index cannot be read."}, {}},
        {"AWarningAfterItsAnnouncementEnded",
         false,
         {"  warning: The profile global.dat cannot be read (too short)."},
         {"warning: The profile cycle.dat"}},
        {"AnAnnouncementNoLineMet", false, {"No log line held \"is not saved\"."}, {"did not announce"}},
        {"AWarningOfAnotherThread", false, {"  warning: The video a.mkv: its sound cannot be converted."}, {}},
        {"AnErrorWithoutItsEndOfLine", false, {utf8(u8"  error: 错误：变量 甲 已经存在。")}, {}},
        {"AnErrorUnderAComparisonInFull", true, {}, {"did not announce"}},
        {"AWarningOfASkippedTest", true, {}, {"did not announce"}},
        // The gate's errors are covered by an announcement of the gate's
        // own words alone: not by one of the file they name, nor by a
        // comparison in full, and they fail a skipped test too.
        {"AGateErrorUnderAnAnnouncementOfItsFile",
         false,
         {"  error: The player's file replay/worst.zyrrep is read outside the gate",
          "  error: The replay read of replay/worst.zyrrep held the game 2400 ms"},
         {"warning: Replay replay/worst.zyrrep is refused"}},
        {"AGateErrorUnderAComparisonInFull", false, {"  error: The player's file replay/a.zyrrep is read outside"}, {}},
        {"AGateErrorOfASkippedTest", false, {"  error: The replay read of replay/a.zyrrep held the game"}, {}},
        {"AGateErrorUnderAnAnnouncementOfTheGate", true, {}, {"did not announce", "No log line held"}},
    };
    const std::string probe = std::string(MIREL_BINARY_DIR) + "/tests/runners/log_guard_probe/log_guard_probe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        // Each case runs in a process of its own with a filter for one test, so an expected
        // failure stays in the probe and does not fail this suite.
        const ProgramResult run = runProgram({probe, std::string("--gtest_filter=Probe.") + c.test}, ".");
        EXPECT_EQ(run.exitStatus == 0, c.passes) << run.output;
        // A filter that matches no test would also exit with 0, so the start line has to show that
        // the named test really ran.
        EXPECT_NE(run.output.find(std::string("[ RUN      ] Probe.") + c.test), std::string::npos) << run.output;
        for (const std::string& text : c.shown)
            EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        for (const std::string& text : c.notShown)
            EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    }
}
