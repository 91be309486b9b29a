// The program runs its outermost event loop over the screen root until the
// window is closed, and then leaves cleanly.
#include "support/game_process.h"

#include "files/xml_config.h"

#include <gtest/gtest.h>

namespace {

TEST(OuterLoop, TheProgramWaitsForInputAndQuitsCleanlyWhenTheWindowCloses)
{
    TempDir data;
    writeStartableDataFolder(data.path());
    const GameRun run = runGameUntil(data.path());
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_TRUE(run.stillRunning) << run.output; // waiting in its loop, not ended by itself
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception caught"), std::string::npos) << run.output;
}

} // namespace
