// Drawing of the scene map: the picture of the whole scene rendered once into
// the map's own surface, the frame (a window of it, the lead and what stands
// in front of the lead), repainting a rectangle after a tile or an event
// picture changed, the event animation and the outlines of the ways out.
#include "world/maps/scene_map.h"

#include "base/zyr_color.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "platform/sdl_platform.h"
#include "ui/loop/obj_timer.h"
#include "world/events/event_extended.h"
#include "world/events/event_interpreter.h"
#include "world/records/game_data.h"
#include "world/maps/lead_role.h"

#include <cstring>

namespace {

// Renders the ground, buildings, decorations and events of a scene into one large surface and
// builds each frame from it. preRender fills that surface and notes in eventPictures what it
// painted; drawView copies a window out of it, adds the lead and paints the cells in front over
// the figure again. Changes come through setTile and animateEvents, which first write the new
// value into the game data and then let redrawArea repaint a clipped rectangle from that data.
// preRender therefore has to run before anything is repainted. The exit markers are a separate
// list of cells, outlined last on the frame.
constexpr int kExitMarkerColour = 6;
// Cells repainted around a changed rectangle: this many before it and one
// fewer beyond its size.
constexpr int32_t kRepaintReach = 20;
// Rows and columns in front of the lead repainted over its figure.
constexpr int32_t kFrontCells = 9;

const ZYR_RECT kScreenRect{0, 0, kLogicalScreenWidth, kLogicalScreenHeight};

bool isEmpty(const ZYR_RECT& r)
{
    return r.w <= 0 || r.h <= 0;
}

// The union of two rectangles; an empty one adds nothing.
ZYR_RECT unite(const ZYR_RECT& a, const ZYR_RECT& b)
{
    // The position of an empty rectangle must not count: {0, 0, 0, 0} united with {100, 50, 36,
    // 18} gives the second unchanged. Callers can so start from ZYR_RECT{} and add to it.
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return unionRect(&a, &b);
}

// Scene picture n's rectangle with its drawing point at (x, y).
ZYR_RECT scenePictureRect(int32_t n, int32_t x, int32_t y)
{
    // The rectangle comes relative to the drawing point: with a y of -40, a picture drawn at y 300
    // covers the rows from 260 down.
    ZYR_RECT rect = pictureRect(findPicture(kScenePictureBase + n));
    rect.x += x;
    rect.y += y;
    return rect;
}

} // namespace

bool CObjSceneMap::validPicture(int32_t n)
{
    // Number 0 stands for no picture and is refused, although it lies below the count.
    return n > 0 && n < gameData.ScenePictures.count;
}

bool CObjSceneMap::isExitMarkerScript(int32_t script)
{
    const uint8_t* bytes = gameData.EventScripts.entry(script);
    if (!bytes || script <= 0)
        return false;
    const uint32_t words = gameData.EventScripts.size(script) / 2;
    auto word = [bytes](uint32_t i) {
        int16_t w;
        // Copied bytewise, because the script's bytes need not be aligned for an int16_t.
        std::memcpy(&w, bytes + 2 * i, sizeof w);
        return w;
    };
    uint32_t first = 0;
    while (first < words && word(first) == 0)
        ++first;
    // The bound keeps all four words inside the script. For 0, 0, 50, 43, 0, 999 first is 2 and 2
    // + 3 < 6 holds; a script of zeros leaves first equal to words and fails before any word is
    // read.
    return first + 3 < words && word(first) == Opcode::Extended &&
           word(first + 1) == SubInstruction::CallEventOrChangeScene && word(first + 2) == 0 &&
           word(first + 3) == kSceneExitEvent;
}

// Later pictures cover earlier ones, so the order of the four matters. drawView passes withGround
// as false: it paints over a finished frame, where a ground tile would wipe out the lead's figure.
void CObjSceneMap::drawCellPictures(CGraphInterface* surface, int32_t x, int32_t y, int32_t px, int32_t py,
                                    const ZYR_RECT* clip, bool withGround)
{
    const int32_t buildingHeight = layerValue(SceneLayer::BuildingHeight, x, y);
    const int32_t decorationHeight = layerValue(SceneLayer::DecorationHeight, x, y);
    if (withGround) {
        // The picture layers hold twice the picture number: 600 is picture 300, while 0 and 1 both
        // give 0 and draw nothing.
        const int32_t ground = layerValue(SceneLayer::Ground, x, y) / 2;
        if (validPicture(ground))
            surface->drawScenePic(px, py, ground, clip, 255, 0);
    }
    const int32_t building = layerValue(SceneLayer::Building, x, y) / 2;
    if (validPicture(building))
        surface->drawScenePic(px, py - buildingHeight, building, clip, 255, 0);
    const int32_t decoration = layerValue(SceneLayer::Decoration, x, y) / 2;
    if (validPicture(decoration))
        surface->drawScenePic(px, py - decorationHeight, decoration, clip, 255, 0);
    // The event is raised by the building's height, not the decoration's, so it stands on top of
    // the building.
    const int32_t e = eventAt(x, y);
    if (e >= 0 && event(e)[SceneEventField::Picture] > 0) {
        const int32_t n = event(e)[SceneEventField::Picture] / 2;
        if (validPicture(n))
            surface->drawScenePic(px, py - buildingHeight, n, clip, 255, 0);
    }
}

void CObjSceneMap::preRender()
{
    create_surface(uint32_t(kSceneSurfaceWidth), uint32_t(kSceneSurfaceHeight));
    CGraphInterface* surface = getSurface();
    // Cells without an event picture must read -1, because redrawArea takes a value from 0 up as a
    // picture it has to erase.
    for (auto& row : eventPictures)
        std::fill(std::begin(row), std::end(row), int16_t(-1));
    // Rising rows and columns go from back to front, so a tall picture nearer the viewer covers
    // what stands behind it. redrawArea keeps the same order.
    for (int32_t y = 0; y < kSceneMapSize; ++y) {
        for (int32_t x = 0; x < kSceneMapSize; ++x) {
            const GridPoint p = CObjMap::tileToMapPixel(x, y);
            drawCellPictures(surface, x, y, p.x, p.y, &surface->bounds, true);
            // Bad event indexes are logged in this one pass; the lookups made while drawing stay
            // silent, or each frame would repeat the message.
            const int32_t e = eventAt(x, y, true);
            if (e >= 0 && event(e)[SceneEventField::Picture] > 0) {
                const int32_t n = event(e)[SceneEventField::Picture] / 2;
                if (validPicture(n))
                    eventPictures[y][x] = int16_t(n);
            }
        }
    }
    // A repeated preRender must not leave two timers ticking; on the first call the pointer is
    // null, which delete accepts.
    delete animationTimer;
    animationTimer = new CObjTimer(kSceneAnimationInterval, this);
    rebuildExitMarkers();
}

void CObjSceneMap::drawView(CGraphInterface* surface)
{
    if (!surface)
        return;
    const int16_t* words = gameData.GameStateWords;
    const int32_t vx = words[StateWord::sceneViewX];
    const int32_t vy = words[StateWord::sceneViewY];
    // The window is centred on the view cell: at (32, 32) it starts at (832, 336) and ends at
    // (1472, 816), within the surface. At (0, 0) its y is -240, so it reaches outside.
    const ZYR_RECT source{18 * (vx - vy) + 832, 9 * (vx + vy) - 240, kLogicalScreenWidth, kLogicalScreenHeight};
    const bool inside = source.x >= 0 && source.y >= 0 && source.x + source.w <= kSceneSurfaceWidth &&
                        source.y + source.h <= kSceneSurfaceHeight;
    // Beyond the scene's picture the view is black, not the last frame.
    if (!inside)
        surface->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, 0, 0, 0, 255);
    ZYR_RECT target{0, 0, kLogicalScreenWidth, kLogicalScreenHeight};
    if (CGraphInterface* own = getSurface())
        own->blitTo(surface, &source, &target);

    if (leadShown)
        lead->drawFigure(surface);

    // Clipping to the figure limits the repaint to pixels the lead may have covered. The rectangle
    // is asked for even while leadShown is 0, so lead must exist whenever a frame is drawn.
    const ZYR_RECT figure = lead->figureRect();
    const ZYR_RECT clip = intersectRect(&figure, &kScreenRect);
    if (!isEmpty(clip)) {
        const int32_t leadX = words[StateWord::sceneX];
        const int32_t leadY = words[StateWord::sceneY];
        for (int32_t r = leadY - 1; r <= leadY + kFrontCells; ++r) {
            for (int32_t c = leadX - 1; c <= leadX + kFrontCells; ++c) {
                // Cells at or behind the lead are skipped. With the lead on (10, 10), the cells
                // (9, 10) and (10, 10) are left alone, while (11, 9) and (9, 11) are painted
                // again.
                if (c < 0 || c >= kSceneMapSize || r < 0 || r >= kSceneMapSize || (c <= leadX && r <= leadY))
                    continue;
                const GridPoint p = CObjMap::tileToScreen(c, r, vx, vy);
                drawCellPictures(surface, c, r, p.x, p.y, &clip, false);
            }
        }
    }
    drawExitMarkers(surface);
}

std::vector<ZYR_RECT> CObjSceneMap::figureRects()
{
    std::vector<ZYR_RECT> rects;
    auto add = [&rects](const ZYR_RECT& r) {
        const ZYR_RECT cut = intersectRect(&r, &kScreenRect);
        if (!isEmpty(cut))
            rects.push_back(cut);
    };
    if (leadShown && lead)
        add(lead->figureRect());
    const int16_t* words = gameData.GameStateWords;
    const int32_t vx = words[StateWord::sceneViewX];
    const int32_t vy = words[StateWord::sceneViewY];
    for (int32_t y = 0; y < kSceneMapSize; ++y) {
        for (int32_t x = 0; x < kSceneMapSize; ++x) {
            // Reads what was painted on the cell, not the event's record, and raises it by the
            // building height as drawCellPictures does.
            const int32_t n = eventPictures[y][x];
            if (n < 0 || !validPicture(n))
                continue;
            const GridPoint p = CObjMap::tileToScreen(x, y, vx, vy);
            add(scenePictureRect(n, p.x, p.y - layerValue(SceneLayer::BuildingHeight, x, y)));
        }
    }
    return rects;
}

void CObjSceneMap::redrawArea(int32_t x, int32_t y, const ZYR_RECT* given)
{
    if (x < 0 || x >= kSceneMapSize || y < 0 || y >= kSceneMapSize)
        return;
    CGraphInterface* surface = getSurface();
    if (!surface)
        return;
    const GridPoint p = tileToMapPixel(x, y);
    int32_t now = -1;
    ZYR_RECT area{};
    const int32_t e = eventAt(x, y);
    if (e >= 0 && event(e)[SceneEventField::Picture] >= 2) {
        now = event(e)[SceneEventField::Picture] / 2;
        surface->drawScenePic(p.x, p.y, now, 255, 0);
        area = scenePictureRect(now, p.x, p.y);
    }
    // The previous picture's area joins in, otherwise the edges of a larger old picture would
    // remain beside the new one.
    const int32_t old = eventPictures[y][x];
    if (old >= 0 && old != now)
        area = unite(area, scenePictureRect(old, p.x, p.y));
    eventPictures[y][x] = int16_t(now);
    // A given rectangle replaces the computed one entirely, so the caller has to cover both the
    // old and the new picture with it.
    if (given)
        area = *given;

    // eventPictures has been updated by now, even when the rectangle is refused for being empty or
    // reaching the surface's edge.
    if (isEmpty(area) || area.x < 0 || area.x + area.w >= kSceneSurfaceWidth || area.y < 0 ||
        area.y + area.h >= kSceneSurfaceHeight)
        return;
    // Pictures of distant cells can reach into the rectangle, hence the wide margin. With y 10 and
    // a height of 54 the rows run from 0 to 10 + 3 + 20 - 1 = 32.
    const int32_t lastRow = y + area.h / kTileHeight + kRepaintReach - 1;
    const int32_t lastColumn = x + area.w / kTileWidth + kRepaintReach - 1;
    for (int32_t r = std::max(y - kRepaintReach, 0); r <= lastRow && r < kSceneMapSize; ++r) {
        for (int32_t c = std::max(x - kRepaintReach, 0); c <= lastColumn && c < kSceneMapSize; ++c) {
            const GridPoint q = CObjMap::tileToMapPixel(c, r);
            // The ground is included because it paints over the old content; the clip keeps these
            // cells from disturbing the picture outside the rectangle.
            drawCellPictures(surface, c, r, q.x, q.y, &area, true);
        }
    }
    invalidate();
}

void CObjSceneMap::setTile(int32_t layer, int32_t x, int32_t y, int32_t value)
{
    if ((layer != SceneLayer::Ground && layer != SceneLayer::Building) || x < 0 || x >= kSceneMapSize || y < 0 ||
        y >= kSceneMapSize)
        return;
    int16_t& stored = gameData.SceneLayerTable[mapNumber][layer][y][x];
    const int32_t old = stored / 2;
    // Doubled as the layers expect, so 300 is stored as 600; unsigned arithmetic lets a huge value
    // wrap instead of overflowing. The store comes before redrawArea, which draws from the table.
    stored = int16_t(uint16_t(uint32_t(value) * 2u));
    const GridPoint p = CObjMap::tileToMapPixel(x, y);
    const int32_t count = gameData.ScenePictures.count;
    ZYR_RECT rect{};
    if (old >= 0 && old < count)
        rect = scenePictureRect(old, p.x, p.y);
    if (value >= 0 && value < count)
        rect = unite(rect, scenePictureRect(value, p.x, p.y));
    redrawArea(x, y, &rect);
}

void CObjSceneMap::animateEvents()
{
    const int16_t* words = gameData.GameStateWords;
    const int32_t count = gameData.ScenePictures.count;
    for (int32_t e = 0; e < kSceneEventSlots; ++e) {
        SceneEvent& ev = event(e);
        const int32_t last = ev[SceneEventField::LastPicture];
        const int32_t first = ev[SceneEventField::FirstPicture];
        if (!(ev[SceneEventField::Animated] > 0 || first < last))
            continue;
        const int32_t old = ev[SceneEventField::Picture];
        // The halving drops an odd bit before the step of one picture. From first 100 to last 104
        // the values go 100, 102, 104, and 106 is past the end, so 100 follows.
        int32_t next = (old / 2) * 2 + 2;
        if (next > last)
            next = first;
        // The record advances even when the checks below skip the rendering, so an event off the
        // screen keeps its rhythm.
        ev[SceneEventField::Picture] = int16_t(next);
        const int32_t n = next / 2;
        if (n < 0 || n >= count)
            continue;
        const int32_t ex = ev[SceneEventField::X];
        const int32_t ey = ev[SceneEventField::Y];
        if (ex < 0 || ex >= kSceneMapSize || ey < 0 || ey >= kSceneMapSize)
            continue;
        const GridPoint s = tileToScreen(ex, ey, words[StateWord::sceneViewX], words[StateWord::sceneViewY]);
        const ZYR_RECT onScreen = scenePictureRect(n, s.x, s.y);
        bool hasArea = false;
        ZYR_RECT area{};
        if (old / 2 >= 0 && old / 2 < count) {
            const GridPoint b = CObjMap::tileToMapPixel(ex, ey);
            area = unite(scenePictureRect(old / 2, b.x, b.y), scenePictureRect(n, b.x, b.y));
            hasArea = true;
        }
        if (rectsOverlap(&onScreen, &kScreenRect))
            redrawArea(ex, ey, hasArea ? &area : nullptr);
    }
}

// The list is a snapshot: a changed exit, jump point or step script shows up only after this has
// run again.
void CObjSceneMap::rebuildExitMarkers()
{
    exitMarkersX.clear();
    exitMarkersY.clear();
    const SceneRecord& scene = record();
    auto add = [this](int32_t x, int32_t y) {
        exitMarkersX.push_back(int16_t(x));
        exitMarkersY.push_back(int16_t(y));
    };
    const int32_t jumpX = scene[SceneField::Jump1X];
    const int32_t jumpY = scene[SceneField::Jump1Y];
    if (scene[SceneField::LinkedScene] >= 0 && jumpX >= 0 && jumpX < kSceneMapSize && jumpY >= 0 &&
        jumpY < kSceneMapSize)
        add(jumpX, jumpY);
    for (int32_t y = 0; y < kSceneMapSize; ++y) {
        for (int32_t x = 0; x < kSceneMapSize; ++x) {
            bool exit = false;
            // An exit with coordinates outside the map matches no cell and so needs no check of
            // its own. The continue below keeps an exit that also carries a marker event from
            // being listed twice.
            for (int32_t k = 0; k < 3 && !exit; ++k)
                exit = scene[SceneField::Exit1X + k] == x && scene[SceneField::Exit1Y + k] == y;
            if (exit) {
                add(x, y);
                continue;
            }
            const int32_t e = eventAt(x, y);
            if (e < 0)
                continue;
            const int32_t script = event(e)[SceneEventField::StepScript];
            if (script > 0 && isExitMarkerScript(script))
                add(x, y);
        }
    }
}

void CObjSceneMap::drawExitMarkers(CGraphInterface* surface)
{
    CGraphInterface* target = surface ? surface : ScreenSurface;
    const ZYR_COLOR colour = paletteColor(kExitMarkerColour, 255);
    for (size_t i = 0; i < exitMarkersX.size(); ++i)
        drawTileOutline(exitMarkersX[i], exitMarkersY[i], colour, target);
}
