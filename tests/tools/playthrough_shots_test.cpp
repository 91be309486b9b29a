// The demo's main road played through the real window, on an X server, with
// either back end (OpenGL 0: the software surface; 1: OpenGL): at every named
// point of the key scripts (each shot:, print: and state: label) the runner
// captures the game's window.  Every picture must show something: not one
// colour, not a few, at the window's size.  The pictures stay in the build
// folder, <build>/playthrough_shots/sw and .../gl, for a look.
#include "demo_folder_copy.h"
#include "playthrough_road.h"
#include "shot_pixels.h"
#include "support/temp_dir.h"
#include "support/window_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Distinct colours of a picture, every second pixel of every second row.
size_t roadShotColours(const Shot& shot)
{
    std::set<int> colours;
    for (int y = 0; y < shot.height; y += 2)
        for (int x = 0; x < shot.width; x += 2) {
            const ShotPixel& p = shot.at(x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    return colours.size();
}

class PlaythroughShots : public ::testing::TestWithParam<int> {};

TEST_P(PlaythroughShots, TheMainRoadThroughTheRealWindowShowsEveryNamedPoint)
{
    const int openGL = GetParam();
    // The window is captured from the screen of an X server of the test's
    // own; what was captured stays for a look, also when a start fails.
    const WindowCapture capture(std::string("playthrough_shots/") + (openGL ? "gl" : "sw"));
    if (!capture.started())
        return;
    const TempDir& shots = capture.shots();
    TempDir folder;
    copyDemoFolder(folder.path());
    setPlaythroughSettings(folder.path(), {{"FirstTimeRun", 0}, {"AutoUpdate", 0}, {"Audio", 0}, {"OpenGL", openGL}});
    for (const PlaythroughStart& start : playthroughRoad("bandit_fight.txt")) {
        SCOPED_TRACE(start.script);
        const ProgramResult run =
            playThroughStart(folder.path(), start, {"--shots", shots.path(), "--point-shots", "--xwd-window"},
                             capture.environment());
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("capture failed"), std::string::npos) << run.output;
        EXPECT_EQ(playthroughWarnings(run.output), std::vector<std::string>{}) << run.output;
        const std::vector<std::string> names = playthroughPictureNames(start);
        EXPECT_FALSE(names.empty());
        for (const std::string& name : names) {
            const Shot shot = loadShot(shots.file(name + ".png"));
            ASSERT_FALSE(shot.empty()) << name;
            EXPECT_GE(shot.width, 640) << name;
            EXPECT_GE(shot.height, 480) << name;
            EXPECT_GT(roadShotColours(shot), 20u) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, PlaythroughShots, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("OpenGL") : std::string("Software");
                         });

} // namespace
