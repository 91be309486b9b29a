#include "menu_pictures.h"
#include "menu_painter.h"

#include "demo_widgets.h"
#include "record_tables.h"
#include "source_reader.h"

#include "base/zyr_color.h"
#include "files/record_layouts.h"
#include "graphics/graph_sdl.h"
#include "graphics/rich_text.h"
#include "graphics/rle8_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

const char* const kMenuFontCopies[2] = {"resource/华文中宋.ttf", "resource/name_font.TTF"};

using namespace menupaint;

namespace {

// ---------------------------------------------------------------------------
// Item icons: 40 x 40 palette pictures.  The palette's ramps (eight shades,
// dark to light, from these indexes) are the demo palette's (demo_pictures).

enum IconRamp : int {
    kStoneRamp = 40, kRoofRamp = 224, kBlueRamp = 72, kRedRamp = 192, kWhiteRamp = 96, kDirtRamp = 208,
    kGoldRamp = 120, kPurpleRamp = 128, kBrownRamp = 136, kCyanRamp = 144, kFlowerRamp = 152, kWoodRamp = 160,
    kSandRamp = 24, kForestRamp = 168,
};
constexpr int kIconSize = 40;
constexpr int kItemIcons = 4131;

// The icon's pixels: palette indexes and what is opaque.
class Icon {
public:
    Icon() : index_(kIconSize * kIconSize), mask_(kIconSize * kIconSize) {}

    void dot(int x, int y, int ramp, int level)
    {
        if (x < 0 || y < 0 || x >= kIconSize || y >= kIconSize)
            return;
        index_[size_t(y * kIconSize + x)] = uint8_t(ramp + std::clamp(level, 0, 7));
        mask_[size_t(y * kIconSize + x)] = 1;
    }
    // Every pixel for which `inside` holds, shaded by `level`.
    void shape(const std::function<bool(double, double)>& inside, int ramp,
               const std::function<int(double, double)>& level)
    {
        for (int y = 0; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x)
                if (inside(x + 0.5, y + 0.5))
                    dot(x, y, ramp, level(x + 0.5, y + 0.5));
    }
    void fill(const std::function<bool(double, double)>& inside, int ramp, int level)
    {
        shape(inside, ramp, [level](double, double) { return level; });
    }
    std::string encoded() const { return encodeRLE8Pic(kIconSize, kIconSize, 0, 0, index_.data(), mask_.data()); }

private:
    std::vector<uint8_t> index_, mask_;
};

bool inBox(double x, double y, double x0, double y0, double x1, double y1)
{
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
double segmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - ax - t * vx, y - ay - t * vy);
}

// The tile under every icon: a dark rounded square with a lighter rim.
void tile(Icon& icon, int ramp)
{
    icon.shape([](double x, double y) { return inBox(x, y, 1, 1, 39, 39) && std::min({x, y, 40 - x, 40 - y}) > 1.5; },
               ramp, [](double x, double y) { return std::min({x, y, 40 - x, 40 - y}) < 3 ? 4 : 1 + int(y) / 20; });
}

void weapon(Icon& icon, int number)
{
    const bool sabre = number % 2 != 0;
    // A blade from the lower left to the upper right, a guard and a hilt.
    icon.shape(
        [sabre](double x, double y) {
            const double curve = sabre ? std::sin((x - 12) / 24.0 * 3.14159) * 2.5 : 0;
            return segmentDistance(x, y - curve, 13, 27, 33, 7) < (sabre ? 2.6 : 2.0);
        },
        kWhiteRamp, [](double x, double y) { return x + y < 40 ? 7 : 5; });
    icon.fill([](double x, double y) { return segmentDistance(x, y, 9, 24, 16, 31) < 1.8; }, kGoldRamp, 6);
    icon.fill([](double x, double y) { return segmentDistance(x, y, 6, 34, 12, 28) < 1.8; }, kWoodRamp, 3);
}

void armour(Icon& icon, int number)
{
    const int ramps[3] = {kBlueRamp, kBrownRamp, kCyanRamp};
    const int ramp = ramps[number % 3];
    // A short coat: body, sleeves, a belt.
    icon.shape(
        [](double x, double y) {
            return inBox(x, y, 13, 10, 27, 33) || (y >= 10 && y < 20 && std::abs(x - 20) < 15 - (y - 10) * 0.3);
        },
        ramp, [](double x, double) { return std::abs(x - 20) < 3 ? 6 : 4; });
    icon.fill([](double x, double y) { return inBox(x, y, 13, 22, 27, 25); }, kGoldRamp, 5);
    icon.fill([](double x, double y) { return inEllipse(x, y, 20, 10, 4, 2.5); }, kStoneRamp, 1);
}

void mount(Icon& icon, int)
{
    // A small boat on water.
    icon.fill([](double x, double y) { return inBox(x, y, 4, 30, 36, 35); }, kCyanRamp, 3);
    icon.shape([](double x, double y) { return y >= 22 && y < 30 && std::abs(x - 20) < 15 - (y - 22) * 0.9; },
               kWoodRamp, [](double, double y) { return y < 25 ? 6 : 3; });
    icon.fill([](double x, double y) { return inBox(x, y, 19, 6, 21, 23); }, kWoodRamp, 2);
    icon.fill([](double x, double y) { return y >= 8 && y < 20 && x >= 21 && x < 21 + (y - 7) * 0.8; }, kWhiteRamp, 6);
}

void manual(Icon& icon, int number, bool teaches)
{
    // Books that teach an art have coloured covers; the others are plain.
    const int covers[7] = {kPurpleRamp, kRedRamp, kBlueRamp, kBrownRamp, kForestRamp, kRoofRamp, kCyanRamp};
    const int cover = teaches ? covers[number % 7] : kSandRamp;
    icon.shape([](double x, double y) { return inBox(x, y, 9, 6, 31, 35); }, cover,
               [](double x, double) { return x < 12 ? 2 : 5; });
    icon.fill([](double x, double y) { return inBox(x, y, 30, 8, 32, 34); }, kWhiteRamp, 6);
    icon.fill([](double x, double y) { return inBox(x, y, 16, 10, 26, 27); }, kSandRamp, 7);
    for (int line = 0; line < 3; ++line)
        icon.fill([line](double x, double y) { return inBox(x, y, 18, 13 + 4 * line, 24, 14 + 4 * line); }, kDirtRamp, 1);
    for (int stitch = 0; stitch < 4; ++stitch)
        icon.fill([stitch](double x, double y) { return inBox(x, y, 10, 9 + 7 * stitch, 12, 11 + 7 * stitch); },
                  kGoldRamp, 6);
}

void medicine(Icon& icon, int number)
{
    const int ramp = number % 2 ? kRedRamp : kFlowerRamp;
    // A gourd with a cork.
    icon.shape([](double x, double y) { return inEllipse(x, y, 20, 26, 10, 9) || inEllipse(x, y, 20, 14, 6, 5.5); },
               ramp, [](double x, double y) { return 6 - int(std::hypot(x - 16, y - 20) / 5); });
    icon.fill([](double x, double y) { return inBox(x, y, 17, 5, 23, 10); }, kWoodRamp, 4);
    icon.fill([](double x, double y) { return inBox(x, y, 14, 19, 26, 21); }, kGoldRamp, 6);
}

void hiddenWeapon(Icon& icon, int number)
{
    // A four-pointed dart, or three needles.
    if (number % 2) {
        icon.shape(
            [](double x, double y) {
                const double dx = std::abs(x - 20), dy = std::abs(y - 20);
                return dx * dy < 14 && dx + dy < 15;
            },
            kStoneRamp, [](double x, double y) { return x < y ? 4 : 7; });
        icon.fill([](double x, double y) { return inEllipse(x, y, 20, 20, 2, 2); }, kStoneRamp, 1);
    } else {
        for (int k = 0; k < 3; ++k)
            icon.fill([k](double x, double y) { return segmentDistance(x, y, 9 + 6 * k, 32, 21 + 6 * k, 8) < 1.0; },
                      kPurpleRamp, 6);
    }
}

void storyItem(Icon& icon, int number)
{
    if (number == 174) { // silver: an ingot
        icon.shape([](double x, double y) { return inEllipse(x, y, 20, 26, 14, 6) || inEllipse(x, y, 20, 20, 7, 6); },
                   kWhiteRamp, [](double, double y) { return y < 22 ? 7 : 4; });
        return;
    }
    // A rolled paper tied with a cord, or a token on a cord.
    if (number % 2) {
        icon.fill([](double x, double y) { return inEllipse(x, y, 20, 21, 10, 12); }, kGoldRamp, 5);
        icon.fill([](double x, double y) { return inEllipse(x, y, 20, 21, 6, 8); }, kGoldRamp, 2);
        icon.fill([](double x, double y) { return inBox(x, y, 19, 3, 21, 10); }, kRedRamp, 5);
    } else {
        icon.fill([](double x, double y) { return inBox(x, y, 8, 12, 32, 28); }, kSandRamp, 6);
        icon.fill([](double x, double y) { return inEllipse(x, y, 8, 20, 3, 9) || inEllipse(x, y, 32, 20, 3, 9); },
                  kWoodRamp, 4);
        icon.fill([](double x, double y) { return inBox(x, y, 19, 12, 22, 28); }, kRedRamp, 4);
    }
}

std::string itemIcon(int number, const int16_t* record)
{
    Icon icon;
    const int kind = record[ItemField::Kind];
    const int tiles[5] = {kGoldRamp, kStoneRamp, kBrownRamp, kRedRamp, kPurpleRamp};
    tile(icon, kind >= 0 && kind < 5 ? tiles[kind] : kStoneRamp);
    switch (kind) {
    case ItemKind::Equipment: {
        const int slot = record[ItemField::EquipSlot];
        if (slot == EquipSlot::Armour)
            armour(icon, number);
        else if (slot == EquipSlot::Mount)
            mount(icon, number);
        else
            weapon(icon, number);
        break;
    }
    case ItemKind::Manual: manual(icon, number, record[ItemField::Art] > 0); break;
    case ItemKind::Medicine: medicine(icon, number); break;
    case ItemKind::HiddenWeapon: hiddenWeapon(icon, number); break;
    default: storyItem(icon, number); break;
    }
    return icon.encoded();
}

// ---------------------------------------------------------------------------
// PNG pictures

// The bag panel's board, 595 x 480: a title plate, the name's place, the
// tabs' place, the icon grid of 10 x 5 cells of 42 pixels, the scroll track
// and the detail area.  (The game lays the pale information card under the
// name itself, with an item to write on it.)
void itemBoard(MenuPainter& p)
{
    auto s = MenuPainter::blank(595, 480);
    gradient(*s, {0, 0, 595, 480}, ZYR_COLOR(36, 30, 26, 255), kDeepInk);
    s->drawRect(2, 2, 591, 476, &kGold);
    s->drawRoundBox(128, 66, 428, 218, &kGold, &kPanelInk);
    // The title's place: a plate of the bag, which a category's title, the
    // shop's and the seller's cover.
    s->drawRoundBox(0, 0, 150, 34, &kGold, &kLacquer);
    s->drawRect(3, 3, 144, 28, &kPaleGold);
    p.label(*s, {0, 0, 150, 34}, "行囊货物", 20, kPaleGold);
    for (int c = 1; c < 10; ++c)
        s->fillRect(132 + 42 * c, 70, 1, 210, &kThinLine);
    for (int r = 1; r < 5; ++r)
        s->fillRect(132, 70 + 42 * r, 420, 1, &kThinLine);
    s->drawRoundBox(564, 68, 22, 216, &kThinLine, &kDeepInk);
    s->drawRoundBox(138, 294, 424, 178, &kGold, &kPanelInk);
    p.save(std::string(kBoards) + "队伍信息栏底板G.png", *s);
}

void titlePlate(MenuPainter& p, const char* file, const char* caption, int w)
{
    auto s = MenuPainter::blank(w, 34);
    s->drawRoundBox(0, 0, w, 34, &kGold, &kLacquer);
    s->drawRect(3, 3, w - 6, 28, &kPaleGold);
    p.label(*s, {0, 0, w, 34}, caption, 20, kPaleGold);
    p.save(std::string(kTitles) + file, *s);
}

// A tab, 40 x 40: 'a' dark wood with a pale sign, 'b' lit gold with a dark one.
void tab(MenuPainter& p, const std::string& file, const char* sign, bool lit)
{
    auto s = MenuPainter::blank(40, 40);
    s->drawRoundBox(1, 1, 38, 38, lit ? &kPaleGold : &kGold, lit ? &kLitFill : &kWoodFill);
    p.label(*s, {0, 0, 40, 40}, sign, 20, lit ? kInkText : kPaleGold);
    p.save(std::string(kTabs) + file, *s);
}

// Translucent paper with a gold rim (the backdrops over the game's screens).
void veil(MenuPainter& p, const std::string& path, int w, int h)
{
    auto s = MenuPainter::blank(w, h);
    s->drawRoundBox(0, 0, w, h, &kGold, &kVeil);
    p.save(path, *s);
}

// The equipment screen's board over the map: a veil with the column heads
// and a line under each of the eight rows.  The screen draws it over its
// picture of the map and writes the table on it, so the veil is what keeps
// the rows readable on grass, roofs and water alike.
void equipmentBoard(MenuPainter& p)
{
    auto s = MenuPainter::blank(640, 480);
    fillExact(*s, {0, 0, 640, 480}, kVeil);
    // The heads, written into the board, on a darker strip: they must read
    // over whatever the map shows at the top, a pale sky or roofs too.
    fillExact(*s, {0, 44, 640, 31}, ZYR_COLOR(kVeil.red, kVeil.green, kVeil.blue, 225));
    const struct {
        const char* text;
        int x, w;
    } heads[] = {{"兵器", 10, 42}, {"防具", 52, 42}, {"坐骑", 94, 42}, {"人物", 137, 80},
                 {"攻击", 231, 99}, {"防御", 330, 99}, {"轻功", 429, 99}, {"武学", 528, 99}};
    for (const auto& head : heads)
        p.label(*s, {head.x, 50, head.w, 24}, head.text, 16, kPaleGold);
    s->fillRect(6, 75, 628, 1, &kGold);
    for (int k = 1; k <= 8; ++k)
        s->fillRect(6, 78 + 44 * k - 1, 628, 1, &kThinLine);
    s->drawRoundBox(226, 430, 408, 30, &kThinLine, &kDeepInk);
    p.save(std::string(kBoards) + "队伍信息栏底板Ca.png", *s);

    // The list's panel covers the three slots' columns whole, their heads
    // among them (坐骑 ends at 136, where 人物 begins): no head of them is
    // left standing half beside it.
    auto list = MenuPainter::blank(640, 480);
    list->drawRoundBox(0, 34, 137, 440, &kGold, &kPanelInk);
    p.save(std::string(kBoards) + "队伍信息栏底板Cb.png", *list);
}

// The skill-equip panel's board under its title: the column heads, the table
// and the tooltip box.
void skillEquipBoard(MenuPainter& p)
{
    // Pale parchment: the table writes its names and arts in dark ink, also
    // on the shaded box of the chosen row.
    auto s = MenuPainter::blank(308, 395);
    const ZYR_COLOR paper(255, 250, 238, 255);
    s->drawRoundBox(0, 0, 308, 395, &kGold, &paper);
    s->drawRect(3, 3, 302, 389, &kThinLine);
    const char* heads[3] = {"人物", "内功", "轻功"};
    for (int k = 0; k < 3; ++k)
        p.label(*s, {3 + 100 * k, 10, 100, 22}, heads[k], 16, kInkText);
    s->fillRect(6, 33, 296, 1, &kThinLine);
    s->drawRoundBox(33, 307, 256, 74, &kThinLine, &kPanelInk);
    p.save(std::string(kBoards) + "队伍信息栏底板B.png", *s);
}

// The skills page of a page kind: the worn and carried column, the arts;
// the corner stays clear for the role's figure.  The current slot's text at
// the foot (left of the role's name in large letters) comes with a plate of
// its own, which the game lays with it: no slot is current at first.
void skillPage(MenuPainter& p, const char* file, const ZYR_COLOR& top, const ZYR_COLOR& bottom)
{
    auto s = MenuPainter::blank(640, 480);
    gradient(*s, {0, 0, 640, 480}, top, bottom);
    statusPageFrame(*s);
    s->drawRoundBox(32, 4, 150, 390, &kThinLine, &kVeil);
    const struct {
        const char* text;
        int y;
    } sections[] = {{"装备", 50}, {"运功", 150}, {"天赋", 196}, {"套装", 246}, {"随身", 330}};
    for (const auto& section : sections)
        p.label(*s, {2, section.y, 30, 20}, section.text, 13, kPaleGold);
    s->drawRoundBox(186, 44, 448, 350, &kThinLine, &kVeil);
    p.label(*s, {186, 50, 448, 24}, "武学", 18, kPaleGold);
    s->fillRect(190, 76, 440, 1, &kGold);
    p.save(std::string("mirel/pic/") + file, *s);
}

void modeButton(MenuPainter& p, const std::string& file, const char* caption, int look)
{
    auto s = MenuPainter::blank(80, 28);
    const ZYR_COLOR pressed(200, 150, 60, 255);
    s->drawRoundBox(0, 0, 80, 28, look == 1 ? &kGold : &kPaleGold,
                    look == 1 ? &kWoodFill : look == 2 ? &kLitFill : &pressed);
    p.label(*s, {0, 0, 80, 28}, caption, 16, look == 1 ? kPaleGold : kInkText);
    p.save("mirel/pic/" + file, *s);
}

// ---------------------------------------------------------------------------
// The picture main menu: the lit function buttons, the base plates of the six
// playthroughs with the unlit buttons and the ring of head places, the two
// information plates, the lead and companion pictures and the illustrations.

constexpr const char* kMainMenu = "mirel/pic/主菜单界面及其子界面/";

// The function buttons: place, size, caption and shape (true: round).
struct MainMenuButton {
    const char* file; // without the look letter and ".png"
    int x, y, w, h;
    const char* caption;
    bool round;
};
const MainMenuButton kMainMenuButtons[28] = {
    {"主菜单按键A01医疗", 310, 206, 50, 50, "医疗", true}, {"主菜单按键A02解毒", 315, 260, 50, 50, "解毒", true},
    {"主菜单按键A03装备", 295, 314, 50, 50, "装备", true}, {"主菜单按键A04运功", 243, 351, 50, 50, "运功", true},
    {"主菜单按键A05吐纳", 188, 364, 50, 50, "吐纳", true}, {"主菜单按键A06孤身", 134, 351, 50, 50, "孤身", true},
    {"主菜单按键A07传书", 82, 314, 50, 50, "传书", true},  {"主菜单按键A11详细", 315, 260, 50, 50, "详细", true},
    {"主菜单按键A12练体", 295, 314, 50, 50, "练体", true}, {"主菜单按键A13休养", 243, 351, 50, 50, "休养", true},
    {"主菜单按键C08设置", 546, 72, 48, 34, "设置", false}, {"主菜单按键C01马车", 470, 142, 48, 34, "马车", false},
    {"主菜单按键C02任务", 507, 182, 48, 34, "任务", false}, {"主菜单按键C03传奇", 506, 256, 48, 34, "传奇", false},
    {"主菜单按键C04绛霓", 542, 296, 48, 34, "绛霓", false}, {"主菜单按键C05点歌", 506, 336, 48, 34, "点歌", false},
    {"主菜单按键C06对战", 470, 376, 48, 34, "对战", false}, {"主菜单按键C07录像", 506, 416, 48, 34, "录像", false},
    {"主菜单按键B01存档", 595, 0, 45, 38, "存档", false},  {"主菜单按键B02读档", 595, 40, 45, 38, "读档", false},
    {"主菜单按键B03初始", 595, 80, 45, 38, "初始", false}, {"主菜单按键B04离开", 595, 120, 45, 38, "离开", false},
    {"主菜单按键B05帮助", 595, 160, 45, 38, "帮助", false}, {"主菜单按键D01重要", 600, 261, 40, 38, "重要", false},
    {"主菜单按键D02兵甲", 600, 301, 40, 38, "兵甲", false}, {"主菜单按键D03秘笈", 600, 341, 40, 38, "秘笈", false},
    {"主菜单按键D04丹药", 600, 381, 40, 38, "丹药", false}, {"主菜单按键D05暗器", 600, 421, 40, 38, "暗器", false},
};

const ZYR_COLOR kUnlitFill(70, 46, 28, 235);
const ZYR_COLOR kUnlitRim(150, 118, 64, 255);
const ZYR_COLOR kNightPanel(16, 18, 30, 235);

void disc(CGraphSDL& s, double cx, double cy, double r, const ZYR_COLOR& colour)
{
    for (int y = int(cy - r); y <= int(cy + r); ++y)
        for (int x = int(cx - r); x <= int(cx + r); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r && x >= 0 && y >= 0 && x < s.width && y < s.height)
                s.setPixel(x, y, &colour);
        }
}

// A function button drawn at (x, y) of the surface, lit or unlit.
void functionButton(MenuPainter& p, CGraphSDL& s, const MainMenuButton& b, int x, int y, bool lit)
{
    const ZYR_COLOR& rim = lit ? kPaleGold : kUnlitRim;
    const ZYR_COLOR& fill = lit ? kLitFill : kUnlitFill;
    if (b.round) {
        disc(s, x + b.w / 2.0, y + b.h / 2.0, b.w / 2.0, rim);
        disc(s, x + b.w / 2.0, y + b.h / 2.0, b.w / 2.0 - 2.5, fill);
    } else {
        s.drawRoundBox(x, y, b.w, b.h, &rim, &fill);
    }
    p.label(s, {x, y, b.w, b.h}, b.caption, b.w <= 40 ? 14 : 16, lit ? kInkText : kPaleGold);
}

void litButtons(MenuPainter& p)
{
    for (const MainMenuButton& b : kMainMenuButtons) {
        auto s = MenuPainter::blank(b.w, b.h);
        functionButton(p, *s, b, 0, 0, true);
        p.save(std::string(kMainMenu) + "主干菜单按键/" + b.file + "b.png", *s);
    }
}

void basePlate(MenuPainter& p, int playthrough)
{
    auto s = MenuPainter::blank(640, 480);
    // The column of the system and item buttons on the right.
    s->fillRect(593, 0, 47, 480, &kNightPanel);
    s->fillRect(593, 0, 1, 480, &kGold);
    p.label(*s, {593, 204, 47, 50}, "物品", 14, kPaleGold);
    // No ring of head places: the menu draws the party's heads, each in a
    // ring of its own, where there are members.
    // The unlit buttons (the role buttons of the default state, the rest).
    for (int i = 0; i < 28; ++i)
        if (i < 7 || i >= 10)
            functionButton(p, *s, kMainMenuButtons[i], kMainMenuButtons[i].x, kMainMenuButtons[i].y, false);
    const char* const numbers[6] = {"一", "二", "三", "四", "五", "六"};
    s->drawRoundBox(446, 10, 96, 30, &kGold, &kLacquer);
    p.label(*s, {446, 10, 96, 30}, (std::string("第") + numbers[playthrough - 1] + "周目").c_str(), 16, kPaleGold);
    p.save(std::string(kMainMenu) + "主干菜单底板/主干菜单底板" + std::to_string(playthrough) + "周目.png", *s);
}

// The playthrough's figures: labels beside the places of the numbers, and
// the frames of the lead's and the companions' pictures.
void defaultInformationPlate(MenuPainter& p)
{
    auto s = MenuPainter::blank(640, 480);
    // Its top stays below the menu's notices (26 to 28 high, their bottom
    // at y 153 at most), which stand centred left of x 463.
    s->drawRoundBox(363, 157, 100, 109, &kGold, &kNightPanel);
    const struct {
        const char* text;
        int y;
    } labels[] = {{"周目", 162}, {"难度", 191}, {"本周", 234}, {"累计", 248}};
    for (const auto& label : labels)
        p.label(*s, {366, label.y - 1, 30, 16}, label.text, 13, kPaleGold);
    s->fillRect(368, 218, 90, 1, &kThinLine);
    p.save(std::string(kMainMenu) + "主干菜单底板/主干菜单底板-追加-默认状态.png", *s);
}

// The selected member: a board on the right for the values, the worn items
// and the arts, the unlit member buttons over the role buttons they replace
// and a frame for the portrait.
void memberInformationPlate(MenuPainter& p)
{
    auto s = MenuPainter::blank(640, 480);
    gradient(*s, {462, 0, 178, 480}, ZYR_COLOR(30, 26, 40, 255), ZYR_COLOR(10, 12, 20, 255));
    s->fillRect(462, 0, 1, 480, &kGold);
    s->fillRect(468, 180, 166, 1, &kThinLine);
    const char* const worn[3] = {"兵器", "防具", "坐骑"};
    for (int k = 0; k < 3; ++k) {
        p.label(*s, {466, 188 + 40 * k + 5, 34, 16}, worn[k], 13, kPaleGold);
        s->drawRect(594, 187 + 40 * k, 42, 42, &kThinLine);
    }
    s->fillRect(468, 316, 166, 1, &kThinLine);
    const char* const arts[6] = {"内功", "轻功", "天赋", "套内", "套轻", "套赋"};
    for (int k = 0; k < 6; ++k)
        p.label(*s, {468, 325 + 26 * k, 70, 18}, arts[k], 13, kPaleGold);
    // 医疗 and 吐纳 .. 传书 wait under a veil; 详细 练体 休养 take the others' places.
    for (int i : {0, 4, 5, 6}) {
        const MainMenuButton& b = kMainMenuButtons[i];
        disc(*s, b.x + b.w / 2.0, b.y + b.h / 2.0, b.w / 2.0, kVeil);
    }
    for (int i : {7, 8, 9})
        functionButton(p, *s, kMainMenuButtons[i], kMainMenuButtons[i].x, kMainMenuButtons[i].y, false);
    s->drawRoundBox(137, 178, 80, 104, &kGold, &kVeil);
    p.save(std::string(kMainMenu) + "主干菜单底板/主干菜单底板-追加-人物状态.png", *s);
}

// A standing figure in a round-topped frame: robe colours and the caption.
void figurePicture(MenuPainter& p, const std::string& file, int w, int h, const ZYR_COLOR& robe,
                   const ZYR_COLOR& hair, const char* caption)
{
    auto s = MenuPainter::blank(w, h);
    s->drawRoundBox(0, 0, w, h, &kGold, &kVeil);
    const double cx = w / 2.0;
    const double head = std::min(w, h) * 0.16;
    const ZYR_COLOR skin(236, 200, 160, 255);
    // Robe: a trapezoid from the shoulders down.
    const int top = int(h * 0.2 + head * 2), bottom = h - 20;
    for (int y = top; y < bottom; ++y) {
        const double half = head * 1.1 + (y - top) * 0.25;
        for (int x = int(cx - half); x <= int(cx + half); ++x)
            if (x > 1 && x < w - 2)
                s->setPixel(x, y, &robe);
    }
    disc(*s, cx, h * 0.2 + head, head, skin);
    disc(*s, cx, h * 0.2 + head * 0.55, head * 0.9, hair);
    disc(*s, cx, h * 0.2 + head * 1.25, head * 0.75, skin);
    p.label(*s, {0, h - 20, w, 18}, caption, 13, kPaleGold);
    p.save(std::string(kMainMenu) + "主干菜单配图/" + file + ".png", *s);
}

// An illustration for the lower left corner: a narrow hanging scroll with its
// caption at the top and a landscape with a figure on a path under it.  The
// caption stays clear of the skip button (64 x 28 at (2, 445) of the screen,
// the scroll's bottom 35 rows), which shows while a notice of the menu waits.
void illustration(MenuPainter& p, int number, const ZYR_COLOR& sky, const ZYR_COLOR& robe, const char* caption)
{
    constexpr int w = 80, h = 200;
    auto s = MenuPainter::blank(w, h);
    s->drawRoundBox(0, 0, w, h, &kGold, &kParchment);
    p.label(*s, {0, 4, w, 20}, caption, 13, kInkText);
    s->fillRect(6, 25, w - 12, 1, &kThinLine);
    gradient(*s, {4, 27, w - 8, 97}, sky, kParchment);
    for (int x = 4; x < w - 4; ++x) {
        const int ridge = 80 + int(14 * std::sin(x / 9.0)) + (x % 17) / 3;
        for (int y = ridge; y < 124; ++y)
            s->setPixel(x, y, 60, 82, 70, 255);
    }
    s->fillRect(4, 124, w - 8, h - 128, &kWoodFill);
    disc(*s, 40, 136, 5, ZYR_COLOR(236, 200, 160, 255));
    s->fillRect(35, 141, 10, 22, &robe);
    char file[20];
    std::snprintf(file, sizeof file, "zcdA%03d.png", number);
    p.save(std::string(kMainMenu) + "主干菜单配图/" + file, *s);
}

void mainMenuPictures(MenuPainter& p)
{
    litButtons(p);
    for (int playthrough = 1; playthrough <= 6; ++playthrough)
        basePlate(p, playthrough);
    defaultInformationPlate(p);
    memberInformationPlate(p);
    figurePicture(p, "2区5主角01男主", 44, 110, ZYR_COLOR(60, 90, 150, 255), ZYR_COLOR(30, 24, 22, 255), "主角");
    figurePicture(p, "2区5主角02女主", 44, 110, ZYR_COLOR(170, 70, 90, 255), ZYR_COLOR(30, 24, 22, 255), "主角");
    // The demo's companions 56 and 76 under the names of their places.
    figurePicture(p, "2区5主角11黄蓉", 52, 70, ZYR_COLOR(90, 150, 80, 255), ZYR_COLOR(40, 30, 26, 255), "阮青萝");
    figurePicture(p, "2区5主角12王语嫣", 52, 70, ZYR_COLOR(200, 190, 220, 255), ZYR_COLOR(30, 24, 30, 255), "苏晚晴");
    illustration(p, 1, ZYR_COLOR(120, 160, 210, 255), ZYR_COLOR(60, 90, 150, 255), "渡口");
    illustration(p, 2, ZYR_COLOR(220, 150, 120, 255), ZYR_COLOR(170, 70, 90, 255), "晚霞");
    illustration(p, 10, ZYR_COLOR(90, 110, 160, 255), ZYR_COLOR(60, 90, 150, 255), "远行");
}

} // namespace

void addItemIcons(std::vector<std::string>& pictures, const RecordTable& items)
{
    for (int n = 0; n < items.count; ++n) {
        const int16_t* record = items.record(n);
        if (reinterpret_cast<const char*>(record + ItemField::Name)[0] == '\0')
            continue;
        const size_t at = size_t(kItemIcons + n);
        if (pictures.size() <= at)
            pictures.resize(at + 1);
        pictures[at] = itemIcon(n, record);
    }
}

std::vector<std::string> writeMenuPictures(const std::string& chineseFont)
{
    CaptionFonts fonts;
    MenuPainter p(chineseFont);

    itemBoard(p);
    const struct {
        const char* file;
        const char* caption;
    } titles[] = {{"logo-C41重要.png", "重要物品"}, {"logo-C42兵甲.png", "神兵宝甲"}, {"logo-C43秘笈.png", "武功秘笈"},
                  {"logo-C44丹药.png", "灵丹妙药"}, {"logo-C45暗器.png", "伤人暗器"}, {"logo-C14运功.png", "运功"},
                  {"logo-商店.png", "店铺货物"},    {"logo-出售.png", "出售货物"}};
    for (const auto& title : titles)
        titlePlate(p, title.file, title.caption, std::strcmp(title.caption, "运功") == 0 ? 120 : 150);

    const char* const manualSigns[9] = {"拳", "剑", "兵", "特", "暗", "内", "轻", "杂", "限"};
    const char* const equipmentSigns[3] = {"兵", "甲", "骑"};
    for (int n = 1; n <= 9; ++n)
        for (char look : {'a', 'b'})
            tab(p, "按键43-秘笈-" + std::to_string(n) + look + ".png", manualSigns[n - 1], look == 'b');
    for (int n = 1; n <= 3; ++n)
        for (char look : {'a', 'b'})
            tab(p, "按键42-兵甲-" + std::to_string(n) + look + ".png", equipmentSigns[n - 1], look == 'b');

    veil(p, std::string(kBoards) + "队伍信息栏底板Fb.png", 130, 340);
    veil(p, std::string(kBoards) + "解说栏底板1.png", 300, 128);
    equipmentBoard(p);
    skillEquipBoard(p);

    skillPage(p, "bg_status2.png", ZYR_COLOR(28, 36, 58, 255), ZYR_COLOR(10, 12, 22, 255));
    skillPage(p, "bg_summon2.png", ZYR_COLOR(26, 50, 36, 255), ZYR_COLOR(8, 16, 12, 255));
    skillPage(p, "bg_legend2.png", ZYR_COLOR(64, 48, 20, 255), ZYR_COLOR(20, 14, 8, 255));
    skillPage(p, "bg_beauty2.png", ZYR_COLOR(66, 30, 44, 255), ZYR_COLOR(22, 10, 16, 255));
    for (int look = 1; look <= 3; ++look) {
        modeButton(p, "btn_skill_level" + std::to_string(look) + ".png", "等级", look);
        modeButton(p, "btn_skill_power" + std::to_string(look) + ".png", "威力", look);
    }
    mainMenuPictures(p);
    return p.saved;
}
