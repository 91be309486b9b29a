/*
 * Draws, stores and reads back the picture of a save slot. The renderer copies the screen into a
 * fresh surface and writes captions taken from the game state words; the saver renders with the
 * current time and holds the surface just long enough to write it out; the loader reads a slot's
 * file within size bounds and stretches it for display. Surfaces leave here as raw pointers, so
 * the caller has to free them.
 */
#include "world/saves/save_thumbnail.h"
#include "world/records/description_texts.h"

#include "base/game_palette.h"
#include "base/product.h"
#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "world/records/game_data.h"

#include <cstdio>
#include <memory>
#include <string>

CGraphInterface* renderSaveThumbnail(bool withInfo, time_t when)
{
    CGraphInterface* thumbnail = createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0);
    // With no screen surface the copy is skipped, and the captions still go on the new surface.
    if (ScreenSurface)
        ScreenSurface->blitTo(thumbnail, 0, 0);
    if (!withInfo)
        return thumbnail;

    const ZYR_COLOR colour = paletteColor(240, 255);
    const int16_t* words = gameData.GameStateWords;
    char line[100];
    const int place = words[StateWord::currentPlace];
    if (place == Place::Scene || place == Place::WorldMap) {
        if (place == Place::Scene) {
            const std::string name = shownSceneName(words[StateWord::currentScene]);
            thumbnail->drawShadowText(10, 10, name.c_str(), &colour);
            snprintf(line, sizeof line, "坐标：(%d, %d)", words[StateWord::sceneX], words[StateWord::sceneY]);
        } else {
            thumbnail->drawShadowText(10, 10, "大地图", &colour);
            snprintf(line, sizeof line, "坐标：(%d, %d)", words[StateWord::worldX], words[StateWord::worldY]);
        }
        thumbnail->drawShadowText(40, 40, line, &colour);
    }
    struct tm local;
    localtime_r(&when, &local);
    // As GBK the label takes 10 bytes and the stamp 19, so 30 with the NUL fit well within the 100
    // of the buffer.
    strftime(line, sizeof line, "保存时间：%Y-%m-%d %H:%M:%S", &local);
    thumbnail->drawShadowText(40, 75, line, &colour);
    thumbnail->drawShadowText(40, 110, GameVersion.c_str(), &colour);
    return thumbnail;
}

int32_t saveThumbnail(const char* path, bool withInfo)
{
    std::unique_ptr<CGraphInterface> thumbnail(renderSaveThumbnail(withInfo, time(nullptr)));
    return thumbnail->savePNG(path) == 0 ? 0 : -1;
}

CGraphInterface* loadSlotPicture(int slot, int width, int height)
{
    const std::string path = "save/save" + std::to_string(slot) + ".png";
    std::unique_ptr<CGraphInterface> picture(loadBoundedPng(path.c_str(), kSlotPictureBounds));
    // A refused or absent picture skips the stretching, and release() then hands the null on to
    // the caller.
    if (picture)
        picture->zoomTo(width, height, 1);
    return picture.release();
}
