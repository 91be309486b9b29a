// The program runs its outermost event loop over the screen root until the
// window is closed, and then leaves cleanly.
#include "support/game_process.h"

#include "files/xml_config.h"

#include <gtest/gtest.h>

namespace {

TEST(OuterLoop, TheProgramWaitsForInputAndQuitsCleanlyWhenTheWindowCloses)
{
    TempDir data;
    data.write("pak/pak.txt", "");
    {
        CXMLConfig settings(data.file("config.xml"), false);
        settings.setInt("OpenGL", 0, "");
        settings.setInt("FirstTimeRun", 0, "");
        settings.setInt("AutoUpdate", 0, "");
        settings.setInt("Audio", 0, "");
        settings.save();
    }
    const GameRun run = runGameUntil(data.path());
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_TRUE(run.stillRunning) << run.output; // waiting in its loop, not ended by itself
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception caught"), std::string::npos) << run.output;
}

} // namespace
