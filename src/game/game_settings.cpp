/*
 * Applies two display settings to the running game. Each setter turns -1 into the opposite of the
 * current value, changes the global and stores the result through storeSetting. A change of full
 * screen also replaces the screen surface, so a pointer to the old one must not be kept across the
 * call.
 */
#include "game/game_settings.h"

#include "battle/field/obj_battle.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/message_services.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include "files/settings.h"
#include "files/xml_config.h"

#include <string>

void setFullScreen(int mode)
{
    if (mode == -1)
        mode = FullScreen ? 0 : 1;
    if (mode == FullScreen)
        return;
    int width, height;
    if (mode) {
        // Read while the old surface still exists: this is the size that leaving full screen goes
        // back to.
        rememberedWindowWidth = ScreenSurface ? ScreenSurface->getWindowWidth() : WindowWidth;
        rememberedWindowHeight = ScreenSurface ? ScreenSurface->getWindowHeight() : WindowHeight;
        width = kLogicalScreenWidth;
        height = kLogicalScreenHeight;
        OpenGL = 0;
    } else {
        width = rememberedWindowWidth;
        height = rememberedWindowHeight;
        // Entering full screen cleared only the global, not the stored setting, so the configured
        // value is read again here, or 1 when there is none.
        OpenGL = UserConfig ? UserConfig->getInt("OpenGL", 1, "") : 1;
    }
    FullScreen = mode;
    // SDL 1.2 has one video surface: the old one goes before the new one is
    // made.  Before the window exists only the setting changes.
    if (ScreenSurface) {
        CGraphInterface* old = ScreenSurface;
        const std::string caption = old->caption ? old->caption : "";
        // The global is cleared and the root called before the delete, so that neither is left
        // with the deleted surface.
        ScreenSurface = nullptr;
        if (ScreenRoot)
            ScreenRoot->adoptScreenSurface();
        delete old;
        ScreenSurface = createScreenSurface(width, height, uint8_t(FullScreen));
        if (!caption.empty())
            ScreenSurface->setCaption(caption.c_str());
        if (ScreenRoot)
            ScreenRoot->adoptScreenSurface();
        requestFullRedraw();
    }
    storeSetting("FullScreen", FullScreen);
}

void setShowLifeBar(int mode)
{
    ShowLifeBar = mode == -1 ? !ShowLifeBar : mode;
    storeSetting("ShowLifeBar", ShowLifeBar);
    showStatusMessage(2000, "战斗时显示人物血条：%s", ShowLifeBar ? "开启" : "关闭");
    // A running battle shows or hides its life bars at once.
    if (currentBattle && gameData.GameStateWords[StateWord::currentPlace] == Place::Battle)
        currentBattle->invalidate();
}
