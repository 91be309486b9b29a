/*
 * Moves the lead over the world map and turns steps, clicks and keys into scene entries, path
 * walks and other screens. Position and facing live in the game's state words; activation and each
 * successful move bring the view and the lead's figure in line with them. Such a move checks the
 * target cell, updates that state, runs the script hook and then looks for an entrance, which
 * leads to an automatic save and a request for the scene. The hook and the save can delete the
 * map, so it is looked up by id after them.
 */
#include "world/maps/big_map.h"
#include "world/world_callouts.h"
#include "world/maps/ground_blocks.h"
#include "ui/loop/key_symbols.h"
#include "world/maps/map_callouts.h"

#include "base/log.h"
#include "platform/sdl_platform.h"
#include "script/script_bridge.h"
#include "ui/loop/obj_timer.h"
#include "world/records/game_data.h"
#include "world/events/event_state.h"
#include "world/maps/lead_role.h"
#include "world/maps/map_callouts.h"
#include "world/maps/mode_switching.h"
#include "world/saves/save_game.h"

#include <algorithm>

namespace {

constexpr const char* kMoveHook = "在大地图中移动时的处理";

constexpr int32_t kKeyCarriage = 103; // g

int16_t& stateWord(int index)
{
    return gameData.GameStateWords[index];
}

bool onWorldMap()
{
    return stateWord(StateWord::currentPlace) == Place::WorldMap;
}

// The ground code of a cell of the map: its Earth value / 2.
int32_t groundCode(int32_t x, int32_t y)
{
    return gameData.WorldMapLayers[WorldLayer::Ground][y][x] / 2;
}

// The neighbour of (x, y) in a direction; any other direction gives the cell itself.
GridPoint neighbour(int32_t x, int32_t y, int32_t direction)
{
    // Opposite directions add up to 3: 0 and 3 change y, 1 and 2 change x.
    switch (direction) {
    case 0: return {x, y - 1};
    case 1: return {x + 1, y};
    case 2: return {x - 1, y};
    case 3: return {x, y + 1};
    default: return {x, y};
    }
}

GridPoint clampToMap(GridPoint cell)
{
    return {std::clamp(cell.x, 0, kWorldMapSize - 1), std::clamp(cell.y, 0, kWorldMapSize - 1)};
}

} // namespace

CObjBigMap::CObjBigMap() : CObjMap(0, kWorldMapSize, kWorldMapSize, 0)
{
    set_name("bigmap");
    lead = new CObjLeadRole();
    // A stored facing outside 0..3 is ignored and the figure keeps its own, since the facing is a
    // factor in the picture number.
    const int32_t facing = stateWord(StateWord::worldFacing);
    if (facing >= 0 && facing <= 3)
        lead->facing = uint8_t(facing);
    lead->setPosition(stateWord(StateWord::worldX), stateWord(StateWord::worldY));
    lead->setCentred(1);
    lastActivity = 0;
    cursorShown = 1;
    idleTimer = new CObjTimer(kBigMapIdleInterval, this);
}

CObjBigMap::~CObjBigMap()
{
    delete idleTimer;
    delete lead;
}

void CObjBigMap::activate()
{
    const int32_t x = stateWord(StateWord::worldX);
    const int32_t y = stateWord(StateWord::worldY);
    viewX = x;
    viewY = y;
    const int32_t facing = stateWord(StateWord::worldFacing);
    if (facing >= 0 && facing <= 3)
        lead->facing = uint8_t(facing);
    set_visible(true);
    set_enabled(true);
    set_focus(true);
    lead->setCentred(1);
    lead->setOnBoat(isBoatCell(x, y) ? 1 : 0);
    lead->setPosition(x, y);
    stateWord(StateWord::worldFacing) = lead->facing;
    invalidate();
}

bool CObjBigMap::isBoatCell(int32_t x, int32_t y)
{
    // The outermost ring of cells never shows the boat, and the check keeps groundCode inside the
    // table. Further in, a ground value of 506 gives code 253, which is water, while 505 gives
    // 252, which is not.
    if (x < 1 || x > kWorldMapSize - 2 || y < 1 || y > kWorldMapSize - 2)
        return false;
    return groundIsWater(groundCode(x, y));
}

bool CObjBigMap::canWalk(int32_t x, int32_t y)
{
    if (x < 0 || x >= kWorldMapSize || y < 0 || y >= kWorldMapSize)
        return false;
    // A positive BuildingX is the anchor column of the building that covers the cell.
    if (gameData.WorldMapLayers[WorldLayer::BuildingX][y][x] > 0)
        return false;
    const int32_t code = groundCode(x, y);
    // Codes 306..335 count as water in groundIsWater but are closed here, so of that range only
    // 253..305 can be entered by a move.
    return code != 419 && !(code >= 306 && code <= 335);
}

int32_t CObjBigMap::enterableSceneAt(int32_t x, int32_t y)
{
    const int32_t scene = gameData.EntranceLayer[y][x];
    if (scene < 0)
        return -1;
    const SceneRecord* record = gameData.scene(scene);
    if (!record) {
        logWarning("World map cell (%d, %d): the entrance leads to scene %d, which does not exist.\n", x, y, scene);
        return -1;
    }
    return (*record)[SceneField::EntryCondition] == 0 ? scene : -1;
}

void CObjBigMap::enterFromWorld(int32_t scene)
{
    // The id is read before the save, because the object may be gone afterwards. Saving first puts
    // the state from before the scene change into the slot.
    const uint32_t id = getId();
    saveGame(kAutoSaveSlot);
    if (get_object_by_id(id) != this)
        return;
    enterScene(scene);
}

bool CObjBigMap::onArrive(int32_t x, int32_t y)
{
    // The cell in front comes before the one stood on. At the map's edge clamping can make them
    // the same: from (0, 5) facing 2, the neighbour (-1, 5) becomes (0, 5).
    const GridPoint front = clampToMap(neighbour(x, y, lead->facing));
    int32_t scene = enterableSceneAt(front.x, front.y);
    if (scene < 0) {
        const GridPoint here = clampToMap({x, y});
        scene = enterableSceneAt(here.x, here.y);
    }
    if (scene < 0)
        return false;
    // justEntered holds back another entry while the lead is still at an entrance. The result is
    // true all the same, so moveFigureTo clears the flag only after a move that ends away from
    // enterable entrances. After true the map may be gone, and a caller must not touch it.
    if (!justEntered)
        enterFromWorld(scene);
    return true;
}

bool CObjBigMap::runMoveHook()
{
    const uint32_t id = getId();
    callScriptInt(kMoveHook, 0);
    return get_object_by_id(id) == this;
}

void CObjBigMap::step(int32_t direction)
{
    if (direction < 0)
        return;
    lastActivity = int32_t(getTicks());
    const GridPoint target =
        neighbour(stateWord(StateWord::worldX), stateWord(StateWord::worldY), direction);
    if (canWalk(target.x, target.y)) {
        moveFigureTo(target.x, target.y, 0);
        return;
    }
    // Walking into a building turns the lead; an entrance in front is entered.
    lead->turnAndStep(direction);
    stateWord(StateWord::worldFacing) = lead->facing;
    if (!runMoveHook())
        return;
    // The position is unchanged, but the new facing can bring an entrance in front. Nothing may
    // follow this call, as it can end in the map's deletion.
    onArrive(lead->x, lead->y);
}

void CObjBigMap::moveFigureTo(int32_t x, int32_t y, int32_t value)
{
    if (value != 0)
        return;
    lastActivity = int32_t(getTicks());
    if (!canWalk(x, y)) {
        // A blocked target only turns the figure or advances its frame: unlike step, this path
        // runs no hook and looks for no entrance.
        lead->turnAndStep(lead->directionTo(x, y));
        stateWord(StateWord::worldFacing) = lead->facing;
        return;
    }
    viewX = x;
    viewY = y;
    // The state words are set before the hook, so the script finds the new position in them.
    stateWord(StateWord::worldX) = int16_t(x);
    stateWord(StateWord::worldY) = int16_t(y);
    lead->moveTo(x, y);
    lead->setOnBoat(isBoatCell(x, y) ? 1 : 0);
    stateWord(StateWord::worldFacing) = lead->facing;
    if (!runMoveHook())
        return;
    invalidate();
    if (!onArrive(x, y))
        justEntered = 0;
}

void CObjBigMap::setTile(int32_t, int32_t, int32_t, int32_t) {}

void CObjBigMap::draw()
{
    if (!onWorldMap())
        return;
    drawView(ScreenSurface);
    ZYR_Object::draw(); // the pad
    drawCursor();
}

int32_t CObjBigMap::handle_message(int32_t type, int32_t code, void* data)
{
    if (!onWorldMap())
        return 0;
    int32_t result = 0;
    if (handledByBase<CObjMap>(type, code, data, result))
        return result;

    if (type == MSG_KEY && code == KEY_PRESS && data) {
        const int32_t key = static_cast<const KeyMessageData*>(data)->key;
        // The carriage, the healing panel and the main menu, reached through
        // the callouts; a key whose screen is missing is taken all the same.
        if (key == kKeyCarriage) {
            if (worldCallouts.maps.openCarriage)
                worldCallouts.maps.openCarriage();
            return 1;
        }
        if (key == KEYSYM_F1) {
            if (worldCallouts.maps.openHealPanel)
                worldCallouts.maps.openHealPanel();
            return 1;
        }
        if (key == KEYSYM_ESCAPE) {
            if (worldCallouts.maps.openMainMenu)
                worldCallouts.maps.openMainMenu();
            // An item chosen in the menu has no event to act on here.
            itemToUse = -1;
            return 1;
        }
        return 0;
    }
    if (type == MSG_MOUSE && code == MOUSE_LCLICK && data) {
        const auto* pointer = static_cast<const MouseMessageData*>(data);
        const GridPoint cell = screenToTile(pointer->x, pointer->y);
        const int32_t x = stateWord(StateWord::worldX);
        const int32_t y = stateWord(StateWord::worldY);
        if (cell.x == x && cell.y == y)
            return 0;
        startPathWalk(x, y, cell.x, cell.y, 0, true, true);
        return 1;
    }
    if (type == MSG_TIMER && code == TIMER_TICK && data == idleTimer) {
        const uint32_t now = getTicks();
        // The unsigned difference stays right when the tick counter wraps. Passing the current
        // facing makes turnAndStep advance the frame without turning; a hidden map only restarts
        // the quiet time.
        if (now - uint32_t(lastActivity) > kBigMapIdleAfter) {
            if (isVisible())
                lead->turnAndStep(lead->facing);
            lastActivity = int32_t(now);
        }
        return 1;
    }
    return 0;
}
