#include "panel_pictures.h"

#include "map_layouts.h"
#include "world/maps/ground_blocks.h"
#include "menu_painter.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace menupaint;

namespace {

const ZYR_COLOR kSea(22, 52, 86, 255);
const ZYR_COLOR kBuilding(112, 84, 60, 255);
// Dark enough for the scenes' names, which the carriage writes in the
// captions' pale gold.
const ZYR_COLOR kLands[4] = {ZYR_COLOR(48, 84, 40, 255), ZYR_COLOR(58, 92, 46, 255), ZYR_COLOR(42, 74, 36, 255),
                             ZYR_COLOR(64, 86, 48, 255)};

// A small picture button: 'look' 1 normal, 2 lit, 3 pressed.
void smallButton(MenuPainter& p, const std::string& path, const char* caption, int w, int h, int look)
{
    auto s = MenuPainter::blank(w, h);
    const ZYR_COLOR pressed(200, 150, 60, 255);
    s->drawRoundBox(0, 0, w, h, look == 1 ? &kGold : &kPaleGold, look == 1 ? &kWoodFill : look == 2 ? &kLitFill : &pressed);
    p.label(*s, {0, 0, w, h}, caption, h >= 28 ? 16 : 14, look == 1 ? kPaleGold : kInkText);
    p.save(path, *s);
}

void titlePlate(MenuPainter& p, const char* file, const char* caption)
{
    auto s = MenuPainter::blank(150, 34);
    s->drawRoundBox(0, 0, 150, 34, &kGold, &kLacquer);
    s->drawRect(3, 3, 144, 28, &kPaleGold);
    p.label(*s, {0, 0, 150, 34}, caption, 20, kPaleGold);
    p.save(std::string(kTitles) + file, *s);
}

// A parchment board (the panels that write in dark ink), pale enough for
// dark text on the menus' shaded item boxes; from `darkFrom` down (0: none)
// a dark plate, where the panels write their pale hints and notes.
void parchment(MenuPainter& p, const char* file, int w, int h, int darkFrom = 0)
{
    auto s = MenuPainter::blank(w, h);
    const ZYR_COLOR paper(255, 250, 238, 255);
    s->drawRoundBox(0, 0, w, h, &kGold, &paper);
    s->drawRect(4, 4, w - 8, h - 8, &kThinLine);
    if (darkFrom > 0) {
        const ZYR_COLOR plate(30, 26, 34, 255);
        s->drawRoundBox(6, darkFrom, w - 12, h - 6 - darkFrom, &kGold, &plate);
    }
    p.save(std::string(kBoards) + file, *s);
}

// The dark board of the task, arena and replay panels, which write white,
// light blue and yellow: night ink with a gold rim, and no plate at its foot
// (none of the three writes there; the replay panel lays its description's
// plate itself).  The ink is near black at the top and warms towards the
// bottom: the arena writes a red "V.S." between its two sides, its glyphs
// from x 208 to 250 and y 152 to 176 of the board, and pure red reads on near
// black alone (a patch of its own there would stand empty in the middle of
// the other panels' lists).
void nightBoard(MenuPainter& p, const char* file, int w, int h)
{
    auto s = MenuPainter::blank(w, h);
    s->drawRoundBox(0, 0, w, h, &kGold, &kDeepInk);
    gradient(*s, {3, 3, w - 6, h - 6}, ZYR_COLOR(6, 6, 10, 255), ZYR_COLOR(40, 34, 30, 255));
    s->drawRect(4, 4, w - 8, h - 8, &kThinLine);
    p.save(std::string(kBoards) + file, *s);
}

// A dark plate with a gold rim.
void commentaryPlate(MenuPainter& p, const char* file, int w, int h)
{
    auto s = MenuPainter::blank(w, h);
    const ZYR_COLOR plate(30, 26, 34, 255);
    s->drawRoundBox(0, 0, w, h, &kGold, &plate);
    s->drawRect(3, 3, w - 6, h - 6, &kThinLine);
    p.save(std::string(kBoards) + file, *s);
}

// The world seen from above: the map's diamond of cells, sea where no
// ground is drawn, buildings darker, sampled once per pixel.
void worldPicture(MenuPainter& p, const WorldLayers& world)
{
    // A quarter of the world's size: the places of the demo's small island
    // lie apart enough for their names (the nearest two 36 pixels, a name's
    // button is about 24 high), and the picture takes about 37 MB while the
    // carriage shows it.
    constexpr int kW = 4320, kH = 2160;
    auto s = MenuPainter::blank(kW, kH);
    s->fillRect(0, 0, kW, kH, &kSea);
    const auto& ground = world.layer[WorldLayer::Ground];
    const auto& building = world.layer[WorldLayer::Building];
    for (int py = 0; py < kH; ++py)
        for (int px = 0; px < kW; ++px) {
            // The inverse of the carriage's place: pixel -> cell.
            const int64_t sx = int64_t(px) * 17280 / kW - 8640, sy = int64_t(py) * 8640 / kH;
            const int64_t sum = sy / 9, difference = sx / 18;
            const int64_t x = (sum + difference) / 2, y = (sum - difference) / 2;
            if (x < 0 || y < 0 || x >= kWorldMapSize || y >= kWorldMapSize)
                continue;
            const size_t cell = size_t(y * kWorldMapSize + x);
            const int16_t g = cell < ground.size() ? ground[cell] : 0;
            const int16_t b = cell < building.size() ? building[cell] : 0;
            // Water (the sea that fills the map round the land, the shallows
            // the boat crosses) stays sea.
            if (b > 0)
                s->fillRect(px, py, 1, 1, &kBuilding);
            else if (g > 0 && !groundIsWater(g / 2))
                s->fillRect(px, py, 1, 1, &kLands[(g / 2) % 4]);
        }
    p.save("resource/world map.png", *s);
}

// The settings screen: a dark page with a box behind each label.
void settingsBackground(MenuPainter& p)
{
    auto s = MenuPainter::blank(640, 480);
    gradient(*s, {0, 0, 640, 480}, ZYR_COLOR(44, 36, 30, 255), ZYR_COLOR(18, 16, 20, 255));
    s->drawRect(6, 6, 628, 468, &kGold);
    const int rows[] = {50, 90, 130, 170, 210, 250, 290, 330, 370};
    for (int y : rows)
        s->drawRoundBox(16, y - 2, 176, 30, &kThinLine, &kParchment);
    for (int y : {250, 290, 330})
        s->drawRoundBox(316, y - 2, 176, 30, &kThinLine, &kParchment);
    p.label(*s, {0, 8, 640, 30}, "游戏设置", 22, kPaleGold);
    p.save("resource/1.png", *s);
}

// Where the status pages write their blocks (the block's x): the decorated
// pages put the name block at 140 and the attribute block at 305, the plain
// ones at 80 and 250; the counters (on the pages that show them) follow the
// attribute block's header on its line, up to the page's right edge.
struct StatusLayout {
    int nameX, attributeX;
};

// A thin line, one pixel wide or high.
void rule(CGraphSDL& s, int x, int y, int w, int h)
{
    s.fillRect(x, y, w, h, &kThinLine);
}

// The attribute page of a page kind: the portrait's box, then one dark table
// for the name block and the attribute block, divided between them.  The
// table ends above the role's name in large letters at the bottom right;
// the corner stays clear for the figure, and right of the table's top lies
// the room of the counters.  The plates of the texts a page shows only at
// times (the counters of the kinds that show them, the red hint of a page
// that turns, the role's number under the name block, the new game's
// question) the game lays with them.
void attributePage(MenuPainter& p, const std::string& path, const ZYR_COLOR& top, const ZYR_COLOR& bottom,
                   const StatusLayout& at)
{
    auto s = MenuPainter::blank(640, 480);
    gradient(*s, {0, 0, 640, 480}, top, bottom);
    statusPageFrame(*s);
    s->drawRoundBox(at.nameX - 6, 74, 102, 102, &kThinLine, &kVeil);

    const ZYR_COLOR table(12, 14, 24, 235);
    const int left = at.nameX - 6, divider = at.attributeX - 5, right = at.attributeX + 197;
    constexpr int kTop = 71, kNameTop = 136, kBottom = 429;
    s->fillRect(left, kNameTop, divider - left, kBottom - kNameTop, &table);
    s->fillRect(divider, kTop, right - divider, kBottom - kTop, &table);
    rule(*s, left, kNameTop, divider - left, 1);
    rule(*s, left, kNameTop, 1, kBottom - kNameTop + 1);
    rule(*s, left, kBottom, right - left + 1, 1);
    rule(*s, divider, kTop, 1, kBottom - kTop);
    rule(*s, divider, kTop, right - divider + 1, 1);
    rule(*s, right, kTop, 1, kBottom - kTop);
    p.save(path, *s);
}

// The profile page of a 绛霓 companion: the head in the top left, the name
// and title beside it over a rule, the biography under them, all on one
// dark table; the corner stays clear for the figure.
void profilePage(MenuPainter& p, const std::string& path, const ZYR_COLOR& top, const ZYR_COLOR& bottom)
{
    auto s = MenuPainter::blank(640, 480);
    gradient(*s, {0, 0, 640, 480}, top, bottom);
    statusPageFrame(*s);
    // The head (150, 80), the name and title (240, 90), the biography in
    // (150, 150, 300, 300): the table holds them with a margin all round.
    const ZYR_COLOR table(12, 14, 24, 235);
    s->drawRoundBox(138, 68, 326, 362, &kThinLine, &table);
    s->drawRoundBox(144, 74, 72, 72, &kThinLine, &kVeil);
    s->fillRect(232, 141, 222, 1, &kGold);
    p.save(path, *s);
}

// The corner under the role's name and battle figure: a dark plinth in the
// page's bottom-right corner with a gold edge on its top, fading in from the
// left, so that neither the edge nor any frame crosses the name (written in
// large letters from x 570 leftwards, its glyphs from about y 434 down) and
// the name stands on dark where it meets the portrait's robe.  It stays
// right of the attribute table (which reaches x 502 on the decorated pages)
// and under the portrait figure's sash.
void corner(MenuPainter& p, const char* name, const ZYR_COLOR& colour)
{
    constexpr int kW = 136, kH = 54, kFade = 50;
    auto s = MenuPainter::blank(kW, kH);
    const ZYR_COLOR dark(colour.red / 4, colour.green / 4, colour.blue / 4, 255);
    for (int x = 0; x < kW; ++x) {
        const double lit = std::min(1.0, double(x) / kFade);
        fillExact(*s, {x, 0, 1, 1}, ZYR_COLOR(kGold.red, kGold.green, kGold.blue, unsigned(255 * lit)));
        fillExact(*s, {x, 1, 1, kH - 1}, ZYR_COLOR(dark.red, dark.green, dark.blue, unsigned(225 * lit)));
    }
    p.save(std::string("mirel/pic/") + name + ".png", *s);
}

// A button of the replay playback bar, 48 x 48: a round plate with its sign
// (0 play: a triangle, 1 pause: two bars, 2 stop: a square) in look 1 normal,
// 2 lit, 3 pressed.
void playbackButton(MenuPainter& p, const char* name, int sign, int look)
{
    auto s = MenuPainter::blank(48, 48);
    const ZYR_COLOR pressed(200, 150, 60, 255);
    s->drawRoundBox(1, 1, 46, 46, look == 1 ? &kGold : &kPaleGold,
                    look == 1 ? &kWoodFill : look == 2 ? &kLitFill : &pressed);
    const ZYR_COLOR& ink = look == 1 ? kPaleGold : kInkText;
    if (sign == 0) {
        for (int row = 0; row < 22; ++row) {
            const int half = row < 11 ? row : 21 - row;
            s->fillRect(17, 13 + row, half * 16 / 11 + 1, 1, &ink);
        }
    } else if (sign == 1) {
        s->fillRect(15, 13, 6, 22, &ink);
        s->fillRect(27, 13, 6, 22, &ink);
    } else {
        s->fillRect(14, 14, 20, 20, &ink);
    }
    p.save("mirel/pic/" + std::string(name) + "_" + std::to_string(look) + ".png", *s);
}

// The playback bar's ground, 250 x 80: dark lacquer in a gold rim with the
// groove of the progress bar at (5, 5, 240, 10).
void playbackBackground(MenuPainter& p)
{
    auto s = MenuPainter::blank(250, 80);
    s->drawRoundBox(0, 0, 250, 80, &kGold, &kPanelInk);
    s->fillRect(5, 5, 240, 10, &kDeepInk);
    s->drawRect(5, 5, 240, 10, &kThinLine);
    p.save("mirel/pic/playback_bg.png", *s);
}

} // namespace

std::vector<std::string> writePanelPictures(const std::string& chineseFont, const WorldLayers& world)
{
    CaptionFonts fonts;
    MenuPainter p(chineseFont);

    const struct {
        const char* name;
        const char* caption;
    } sorts[] = {{"id", "序"}, {"level", "级"}, {"speed", "轻"}, {"name", "名"}};
    for (const auto& sort : sorts)
        for (int look = 1; look <= 3; ++look)
            smallButton(p, std::string("mirel/pic/btn_") + sort.name + "_" + std::to_string(look) + ".png", sort.caption,
                        36, 20, look);

    worldPicture(p, world);
    {
        // The carriage's title: the screen puts it flush right, the list
        // button at (540, 10); its plate sits left of the button.
        auto s = MenuPainter::blank(200, 34);
        s->drawRoundBox(0, 0, 96, 34, &kGold, &kLacquer);
        p.label(*s, {0, 0, 96, 34}, "马车", 20, kPaleGold);
        p.save(std::string(kTitles) + "logo-C21马车.png", *s);
    }
    smallButton(p, std::string(kTabs) + "按键21-马车-1显示列表a.png", "场景列表", 90, 30, 1);
    smallButton(p, std::string(kTabs) + "按键21-马车-1显示列表b.png", "场景列表", 90, 30, 2);
    {
        auto s = MenuPainter::blank(114, 440);
        s->drawRoundBox(0, 34, 114, 406, &kGold, &kVeil);
        p.save(std::string(kBoards) + "队伍信息栏底板Db.png", *s);
    }
    settingsBackground(p);

    // The heal and detox panels lay their hint's plate with the hint; the
    // level-up panel on the same board writes none.
    parchment(p, "队伍信息栏底板A.png", 181, 480);
    parchment(p, "队伍信息栏底板B2.png", 308, 400);
    parchment(p, "队伍信息栏底板E.png", 460, 480, 432);
    nightBoard(p, "队伍信息栏底板E2.png", 460, 480);
    parchment(p, "队伍信息栏底板F.png", 595, 480);
    // The commentary plates, where the panels write their pale notes.
    commentaryPlate(p, "解说栏底板3.png", 390, 48);
    commentaryPlate(p, "解说栏底板2.png", 390, 80);
    const struct {
        const char* file;
        const char* caption;
    } titles[] = {{"logo-C11医疗.png", "医疗"}, {"logo-C12解毒.png", "解毒"}, {"logo-C15吐纳.png", "吐纳"},
                  {"logo-C16练体.png", "练体"}, {"logo-C22任务.png", "任务"}, {"logo-C23点歌.png", "点歌"},
                  {"logo-C24对战.png", "对战"}, {"logo-C25录像.png", "录像"}, {"logo-C33帮助.png", "帮助"}};
    for (const auto& title : titles)
        titlePlate(p, title.file, title.caption);

    const char* const topics[10] = {"系统帮助", "新人指南", "难度说明", "周目说明", "蓄气系统",
                                    "战斗帮助", "录像功能", "装备合成", "字体自定", "论坛链接"};
    for (int n = 1; n <= 10; ++n)
        for (int look = 1; look <= 2; ++look)
            smallButton(p,
                        std::string(kTabs) + "按键33-帮助-" + std::to_string(n) + topics[n - 1] +
                            (look == 1 ? "a.png" : "b.png"),
                        topics[n - 1], 76, 34, look);
    const char* const arena[3] = {"1选择角色", "2选择角色", "3开始战斗"};
    const char* const arenaCaptions[3] = {"选择甲方", "选择乙方", "开始战斗"};
    for (int k = 0; k < 3; ++k)
        for (int look = 1; look <= 2; ++look)
            smallButton(p, std::string(kTabs) + "按键24-对战-" + arena[k] + (look == 1 ? "a.png" : "b.png"),
                        arenaCaptions[k], 90, 32, look);

    const char* const replayButtons[3] = {"1战斗播放", "2永久保存", "3战斗删除"};
    const char* const replayCaptions[3] = {"播放", "永久保存", "删除"};
    for (int k = 0; k < 3; ++k)
        for (int look = 1; look <= 2; ++look)
            smallButton(p, std::string(kTabs) + "按键25-录像-" + replayButtons[k] + (look == 1 ? "a.png" : "b.png"),
                        replayCaptions[k], 90, 32, look);
    for (int look = 1; look <= 3; ++look) {
        playbackButton(p, "play", 0, look);
        playbackButton(p, "pause", 1, look);
        playbackButton(p, "stop", 2, look);
    }
    playbackBackground(p);

    // The decorated pages of the team, the companions to summon and the
    // legends; the plain pages; the 绛霓 companions' profile (the game shows
    // their attribute page plain).
    const StatusLayout decorated{140, 305}, plain{80, 250};
    attributePage(p, "mirel/pic/bg_status1.png", ZYR_COLOR(28, 36, 58, 255), ZYR_COLOR(10, 12, 22, 255), decorated);
    attributePage(p, "mirel/pic/bg_summon1.png", ZYR_COLOR(26, 50, 36, 255), ZYR_COLOR(8, 16, 12, 255), decorated);
    attributePage(p, "mirel/pic/bg_legend1.png", ZYR_COLOR(64, 48, 20, 255), ZYR_COLOR(20, 14, 8, 255), decorated);
    profilePage(p, "mirel/pic/bg_beauty1.png", ZYR_COLOR(66, 30, 44, 255), ZYR_COLOR(22, 10, 16, 255));
    attributePage(p, "mirel/pic/bg_beauty_status.png", ZYR_COLOR(86, 44, 60, 255), ZYR_COLOR(30, 14, 22, 255),
                  plain);
    attributePage(p, "mirel/pic/newgame/status_bg.png", ZYR_COLOR(40, 40, 48, 255), ZYR_COLOR(14, 14, 18, 255), plain);
    corner(p, "bg_status_corner", ZYR_COLOR(60, 80, 140, 255));
    corner(p, "bg_summon_corner", ZYR_COLOR(60, 130, 80, 255));
    corner(p, "bg_legend_corner", ZYR_COLOR(160, 120, 40, 255));
    corner(p, "bg_beauty_corner", ZYR_COLOR(170, 70, 110, 255));
    for (int look = 1; look <= 3; ++look) {
        smallButton(p, "mirel/pic/btn_attr_detail_" + std::to_string(look) + ".png", "组成", 80, 28, look);
        smallButton(p, "mirel/pic/btn_attr_total_" + std::to_string(look) + ".png", "总值", 80, 28, look);
    }
    return p.saved;
}
