// The start of every widget benchmark: SDL with the dummy video driver, the
// font library, the settings at their defaults, a known palette and a
// temporary data folder holding the two fonts, entered as the working folder.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/game_palette.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"

inline std::filesystem::path startWidgetScene()
{
    namespace fs = std::filesystem;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
    TTF_Init();
    resetSettingsGlobals();
    OpenGL = 0;
    for (int i = 0; i < 256; ++i) {
        GamePalette[i][0] = uint8_t(i % 64);
        GamePalette[i][1] = uint8_t((i / 4) % 64);
        GamePalette[i][2] = uint8_t(1 + i % 63);
    }
    char pattern[] = "/tmp/mirel-bench-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    fs::create_directories(folder / "resource");
    fs::copy_file("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", folder / "resource/MSYH.TTF");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder / "resource/consola.ttf");
    fs::current_path(folder);
    std::snprintf(fontPath, sizeof fontPath, "%s", "resource/MSYH.TTF");
    return folder;
}

// The objects start-up makes for the widgets: a clean object tree with every
// layer shown, the window surface, the screen root and the status bar.
inline void makeScreenObjects()
{
    init_object_manager();
    for (uint8_t& shown : layerShown)
        shown = 1;
    ScreenSurface = createScreenSurface(640, 480, 0);
    ScreenSurface->setDefaultFonts();
    ScreenRoot = new ZYR_Object(KIND_SCREEN_ROOT, nullptr);
    StatusMessageBar = new CObjMsgBox(nullptr);
}
