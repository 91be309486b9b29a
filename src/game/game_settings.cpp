#include "game/game_settings.h"

#include "ui/message_services.h"

#include "files/settings.h"
#include "files/xml_config.h"

void setFullScreen(int mode)
{
    if (mode == -1)
        mode = FullScreen ? 0 : 1;
    if (mode == FullScreen)
        return;
    int width, height;
    if (mode) {
        // The window's current size comes from the screen surface once it exists.
        rememberedWindowWidth = WindowWidth;
        rememberedWindowHeight = WindowHeight;
        width = 640;
        height = 480;
        OpenGL = 0;
    } else {
        width = rememberedWindowWidth;
        height = rememberedWindowHeight;
        OpenGL = UserConfig ? UserConfig->getInt("OpenGL", 1, "") : 1;
    }
    FullScreen = mode;
    // The screen surface is remade here (width x height, FullScreen) and handed to the screen root.
    (void)width;
    (void)height;
    storeSetting("FullScreen", FullScreen);
}

void setShowLifeBar(int mode)
{
    ShowLifeBar = mode == -1 ? !ShowLifeBar : mode;
    storeSetting("ShowLifeBar", ShowLifeBar);
    showStatusMessage(2000, "战斗时显示人物血条：%s", ShowLifeBar ? "开启" : "关闭");
    // The battle field redraws its life bars here once battles exist.
}
