// The credits: the place word reads 5 while they run and comes back after
// them, with or without their text; the text reads over the title picture.
#include "support/log_guard.h"
#include "world/world_widget_test.h"

#include "screens/credits.h"
#include "ui/loop/frame_render.h"
#include "world/records/game_data.h"

#include <SDL/SDL.h>

#include <array>
#include <cmath>

namespace {

class CreditsTest : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        gameData.GameStateWords[StateWord::currentPlace] = Place::Title;
        ui().clock().armWatchdog(600000);
    }
    static int place() { return gameData.GameStateWords[StateWord::currentPlace]; }
};

TEST_F(CreditsTest, ThePlaceWordComesBackAfterTheTextIsClosed)
{
    folder().write("mirel/text/copyright.txt", "青禾渡示例组\n");
    ExpectLogged noLogo("File mirel/ani_script/logo.txt open error!"); // the text alone here
    int placeMeanwhile = -1;
    after(30, [&] {
        placeMeanwhile = place();
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(showCredits(), 0);
    EXPECT_EQ(placeMeanwhile, 5);
    EXPECT_EQ(place(), Place::Title);
}

// WCAG's relative luminance of an opaque pixel.
double luminance(const std::array<int, 3>& p)
{
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(p[0]) + 0.7152 * channel(p[1]) + 0.0722 * channel(p[2]);
}

TEST_F(CreditsTest, TheTextReadsOverTheBrightestTitlePicture)
{
    // The credits are white; the text view lays a veil over the picture
    // inside its frame, and leaves the picture as it is around it.
    writePicture(TestPicture{"resource/open.png", 640, 480, 255, 255, 255});
    folder().write("mirel/text/copyright.txt", "青禾渡示例组\n");
    ExpectLogged noLogo("File mirel/ani_script/logo.txt open error!");
    std::array<int, 3> beside{}, under{};
    after(30, [&] {
        forceRedraw();
        beside = pixel(10, 10);   // outside the view
        under = pixel(600, 430);  // inside it, away from the text
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(showCredits(), 0);
    EXPECT_EQ(beside, (std::array<int, 3>{255, 255, 255}));
    EXPECT_GE(1.05 / (luminance(under) + 0.05), 4.5) << under[0] << "," << under[1] << "," << under[2];
}

TEST_F(CreditsTest, WithoutTextOrLogoTheyEndAtOnce)
{
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    ExpectLogged noLogo("File mirel/ani_script/logo.txt open error!");
    EXPECT_EQ(showCredits(), 0);
    EXPECT_EQ(place(), Place::Scene);
}

} // namespace
