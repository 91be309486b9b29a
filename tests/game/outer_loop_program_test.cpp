// The program runs its outermost event loop over the screen root until it is
// told to quit, and then leaves cleanly.
#include "support/game_process.h"

#include "files/xml_config.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(OuterLoop, TheProgramWaitsForInputAndEndsAsANormalQuitOnSigtermAndSigint)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir data;
        writeStartableDataFolder(data.path());
        const GameRun run = runGameUntil(data.path(), "game init complete", kChildTimeLimitSeconds, 300, signal);
        EXPECT_TRUE(run.reachedMarker) << run.output;
        EXPECT_TRUE(run.stillRunning) << run.output; // waiting in its loop, not ended by itself
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception caught"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Platform closed."), std::string::npos) << run.output; // the whole shutdown ran
    }
}

} // namespace
