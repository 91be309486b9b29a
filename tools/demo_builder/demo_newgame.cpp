#include "demo_newgame.h"
#include "baked_texts.h"

#include "demo_widgets.h"
#include "source_reader.h"

#include "base/zyr_color.h"
#include "graphics/graph_sdl.h"
#include "graphics/rich_text.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolder = "mirel/pic/newgame/";

const ZYR_COLOR kInkTop(24, 30, 40, 255);
const ZYR_COLOR kInkBottom(12, 14, 20, 255);
const ZYR_COLOR kBand(14, 16, 22, 255);
const ZYR_COLOR kGold(214, 176, 92, 255);
const ZYR_COLOR kPaleGold(250, 226, 150, 255);
const ZYR_COLOR kWood(18, 16, 24, 255);
const ZYR_COLOR kLitFill(30, 16, 4, 255);
const ZYR_COLOR kInk(40, 22, 10, 255);
const ZYR_COLOR kParchment(236, 224, 196, 255);
const ZYR_COLOR kClear(0, 0, 0, 0);

// Frame colours of the six playthroughs.
const ZYR_COLOR kFrameColours[6] = {
    ZYR_COLOR(150, 150, 150, 255), ZYR_COLOR(90, 170, 90, 255),  ZYR_COLOR(80, 130, 210, 255),
    ZYR_COLOR(170, 90, 200, 255),  ZYR_COLOR(230, 150, 50, 255), ZYR_COLOR(232, 78, 62, 255),
};
const char* const kNumerals[6] = {"一", "二", "三", "四", "五", "六"};

class Painter {
public:
    explicit Painter(std::string font) : font_(std::move(font)) {}

    std::unique_ptr<CGraphSDL> surface(int w, int h)
    {
        auto s = std::make_unique<CGraphSDL>();
        s->createOffscreen(w, h, 1);
        s->fillRect(0, 0, w, h, &kClear);
        return s;
    }
    // Text of that size with its top-left corner at (x, y).
    void text(CGraphSDL& s, int x, int y, const char* gbk, int size, const ZYR_COLOR& colour)
    {
        s.setChineseFont(font_.c_str(), size);
        s.setEnglishFont(font_.c_str(), size);
        s.drawText(x, y, gbk, &colour);
    }
    // Text centred in the box.
    void centred(CGraphSDL& s, int x, int y, int w, int h, const char* gbk, int size, const ZYR_COLOR& colour)
    {
        const ZYR_RECT laid = layoutRichText(gbk, size, 640);
        text(s, x + (w - laid.w) / 2, y + (h - size) / 2 - 1, gbk, size, colour);
    }
    void write(const std::string& name, CGraphSDL& s)
    {
        const std::string path = std::string(kFolder) + name;
        checkBakedTexts(s, path);
        fs::create_directories(fs::path(path).parent_path());
        if (writePNG(path.c_str(), s.sdlSurface) != 0)
            throw BuildError(path + " cannot be written");
        written.push_back(path);
    }

    std::vector<std::string> written;

private:
    std::string font_;
};

// A night-blue page, lighter at the top.
void inkPage(CGraphSDL& s)
{
    for (int y = 0; y < 480; ++y) {
        const int t = y * 255 / 479;
        const ZYR_COLOR row(unsigned(kInkTop.red + (kInkBottom.red - kInkTop.red) * t / 255),
                            unsigned(kInkTop.green + (kInkBottom.green - kInkTop.green) * t / 255),
                            unsigned(kInkTop.blue + (kInkBottom.blue - kInkTop.blue) * t / 255), 255);
        s.fillRect(0, y, 640, 1, &row);
    }
    s.drawRect(4, 4, 632, 472, &kGold);
}

// The options page: a label left of each row, a band under the options (the
// game prints them in grey, 73 pixels a slot from x 167).  The description's
// place below stays bare: the screen lays its own box there on the pages
// that have a description.
void optionsBackground(Painter& p)
{
    auto s = p.surface(640, 480);
    inkPage(*s);
    p.centred(*s, 0, 20, 640, 40, "新的江湖", 30, kPaleGold);
    const struct {
        const char* label;
        int y;
        int slots;
        int firstX;
    } rows[] = {
        {"周目", 89, 6, 167}, {"难度", 127, 5, 167}, {"战斗", 165, 2, 167},
        {"主角", 241, 5, 167}, {"性别", 279, 2, 167}, {"天赋", 317, 5, 167},
    };
    for (const auto& row : rows) {
        const int bandHeight = row.y == 317 ? 68 : 30;
        s->drawRoundBox(row.firstX - 6, row.y - 1, 73 * 5 + 75 + 12, bandHeight + 2, &kGold, &kBand);
        p.centred(*s, 60, row.y, 90, 30, row.label, 18, kPaleGold);
    }
    p.write("newgame_bg.png", *s);
}

// An option's button: dark, so that the screen's captions (pale gold, white
// when chosen, grey on a finished row) read on it; the chosen one is warm
// with a bright rim.
void optionButton(Painter& p, bool lit)
{
    auto s = p.surface(73, 30);
    s->drawRoundBox(0, 0, 73, 30, lit ? &kPaleGold : &kGold, lit ? &kLitFill : &kWood);
    p.write(lit ? "button_2.png" : "button_1.png", *s);
}

// The card browser's page: title, the two toggle rows' labels, the card area
// and the scroll track.
void browserBackground(Painter& p)
{
    auto s = p.surface(640, 480);
    inkPage(*s);
    p.text(*s, 14, 36, "周目", 16, kPaleGold);
    p.text(*s, 440, 36, "难度", 16, kPaleGold);
    p.centred(*s, 330, 10, 100, 18, "队友图鉴", 16, kGold);
    s->drawRect(12, 72, 590, 408, &kGold);
    s->drawRoundBox(606, 75, 20, 395, &kGold, &kInkBottom);
    p.write("team_member_bg.png", *s);
}

void cards(Painter& p)
{
    {
        auto s = p.surface(147, 203);
        s->drawRoundBox(4, 4, 139, 195, &kBand, &kInkBottom);
        // The empty card's mark, dim but readable on the card's ink.
        p.centred(*s, 0, 0, 147, 203, "空", 28, ZYR_COLOR(150, 130, 90, 255));
        p.write("card_0.png", *s);
    }
    for (int n = 1; n <= 6; ++n) {
        // Only the frame: the portrait and the card back show through.
        auto s = p.surface(147, 203);
        const ZYR_COLOR& c = kFrameColours[n - 1];
        for (int k = 0; k < 4; ++k)
            s->drawRect(2 + k, 2 + k, 143 - 2 * k, 199 - 2 * k, k == 0 ? &kInk : &c);
        s->drawRoundBox(6, 166, 38, 30, &c, &kInkBottom);
        p.centred(*s, 6, 166, 38, 30, kNumerals[n - 1], 18, c);
        p.write("card_" + std::to_string(n) + ".png", *s);
    }
    auto back = p.surface(109, 140);
    back->drawRoundBox(0, 0, 109, 140, &kGold, &kParchment);
    p.write("rolecard_bg.png", *back);
}

void stars(Painter& p)
{
    const ZYR_COLOR colours[3] = {ZYR_COLOR(200, 130, 70, 255), ZYR_COLOR(210, 210, 220, 255),
                                  ZYR_COLOR(250, 210, 60, 255)};
    for (int d = 2; d <= 4; ++d) {
        auto s = p.surface(20, 20);
        // A diamond.
        for (int y = 0; y < 20; ++y) {
            const int half = y < 10 ? y : 19 - y;
            s->fillRect(10 - half - 1, y, 2 * half + 2, 1, &colours[d - 2]);
        }
        p.centred(*s, 0, 0, 20, 20, std::to_string(d).c_str(), 12, kInk);
        p.write("btn_star_" + std::to_string(d) + ".png", *s);
    }
}

void smallButton(Painter& p, const std::string& name, const char* caption, int w, int h, bool lit, int size)
{
    auto s = p.surface(w, h);
    s->drawRoundBox(0, 0, w, h, lit ? &kPaleGold : &kGold, lit ? &kLitFill : &kWood);
    p.centred(*s, 0, 0, w, h, caption, size, lit ? ZYR_COLOR(255, 255, 255, 255) : kPaleGold);
    p.write(name, *s);
}

void cardButtons(Painter& p)
{
    for (int look = 1; look <= 2; ++look) {
        smallButton(p, "btn_state_" + std::to_string(look) + ".png", "状态", 40, 24, look == 2, 14);
        smallButton(p, "btn_copy_" + std::to_string(look) + ".png", "复制", 40, 24, look == 2, 14);
    }
    // The toggles: look 1 off (dark), look 2 lit.
    for (int n = 1; n <= 6; ++n)
        for (int look = 1; look <= 2; ++look)
            smallButton(p, "btn_round" + std::to_string(n) + "_" + std::to_string(look) + ".png", kNumerals[n - 1], 36,
                        36, look == 2, 20);
    const char* const difficulties[3] = {"大侠", "当世", "泰斗"};
    for (int d = 2; d <= 4; ++d)
        for (int look = 1; look <= 2; ++look)
            smallButton(p, "btn_difficult" + std::to_string(d) + "_" + std::to_string(look) + ".png",
                        difficulties[d - 2], 36, 36, look == 2, 14);
}

} // namespace

std::vector<std::string> writeNewGameFiles(const std::string& chineseFont)
{
    CaptionFonts fonts;

    Painter painter(chineseFont);
    optionsBackground(painter);
    optionButton(painter, false);
    optionButton(painter, true);
    browserBackground(painter);
    cards(painter);
    stars(painter);
    cardButtons(painter);
    return painter.written;
}
