// The world map's picture around the lead: ground and surface over a diamond
// of cells, the buildings once each at their anchor cells in front-to-back
// order, the scene entrances with one vertical name label per scene, and the
// lead at the centre.
#include "world/records/description_texts.h"
#include "world/maps/big_map.h"

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "platform/sdl_platform.h"
#include "ui/loop/tile_geometry.h"
#include "ui/objects/ui_messages.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/game_data.h"
#include "world/maps/lead_role.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kLabelFont = "resource/华文楷体.ttf";
constexpr int kLabelFontSize = 25;
constexpr int kBackgroundColour = 240;
constexpr int kEntranceColour = 6;
// How far a label's shadow reaches past its cells.
constexpr int32_t kShadowRoom = 2;
// Cells of the ground pass: within this many steps of the lead.
constexpr int32_t kGroundRadius = 29;

bool insideMap(int32_t x, int32_t y)
{
    return x >= 0 && x < kWorldMapSize && y >= 0 && y < kWorldMapSize;
}

int32_t clampCell(int32_t v)
{
    return v < 0 ? 0 : v >= kWorldMapSize ? kWorldMapSize - 1 : v;
}

int16_t layerAt(int layer, int32_t x, int32_t y)
{
    return gameData.WorldMapLayers[layer][y][x];
}

// A scene's name up to its field's end (full names carry no terminator), as
// rich text to draw (shownSceneName).
std::string sceneName(int32_t scene)
{
    return shownSceneName(scene);
}

void drawGround(CGraphInterface* surface, int32_t lx, int32_t ly)
{
    const int32_t top = clampCell(ly - 30), bottom = clampCell(ly + 30);
    const int32_t left = clampCell(lx - 30), right = clampCell(lx + 30);
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            if (std::abs(x - lx) + std::abs(y - ly) > kGroundRadius)
                continue;
            const GridPoint point = tile_to_screen(x, y, lx, ly);
            if (point.x < -40 || point.x > 680 || point.y < -20 || point.y > 500)
                continue;
            const int16_t ground = layerAt(WorldLayer::Ground, x, y);
            if (ground > 0)
                surface->drawBigMapPic(point.x, point.y, ground / 2, 255, DRAW_NORMAL);
            const int16_t top = layerAt(WorldLayer::Surface, x, y);
            if (top > 0)
                surface->drawBigMapPic(point.x, point.y, top / 2, 255, DRAW_NORMAL);
        }
    }
}

// Marks of the building pass, one byte per cell: allocated once, and only the
// bytes set in a pass are cleared after it.
class BuildingMarks {
public:
    bool marked(int32_t x, int32_t y) const { return marks_[index(x, y)] != 0; }
    void mark(int32_t x, int32_t y)
    {
        const size_t at = index(x, y);
        if (!marks_[at]) {
            marks_[at] = 1;
            set_.push_back(at);
        }
    }
    void clear()
    {
        for (size_t at : set_)
            marks_[at] = 0;
        set_.clear();
    }

private:
    static size_t index(int32_t x, int32_t y) { return size_t(y) * kWorldMapSize + size_t(x); }
    std::vector<uint8_t> marks_ = std::vector<uint8_t>(size_t(kWorldMapSize) * kWorldMapSize, 0);
    std::vector<size_t> set_;
};

void drawBuildings(CGraphInterface* surface, int32_t lx, int32_t ly)
{
    static BuildingMarks marks;
    // Screen rows from the top down; each row from right to left.
    for (int32_t k = -28; k <= 40; ++k) {
        const int32_t h = k / 2;
        for (int32_t j = 0; j <= 30; ++j) {
            const int32_t c = lx + 15 + k - h - j;
            const int32_t r = ly - 15 + h + j;
            if (!insideMap(c, r))
                continue;
            const int32_t bx = layerAt(WorldLayer::BuildingX, c, r);
            if (bx <= 0)
                continue;
            const int32_t by = layerAt(WorldLayer::BuildingY, c, r);
            // An anchor outside the map is no building.
            if (!insideMap(bx, by) || marks.marked(bx, by))
                continue;
            const GridPoint point = tile_to_screen(bx, by, lx, ly);
            const int32_t anchorPicture = layerAt(WorldLayer::Building, bx, by) / 2;
            const int32_t own = layerAt(WorldLayer::Building, c, r);
            if (anchorPicture > 0 && own / 2 == anchorPicture) {
                surface->drawBigMapPic(point.x, point.y, anchorPicture, 255, DRAW_NORMAL);
                marks.mark(bx, by);
            }
            if (own > 0 && !marks.marked(c, r) && bx == c) {
                surface->drawBigMapPic(point.x, point.y, own / 2, 255, DRAW_NORMAL);
                marks.mark(c, r);
            }
        }
    }
    marks.clear();
}

// Whether a shown object, or a child it draws itself (a panel's own menu,
// out of the layers), is a message box or a menu over the rectangle.
bool coversAsBoxOrMenu(const ZYR_Object* object, const ZYR_RECT& r)
{
    if (!object->isVisible())
        return false;
    if (object->getKind() == KIND_MSGBOX && rectsMeet(static_cast<const CObjMsgBox*>(object)->coveredArea(), r))
        return true;
    const ZYR_RECT menu{object->getX(), object->getY(), int32_t(object->getWidth()), int32_t(object->getHeight())};
    if (object->getKind() == KIND_MENU && rectsMeet(menu, r))
        return true;
    for (const ListNode* n = object->firstChildNode(); n != object->childrenEnd(); n = n->next)
        if (coversAsBoxOrMenu(static_cast<const ZYR_Object*>(n->data), r))
            return true;
    return false;
}

// Whether a message box that is not the map's own (a notice, a talk, the
// status line) or a menu (a chooser over the map, also one a panel draws
// itself) is drawn over the rectangle of the screen now: a box that is
// hidden, in a hidden layer, or draws nothing at the moment covers nothing.
bool underAMessageBox(const ZYR_RECT& r)
{
    for (const int32_t layer : {LAYER_DIALOGUE, LAYER_PANELS, LAYER_MENUS, LAYER_MSGBOXES}) {
        if (!layerShown[layer])
            continue;
        const ObjectList& list = DrawLayer[layer];
        for (const ListNode* n = list.head.next; n != &list.tail; n = n->next)
            if (coversAsBoxOrMenu(static_cast<const ZYR_Object*>(n->data), r))
                return true;
    }
    return false;
}

// The place moved onto the screen where it runs past an edge: a name at
// the screen's edge is shown whole, not cut by it.
ZYR_RECT onScreen(ZYR_RECT place)
{
    place.x = std::clamp(place.x, 0, std::max(kLogicalScreenWidth - place.w, 0));
    place.y = std::clamp(place.y, 0, std::max(kLogicalScreenHeight - place.h, 0));
    return place;
}

// Where a name of `height` pixels stands for its entrance cell at `point`:
// upright just above the cell (below it when there is no room above), on
// the screen; where that would stand on the lead's figure, above his head,
// else below his feet, else beside him.  The box holds the name and its
// shadow.
ZYR_RECT labelPlace(const GridPoint& point, int32_t height, const ZYR_RECT& figure)
{
    const int32_t w = 25 + kShadowRoom, h = height + kShadowRoom;
    ZYR_RECT place{point.x, point.y - 18 - 3 - height, w, h};
    if (place.y < 0)
        place.y = point.y + 3;
    place = onScreen(place);
    if (!rectsMeet(place, figure))
        return place;
    if (figure.y - 3 - height >= 0) {
        place.y = figure.y - 3 - height;
    } else if (figure.y + figure.h + 3 + h <= kLogicalScreenHeight) {
        place.y = figure.y + figure.h + 3;
    } else {
        place.x = figure.x + figure.w + 3;
    }
    return onScreen(place);
}

// The place of a name clear of what it must not stand on besides the lead
// (`taken`: the names placed before it, the outlines of the entrance cells):
// its own place (labelPlace) where that is clear, else just below its cell
// or just above it; else beside what it would stand on, to the right, or to
// the left where the right runs off the screen or is not clear.  Long names
// of entrances close together would otherwise stand on each other and on
// their cells.  Whatever place it takes, the name stays whole on the screen.
ZYR_RECT labelPlaceAmong(const GridPoint& point, int32_t height, const ZYR_RECT& figure,
                         const std::vector<ZYR_RECT>& taken)
{
    const auto clear = [&](const ZYR_RECT& r) {
        return !rectsMeet(r, figure) &&
               std::none_of(taken.begin(), taken.end(), [&r](const ZYR_RECT& t) { return rectsMeet(t, r); });
    };
    const ZYR_RECT own = labelPlace(point, height, figure);
    if (clear(own))
        return own;
    const int32_t w = own.w, h = own.h;
    for (const ZYR_RECT other : {ZYR_RECT{point.x, point.y + 3, w, h}, ZYR_RECT{point.x, point.y - 18 - 3 - height, w, h}})
        if (other.y >= 0 && other.y + h <= kLogicalScreenHeight && clear(onScreen(other)))
            return onScreen(other);
    // Step past what the place meets, one way, until it is clear.
    const auto stepAside = [&](int32_t direction) {
        ZYR_RECT place = own;
        for (size_t tries = 0; tries <= taken.size() && !clear(place); ++tries) {
            int32_t x = place.x;
            for (const ZYR_RECT& t : taken)
                if (rectsMeet(t, place))
                    x = direction > 0 ? std::max(x, t.x + t.w + 1) : std::min(x, t.x - w - 1);
            if (rectsMeet(figure, place))
                x = direction > 0 ? std::max(x, figure.x + figure.w + 3) : std::min(x, figure.x - w - 3);
            place.x = x;
        }
        return place;
    };
    const ZYR_RECT right = stepAside(1);
    const ZYR_RECT left = stepAside(-1);
    if (right.x + w <= kLogicalScreenWidth && clear(right))
        return right;
    if (left.x >= 0 && clear(left))
        return left;
    return onScreen(right.x + w <= kLogicalScreenWidth || !clear(left) ? right : left);
}

} // namespace

void CObjBigMap::drawView(CGraphInterface* surface, bool names)
{
    if (!surface)
        return;
    const int32_t lx = gameData.GameStateWords[StateWord::worldX];
    const int32_t ly = gameData.GameStateWords[StateWord::worldY];

    const ZYR_COLOR background = paletteColor(kBackgroundColour, 255);
    surface->fillRect(0, 0, surface->width, surface->height, &background);
    drawGround(surface, lx, ly);
    drawBuildings(surface, lx, ly);

    // Entrances, left to right on each screen row: the outline of each
    // entrance cell, then the lead, then each scene's name once, standing
    // upright just above its first (highest) cell's outline, so that no
    // outline and no figure is drawn through it (below the cell when there is
    // no room above), never on the lead (labelPlace) nor on another name or
    // entrance outline (labelPlaceAmong).  On the screen, a name that a message box
    // or a menu drawn there covers in part or whole is left out while the box
    // covers it: the box's frame never runs through it, and its text never
    // stands over it.  The label font is set only when a label is drawn.
    const ZYR_COLOR outline = paletteColor(kEntranceColour, 255);
    std::vector<int16_t> labelled;
    std::vector<GridPoint> labelAt;
    std::vector<ZYR_RECT> taken; // the outlines, then the names placed
    for (int32_t k = -29; k <= 40; ++k) {
        const int32_t h = k / 2;
        for (int32_t j = 0; j <= 30; ++j) {
            const int32_t c = lx - 15 + h + j;
            const int32_t r = ly + 15 + k - h - j;
            if (!insideMap(c, r))
                continue;
            const int16_t scene = gameData.EntranceLayer[r][c];
            if (scene < 0)
                continue;
            drawTileOutline(c, r, outline, surface);
            const GridPoint cell = tile_to_screen(c, r, lx, ly);
            taken.push_back(ZYR_RECT{cell.x - 18, cell.y - 18, 36, 18});
            if (std::find(labelled.begin(), labelled.end(), scene) != labelled.end())
                continue;
            labelled.push_back(scene);
            labelAt.push_back(tile_to_screen(c, r, lx, ly));
        }
    }

    lead->drawFigure(surface);

    if (labelled.empty() || !names)
        return;
    const ZYR_RECT figure = lead->figureRect();
    surface->setChineseFont(kLabelFont, kLabelFontSize);
    for (size_t i = 0; i < labelled.size(); ++i) {
        const std::string name = sceneName(labelled[i]);
        const ZYR_RECT place =
            labelPlaceAmong(labelAt[i], layoutRichText(name.c_str(), kLabelFontSize, 25).h, figure, taken);
        taken.push_back(place);
        if (surface == ScreenSurface && underAMessageBox(place))
            continue;
        const ZYR_RECT box{place.x, place.y, 25, 400};
        surface->drawShadowTextInRect(&box, name.c_str(), &colorWhite);
    }
    surface->setDefaultFonts();
}
