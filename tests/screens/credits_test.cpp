// The credits: the place word reads 5 while they run and comes back after
// them, with or without their text.
#include "support/log_guard.h"
#include "world/world_widget_test.h"

#include "screens/credits.h"
#include "world/records/game_data.h"

#include <SDL/SDL.h>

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

TEST_F(CreditsTest, WithoutTextOrLogoTheyEndAtOnce)
{
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    ExpectLogged noLogo("File mirel/ani_script/logo.txt open error!");
    EXPECT_EQ(showCredits(), 0);
    EXPECT_EQ(place(), Place::Scene);
}

} // namespace
