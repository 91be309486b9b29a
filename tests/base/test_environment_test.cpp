// The test runner hands every suite the headless environment it relies on.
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
