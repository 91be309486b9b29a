#include "demo_cutscenes.h"

#include "demo_widgets.h"
#include "menu_painter.h"
#include "source_reader.h"

#include "files/resource_writer.h"
#include "graphics/graph_sdl.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r, g, b, a;
};

Colour mix(Colour x, Colour y, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// A 640 x 480 picture whose pixel (x, y) is shade(x, y), written as a PNG with
// transparency.
void drawPicture(const std::string& root, const std::string& path, const std::function<Colour(int, int)>& shade,
                 std::vector<std::string>& written)
{
    std::vector<uint8_t> pixels(size_t(4 * kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Colour c = shade(x, y);
            uint8_t* p = &pixels[size_t(4 * (y * kWidth + x))];
            p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0, 255.0)));
            p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0, 255.0)));
            p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0, 255.0)));
            p[3] = uint8_t(std::lround(std::clamp(c.a, 0.0, 255.0)));
        }
    const fs::path full = fs::path(root) / path;
    fs::create_directories(full.parent_path());
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(pixels.data(), kWidth, kHeight, 32, 4 * kWidth, 0xFF, 0xFF00,
                                                    0xFF0000, 0xFF000000);
    const int result = surface ? writePNG(full.string().c_str(), surface) : -1;
    if (surface)
        SDL_FreeSurface(surface);
    if (result != 0)
        throw BuildError(path + " cannot be written");
    written.push_back(path);
}

const Colour kClear{0, 0, 0, 0};

// The river at dawn: a rose and gold sky over dark hills, the water below
// with pale streaks of light.
Colour riverAtDawn(int x, int y)
{
    const double hill = 250 + 22 * std::sin(x / 70.0) + 12 * std::sin(x / 23.0 + 1.3);
    if (y < 300 && y >= hill)
        return {52, 62, 78, 255};
    if (y < 300) {
        const Colour top{96, 110, 168, 255}, low{246, 178, 128, 255};
        Colour c = mix(top, low, y / 300.0);
        const double sun = std::hypot(x - 470.0, y - 240.0);
        if (sun < 38)
            return {255, 226, 160, 255};
        return mix(c, {255, 210, 150, 255}, std::max(0.0, 1 - sun / 160) * 0.5);
    }
    Colour water = mix({150, 138, 150, 255}, {40, 70, 110, 255}, (y - 300) / 180.0);
    const double streak = std::sin(x / 9.0 + y * 0.7) * std::sin(y / 3.0);
    if (streak > 0.85 && std::abs(x - 470) < 160 - (y - 300) / 3)
        water = mix(water, {255, 214, 160, 255}, 0.7);
    return water;
}

// The ferry: a dark hull with a reed roof, on a clear picture.
Colour ferry(int x, int y)
{
    const double cx = 250, deck = 392;
    const double half = 120 - std::max(0.0, (y - deck)) * 1.8;
    if (y >= deck && y < deck + 26 && std::abs(x - cx) < half)
        return {86, 56, 36, 255};
    if (y >= deck - 34 && y < deck && std::abs(x - cx + 10) < 46 - (deck - y) * 0.4)
        return {170, 140, 84, 255}; // the reed roof
    if (x >= cx + 70 && x < cx + 74 && y >= deck - 70 && y < deck + 10)
        return {60, 40, 26, 255}; // the pole
    return kClear;
}

// The ferry's signboard on a clear picture: a framed board of dark wood with
// the ferry's name in pale gold (7.7:1 against the wood), centred on it.
void drawSignboard(const std::string& root, const std::string& path, const std::string& chineseFont,
                   std::vector<std::string>& written)
{
    constexpr int x0 = 200, y0 = 60, w = 240, h = 84, frame = 6;
    CaptionFonts fonts;
    menupaint::MenuPainter painter(chineseFont);
    std::unique_ptr<CGraphSDL> sign = menupaint::MenuPainter::blank(kWidth, kHeight);
    const ZYR_COLOR frameWood(60, 34, 18, 255), boardWood(96, 58, 30, 255);
    sign->fillRect(x0, y0, w, h, &frameWood);
    sign->fillRect(x0 + frame, y0 + frame, w - 2 * frame, h - 2 * frame, &boardWood);
    painter.label(*sign, {x0 + frame, y0 + frame, w - 2 * frame, h - 2 * frame}, "青禾渡", 44, menupaint::kPaleGold);
    const fs::path full = fs::path(root) / path;
    fs::create_directories(full.parent_path());
    painter.save(full.string(), *sign);
    written.push_back(path);
}

// A flight of three birds in the upper sky.
Colour birds(int x, int y)
{
    const int centres[3][2] = {{150, 110}, {185, 95}, {210, 124}};
    for (const auto& c : centres) {
        const double dx = x - c[0];
        if (std::abs(dx) < 12 && std::abs(y - (c[1] + std::abs(dx) * -0.5 + 6)) < 1.5)
            return {40, 40, 56, 255};
    }
    return kClear;
}

// The mountain gate at dusk, the ending's picture.
Colour gateAtDusk(int x, int y)
{
    Colour c = mix({70, 50, 90, 255}, {230, 130, 90, 255}, y / 360.0);
    const double ridge = 200 + 60 * std::sin(x / 110.0) + 20 * std::sin(x / 31.0);
    if (y > ridge)
        c = mix({60, 48, 70, 255}, {30, 26, 40, 255}, (y - ridge) / 200.0);
    const bool post = (x >= 250 && x < 272) || (x >= 368 && x < 390);
    if ((post && y >= 200 && y < 420) || (x >= 230 && x < 410 && y >= 190 && y < 212) ||
        (x >= 246 && x < 394 && y >= 232 && y < 244))
        c = {28, 22, 26, 255};
    return c;
}

// The farewell: the lead's figure walking away along the road at night.
Colour farewell(int x, int y)
{
    Colour c = mix({14, 20, 44, 255}, {60, 64, 100, 255}, y / 480.0);
    if ((x * 7 + y * 13) % 997 == 0 && y < 240)
        c = {230, 230, 250, 255};
    const double road = std::abs(x - 320.0) - (y - 250) * 0.9;
    if (y > 250 && road < 0)
        c = mix({90, 86, 96, 255}, {60, 56, 70, 255}, (y - 250) / 230.0);
    if (std::hypot(x - 320.0, y - 300.0) < 5 || (std::abs(x - 320) < 4 && y > 304 && y < 326))
        c = {20, 16, 20, 255};
    return c;
}

// The lost game, laid over the opening picture: a dusk-red veil, darker at
// the edges, and the lead fallen on the bank beside a broken oar, in blue
// (a man) or red (a woman).
Colour defeat(int x, int y, Colour cloth)
{
    const double edge = std::hypot((x - 320.0) / 320.0, (y - 240.0) / 240.0);
    Colour c = mix({70, 10, 10, 150}, {5, 0, 0, 235}, edge - 0.3);
    // The bank.
    if (y > 360 + 12 * std::sin(x / 70.0))
        c = {40, 30, 28, 245};
    // The figure lying on its side: a body, a head and an arm.
    const double bx = (x - 300.0) / 80.0, by = (y - 372.0) / 16.0;
    if (bx * bx + by * by < 1)
        c = cloth;
    if (std::hypot(x - 392.0, y - 366.0) < 13)
        c = {222, 190, 160, 255};
    if (std::hypot(x - 398.0, y - 360.0) < 9 && y < 362)
        c = {20, 16, 20, 255};
    // The broken oar: a shaft and its blade, apart.
    if (std::abs((y - 395.0) - (x - 180.0) * 0.18) < 3 && x > 150 && x < 250)
        c = {120, 80, 40, 255};
    if (std::hypot((x - 470.0) / 28.0, (y - 398.0) / 9.0) < 1)
        c = {140, 96, 50, 255};
    return c;
}

// Eight bars of a slow pentatonic tune, with a plucked tone.
std::vector<short> openingTune()
{
    const double notes[] = {392.00, 440.00, 523.25, 587.33, 523.25, 440.00, 392.00, 329.63,
                            293.66, 329.63, 392.00, 440.00, 392.00, 329.63, 293.66, 261.63};
    const int rate = 22050, step = rate / 2;
    std::vector<short> samples(size_t(step) * std::size(notes), 0);
    for (size_t n = 0; n < std::size(notes); ++n)
        for (int i = 0; i < step; ++i) {
            const double t = double(i) / rate;
            const double v = std::sin(2 * kPi * notes[n] * t) * std::exp(-3.5 * t) * 0.45 +
                             std::sin(4 * kPi * notes[n] * t) * std::exp(-6 * t) * 0.12;
            samples[n * size_t(step) + size_t(i)] = short(std::lround(v * 32767));
        }
    return samples;
}

} // namespace

std::vector<std::string> writeCutSceneFiles(const std::string& root, const std::string& chineseFont)
{
    std::vector<std::string> written;
    drawPicture(root, "resource/open.png", riverAtDawn, written);
    drawPicture(root, "mirel/ani_script/pics/river.png", riverAtDawn, written);
    drawPicture(root, "mirel/ani_script/pics/ferry.png", ferry, written);
    drawSignboard(root, "mirel/ani_script/pics/sign.png", chineseFont, written);
    drawPicture(root, "mirel/ani_script/pics/birds.png", birds, written);
    drawPicture(root, "mirel/ani_script/pics/farewell.png", farewell, written);
    drawPicture(root, "resource/end4.png", gateAtDusk, written);
    drawPicture(root, "mirel/pic/各种流程菜单/过场配图/战败00a.png",
                [](int x, int y) { return defeat(x, y, {40, 60, 140, 255}); }, written);
    drawPicture(root, "mirel/pic/各种流程菜单/过场配图/战败00b.png",
                [](int x, int y) { return defeat(x, y, {170, 40, 50, 255}); }, written);
    drawPicture(root, "resource/ending/pics/01.png", gateAtDusk, written);
    const std::string tune = "mirel/ani_script/opening.wav";
    resourcewriter::writeFile((fs::path(root) / tune).string(), wavFile(openingTune()));
    written.push_back(tune);
    return written;
}
