// Every screen the demo's road and its menus reach, through the real window
// on an X server with either back end (OpenGL 0: the software surface; 1:
// OpenGL), read as a player reads it: each text stands out from what is
// under it (a contrast ratio of at least 4.5:1), no text is drawn over
// another, no line (a rule, a frame, its box's border) runs through one, no
// figure or plate drawn after it covers part of it, no box or list laid
// over it with a text of its own lets it read through its ground or lays
// its frame along its line, none runs
// past the screen's edge or is laid out past its box's last line; and no plate the
// game lays shows empty.  Where the texts
// are comes from the game itself: the runner records every glyph, line,
// picture and box's fill the frame draws on the window (--text-boxes), the
// picture says what the player sees around them.
// Every panel, chooser, dialog and box of the code (screen_panels.h) is on
// one of the pictures, or on the list of those the tour cannot show.
// The pictures stay in the build folder, <build>/screen_shots/sw and .../gl.
#include "demo_folder_copy.h"
#include "playthrough_road.h"
#include "screen_panels.h"
#include "screen_tour.h"
#include "shot_texts.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/window_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The grey of a menu's disabled entries.
const std::vector<ShotPixel> kDisabledCaptions = {{159, 159, 159}};

class ScreenTexts : public ::testing::TestWithParam<int> {};

TEST_P(ScreenTexts, EveryScreenOfTheRoadAndTheMenusHasReadableTextsInPlace)
{
    const int openGL = GetParam();
    const WindowCapture capture(std::string("screen_shots/") + (openGL ? "gl" : "sw"));
    if (!capture.started())
        return;
    const TempDir& shots = capture.shots();
    TempDir folder;
    copyDemoFolder(folder.path());
    const std::vector<PlaythroughStart> road = everyScreenRoad();
    // Every menu function and title button the tour stands for is shot.
    for (const std::string& gap : screenTourGaps(road))
        ADD_FAILURE() << gap;
    const PanelsInCode code = panelsInCode(std::string(MIREL_SOURCE_DIR) + "/src");
    std::set<std::string> shownPanels;
    std::vector<std::string> faults;
    size_t pictures = 0;
    for (const PlaythroughStart& start : road) {
        SCOPED_TRACE(start.script);
        setPlaythroughSettings(folder.path(), {{"FirstTimeRun", 0},
                                               {"AutoUpdate", 0},
                                               {"Audio", 0},
                                               {"OpenGL", openGL},
                                               {"MenuStyle", start.script.rfind("classic menu", 0) == 0 ? 0 : 1}});
        const ProgramResult run = playThroughStart(
            folder.path(), start, {"--shots", shots.path(), "--point-shots", "--text-boxes", "--xwd-window"},
            capture.environment());
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("capture failed"), std::string::npos) << run.output;
        for (const std::string& name : playthroughPictureNames(start)) {
            const Shot shot = loadShot(shots.file(name + ".png"));
            ASSERT_FALSE(shot.empty()) << name;
            ++pictures;
            const ShotMarks marks = loadShotMarks(shots.file(name + ".texts"));
            std::vector<std::string> found = shotTextFaults(shot, marks, 4.5, kDisabledCaptions);
            for (const std::string& plate : shotEmptyPlates(shot, marks))
                found.push_back(plate);
            for (const std::string& fault : found)
                faults.push_back(name + ": " + fault);
            const std::set<std::string> panels = panelsOfPicture(shots.file(name + ".panels"), code);
            shownPanels.insert(panels.begin(), panels.end());
        }
    }
    for (const std::string& gap : panelTourGaps(code, shownPanels))
        ADD_FAILURE() << gap;
    EXPECT_GT(pictures, 40u);
    std::string listed;
    for (const std::string& fault : faults)
        listed += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts a player cannot read as laid out, or empty plates:"
                                << listed;
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, ScreenTexts, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("OpenGL") : std::string("Software");
                         });

} // namespace
