// The screen tour's table against the game's own lists: every main-menu
// function (both runs of numbers, first to last) and every title button has
// a row, and every picture a row names is one the tour takes.  It reads the
// tour's steps only, so it needs no window.
#include "screen_tour.h"

#include <gtest/gtest.h>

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

} // namespace
