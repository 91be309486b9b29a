// The brush of the demo's menu pictures: the menus' picture folders, the
// colours of their lacquer, gold and paper, and a painter that writes
// captioned PNG pictures and remembers their paths.
#pragma once

#include "baked_texts.h"
#include "demo_widgets.h"
#include "source_reader.h"

#include "base/zyr_color.h"
#include "graphics/graph_sdl.h"
#include "graphics/rich_text.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace menupaint {

namespace fs = std::filesystem;

inline constexpr const char* kBoards = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/";
inline constexpr const char* kTitles = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/标题贴图/";
inline constexpr const char* kTabs = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/按键贴图/";

inline const ZYR_COLOR kClear(0, 0, 0, 0);
inline const ZYR_COLOR kGold(214, 176, 92, 255);
inline const ZYR_COLOR kPaleGold(250, 226, 150, 255);
inline const ZYR_COLOR kInkText(40, 22, 10, 255);
inline const ZYR_COLOR kParchment(238, 226, 198, 255);
inline const ZYR_COLOR kDeepInk(14, 16, 24, 255);
inline const ZYR_COLOR kPanelInk(30, 34, 46, 255);
inline const ZYR_COLOR kLacquer(150, 30, 26, 255);
inline const ZYR_COLOR kWoodFill(120, 80, 44, 255);
inline const ZYR_COLOR kLitFill(236, 200, 110, 255);
inline const ZYR_COLOR kVeil(8, 10, 18, 170);
inline const ZYR_COLOR kThinLine(120, 100, 60, 255);

class MenuPainter {
public:
    explicit MenuPainter(std::string font) : font_(std::move(font)) {}

    static std::unique_ptr<CGraphSDL> blank(int w, int h)
    {
        auto s = std::make_unique<CGraphSDL>();
        s->createOffscreen(w, h, 1);
        s->fillRect(0, 0, w, h, &kClear);
        return s;
    }
    // The text centred in the box.
    void label(CGraphSDL& s, const ZYR_RECT& box, const char* gbk, int size, const ZYR_COLOR& colour)
    {
        s.setChineseFont(font_.c_str(), size);
        s.setEnglishFont(font_.c_str(), size);
        const ZYR_RECT laid = layoutRichText(gbk, size, 640);
        s.drawText(box.x + (box.w - laid.w) / 2, box.y + (box.h - size) / 2 - 1, gbk, &colour);
    }
    void save(const std::string& path, CGraphSDL& s)
    {
        checkBakedTexts(s, path);
        fs::create_directories(fs::path(path).parent_path());
        if (writePNG(path.c_str(), s.sdlSurface) != 0)
            throw BuildError(path + " cannot be written");
        saved.push_back(path);
    }

    std::vector<std::string> saved;

private:
    std::string font_;
};

// The rectangle set to the colour, alpha included.  A surface's own fill
// blends a translucent colour into what is there and keeps the alpha it
// finds, so on a clear blank it would leave the rectangle clear.
inline void fillExact(CGraphSDL& s, const ZYR_RECT& r, const ZYR_COLOR& colour)
{
    SDL_Rect area{Sint16(r.x), Sint16(r.y), Uint16(r.w), Uint16(r.h)};
    SDL_FillRect(s.sdlSurface, &area,
                 SDL_MapRGBA(s.sdlSurface->format, colour.red, colour.green, colour.blue, colour.alpha));
}

// The gold frame of a status page, 3 pixels in from the screen's edges,
// open at the bottom right: there the page writes the role's name in large
// letters down to the screen's edge (from x 570 leftwards, its shadow to
// y 476) and the corner picture stands under the role's figure.
inline void statusPageFrame(CGraphSDL& s)
{
    s.fillRect(3, 3, 634, 1, &kGold);
    s.fillRect(3, 3, 1, 474, &kGold);
    s.fillRect(636, 3, 1, 418, &kGold);
    s.fillRect(3, 476, 362, 1, &kGold);
}

// A vertical gradient from `top` to `bottom` over the rectangle.
inline void gradient(CGraphSDL& s, const ZYR_RECT& r, const ZYR_COLOR& top, const ZYR_COLOR& bottom)
{
    for (int y = 0; y < r.h; ++y) {
        auto mixed = [&](uint8_t a, uint8_t b) { return unsigned(a + (b - a) * y / std::max(r.h - 1, 1)); };
        const ZYR_COLOR c(mixed(top.red, bottom.red), mixed(top.green, bottom.green), mixed(top.blue, bottom.blue),
                          mixed(top.alpha, bottom.alpha));
        s.fillRect(r.x, r.y + y, r.w, 1, &c);
    }
}

} // namespace menupaint
