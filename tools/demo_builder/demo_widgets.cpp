#include "demo_widgets.h"
#include "baked_texts.h"

#include "source_reader.h"

#include "graphics/graph_sdl.h"
#include "graphics/rich_text.h"
#include "files/resource_writer.h"
#include "world/rules/new_playthrough.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMenuPictures = "mirel/pic/各种流程菜单/";

struct Rgba {
    int r, g, b, a;
};

Rgba mix(Rgba x, Rgba y, double t)
{
    auto m = [t](int p, int q) { return int(std::lround(p + (q - p) * std::clamp(t, 0.0, 1.0))); };
    return {m(x.r, y.r), m(x.g, y.g), m(x.b, y.b), m(x.a, y.a)};
}

// A picture being drawn: red, green, blue and alpha bytes, row by row.
class Image {
public:
    Image(int width, int height) : w(width), h(height), px(size_t(4 * width * height), 0) {}

    void set(int x, int y, Rgba c)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        uint8_t* p = &px[size_t(4 * (y * w + x))];
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
    }
    // Source-over of a colour with its alpha.
    void blend(int x, int y, Rgba c)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || c.a <= 0)
            return;
        uint8_t* p = &px[size_t(4 * (y * w + x))];
        const double sa = c.a / 255.0, da = p[3] / 255.0;
        const double oa = sa + da * (1 - sa);
        for (int k = 0; k < 3; ++k) {
            const int s = k == 0 ? c.r : k == 1 ? c.g : c.b;
            p[k] = uint8_t(std::lround((s * sa + p[k] * da * (1 - sa)) / oa));
        }
        p[3] = uint8_t(std::lround(oa * 255));
    }
    // A box with corners cut by `cut` pixels: a vertical gradient fill and a
    // border of `border` pixels.
    void panel(int x0, int y0, int width, int height, int cut, Rgba top, Rgba bottom, Rgba edge, int border)
    {
        for (int y = y0; y < y0 + height; ++y)
            for (int x = x0; x < x0 + width; ++x) {
                const int dx = std::min(x - x0, x0 + width - 1 - x);
                const int dy = std::min(y - y0, y0 + height - 1 - y);
                if (dx + dy < cut)
                    continue;
                const bool rim = dx < border || dy < border || dx + dy < cut + border;
                set(x, y, rim ? edge : mix(top, bottom, double(y - y0) / std::max(1, height - 1)));
            }
    }
    void disc(double cx, double cy, double rx, double ry, Rgba c)
    {
        for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
            for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                const double d = dx * dx + dy * dy;
                if (d <= 1)
                    blend(x, y, {c.r, c.g, c.b, d > 0.9 ? c.a * int((1 - d) * 10 * 255) / 255 : c.a});
            }
    }

    int w, h;
    std::vector<uint8_t> px;
};

// An off-screen surface of the engine holding the image, for the captions.
std::unique_ptr<CGraphSDL> surfaceOf(const Image& image)
{
    auto surface = std::make_unique<CGraphSDL>();
    surface->createOffscreen(image.w, image.h, 1);
    SDL_Surface* s = surface->sdlSurface;
    SDL_LockSurface(s);
    for (int y = 0; y < image.h; ++y)
        std::copy_n(&image.px[size_t(4 * y * image.w)], size_t(4 * image.w),
                    static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    SDL_UnlockSurface(s);
    return surface;
}

struct Caption {
    std::string text;
    int x, y, w, h; // the box it is centred in
    int size;
    Rgba colour;
    bool shadow;
};

class Writer {
public:
    explicit Writer(std::string font) : font_(std::move(font)) {}

    // Draws the caption (GBK) centred in the box and writes the picture.
    void picture(const std::string& path, const Image& image, const std::vector<Caption>& captions);

    std::vector<std::string> written;

private:
    std::string font_;
};

void Writer::picture(const std::string& path, const Image& image, const std::vector<Caption>& captions)
{
    std::unique_ptr<CGraphSDL> surface = surfaceOf(image);
    for (const Caption& c : captions) {
        surface->setChineseFont(font_.c_str(), c.size);
        surface->setEnglishFont(font_.c_str(), c.size);
        const ZYR_RECT laid = layoutRichText(c.text.c_str(), c.size, 640);
        const int x = c.x + (c.w - laid.w) / 2, y = c.y + (c.h - c.size) / 2 - 1;
        if (c.shadow) {
            const ZYR_COLOR shade(20, 12, 6, 160);
            surface->drawText(x + 1, y + 1, c.text.c_str(), &shade);
        }
        const ZYR_COLOR colour(unsigned(c.colour.r), unsigned(c.colour.g), unsigned(c.colour.b), unsigned(c.colour.a));
        surface->drawText(x, y, c.text.c_str(), &colour);
    }
    checkBakedTexts(*surface, path);
    fs::create_directories(fs::path(path).parent_path());
    if (writePNG(path.c_str(), surface->sdlSurface) != 0)
        throw BuildError(path + " cannot be written");
    written.push_back(path);
}

// ---------------------------------------------------------------------------
// Widget pictures

const Rgba kInk{40, 22, 10, 255};
const Rgba kGold{214, 176, 92, 255};
const Rgba kPaleGold{250, 226, 150, 255};
const Rgba kWoodTop{112, 70, 38, 255};
const Rgba kWoodBottom{70, 40, 20, 255};

// A button of the choice box: 'a' dark wood with a pale caption, 'b' lit gold
// with a dark one.
void button(Writer& out, const std::string& path, const std::string& caption, bool lit, int w = 80, int h = 28)
{
    Image image(w, h);
    if (lit)
        image.panel(0, 0, w, h, 4, {255, 236, 170, 255}, {222, 170, 70, 255}, {255, 250, 220, 255}, 2);
    else
        image.panel(0, 0, w, h, 4, kWoodTop, kWoodBottom, kGold, 1);
    out.picture(path, image, {{caption, 0, 0, w, h, 18, lit ? kInk : kPaleGold, !lit}});
}

void choiceBox(Writer& out)
{
    // Opaque parchment, so that no text of the screen under it shows
    // through: the game writes questions on it in near-black from 5 below
    // its top and sets its buttons 5 above its bottom, so that nothing but
    // the frame runs along its edges.
    Image image(300, 100);
    image.panel(0, 0, 300, 100, 6, {252, 244, 222, 255}, {232, 214, 178, 255}, {120, 78, 36, 255}, 2);
    out.picture(std::string(kMenuPictures) + "底图/选择框.png", image, {});
}

void tipBar(Writer& out, const std::string& file, const std::string& name, Rgba badge)
{
    Image image(400, 30);
    // Parchment for the text (drawn in dark red from x 62), a coloured badge
    // with the kind's name in the left 60 pixels: the badge's colour at its
    // top, darkening downwards, so that the name's pale face reads on all of
    // it.
    image.panel(0, 0, 400, 30, 4, {250, 240, 214, 245}, {232, 214, 176, 245}, {150, 110, 60, 255}, 1);
    image.panel(2, 2, 56, 26, 3, badge, mix(badge, {0, 0, 0, 255}, 0.3), mix(badge, {0, 0, 0, 255}, 0.45), 1);
    out.picture(std::string(kMenuPictures) + "底图/提示条-" + file + ".png", image,
                {{name, 2, 2, 56, 26, 16, {255, 250, 235, 255}, true}});
}

// The check box, 20 x 20: a pale inset square with a gold rim, and when
// ticked a dark green tick drawn as two thick strokes.
void checkBox(Writer& out, bool ticked)
{
    Image image(20, 20);
    image.panel(0, 0, 20, 20, 2, {250, 244, 226, 255}, {226, 212, 180, 255}, kGold, 2);
    if (ticked) {
        const Rgba tick{30, 110, 40, 255};
        for (double t = 0; t <= 1.0; t += 0.02) {
            image.disc(4 + 4 * t, 10 + 5 * t, 1.6, 1.6, tick);   // down to the bottom
            image.disc(8 + 8 * t, 15 - 11 * t, 1.6, 1.6, tick);  // up to the right
        }
    }
    out.picture(std::string("mirel/pic/checkbox_") + (ticked ? "on" : "off") + ".png", image, {});
}

void dialogueFrame(Writer& out, bool namePlate)
{
    const int w = 640, h = 172;
    Image image(w, h);
    image.panel(4, 26, w - 8, h - 30, 8, {24, 22, 34, 215}, {10, 10, 18, 230}, kGold, 2);
    for (int x = 14; x < w - 14; ++x)
        image.blend(x, 33, {214, 176, 92, 90});
    if (namePlate) {
        // The name is drawn centred on x 60 at y 5, 24 pixels high, in at
        // most 96 pixels (x 12 to 107): the dots stand outside them, inside
        // the border, so that a name of that width keeps off them.
        image.panel(2, 0, 116, 36, 6, {120, 40, 30, 250}, {80, 22, 16, 250}, kPaleGold, 2);
        image.disc(7, 18, 2, 2, kPaleGold);
        image.disc(113, 18, 2, 2, kPaleGold);
    } else {
        // A scroll knot on each side instead of the name plate.
        image.disc(18, 26, 8, 8, kGold);
        image.disc(w - 19, 26, 8, 8, kGold);
    }
    out.picture(std::string(kMenuPictures) + (namePlate ? "底图/图框a.png" : "底图/图框b.png"), image, {});
}

// ---------------------------------------------------------------------------
// The title menu and the save panel

// A title menu button, 88 x 44 (the rows are 95 pixels apart): red lacquer
// with a gold caption, lit gold with a dark one.
void titleButton(Writer& out, const char* key, const char* caption, bool lit)
{
    const int w = 88, h = 44;
    Image image(w, h);
    if (lit)
        image.panel(0, 0, w, h, 6, {255, 236, 170, 240}, {222, 170, 70, 240}, {255, 250, 220, 255}, 2);
    else
        image.panel(0, 0, w, h, 6, {150, 42, 30, 225}, {92, 22, 16, 225}, kGold, 2);
    out.picture(std::string("resource/start_ui/") + key + (lit ? "_b.png" : "_a.png"), image,
                {{caption, 0, 0, w, h, 18, lit ? kInk : kPaleGold, !lit}});
}

constexpr const char* kPanelPictures = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/";

// The save panel: dark blue-grey paper with a gold rim, a frame of pale
// parchment where the screenshot (520 x 390 at 20, 60) goes and a strip for
// the slot column.  Without a screenshot the game writes "空存档" or
// "暂无截图" in near-black at (30, 70): on the parchment.  The help panel
// shares the board and writes its dark text from (5, 60) on: the parchment
// reaches left to x 4, inside the rim.
void savePanelBackground(Writer& out)
{
    const int w = 640, h = 480;
    Image image(w, h);
    image.panel(0, 0, w, h, 10, {44, 48, 62, 255}, {20, 22, 30, 255}, kGold, 3);
    image.panel(4, 54, 546, 408, 4, {236, 224, 192, 255}, {206, 190, 150, 255}, {120, 96, 52, 255}, 2);
    image.panel(522, 70, 112, 404, 4, {60, 50, 40, 200}, {36, 30, 24, 200}, {120, 96, 52, 255}, 1);
    out.picture(std::string(kPanelPictures) + "底图/队伍信息栏底板F.png", image, {});
}

void savePanelTitle(Writer& out, bool load)
{
    const int w = 220, h = 48;
    Image image(w, h);
    image.panel(0, 0, w, h, 8, {120, 40, 30, 250}, {80, 22, 16, 250}, kPaleGold, 2);
    image.disc(14, 24, 4, 4, kPaleGold);
    image.disc(w - 15, 24, 4, 4, kPaleGold);
    out.picture(std::string(kPanelPictures) + "标题贴图/" + (load ? "logo-C32读档.png" : "logo-C31存档.png"), image,
                {{load ? "读取进度" : "保存进度", 0, 0, w, h, 24, kPaleGold, true}});
}

// A slot button, 100 x 30: number 1..10 or 99 (the automatic save).
void slotButton(Writer& out, int number, bool lit)
{
    static const char* const kNames[] = {"进度一", "进度二", "进度三", "进度四", "进度五",
                                         "进度六", "进度七", "进度八", "进度九", "进度十"};
    char path[200];
    std::snprintf(path, sizeof path, "%s按键贴图/按键31-进度-%d%c.png", kPanelPictures, number, lit ? 'b' : 'a');
    button(out, path, number == 99 ? "自动" : kNames[number - 1], lit, 100, 30);
}

// ---------------------------------------------------------------------------
// Slot pictures: a 640 x 120 strip shown at the bottom of the screen while the
// game saves.  The river at the ferry of 青禾村 at a time of day that follows
// the number, the ferry boat with the lead on it (a blue robe in the "a"
// pictures, a red robe with long hair in the "b" ones, for a woman lead), and
// the number on a wooden plate.

void slotPicture(Writer& out, int number, bool woman)
{
    const int w = 640, h = 120, shore = 46;
    Image image(w, h);
    const double day = number / 9.0;
    const Rgba skyTop = mix({250, 196, 140, 255}, {60, 70, 130, 255}, day);
    const Rgba skyLow = mix({255, 236, 200, 255}, {150, 120, 150, 255}, day);
    const Rgba waterTop = mix({120, 170, 190, 255}, {40, 60, 100, 255}, day);
    const Rgba waterLow = mix({40, 90, 120, 255}, {14, 24, 50, 255}, day);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.set(x, y, y < shore ? mix(skyTop, skyLow, double(y) / shore)
                                      : mix(waterTop, waterLow, double(y - shore) / (h - shore)));
    // Far hills and the far bank.
    for (int x = 0; x < w; ++x) {
        const int hill = shore - 8 - int(10 * (1 + std::sin(x / 47.0 + number)) + 6 * std::sin(x / 13.0));
        for (int y = hill; y < shore; ++y)
            image.set(x, y, mix({70, 100, 80, 255}, {40, 60, 50, 255}, day));
    }
    // Ripples.
    for (int row = 0; row < 6; ++row)
        for (int x = (row * 53 + number * 17) % 40; x < w; x += 90)
            for (int k = 0; k < 30; ++k)
                image.blend(x + k, shore + 10 + row * 11, {230, 240, 255, 70});
    // The ferry boat and the lead standing on it with a pole.
    const int bx = 330 + 20 * (number % 5);
    image.panel(bx, 86, 150, 14, 6, {120, 76, 40, 255}, {80, 48, 24, 255}, {50, 30, 14, 255}, 1);
    image.disc(bx + 75, 86, 78, 6, {100, 62, 32, 255});
    for (int y = 24; y < 98; ++y)
        image.set(bx + 118 + (y - 24) / 6, y, {60, 40, 20, 255});
    const Rgba robe = woman ? Rgba{170, 40, 50, 255} : Rgba{50, 80, 160, 255};
    image.panel(bx + 92, 50, 20, 36, 3, mix(robe, {255, 255, 255, 255}, 0.2), robe, mix(robe, {0, 0, 0, 255}, 0.4), 1);
    image.disc(bx + 102, 42, 8, 8, {236, 196, 160, 255});
    image.disc(bx + 102, 37, 8, 4, {34, 28, 26, 255});
    if (woman)
        for (int y = 38; y < 62; ++y)
            image.set(bx + 95, y, {34, 28, 26, 255}), image.set(bx + 96, y, {34, 28, 26, 255});
    // The number plate.
    image.panel(12, 70, 120, 40, 5, kWoodTop, kWoodBottom, kGold, 2);
    char caption[32];
    std::snprintf(caption, sizeof caption, "存档 %02d", number);
    char path[120];
    std::snprintf(path, sizeof path, "%s过场配图/存档%02d%c.png", kMenuPictures, number, woman ? 'b' : 'a');
    out.picture(path, image, {{caption, 12, 70, 120, 40, 20, kPaleGold, true}});
}

// ---------------------------------------------------------------------------
// Portraits: 560 x 400 with transparency.  The talk shows the columns
// 100..559 at (135, 80), under the dialogue frame; the status pages show them
// at (180, 80), where the value tables fill the middle of the screen.  So the
// figure stands slim at the right edge of the picture (columns 450..559: the
// page's free strip right of the tables, below the counters) and the rest of
// the picture stays clear.

struct PortraitLook {
    Rgba robe, robeLight, hair, skin;
    bool longHair, beard, oldAge, headband, hat;
};

PortraitLook lookOf(int head)
{
    const Rgba skin{236, 196, 160, 255};
    const Rgba black{34, 28, 26, 255};
    switch (head) {
    case 0: return {{52, 76, 150, 255}, {110, 140, 220, 255}, black, skin, false, false, false, false, false};
    case 1: return {{110, 110, 116, 255}, {170, 170, 176, 255}, {230, 230, 226, 255}, {222, 184, 150, 255}, false, true, true, false, false};
    case 2: return {{110, 52, 140, 255}, {180, 120, 210, 255}, black, skin, true, false, false, false, false};
    case 3: return {{150, 36, 36, 255}, {220, 90, 80, 255}, black, skin, false, true, false, false, true};
    case 4: return {{30, 110, 120, 255}, {90, 200, 200, 255}, black, skin, true, false, false, false, false};
    case 5: return {{60, 44, 36, 255}, {120, 90, 66, 255}, black, {210, 160, 120, 255}, false, true, false, true, false};
    case 6: return {{60, 130, 70, 255}, {130, 200, 120, 255}, black, skin, true, false, false, false, false};
    case 7: return {{236, 226, 236, 255}, {255, 250, 255, 255}, {60, 40, 36, 255}, skin, true, false, false, false, false};
    // The lead as a woman, in the rose of her figure on the main menu.
    case kOtherLeadFigure: return {{170, 70, 90, 255}, {225, 130, 150, 255}, black, skin, true, false, false, false, false};
    default: return {{90, 90, 90, 255}, {150, 150, 150, 255}, black, skin, false, false, false, false, false};
    }
}

void headBadge(Image& image, const PortraitLook& look, double cx, double cy, double r, Rgba rim);

// The top-left corner of a portrait is the role's head where a screen shows
// only that (100 x 100 on the status pages; the half-real-time bar's 30 x 30
// icon is the top-left 60 x 60 at half size): a round badge filling 60 x 60.
// The talk shows columns 100 and beyond, so the corner never shows there.
void portrait(Writer& out, int head)
{
    const PortraitLook look = lookOf(head);
    Image image(560, 400);
    const double cx = 505;
    // The robe: from the shoulders (y 190) widening to the hem, lit from
    // the left, the collar crossing to the right.
    for (int y = 190; y < 400; ++y) {
        const double t = (y - 190) / 210.0;
        const double half = 24 + 26 * std::sqrt(t);
        for (int x = int(cx - half); x <= int(cx + half); ++x) {
            const double u = (x - (cx - half)) / (2 * half);
            image.set(x, y, mix(look.robeLight, look.robe, 0.35 + 0.6 * u));
        }
    }
    for (int y = 190; y < 260; ++y) {
        const int x = int(cx - 12 + (y - 190) * 0.3);
        for (int k = 0; k < 4; ++k)
            image.set(x + k, y, mix(look.robe, {20, 20, 20, 255}, 0.45));
    }
    for (int x = int(cx - 40); x <= int(cx + 40); ++x) // the sash
        for (int y = 262; y < 270; ++y)
            if (std::abs(x - cx) <= 24 + 26 * std::sqrt((y - 190) / 210.0))
                image.set(x, y, mix(look.robe, {20, 20, 20, 255}, 0.6));
    // Neck and head.
    image.disc(cx, 186, 9, 8, mix(look.skin, {120, 80, 60, 255}, 0.15));
    image.disc(cx, 160, 22, 26, look.skin);
    if (look.longHair)
        for (int y = 150; y < 230; ++y)
            for (int x = int(cx - 28); x <= int(cx + 28); ++x)
                if (std::abs(x - cx) > 19 && std::abs(x - cx) < 28 - (y - 150) / 12)
                    image.set(x, y, look.hair);
    for (int y = 130; y < 156; ++y)
        for (int x = int(cx - 24); x <= int(cx + 24); ++x) {
            const double dx = (x - cx) / 23.0, dy = (y - 162) / 30.0;
            if (dx * dx + dy * dy <= 1 && (y < 146 || std::abs(x - cx) > 17))
                image.set(x, y, look.hair);
        }
    image.disc(cx, 132, 8, 6, look.hair); // the topknot
    if (look.headband)
        for (int y = 142; y < 146; ++y)
            for (int x = int(cx - 23); x <= int(cx + 23); ++x)
                image.set(x, y, {190, 30, 30, 255});
    if (look.hat)
        image.panel(int(cx - 27), 122, 54, 16, 4, {60, 40, 30, 255}, {30, 20, 14, 255}, {200, 160, 60, 255}, 1);
    // Eyes, brows and mouth.
    for (int side = -1; side <= 1; side += 2) {
        image.disc(cx + side * 8, 161, 3, 2, {30, 24, 22, 255});
        for (int x = 0; x < 8; ++x)
            image.set(int(cx + side * (4 + x)), 154, look.oldAge ? Rgba{200, 200, 200, 255} : look.hair);
    }
    for (int x = -4; x <= 4; ++x)
        image.set(int(cx + x), 175, {160, 70, 60, 255});
    if (look.beard)
        for (int y = 176; y < 196; ++y)
            for (int x = int(cx - 10); x <= int(cx + 10); ++x)
                if (std::abs(x - cx) < 10 - (y - 176) / 3 && (x + y) % 2 == 0)
                    image.set(x, y, look.oldAge ? Rgba{236, 236, 232, 255} : look.hair);
    headBadge(image, look, 30, 30, 29.5, kGold);
    char path[40];
    std::snprintf(path, sizeof path, "resource/head/%d.png", head);
    out.picture(path, image, {});
}

// A round badge of the head's look: face, hair and robe, at (cx, cy), radius r.
void headBadge(Image& image, const PortraitLook& look, double cx, double cy, double r, Rgba rim)
{
    image.disc(cx, cy, r, r, rim);
    image.disc(cx, cy, r - 3, r - 3, mix(look.robeLight, {255, 255, 255, 255}, 0.3));
    for (int y = int(cy + r * 0.35); y < int(cy + r - 3); ++y)
        for (int x = int(cx - r); x <= int(cx + r); ++x) {
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < (r - 3) * (r - 3))
                image.set(x, y, look.robe);
        }
    image.disc(cx, cy, r * 0.38, r * 0.44, look.skin);
    for (int y = int(cy - r * 0.48); y < int(cy - r * 0.12); ++y)
        for (int x = int(cx - r * 0.4); x <= int(cx + r * 0.4); ++x) {
            const double dx = (x - cx) / (r * 0.4), dy = (y - cy + r * 0.12) / (r * 0.36);
            if (dx * dx + dy * dy <= 1)
                image.set(x, y, look.hair);
        }
}

// The small head of a role button: three strips of 36 x 36 stacked (normal,
// lit, selected), the size of a place in the picture menu's ring of heads.
void smallHead(Writer& out, const std::string& path, const PortraitLook& look)
{
    Image image(36, 108);
    const Rgba rims[3] = {{120, 96, 60, 255}, {250, 226, 150, 255}, {220, 60, 40, 255}};
    for (int i = 0; i < 3; ++i)
        headBadge(image, look, 18, 18 + 36 * i, 17, rims[i]);
    out.picture(path, image, {});
}

// The portrait button of a role: two halves of 72 x 96 side by side (normal,
// pressed), the figure standing on a plate.
void qPortrait(Writer& out, int head)
{
    const PortraitLook look = lookOf(head);
    Image image(144, 96);
    for (int half = 0; half < 2; ++half) {
        const int x0 = 72 * half;
        image.panel(x0 + 2, 2, 68, 92, 6, half ? kWoodBottom : kWoodTop, half ? kWoodTop : kWoodBottom,
                    half ? kPaleGold : kGold, 2);
        headBadge(image, look, x0 + 36, 40 + half, 24, half ? kPaleGold : kGold);
        image.panel(x0 + 16, 70 + half, 40, 16, 3, look.robeLight, look.robe, kInk, 1);
    }
    char path[48];
    std::snprintf(path, sizeof path, "resource/Button/Qpng/%d.png", head);
    out.picture(path, image, {});
}

// ---------------------------------------------------------------------------
// Sounds: short plucked tones.

std::vector<short> pluck(double frequency, double seconds, double brightness)
{
    constexpr double kRate = 22050;
    const int count = int(kRate * seconds);
    std::vector<short> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = i / kRate;
        const double attack = std::min(1.0, t / 0.004);
        const double decay = std::exp(-t * 38);
        const double wave = std::sin(2 * M_PI * frequency * t) + brightness * std::sin(4 * M_PI * frequency * t) +
                            brightness * 0.5 * std::sin(6 * M_PI * frequency * t);
        samples[size_t(i)] = short(std::lround(9000 * attack * decay * wave / (1 + 1.5 * brightness)));
    }
    return samples;
}

void appendLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string wavFile(const std::vector<short>& samples)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::string out = "RIFF";
    appendLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    appendLe(out, 16, 4);
    appendLe(out, 1, 2);     // PCM
    appendLe(out, 1, 2);     // mono
    appendLe(out, 22050, 4);
    appendLe(out, 44100, 4); // bytes per second
    appendLe(out, 2, 2);     // block size
    appendLe(out, 16, 2);
    out += "data";
    appendLe(out, dataBytes, 4);
    for (short s : samples)
        appendLe(out, uint16_t(s), 2);
    return out;
}

CaptionFonts::CaptionFonts() : started_(!TTF_WasInit())
{
    if (started_ && TTF_Init() != 0)
        throw BuildError(std::string("the fonts library cannot start: ") + SDL_GetError());
}

CaptionFonts::~CaptionFonts()
{
    releaseFontPool();
    if (started_)
        TTF_Quit();
}

namespace {

// The half-real-time bar: the track the heads run along (512 x 30, its
// threshold mark 475 pixels in), the round frame behind a head (36 x 36) and
// four flags of 12 x 28 side by side: the player's pointing down from the
// head to the track, the enemy's pointing up, and two spare colours.  The
// battle copies the frame and the flags onto surfaces without alpha, where
// black is see-through: nothing drawn here is pure black.
void halfRealTimeBar(Writer& out)
{
    Image track(512, 30);
    track.panel(0, 4, 512, 22, 6, {70, 48, 30, 255}, {40, 26, 16, 255}, kGold, 2);
    for (int x = 8; x < 504; ++x) {
        const double t = double(x - 8) / 496.0;
        const Rgba lane = mix({60, 120, 200, 255}, {200, 70, 50, 255}, t);
        for (int y = 12; y < 18; ++y)
            track.set(x, y, y == 12 ? mix(lane, {255, 255, 255, 255}, 0.4) : lane);
    }
    for (int eighth = 1; eighth < 8; ++eighth)
        for (int y = 8; y < 22; ++y)
            track.set(8 + 62 * eighth, y, kPaleGold);
    // The threshold: a role whose head reaches it acts.
    for (int x = 473; x < 478; ++x)
        for (int y = 2; y < 28; ++y)
            track.set(x, y, {250, 230, 120, 255});
    out.picture("resource/progress.png", track, {});

    Image frame(36, 36);
    frame.disc(18, 18, 17.5, 17.5, kGold);
    frame.disc(18, 18, 15.5, 15.5, {52, 40, 30, 255});
    out.picture("resource/headbackground.png", frame, {});

    Image flags(48, 28);
    const Rgba cloth[4] = {{50, 110, 220, 255}, {210, 50, 40, 255}, {60, 160, 80, 255}, {220, 180, 60, 255}};
    for (int f = 0; f < 4; ++f) {
        const int x0 = 12 * f;
        // Flag 0 hangs from the head down to the track; the others point up
        // from the head to it, cloth at the tip.
        const bool down = f == 0;
        for (int y = 0; y < 28; ++y) {
            flags.set(x0 + 5, y, {150, 120, 80, 255});
            flags.set(x0 + 6, y, {110, 84, 50, 255});
        }
        const int clothTop = down ? 14 : 2;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 5 - std::abs(y - 5) / 2; ++x)
                flags.set(x0 + 7 + x, clothTop + y, mix(cloth[f], {255, 255, 255, 255}, y == 0 ? 0.3 : 0.0));
        const int tip = down ? 27 : 0;
        flags.set(x0 + 5, tip, kPaleGold);
        flags.set(x0 + 6, tip, kPaleGold);
    }
    out.picture("resource/flag.png", flags, {});
}

} // namespace

std::vector<std::string> writeWidgetFiles(const std::string& chineseFont, const std::vector<int>& portraitHeads)
{
    CaptionFonts fonts;

    Writer out(chineseFont);
    choiceBox(out);
    const std::pair<const char*, const char*> buttons[] = {
        {"1确认", "确认"}, {"2取消", "取消"}, {"3是", "是"}, {"4否", "否"}, {"5战斗", "战斗"}};
    for (const auto& [label, caption] : buttons)
        for (bool lit : {false, true})
            button(out, std::string(kMenuPictures) + "按键贴图/确认按键-" + label + (lit ? "b" : "a") + ".png", caption,
                   lit);
    const struct {
        const char* file;
        const char* name;
        Rgba badge;
    } bars[] = {
        {"2任务类", "任务", {60, 110, 170, 255}}, {"1物品类", "物品", {50, 112, 50, 255}},
        {"3能力类", "能力", {140, 90, 30, 255}},  {"4战斗类", "战斗", {170, 50, 40, 255}},
        {"5其他类", "其他", {110, 90, 120, 255}},
    };
    for (const auto& bar : bars)
        tipBar(out, bar.file, bar.name, bar.badge);
    dialogueFrame(out, true);
    dialogueFrame(out, false);
    halfRealTimeBar(out);
    for (bool lit : {false, true})
        button(out, std::string(kMenuPictures) + "按键贴图/对话按键-跳过对话" + (lit ? "b" : "a") + ".png", "跳过",
               lit, 64, 28);
    checkBox(out, true);
    checkBox(out, false);
    const std::pair<const char*, const char*> titleButtons[] = {
        {"newgame", "新的开始"},   {"loadgame", "读取进度"},  {"playreplay", "观看录像"},
        {"authors", "制作人员"},   {"quitgame", "离开游戏"},  {"teammember", "队友图鉴"},
        {"kongfubook", "武学图鉴"}, {"equipment", "装备图鉴"}, {"achievement", "江湖成就"},
    };
    for (const auto& [key, caption] : titleButtons)
        for (bool lit : {false, true})
            titleButton(out, key, caption, lit);
    savePanelBackground(out);
    for (bool load : {false, true})
        savePanelTitle(out, load);
    for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 99})
        for (bool lit : {false, true})
            slotButton(out, number, lit);
    for (int number = 0; number < 10; ++number)
        for (bool woman : {false, true})
            slotPicture(out, number, woman);
    for (int head : portraitHeads) {
        portrait(out, head);
        qPortrait(out, head);
        char path[48];
        std::snprintf(path, sizeof path, "resource/button/samllhead/%d.png", head);
        smallHead(out, path, lookOf(head));
    }
    // The lead as a woman: the new game gives her portrait 528 whatever the
    // role table says.
    portrait(out, kOtherLeadFigure);
    qPortrait(out, kOtherLeadFigure);
    // The small heads of portraits 0 and 528 (the lead as a man and as a woman).
    smallHead(out, "mirel/pic/主菜单界面及其子界面/SamllHead/0.png", lookOf(0));
    smallHead(out, "mirel/pic/主菜单界面及其子界面/SamllHead/0i.png", lookOf(kOtherLeadFigure));

    // The hover sounds rise over a pentatonic scale; the press is a low knock.
    const double hover[7] = {523.25, 587.33, 659.25, 783.99, 880.00, 1046.50, 1174.66};
    for (int i = 0; i < 7; ++i) {
        char path[40];
        std::snprintf(path, sizeof path, "mirel/sound/slip000%d.wav", i + 1);
        resourcewriter::writeFile(path, wavFile(pluck(hover[i], 0.09, 0.3)));
        out.written.push_back(path);
    }
    resourcewriter::writeFile("mirel/sound/press0001.wav", wavFile(pluck(196.0, 0.12, 0.8)));
    out.written.push_back("mirel/sound/press0001.wav");
    return out.written;
}
