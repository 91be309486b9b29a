// The screen tour's table against the game's own lists: every main-menu
// function (both runs of numbers, first to last) and every title button has
// a row, and every picture a row names is one the tour takes; the list of
// panels taken from the code holds what the game makes.  It reads the
// tour's steps and the source only, so it needs no window.
#include "screen_panels.h"
#include "screen_tour.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

TEST(ScreenTour, EveryMenuFunctionAndTitleButtonIsShownOnTheTour)
{
    const std::vector<PlaythroughStart> road = everyScreenRoad();
    for (const std::string& gap : screenTourGaps(road))
        ADD_FAILURE() << gap;
}

// The check itself: on a road without its pictures every picture a row
// names is a gap of its own, named.
TEST(ScreenTour, TheCheckNamesWhatIsMissing)
{
    std::vector<PlaythroughStart> road = everyScreenRoad();
    // A road whose every picture step is gone: each row with pictures is a gap.
    std::vector<PlaythroughStart> bare = road;
    for (PlaythroughStart& start : bare)
        std::erase_if(start.steps, [](const std::string& step) {
            return step.rfind("shot:", 0) == 0 || step.rfind("print:", 0) == 0 || step.rfind("state:", 0) == 0;
        });
    const std::vector<std::string> gaps = screenTourGaps(bare);
    size_t rowsWithPictures = 0;
    for (const auto& [function, row] : menuFunctionTour())
        rowsWithPictures += row.pictures.size();
    for (const auto& [name, row] : titleButtonTour())
        rowsWithPictures += row.pictures.size();
    for (const TouredScreen& row : otherScreenTour())
        rowsWithPictures += row.pictures.size();
    EXPECT_EQ(gaps.size(), rowsWithPictures);
    bool namesTheHeal = false;
    for (const std::string& gap : gaps)
        namesTheHeal = namesTheHeal || gap.find("menu-heal") != std::string::npos;
    EXPECT_TRUE(namesTheHeal);
}

// The scan of src/ finds the classes of the object tree however deep (a
// class of a file's own namespace too) and each place that makes a shared
// widget, the bag's member chooser and the message services' boxes among
// them, and each place that builds a page on a plain object (the settings
// page); the shared widgets and the tree's root are no panel of their own,
// and every panel off the tour is one of the code.
TEST(ScreenTour, TheListFromTheCodeHoldsEveryPanelTheGameMakes)
{
    const PanelsInCode code = panelsInCode(std::string(MIREL_SOURCE_DIR) + "/src");
    const auto has = [&](const std::string& panel) {
        return std::find(code.panels.begin(), code.panels.end(), panel) != code.panels.end();
    };
    const auto hasPlace = [&](const std::string& start) {
        return std::any_of(code.panels.begin(), code.panels.end(),
                           [&](const std::string& panel) { return panel.rfind(start, 0) == 0; });
    };
    for (const char* panel : {"CObjPanelItem", "CObjColorConfDlg", "CObjFontAdjust", "CObjInputBox",
                              "CObjPanelHealPoison", "CObjSceneMap", "FiguresBox", "CScenePlate"})
        EXPECT_TRUE(has(panel)) << panel;
    for (const char* place : {"CObjMenu screens/menus/item_transactions.cpp:", "CObjMenu screens/menus/role_list.cpp:",
                              "CObjMenu screens/settings_screen.cpp:", "CObjMsgBox ui/widgets/message_services.cpp:",
                              "CObjMenu battle/screens/target_choice.cpp:", "CObjListBox screens/replay_panel.cpp:",
                              "CObjTextView screens/menus/panel_help.cpp:", "ZYR_Object screens/settings_screen.cpp:"})
        EXPECT_TRUE(hasPlace(place)) << place;
    for (const char* none : {"CObjMenu", "CObjMsgBox", "CObjListBox", "CObjTextView", "ZYR_Object"})
        EXPECT_FALSE(has(none)) << none;
    for (const auto& [entry, reason] : panelsOffTheTour())
        EXPECT_TRUE(std::any_of(code.panels.begin(), code.panels.end(),
                                [&](const std::string& panel) { return isOffTheTour(panel, entry, code); }))
            << entry << " is off the tour (" << reason << ") but not in the code";
}

// A picture's panels in the list's terms, and the gaps the check names: a
// panel no picture shows, one a picture shows that the list does not know.
TEST(ScreenTour, ThePanelCheckNamesWhatNoPictureShowed)
{
    const PanelsInCode code = panelsInCode(std::string(MIREL_SOURCE_DIR) + "/src");
    TempDir dir;
    std::ofstream(dir.file("a.panels")) << "CObjSceneMap\nCObjMenu screens/menus/role_list.cpp:7\nZYR_Object\n"
                                           "CObjNoSuchPanel\n";
    const std::set<std::string> shown = panelsOfPicture(dir.file("a.panels"), code);
    EXPECT_EQ(shown, (std::set<std::string>{"CObjSceneMap", "CObjMap", "CObjMenu screens/menus/role_list.cpp:7",
                                            "CObjNoSuchPanel"}));
    const std::vector<std::string> gaps = panelTourGaps(code, shown);
    const auto named = [&](const std::string& gap) { return std::find(gaps.begin(), gaps.end(), gap) != gaps.end(); };
    EXPECT_TRUE(named("CObjPanelItem is shown on no picture of the tour"));
    EXPECT_FALSE(named("CObjSceneMap is shown on no picture of the tour"));
    EXPECT_TRUE(named("CObjNoSuchPanel is shown on a picture, but the list from the code does not know it"));
    EXPECT_TRUE(named("CObjMenu screens/menus/role_list.cpp:7 is shown on a picture, but the list from the code does "
                      "not know it"));
    for (const std::string& gap : gaps)
        EXPECT_EQ(gap.find("CObjTimer"), std::string::npos) << gap;
    // A place off the tour is named by its file and a part of its line,
    // whatever the line's number.
    const auto strike = std::find_if(code.panels.begin(), code.panels.end(), [&](const std::string& panel) {
        return panel.rfind("CObjMenu battle/screens/command_menu.cpp:", 0) == 0 &&
               isOffTheTour(panel, "CObjMenu battle/screens/command_menu.cpp: CObjMenu strike(", code);
    });
    ASSERT_NE(strike, code.panels.end());
    EXPECT_FALSE(isOffTheTour(*strike, "CObjMenu battle/screens/command_menu.cpp: no such line", code));
    EXPECT_FALSE(isOffTheTour(*strike, "CObjMenu battle/screens/other.cpp: CObjMenu", code));
}

} // namespace
