// The game's window at start-up: the software window is always 640 x 480 and
// leaves the saved OpenGL window size alone; the OpenGL setting picks the
// OpenGL window, which SDL's dummy driver cannot give.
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

TEST(StartupWindow, OpenGLSettingAsksForAnOpenGLWindow)
{
    TempDir data;
    writeSettings(data, 1);
    const GameRun run = runGameUntil(data.path());
    EXPECT_FALSE(run.reachedMarker) << run.output;
    EXPECT_NE(run.output.find("Error number: 10."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Couldn't set the video mode"), std::string::npos) << run.output;
}

} // namespace
