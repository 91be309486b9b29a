/*
 * Converts between map cells and pixels, tracks the cell under the mouse and turns keys and an
 * on-screen pad into steps. Messages go to the base class first; what it leaves is sorted here,
 * with the three timers told apart by their pointers. A click on a direction pad only leaves a
 * mark, which the next key poll tick reads together with the held keys before it calls step. The
 * press time and the pad's visibility are globals, so they outlive a single map.
 */
#include "world/maps/obj_map.h"

#include "base/zyr_color.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"

#include <algorithm>
#include <cstring>

// Tick count of the last left press; 0 means the button is not held.
int32_t mouseDownTime = 0;
// Read by the constructor, so a pad left open on one map is open again on the next.
uint8_t padShown = 0;

namespace {

// Palette colours of the mouse cell's outline.
constexpr int kWalkableCursorColour = 48;
constexpr int kBlockedCursorColour = 6;

struct PadLayout {
    const char* caption;
    int32_t x;
    int32_t y;
};
// The rows must stand in the order of the PAD_ indices, because the row number is also the button
// index handed to handlePadClick. The captions read up, right, left, down, Enter and close.
constexpr PadLayout kPadLayout[kPadButtonCount] = {
    {"上", 290, 195}, {"右", 350, 225}, {"左", 235, 225}, {"下", 290, 255}, {"回车", 290, 225}, {"关闭", 410, 285},
};
constexpr uint32_t kPadButtonWidth = 50;
constexpr uint32_t kPadButtonHeight = 28;

} // namespace

// Negative sizes become 0 first; cast to unsigned, -1 column would give a huge width. The walk
// timer is not made here but by the first walk.
CObjMap::CObjMap(int16_t number, int32_t columns, int32_t rows, int32_t offset)
    : ZYR_Object(KIND_MAP, nullptr), mapNumber(number), mapWidth(std::max(columns, 0)),
      mapHeight(std::max(rows, 0)), yOffset(offset)
{
    put_obj_to_layer(LAYER_SCREENS);
    // A size only: the world map would be 17280 x 8640 pixels.
    width_ = uint32_t(mapWidth) * kTileWidth;
    height_ = uint32_t(mapHeight) * kTileHeight;

    pressWatchTimer = new CObjTimer(uint32_t(walkStepInterval), this);
    keyPollTimer = new CObjTimer(kKeyPollStartInterval, this);

    const ZYR_COLOR clear(0, 0, 0, 0);
    for (int32_t pad = 0; pad < kPadButtonCount; ++pad) {
        CObjButton& button = padButtons[pad];
        button.set_parent(this);
        // Sized first: a fixed size needs no layout of the caption.
        button.set_size(kPadButtonWidth, kPadButtonHeight);
        button.setCaption(kPadLayout[pad].caption);
        button.setTextColors(colorWhite, colorWhite, colorWhite);
        button.setBorderColors(colorWhite, colorWhite, colorWhite);
        button.setFillColors(clear, colorShade, colorShade);
        button.set_position(kPadLayout[pad].x, kPadLayout[pad].y);
        button.set_visible(padShown != 0);
        button.set_enabled(padShown != 0);
    }
}

CObjMap::~CObjMap()
{
    clearWalk();
    delete pressWatchTimer;
    delete keyPollTimer;
    delete walkTimer;
    // The pad buttons go next (last to first), then the object part.
}

// Tells by name which maps keep their timers at the walk step interval while it changes; a map
// without a name does not.
bool CObjMap::followsWalkSpeed() const
{
    const char* name = getName();
    return name && (std::strcmp(name, "bigmap") == 0 || std::strcmp(name, "scenemap") == 0);
}

// Directions are 0 up, 1 right, 2 left and 3 down, so 3 minus a direction is its opposite.
void CObjMap::step(int32_t) {}

// ---------------------------------------------------------------------------
// Geometry

GridPoint CObjMap::tileToMapPixel(int32_t x, int32_t y)
{
    // Adding mapWidth keeps x from going negative on a square map: with 64 columns, cell (0, 63)
    // lands at 18 * 1 = 18 and cell (10, 4) at 18 * 70 = 1260.
    return {18 * (mapWidth + x - y), 9 * (x + y) + yOffset};
}

GridPoint CObjMap::tileToScreen(int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    GridPoint point = tile_to_screen(x, y, cx, cy);
    point.y += yOffset;
    return point;
}

namespace {

GridPoint clampCell(GridPoint cell, int32_t columns, int32_t rows)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // An empty map therefore still yields cell (0, 0), so callers must check containsCell.
    cell.x = std::clamp(cell.x, 0, std::max(columns - 1, 0));
    cell.y = std::clamp(cell.y, 0, std::max(rows - 1, 0));
    return cell;
}

} // namespace

GridPoint CObjMap::screenToTile(int32_t sx, int32_t sy)
{
    return clampCell(screen_to_tile(sx, sy, viewX, viewY), mapWidth, mapHeight);
}

GridPoint CObjMap::screenToTileAround(int32_t sx, int32_t sy, int32_t cx, int32_t cy)
{
    return clampCell(screen_to_tile(sx, sy, cx, cy), mapWidth, mapHeight);
}

// ---------------------------------------------------------------------------
// Drawing

void CObjMap::drawTileOutline(int32_t x, int32_t y, const ZYR_COLOR& colour, CGraphInterface* surface)
{
    if (!surface || !containsCell(x, y))
        return;
    // Any surface but the screen is taken as a picture of the whole map, where the view centre
    // plays no part.
    const GridPoint point = surface == ScreenSurface ? tileToScreen(x, y, viewX, viewY) : tileToMapPixel(x, y);
    const int32_t sx = point.x;
    const int32_t sy = point.y;
    // The point is the bottom corner of the cell's diamond: for (100, 50) the box starts at (82,
    // 32).
    const ZYR_RECT cell{sx - 18, sy - 18, kTileWidth, kTileHeight};
    const ZYR_RECT visible = intersectRect(&cell, &surface->bounds);
    if (visible.w <= 0 || visible.h <= 0)
        return;

    ZYR_COLOR inverse(uint8_t(255 - colour.red), uint8_t(255 - colour.green), uint8_t(255 - colour.blue),
                      colour.alpha);
    // Pure black is the transparent colour, so the inverse of white, (0, 0, 0), is raised to (1,
    // 1, 1) to stay visible.
    if (inverse.red == 0 && inverse.green == 0 && inverse.blue == 0)
        inverse = ZYR_COLOR(1, 1, 1, colour.alpha);
    // Three nested diamonds, each drawn a pixel further in: two in the colour, the innermost in
    // its inverse so that the outline shows on any ground.
    for (int32_t i = 0; i < 3; ++i) {
        const ZYR_COLOR* ink = i < 2 ? &colour : &inverse;
        surface->drawLine(sx, sy - 18 + i, sx + i - 18, sy - 9, ink);
        surface->drawLine(sx + i - 18, sy - 9, sx + 1, sy - i, ink);
        surface->drawLine(sx + i, sy - i, sx + 18 - i, sy - 9, ink);
        surface->drawLine(sx + 18 - i, sy - 9, sx, sy - 18 + i, ink);
    }
}

void CObjMap::drawCursor()
{
    // canWalk is asked only about cells of the map.
    if (!cursorShown || !containsCell(cursorX, cursorY))
        return;
    const int index = canWalk(cursorX, cursorY) ? kWalkableCursorColour : kBlockedCursorColour;
    drawTileOutline(cursorX, cursorY, paletteColor(index, 255), ScreenSurface);
}

// ---------------------------------------------------------------------------
// Messages

int32_t CObjMap::handle_message(int32_t type, int32_t code, void* data)
{
    if (!isEnabled())
        return 0;
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;

    if (type == MSG_MOUSE) {
        if (code == MOUSE_LDOWN) {
            mouseDownTime = int32_t(getTicks());
            return 0;
        }
        if (code == MOUSE_LUP) {
            mouseDownTime = 0;
            return 0;
        }
        if (code == MOUSE_MOVE && data) {
            const auto* pointer = static_cast<const MouseMessageData*>(data);
            const GridPoint cell = screenToTileAround(pointer->x, pointer->y, viewX, viewY);
            if (!containsCell(cell.x, cell.y))
                return 0;
            if (cell.x != cursorX || cell.y != cursorY)
                invalidate();
            cursorX = cell.x;
            cursorY = cell.y;
            return 0;
        }
    }
    if (type == MSG_KEY && code == KEY_PRESS && data) {
        const auto* key = static_cast<const KeyMessageData*>(data);
        // Escape ends only a stoppable walk; fixed and straight walks run on to their end.
        if (key->key == KEYSYM_ESCAPE && walkState == WALK_STOPPABLE) {
            stopWalk();
            return 1;
        }
        return 0;
    }
    if (type == MSG_TIMER && code == TIMER_TICK && data) {
        if (data == keyPollTimer)
            return handleKeyPollTick();
        if (data == pressWatchTimer)
            return handlePressWatchTick();
        // walkTimer is null until the first walk, but data is not null here, so the two cannot
        // match by accident.
        if (data == walkTimer)
            return handleWalkTick();
    }
    if (code == NOTICE_CLICKED && data) {
        for (int32_t pad = 0; pad < kPadButtonCount; ++pad) {
            if (data == &padButtons[pad]) {
                handlePadClick(pad);
                return 1;
            }
        }
    }
    return 0;
}

int32_t CObjMap::handleKeyPollTick()
{
    // Returning before the marks are cleared keeps a pad click made during a walk until the first
    // idle tick with focus.
    if (!isFocused() || walkState != WALK_IDLE)
        return 1;
    int32_t direction = -1;
    // One direction per tick: with several held, up wins over down, then left, then right.
    if (isKeyDown(KEYSYM_UP) || padPressed[PAD_UP])
        direction = 0;
    else if (isKeyDown(KEYSYM_DOWN) || padPressed[PAD_DOWN])
        direction = 3;
    else if (isKeyDown(KEYSYM_LEFT) || padPressed[PAD_LEFT])
        direction = 2;
    else if (isKeyDown(KEYSYM_RIGHT) || padPressed[PAD_RIGHT])
        direction = 1;
    if (direction >= 0) {
        // step may delete the map, so the id is taken beforehand and looked up afterwards; no
        // member may be touched once the lookup fails.
        const uint32_t id = getId();
        step(direction);
        if (get_object_by_id(id) != this)
            return 1;
    }
    // Every mark is dropped, including those that lost to another direction, so one click gives at
    // most one step.
    std::fill(std::begin(padPressed), std::end(padPressed), uint8_t(0));
    if (followsWalkSpeed() && keyPollTimer->getInterval() != uint32_t(walkStepInterval))
        keyPollTimer->setInterval(uint32_t(walkStepInterval));
    return 1;
}

int32_t CObjMap::handlePressWatchTick()
{
    // The unsigned difference stays right when the tick counter wraps round.
    if (mouseDownTime != 0 && !padSuppressed && getTicks() - uint32_t(mouseDownTime) > kPadHoldMs) {
        showPad(true);
        padShown = 1;
    }
    return 1;
}

void CObjMap::handlePadClick(int32_t pad)
{
    switch (pad) {
    case PAD_CLOSE:
        showPad(false);
        padShown = 0;
        break;
    case PAD_RETURN: {
        KeyMessageData ret = {KEYSYM_RETURN, 0};
        send_message(MSG_KEY, KEY_PRESS, &ret); // may delete the map
        break;
    }
    default:
        // Only marked here; handleKeyPollTick takes the step, so pad and keyboard share one pace.
        padPressed[pad] = 1;
        break;
    }
}

void CObjMap::showPad(bool shown)
{
    for (CObjButton& button : padButtons) {
        // Hidden buttons are disabled as well, matching the state the constructor sets from
        // padShown.
        button.set_visible(shown);
        button.set_enabled(shown);
    }
}
