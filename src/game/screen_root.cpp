/*
 * Answers the messages that reach the screen root: key presses go to the hot keys, window events
 * to the quit question or the resize, and game messages to the mode switching. Window messages
 * return 0 even when acted on.
 */
#include "game/screen_root.h"

#include "files/settings.h"
#include "files/xml_config.h"
#include "game/hot_keys.h"
#include "graphics/graph_interface.h"
#include "platform/sdl_platform.h"
#include "ui/objects/ui_messages.h"
#include "ui/widgets/message_services.h"
#include "world/maps/mode_switching.h"

void resizeWindow(int32_t width, int32_t height)
{
    if (KeepScreenRatio) {
        // Shrinks the side that is too long for 4:3: 1000x600 becomes 800x600, and 600x600 becomes
        // 600x450.
        if (width > height * 4 / 3)
            width = height * 4 / 3;
        else
            height = width * 3 / 4;
    }
    // A minimised window (or one too thin to keep 4:3) keeps the old size.
    if (width < 1 || height < 1)
        return;
    WindowWidth = width;
    WindowHeight = height;
    if (UserConfig) {
        UserConfig->setInt("WindowWidth", width, "");
        UserConfig->setInt("WindowHeight", height, "");
        UserConfig->trySave();
    }
    if (ScreenSurface)
        ScreenSurface->setWindowSize(width, height, -1);
}

int32_t onScreenRootMessage(int32_t type, int32_t code, void* data)
{
    switch (type) {
    case MSG_KEY:
        if (code != KEY_PRESS || !data)
            return 0;
        // Alt is read from the keyboard state at this moment, not from the message.
        return handleHotKey(static_cast<const KeyMessageData*>(data)->key, (getModState() & KMOD_ALT) != 0);
    case MSG_WINDOW:
        if (code == WINDOW_QUIT) {
            confirmQuit();
        } else if (code == WINDOW_RESIZE && data) {
            const auto* size = static_cast<const ZYR_RECT*>(data);
            resizeWindow(size->w, size->h);
        }
        return 0;
    case MSG_GAME:
        return handleModeMessage(type, code, data);
    default:
        return 0;
    }
}
