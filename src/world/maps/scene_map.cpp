// The scene map: construction, activation, walking, arrivals, exits and the
// jump point, keys and clicks.  The drawing is in scene_map_draw.cpp.
#include "world/records/description_texts.h"
#include "world/maps/scene_map.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/message_services.h"
#include "ui/objects/ui_messages.h"
#include "world/events/event_interpreter.h"
#include "world/records/game_data.h"
#include "world/maps/ground_blocks.h"
#include "world/maps/lead_role.h"
#include "world/maps/mode_switching.h"
#include "world/maps/map_callouts.h"
#include "world/maps/map_state.h"
#include "world/events/event_state.h"
#include "world/world_callouts.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kKeyM = 109;

// The lead returns to its standing frame after this long without a step (ms).
constexpr uint32_t kIdleMs = 1000;
constexpr int32_t kSceneNameMs = 2000;
// Cells below a clicked cell that may stand raised over the point.
constexpr int32_t kRaisedCellSearch = 29;

int16_t* stateWords()
{
    return gameData.GameStateWords;
}

bool inScene(int32_t x, int32_t y)
{
    return x >= 0 && x < kSceneMapSize && y >= 0 && y < kSceneMapSize;
}

// The scene event whose script runs, for as long as it runs: none again
// afterwards, also when the run is left by an exception (the game in play
// left for another), so that no later event takes it for its own.
class RunningSceneEvent {
public:
    // Must be a named local that outlives the runEvent call; an unnamed temporary would reset
    // currentSceneEvent to -1 before the script starts.
    explicit RunningSceneEvent(int32_t event) { currentSceneEvent = int16_t(event); }
    ~RunningSceneEvent() { currentSceneEvent = -1; }
    RunningSceneEvent(const RunningSceneEvent&) = delete;
    RunningSceneEvent& operator=(const RunningSceneEvent&) = delete;
};

} // namespace

CObjSceneMap::CObjSceneMap(int16_t scene) : CObjMap(scene, kSceneMapSize, kSceneMapSize, kSceneMapYOffset)
{
    // record, event and layerValue index the scene tables by mapNumber without a check of their
    // own; they rely on this test having passed.
    if (scene < 0 || scene >= kSceneCapacity || !gameData.scene(scene))
        throw ZYR_Exception(ERR_INDEX, "Scene %d is outside the scene table (%u scenes).", int(scene),
                            gameData.sceneCount);
    set_name("scenemap");
    for (auto& row : eventPictures)
        std::fill(std::begin(row), std::end(row), int16_t(-1));
    preRender();

    int16_t* words = stateWords();
    // The lead's cell comes from a save: it is kept inside the scene.
    if (!inScene(words[StateWord::sceneX], words[StateWord::sceneY])) {
        logWarning("Lead cell (%d, %d) is outside scene %d; placed at (0, 0).\n", words[StateWord::sceneX],
                 words[StateWord::sceneY], int(scene));
        words[StateWord::sceneX] = int16_t(std::clamp<int>(words[StateWord::sceneX], 0, kSceneMapSize - 1));
        words[StateWord::sceneY] = int16_t(std::clamp<int>(words[StateWord::sceneY], 0, kSceneMapSize - 1));
    }
    lead = new CObjLeadRole();
    const int16_t worldFacing = words[StateWord::worldFacing];
    // A saved facing outside 0-3 is ignored and the lead keeps the one it was made with.
    if (worldFacing >= 0 && worldFacing <= 3)
        lead->facing = uint8_t(worldFacing);
    lead->setPosition(words[StateWord::sceneX], words[StateWord::sceneY]);
    lead->setCentred(0);
    lead->set_visible(true);
}

CObjSceneMap::~CObjSceneMap()
{
    delete lead;
    delete animationTimer;
    // The pre-rendered surface is the object's own, freed with it.
}

SceneRecord& CObjSceneMap::record()
{
    return gameData.SceneTable[mapNumber];
}

// Outside the scene the event layer answers -1, no event, and the other layers 0, so the geometry
// methods may ask for the height of a cell beyond the edge. The table is indexed by row first,
// then column.
int32_t CObjSceneMap::layerValue(int32_t layer, int32_t x, int32_t y) const
{
    if (!inScene(x, y))
        return layer == SceneLayer::Event ? -1 : 0;
    return gameData.SceneLayerTable[mapNumber][layer][y][x];
}

// Turns the event layer's value into a slot that event() can index, or -1. Slot 0 is a real event,
// so callers test for e >= 0. A slot beyond the table counts as none; canWalk asks without
// logging, while arrivals and actions have it logged.
int32_t CObjSceneMap::eventAt(int32_t x, int32_t y, bool logBad) const
{
    const int32_t e = layerValue(SceneLayer::Event, x, y);
    if (e < 0)
        return -1;
    if (e >= kSceneEventSlots) {
        if (logBad)
                logWarning("Scene %d: event index %d at (%d, %d) is outside 0..%d.\n", int(mapNumber), e, x, y,
                     kSceneEventSlots - 1);
        return -1;
    }
    return e;
}

SceneEvent& CObjSceneMap::event(int32_t e)
{
    return gameData.SceneEventTable[mapNumber][e];
}

// Call it with an id fetched before the script ran: map is only compared, not dereferenced, so the
// pointer may already dangle. A map that still lives but is no longer currentSceneMap also gives
// false.
bool CObjSceneMap::stillCurrent(const CObjSceneMap* map, uint32_t id)
{
    // Ids are never given twice: a registered id means the map still lives.
    return get_object_by_id(id) != nullptr && currentSceneMap == map;
}

// Takes view, facing and cell from the state words, then treats the lead as having arrived on its
// cell. onArrive comes last because the script it may run can delete this map.
void CObjSceneMap::activate()
{
    int16_t* words = stateWords();
    viewX = words[StateWord::sceneViewX];
    viewY = words[StateWord::sceneViewY];
    const int16_t facing = words[StateWord::sceneFacing];
    if (facing >= 0 && facing <= 3)
        lead->facing = uint8_t(facing);
    set_visible(true);
    set_enabled(true);
    cursorShown = 1;
    set_focus(true);
    lead->setPosition(words[StateWord::sceneX], words[StateWord::sceneY]);
    // Written back so that a saved facing outside 0-3 is replaced by the one the lead really has.
    words[StateWord::sceneFacing] = lead->facing;
    invalidate();
    onArrive(words[StateWord::sceneX], words[StateWord::sceneY]);
}

// ---------------------------------------------------------------------------
// Cells

bool CObjSceneMap::canWalk(int32_t x, int32_t y)
{
    if (!inScene(x, y))
        return false;
    // Three tests must all pass: no blocking event, no building, and a ground that does not block.
    // An event whose Blocks field is 0 leaves the decision to the other two.
    const int32_t e = eventAt(x, y);
    if (e >= 0 && event(e)[SceneEventField::Blocks] != 0)
        return false;
    // Integer division makes 0 and 1 both count as no building; 2 is the first positive value that
    // blocks (2 / 2 = 1).
    if (layerValue(SceneLayer::Building, x, y) / 2 != 0)
        return false;
    return !groundBlocks(layerValue(SceneLayer::Ground, x, y) / 2);
}

// The building height is subtracted because y grows downwards: a cell raised by 20 lies 20 pixels
// higher than the flat geometry puts it.
GridPoint CObjSceneMap::tileToMapPixel(int32_t x, int32_t y)
{
    GridPoint point = CObjMap::tileToMapPixel(x, y);
    point.y -= layerValue(SceneLayer::BuildingHeight, x, y);
    return point;
}

GridPoint CObjSceneMap::tileToScreen(int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    GridPoint point = CObjMap::tileToScreen(x, y, cx, cy);
    point.y -= layerValue(SceneLayer::BuildingHeight, x, y);
    return point;
}

// The base method supplies a first cell, then the cells straight below it on the screen are tried,
// (x+1, y+1), (x+2, y+2) and so on, each 18 pixels lower before its height is taken off. For
// example, a cell two steps down and raised by 36 has its point back at the height of the first
// cell's point, if that one is flat, and can be the one clicked.
GridPoint CObjSceneMap::screenToTileAround(int32_t sx, int32_t sy, int32_t cx, int32_t cy)
{
    GridPoint cell = CObjMap::screenToTileAround(sx, sy, cx, cy);
    // A raised cell further down the map may stand over the point.
    GridPoint found = cell;
    for (int32_t i = 1; i <= kRaisedCellSearch && cell.x + i < kSceneMapSize && cell.y + i < kSceneMapSize; ++i) {
        const GridPoint p = tileToScreen(cell.x + i, cell.y + i, cx, cy);
        // The cell's point is the bottom corner of its diamond, so the click must lie at most 18
        // pixels above it and 18 to either side. The loop does not stop at a match: the cell
        // furthest down the map wins.
        if (std::abs(p.x - sx) <= 18 && p.y - sy >= 0 && p.y - sy <= 18)
            found = {cell.x + i, cell.y + i};
    }
    found.x = std::clamp(found.x, 0, kSceneMapSize - 1);
    found.y = std::clamp(found.y, 0, kSceneMapSize - 1);
    return found;
}

// ---------------------------------------------------------------------------
// Walking and arriving

void CObjSceneMap::step(int32_t direction)
{
    // Set before the early return, so that even a refused step puts off the return to the standing
    // frame.
    lastActivity = int32_t(getTicks());
    if (direction < 0 || !leadShown)
        return;
    const int16_t* words = stateWords();
    int32_t x = words[StateWord::sceneX];
    int32_t y = words[StateWord::sceneY];
    switch (direction) {
    case 0: --y; break;
    case 1: ++x; break;
    case 2: --x; break;
    case 3: ++y; break;
    default: break;
    }
    // A free cell goes through moveFigureTo, which also handles the arrival and may delete the
    // map, so nothing may follow it here. A blocked cell only turns the lead and steps on the
    // spot.
    if (canWalk(x, y))
        moveFigureTo(x, y, 0);
    else
        lead->turnAndStep(direction);
}

// Shared by single steps and path walks, both of which pass 0 here; a call with any other value
// does nothing. The cell is tested again because a path walk comes here without going through
// step.
void CObjSceneMap::moveFigureTo(int32_t x, int32_t y, int32_t value)
{
    if (value != 0)
        return;
    lastActivity = int32_t(getTicks());
    int16_t* words = stateWords();
    if (!canWalk(x, y)) {
        lead->turnAndStep(lead->directionTo(x, y));
        words[StateWord::sceneFacing] = lead->facing;
        return;
    }
    // Must run before the state words take the new cell, or the comparison would always find them
    // equal. It must also precede onArrive, which ignores exits while justEntered is set.
    if (x != words[StateWord::sceneX] || y != words[StateWord::sceneY])
        justEntered = 0;
    viewX = x;
    viewY = y;
    words[StateWord::sceneX] = words[StateWord::sceneViewX] = int16_t(x);
    words[StateWord::sceneY] = words[StateWord::sceneViewY] = int16_t(y);
    lead->moveTo(x, y);
    // Copied after moveTo, since the move may turn the lead.
    words[StateWord::sceneFacing] = lead->facing;
    invalidate();
    // Last, because the arrival can run a script or leave the scene and so delete this map.
    onArrive(x, y);
}

// Runs the cell's step script first and looks for an exit afterwards. The result is true when the
// map was left or replaced, and the caller must then not touch it.
bool CObjSceneMap::onArrive(int32_t x, int32_t y)
{
    const int32_t e = eventAt(x, y, true);
    const int32_t script = e >= 0 ? event(e)[SceneEventField::StepScript] : 0;
    if (script > 0) {
        // Ends a path walk before the script starts, so that the walk does not go on to its
        // remaining cells afterwards.
        stopWalk();
        // Fetched now because getId could not be called on a map the script has deleted.
        const uint32_t id = getId();
        {
            RunningSceneEvent running(e);
            writeLog("Event %d found in coordinate (%d, %d).\n", script, x, y);
            // While the lead has not moved since entering, an exit marker's script is logged but
            // not run.
            if (!(justEntered && isExitMarkerScript(script)))
                runEvent(int16_t(script), 0);
        }
        if (!stillCurrent(this, id))
            return true;
        rebuildExitMarkers();
    }
    // A lead placed on an exit cell when it enters would otherwise leave again at once; exits work
    // from its first change of cell.
    if (justEntered)
        return false;
    return leaveThroughExit(x, y);
}

// Tries the three exits to the world map first, then the jump point to the linked scene. Returns
// false with the state words unchanged when neither applies or the jump has no valid target.
bool CObjSceneMap::leaveThroughExit(int32_t x, int32_t y)
{
    if (!inScene(x, y))
        return false;
    SceneRecord& scene = record();
    for (int32_t k = 0; k < 3; ++k) {
        // The three exit columns lie in consecutive fields, and so do the three rows: k = 2 reads
        // Exit1X + 2 and Exit1Y + 2.
        if (scene[SceneField::Exit1X + k] != x || scene[SceneField::Exit1Y + k] != y)
            continue;
        writeLog("Leave scene %d and enter bigmap.\n", int(mapNumber));
        int16_t* words = stateWords();
        bool found = false;
        // The first world cell whose entrance leads to this scene, searched column by column,
        // becomes the world position. With no such cell the stored position stays as it was.
        for (int32_t column = 0; column < kWorldMapSize && !found; ++column) {
            for (int32_t row = 0; row < kWorldMapSize; ++row) {
                if (gameData.EntranceLayer[row][column] == mapNumber) {
                    words[StateWord::worldX] = int16_t(column);
                    words[StateWord::worldY] = int16_t(row);
                    found = true;
                    break;
                }
            }
        }
        enterBigMap();
        return true;
    }

    const int32_t linked = scene[SceneField::LinkedScene];
    if (linked < 0 || scene[SceneField::Jump1X] != x || scene[SceneField::Jump1Y] != y)
        return false;
    SceneRecord* target = linked < kSceneCapacity ? gameData.scene(linked) : nullptr;
    if (!target) {
        logWarning("Scene %d: linked scene %d is outside the scene table.\n", int(mapNumber), linked);
        return false;
    }
    // The test reads this scene's record, the landing cell comes from the target's. With
    // Entrance1X 0 here the lead lands on the target's Jump2 cell, otherwise on its Start cell.
    const bool onWorldMap = scene[SceneField::Entrance1X] != 0;
    const int16_t tx = (*target)[onWorldMap ? SceneField::StartX : SceneField::Jump2X];
    const int16_t ty = (*target)[onWorldMap ? SceneField::StartY : SceneField::Jump2Y];
    if (!inScene(tx, ty)) {
        logWarning("Scene %d: linked scene %d has no landing cell (%d, %d); the lead stays.\n", int(mapNumber), linked,
                 tx, ty);
        return false;
    }
    int16_t* words = stateWords();
    // All checks have passed before the first word is written. Cell and view are set together
    // because a scene map's constructor and activate read them from these words.
    words[StateWord::sceneX] = words[StateWord::sceneViewX] = tx;
    words[StateWord::sceneY] = words[StateWord::sceneViewY] = ty;
    words[StateWord::currentScene] = int16_t(linked);
    enterScene(-1);
    return true;
}

// ---------------------------------------------------------------------------
// Messages

void CObjSceneMap::actOnEvent(int32_t x, int32_t y, int field, bool withIndex)
{
    if (!inScene(x, y))
        return;
    const int32_t e = eventAt(x, y, true);
    if (e < 0)
        return;
    const int32_t script = event(e)[field];
    if (script <= 0)
        return;
    // Stays in place until the method returns, so currentSceneEvent names the slot for the whole
    // script. Nothing of the map is used after runEvent, which may delete it.
    RunningSceneEvent running(e);
    if (withIndex)
        writeLog("Event %d(idx:%d) found in coordinate (%d, %d).\n", script, e, x, y);
    else
        writeLog("Event %d found in coordinate (%d, %d).\n", script, x, y);
    runEvent(int16_t(script), 0);
}

// The result may lie outside the scene when the lead faces the edge; actOnEvent refuses such a
// cell.
GridPoint CObjSceneMap::frontCell() const
{
    const int16_t* words = stateWords();
    GridPoint cell{words[StateWord::sceneX], words[StateWord::sceneY]};
    switch (lead->facing) {
    case 0: --cell.y; break;
    case 1: ++cell.x; break;
    case 2: --cell.x; break;
    case 3: ++cell.y; break;
    default: break;
    }
    return cell;
}

int32_t CObjSceneMap::handle_message(int32_t type, int32_t code, void* data)
{
    if (stateWords()[StateWord::currentPlace] != Place::Scene)
        return 0;
    int32_t result = 0;
    // A tick handled by the base class can end in the map's deletion, so this returns without
    // touching a member.
    if (handledByBase<CObjMap>(type, code, data, result))
        return result;

    // Handled before the test for an enabled map, so events go on animating while the map is
    // disabled.
    if (type == MSG_TIMER && code == TIMER_TICK && data && data == animationTimer) {
        const uint32_t now = getTicks();
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps round to
        // 0.
        if (now - uint32_t(lastActivity) > kIdleMs) {
            if (isVisible())
                lead->resetFrame();
            // Starts a new idle period, so the frame is reset about once a second and not on every
            // tick.
            lastActivity = int32_t(now);
        }
        animateEvents();
        return 1;
    }
    if (!isEnabled())
        return 0;

    if (type == MSG_KEY && code == KEY_PRESS && data) {
        const int32_t key = static_cast<const KeyMessageData*>(data)->key;
        if (key == KEYSYM_RETURN || key == KEYSYM_SPACE || key == KEYSYM_KP_ENTER) {
            const GridPoint front = frontCell();
            actOnEvent(front.x, front.y, SceneEventField::ActionScript, true);
        } else if (key == KEYSYM_ESCAPE) {
            // The main menu first; a story item chosen there is then used on
            // the cell the lead faces.  The menu may load a game or leave the
            // scene: this map is then gone or no longer the place.
            if (worldCallouts.maps.openMainMenu) {
                const uint32_t id = getId();
                worldCallouts.maps.openMainMenu();
                if (!is_object_alive(id) || stateWords()[StateWord::currentPlace] != Place::Scene)
                    return 1;
            }
            if (itemToUse != -1 && itemToUse != 0) {
                writeLog("Used item %d\n", int(itemToUse));
                const GridPoint front = frontCell();
                actOnEvent(front.x, front.y, SceneEventField::ItemScript, false);
            }
        } else if (key == kKeyM) {
            const SceneRecord& scene = record();
            std::string text = "场景名：";
            text += shownSceneName(mapNumber);
            const int32_t exitMusic = scene[SceneField::ExitMusic];
            if (exitMusic >= 0)
                // The exit music two blanks after the entry music, as the
                // music after the name: "...1.mp3退出音乐" would run together.
                showStatusMessage(kSceneNameMs, "%s  音乐：music/%d.mp3  退出音乐：music/%d.mp3", text.c_str(),
                                  int(scene[SceneField::EntryMusic]), int(exitMusic));
            else
                showStatusMessage(kSceneNameMs, "%s  音乐：music/%d.mp3", text.c_str(),
                                  int(scene[SceneField::EntryMusic]));
        } else if (key == KEYSYM_F1) {
            if (worldCallouts.maps.openHealPanel)
                worldCallouts.maps.openHealPanel();
        }
        return 0;
    }

    if (type == MSG_MOUSE && code == MOUSE_LCLICK && data) {
        const auto* pointer = static_cast<const MouseMessageData*>(data);
        const int16_t* words = stateWords();
        const GridPoint cell =
            screenToTileAround(pointer->x, pointer->y, words[StateWord::sceneViewX], words[StateWord::sceneViewY]);
        const int32_t leadX = words[StateWord::sceneX];
        const int32_t leadY = words[StateWord::sceneY];
        // A click on the lead's own cell acts as Return, which addresses the cell in front of the
        // lead and not the one clicked.
        if (cell.x == leadX && cell.y == leadY) {
            KeyMessageData ret = {KEYSYM_RETURN, 0};
            send_message(MSG_KEY, KEY_PRESS, &ret);
        } else if (canWalk(cell.x, cell.y)) {
            // Arrival value 0 is the one moveFigureTo acts on. The two flags let Escape or a new
            // click end the walk and have each cell tested again on the way.
            startPathWalk(leadX, leadY, cell.x, cell.y, 0, true, true);
        } else {
            lead->facing = lead->directionTo(cell.x, cell.y);
            // Only one of the four direct neighbours is acted on. With the lead at (10, 10), a
            // click on a blocked (11, 10) turns it right and sends Space, whose front cell is then
            // (11, 10); a blocked (11, 11) has distance 2 and only turns it.
            if (std::abs(cell.x - leadX) + std::abs(cell.y - leadY) == 1) {
                KeyMessageData space = {KEYSYM_SPACE, 0};
                send_message(MSG_KEY, KEY_PRESS, &space);
            }
        }
        return 0;
    }
    return 0;
}

void CObjSceneMap::draw()
{
    if (stateWords()[StateWord::currentPlace] != Place::Scene)
        return;
    drawView(ScreenSurface);
    // Drawing the children may end with this map gone, so its id is looked up again before the
    // cursor is drawn over the finished view.
    const uint32_t id = getId();
    ZYR_Object::draw(); // the pad
    if (get_object_by_id(id) != this)
        return;
    drawCursor();
}
