// Every screen the demo's road and its menus reach, through the real window
// on an X server with either back end (OpenGL 0: the software surface; 1:
// OpenGL), read as a player reads it: each text stands out from what is
// under it (a contrast ratio of at least 4.5:1), no text is drawn over
// another, none runs past the screen's edge.  Where the texts are comes from
// the game itself: the runner records every glyph the frame draws on the
// window (--text-boxes), the picture says what the player sees around it.
// The pictures stay in the build folder, <build>/screen_shots/sw and .../gl.
#include "demo_folder_copy.h"
#include "playthrough_road.h"
#include "shot_texts.h"
#include "support/temp_dir.h"
#include "support/window_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Inserts `added` after the first step equal to `after` at or past `from`
// (the steps' end when none is); returns the index just past the inserted
// steps.
size_t insertAfter(std::vector<std::string>& steps, const std::string& after, const std::vector<std::string>& added,
                   size_t from = 0)
{
    size_t at = from;
    while (at < steps.size() && steps[at] != after)
        ++at;
    at = at < steps.size() ? at + 1 : steps.size();
    steps.insert(steps.begin() + long(at), added.begin(), added.end());
    return at + added.size();
}

// Every picture of the road under a name of its own: a label the road
// gives twice (a print: and a later shot: of the same name, the same place
// visited again) gets "-2", "-3" ... from its second use on, so that no
// picture is written over before it is checked.
void nameEveryPictureOnce(std::vector<PlaythroughStart>& road)
{
    std::map<std::string, int> uses;
    for (PlaythroughStart& start : road)
        for (std::string& step : start.steps)
            for (const std::string kind : {"shot:", "print:", "state:"})
                if (step.rfind(kind, 0) == 0) {
                    const int n = ++uses[step.substr(kind.size())];
                    if (n > 1)
                        step += "-" + std::to_string(n);
                }
}

// The road with a picture at every screen it passes: the new game's option
// pages and its attribute roll, the opening's texts, the empty replay panel,
// the shop and the pawnshop, the menus' panels and status pages and the
// settings (every_screen.txt after the pawnshop), the battle's help, item
// menu, art menu and target choice, the ending, the text menu and the
// carriage.
std::vector<PlaythroughStart> everyScreenRoad()
{
    std::vector<PlaythroughStart> road = playthroughRoad("bandit_fight.txt");
    std::vector<std::string>& first = road[0].steps;
    size_t at = insertAfter(first, "wait:focus=101", {"shot:newgame"});
    for (int page = 1; page <= 6; ++page)
        at = insertAfter(first, "wait:100", {"shot:newgame-" + std::to_string(page)}, at);
    // The lead's rolled attributes, with the red question whether to keep them.
    at = insertAfter(first, "wait:400", {"shot:newgame-roll"}, at);
    // The opening's second text (after a '*' and a line break), and, once
    // the game is saved at the tablet, the replay panel with no replay yet.
    insertAfter(first, "tap:y", {"wait:1500", "tap:return", "wait:800", "shot:opening-text"}, at);
    insertAfter(first, "state:saved",
                {"tap:escape", "wait:focus=114", "wait:600", "tap:j", "wait:800", "shot:replays-empty", "tap:escape",
                 "wait:600", "tap:escape", "wait:focus=113"});

    std::vector<std::string>& second = road[1].steps;
    insertAfter(second, "wait:300", {"shot:shop"}, insertAfter(second, "tap:right:3", {}));
    insertAfter(second, "wait:300", {"shot:pawnshop"}, insertAfter(second, "tap:right:2", {}));
    insertAfter(second, "state:pastchief", playthroughSteps("every_screen.txt"));
    // The battle's help as the fight starts; the item menu of the first
    // medicine (S).
    insertAfter(second, "tap:s", {"wait:300", "shot:items"},
                insertAfter(second, "print:battle", {"shot:battle-help"}));
    // The fight's first blow: W opens the art menu, Return its target
    // choice, Right puts the target on the chief (his hit rate shown).
    const size_t blow = insertAfter(second, "tap:w", {});
    const size_t target = insertAfter(second, "wait:300", {"shot:target"},
                                      insertAfter(second, "wait:300", {"shot:artmenu"}, blow));
    insertAfter(second, "tap:right", {"wait:300", "shot:aim"}, target);
    insertAfter(second, "shot:monk", {"tap:y", "wait:1500", "shot:ending"});
    // The inserted "tap:y" stands for the road's.
    for (size_t i = 0; i + 1 < second.size(); ++i)
        if (second[i] == "shot:ending" && second[i + 1] == "tap:y") {
            second.erase(second.begin() + long(i) + 1);
            break;
        }

    // The classic main menu: the village's save loaded again with the text
    // menu style; then out of the village onto the world map, where G
    // calls the carriage: its scene list, a greyed scene (云栖山, not yet
    // open) chosen there; then the classic menu over the world map.
    road.push_back({"classic menu",
                    {},
                    {"tap:return", "wait:focus=112", "tap:return", "taps:return:menu=0", "tap:escape", "wait:800",
                     "shot:classic-menu", "tap:escape", "wait:600", "hold:down:place=0", "wait:500", "tap:g",
                     "wait:800", "shot:world-carriage", "tap:1", "wait:800", "tap:down", "wait:200", "tap:down",
                     "wait:200", "tap:return", "wait:1500", "shot:carriage-greyed", "tap:escape", "wait:600",
                     "tap:escape", "wait:600", "tap:escape", "wait:800", "shot:world-classic-menu", "tap:escape",
                     "wait:600"}});
    nameEveryPictureOnce(road);
    return road;
}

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
    std::vector<std::string> faults;
    size_t pictures = 0;
    for (const PlaythroughStart& start : everyScreenRoad()) {
        SCOPED_TRACE(start.script);
        setPlaythroughSettings(folder.path(), {{"FirstTimeRun", 0},
                                               {"AutoUpdate", 0},
                                               {"Audio", 0},
                                               {"OpenGL", openGL},
                                               {"MenuStyle", start.script == "classic menu" ? 0 : 1}});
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
            for (const std::string& fault :
                 shotTextFaults(shot, loadShotGlyphs(shots.file(name + ".texts")), 4.5, kDisabledCaptions))
                faults.push_back(name + ": " + fault);
        }
    }
    EXPECT_GT(pictures, 40u);
    std::string listed;
    for (const std::string& fault : faults)
        listed += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts a player cannot read as laid out:" << listed;
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, ScreenTexts, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("OpenGL") : std::string("Software");
                         });

} // namespace
