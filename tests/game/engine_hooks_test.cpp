// The services the program hands down to the lower layers at start-up.
#include "game/engine_hooks.h"

#include "base/message_box.h"
#include "base/zyr_exception.h"
#include "battle/action_frames.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"
#include "graphics/picture_id.h"
#include "graphics/surface_factory.h"
#include "platform/desktop.h"
#include "platform/sdl_platform.h"
#include "ui/event_source.h"
#include "world/game_data.h"

#include "support/text.h"
#include "support/x_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class EngineHooksTest : public testing::Test {
protected:
    void SetUp() override
    {
        resetSettingsGlobals();
        installEngineHooks();
    }
    void TearDown() override
    {
        delete ScreenSurface;
        ScreenSurface = nullptr;
        closePlatform();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setSystemMessageHook(nullptr);
        setInputTextHook(nullptr);
        setPlatformInput(nullptr);
        resetSettingsGlobals();
    }
};

} // namespace

TEST_F(EngineHooksTest, PicturesAreLookedUpInTheGameDataAndTheActionFrames)
{
    EXPECT_EQ(pictureTables.worldMap, &gameData.WorldMapPictures);
    EXPECT_EQ(pictureTables.scene, &gameData.ScenePictures);
    EXPECT_EQ(pictureTables.battle, &gameData.BattlePictures);
    EXPECT_EQ(pictureTables.effects, &gameData.EffectPictures);
    EXPECT_EQ(pictureTables.actionFrames, ActionFrames);
}

TEST_F(EngineHooksTest, FileErrorsReachTheDesktopMessageBox)
{
    std::string seenText;
    std::string seenTitle;
    setSystemMessageHook([&](const std::string& text, const std::string& title) {
        seenText = text;
        seenTitle = title;
    });
    showMessageBox("不能创建存档文件，该文件可能被占用。", "Error");
    EXPECT_EQ(seenText, utf8(u8"不能创建存档文件，该文件可能被占用。"));
    EXPECT_EQ(seenTitle, "Error");
}

TEST_F(EngineHooksTest, TheInputDialogLeavesFullScreen)
{
    FullScreen = 1;
    OpenGL = 0;
    setInputTextHook([](const std::string&, const std::string&) { return std::optional<std::string>("x"); });
    ASSERT_NE(inputTextDialog("名字", nullptr), nullptr);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(OpenGL, 1); // the window's setting again
}

TEST_F(EngineHooksTest, ClosingTheWindowEndsTheGame)
{
    ASSERT_NE(quitRequestHandler, nullptr);
    try {
        quitRequestHandler();
        FAIL();
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
}

TEST_F(EngineHooksTest, PlatformCloseEmptiesThePictureCaches)
{
    OpenGL = 0;
    Audio = 0;
    initPlatform();
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 32, 0, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    applyCacheLimits();
    ASSERT_TRUE(pictureIdCache.insert(7, picture));
    closePlatform();
    EXPECT_FALSE(pictureIdCache.holds(7));
    EXPECT_EQ(pictureIdCache.count(), 0u);
}

TEST_F(EngineHooksTest, MouseFollowsAResizedOpenGlWindow)
{
    ASSERT_NO_FATAL_FAILURE(startOpenGlPlatformOnX());
    if (IsSkipped())
        return;
    ManualInput input;
    setPlatformInput(&input);
    ScreenSurface = createScreenSurface(1280, 960, 0);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    int x = 0;
    int y = 0;
    input.mouseX = 1279;
    input.mouseY = 959;
    getMouseState(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    // Resized by the player: SDL's own window record keeps the old size.
    ScreenSurface->setWindowSize(1920, 1440, 0);
    input.mouseX = 1919;
    input.mouseY = 1439;
    getMouseState(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
}
