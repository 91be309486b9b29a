// The test runner hands every suite the headless environment it relies on.
#include "support/temp_dir.h"
#include "support/test_gaps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, HeadlessDriversAndProgramPathAreSet)
{
    const char* video = getenv("SDL_VIDEODRIVER");
    const char* audio = getenv("SDL_AUDIODRIVER");
    const char* binary = getenv("MIREL_BINARY");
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
    const std::vector<std::string> leakChecked = {"ASAN_OPTIONS=detect_leaks=1"};
    ProgramResult driver = runProgram({probe, "driver"}, ".", leakChecked);
    EXPECT_EQ(driver.exitStatus, 0) << driver.output;
    ProgramResult own = runProgram({probe, "own"}, ".", leakChecked);
    EXPECT_NE(own.exitStatus, 0) << own.output;
    EXPECT_NE(own.output.find("Direct leak of 128 byte(s)"), std::string::npos) << own.output;
#else
    cannotRunHere("the leak check needs the sanitizer build (MIREL_SANITIZE)");
#endif
}
