// The game's window at start-up: the software window is always 640 x 480 and
// leaves the saved OpenGL window size alone; the OpenGL setting picks the
// OpenGL window, which SDL's dummy driver cannot give, so the game goes on
// with the software window.
#include "support/game_process.h"

#include <gtest/gtest.h>

#include "files/xml_config.h"

namespace {

void writeSettings(const TempDir& data, int openGL)
{
    writeStartableDataFolder(data.path(), {{"OpenGL", openGL}, {"WindowWidth", 1024}, {"WindowHeight", 768}});
}

TEST(StartupWindow, SoftwareWindowOpensAndKeepsTheSavedOpenGLSize)
{
    TempDir data;
    writeSettings(data, 0);
    const GameRun run = runGameUntil(data.path());
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception caught"), std::string::npos) << run.output;
    CXMLConfig saved(data.file("config.xml"), false, true);
    EXPECT_EQ(saved.getInt("WindowWidth", 0, ""), 1024);
    EXPECT_EQ(saved.getInt("WindowHeight", 0, ""), 768);
}

TEST(StartupWindow, WithoutOpenGLTheOpenGLSettingRunsOnTheSoftwareWindowAndIsKept)
{
    // The OpenGL window is asked for first; the dummy driver has none, like a
    // remote shell: one log line, then the software window for this run.
    TempDir data;
    writeSettings(data, 1);
    const GameRun run = runGameUntil(data.path());
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception caught"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("OpenGL cannot be used (Couldn't set the video mode: OpenGL not available)"),
              std::string::npos)
        << run.output;
    CXMLConfig saved(data.file("config.xml"), false, true);
    EXPECT_EQ(saved.getInt("OpenGL", 0, ""), 1);
    EXPECT_EQ(saved.getInt("WindowWidth", 0, ""), 1024);
    EXPECT_EQ(saved.getInt("WindowHeight", 0, ""), 768);
}

} // namespace
