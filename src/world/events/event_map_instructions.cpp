// Map and scene-event instructions: the scene-event and tile tables, the
// lead's place, facing and walks, the scenes that may be entered, the tests
// of scene events and the animation on the lead's cell.
//
// The scene map is looked up (`currentSceneMap`) after every call-out: a
// mode switch during a talk, a walk or a nested event may have deleted it.
#include "world/events/event_instructions.h"

#include "ui/loop/obj_animation.h"
#include "ui/objects/owned_object.h"
#include "base/log.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "ui/loop/tile_geometry.h"
#include "world/events/event_interpreter.h"
#include "world/maps/scene_map.h"
#include "world/maps/map_state.h"
#include "world/events/event_state.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Parameter values that keep a field or name the current scene or event.
constexpr int kKeep = -2;
// Has the same value as kKeep, so -2 selects the current scene or running event in the first two
// parameters of instruction 3, and leaves a field unchanged in the parameters after them.
constexpr int kCurrentScene = -2;
constexpr int kRunningEvent = -2;
// Instruction 38 names the current scene with -1.
constexpr int kCurrentSceneOfReplace = -1;

// Picture ids of scene tiles start here. A table value is twice the picture number, so a cell
// value of 2468 means id 100001234.
constexpr int kScenePictureIdBase = 100000000;

// The table is indexed y before x and nothing is checked here, so callers must have tested scene,
// layer and cell first. The result is a reference into the live game data, and writing to it
// changes the map.
int16_t& layerCell(int scene, int layer, int x, int y)
{
    return gameData.SceneLayerTable[scene][layer][y][x];
}

// The scene event a test instruction reads, or null (logged).
SceneEvent* testedEvent(const int16_t* instruction, int sceneParameter, int event)
{
    // A negative scene means that the parameter named no usable scene, and then no slot is looked
    // up.
    const int scene = eventScene(instruction, sceneParameter, kCurrentScene);
    return scene < 0 ? nullptr : eventSlot(instruction, scene, event);
}

} // namespace

// Instruction 3: p1 is the scene, p2 the event, and the words from p3 on are the new fields in
// slot order. A field given as -2 keeps its old value. Instruction 85 calls this too.
int inst_setSceneEvent(const int16_t* instruction)
{
    int16_t p[14];
    std::copy(instruction, instruction + 14, p);
    const int scene = eventScene(instruction, p[1], kCurrentScene);
    // The event number is resolved here, because the event layer stores the number itself and the
    // code below needs it as well as the slot.
    const int event = p[2] == kRunningEvent ? runningSceneEvent : p[2];
    SceneEvent* slot = scene < 0 ? nullptr : eventSlot(instruction, scene, event);
    if (!slot)
        return 0;
    // The changes go into a copy first, so that a refused cell leaves the stored event exactly as
    // it was.
    SceneEvent changed = *slot;
    for (int k = 0; k < SceneEvent::kFieldCount; ++k)
        if (p[3 + k] != kKeep)
            changed[k] = p[3 + k];
    const int oldX = (*slot)[SceneEventField::X], oldY = (*slot)[SceneEventField::Y];
    // These are the final coordinates, whether given or kept, so the cell check below also covers
    // an event that keeps its old place.
    const int x = changed[SceneEventField::X], y = changed[SceneEventField::Y];
    if (!eventCell(instruction, x, y))
        return 0;
    *slot = changed;
    // A moved event leaves its old cell, so that it no longer blocks or
    // answers there.
    const bool moved = x != oldX || y != oldY;
    // The old coordinates come from the stored event and may lie off the map, so they are tested
    // before they index the layer. The cell is cleared only if it still holds this event, since
    // another event may have been put there meanwhile.
    if (moved && oldX >= 0 && oldX < kSceneMapSize && oldY >= 0 && oldY < kSceneMapSize &&
        layerCell(scene, SceneLayer::Event, oldX, oldY) == event)
        layerCell(scene, SceneLayer::Event, oldX, oldY) = -1;
    // Written even when the event has not moved, which puts an event back on its cell if the layer
    // had lost it.
    layerCell(scene, SceneLayer::Event, x, y) = int16_t(event);
    // Only the scene the lead is in has a map on screen to refresh; for other scenes the changed
    // tables are enough.
    if (scene == gameData.GameStateWords[StateWord::currentScene] && currentSceneMap) {
        currentSceneMap->redrawArea(x, y, nullptr);
        if (moved)
            currentSceneMap->redrawArea(oldX, oldY, nullptr);
    }
    return 0;
}

int inst_setTile(const int16_t* instruction)
{
    const int scene = eventScene(instruction, instruction[1], kCurrentScene);
    const int layer = instruction[2], x = instruction[3], y = instruction[4];
    if (scene < 0 || !eventLayer(instruction, layer) || !eventCell(instruction, x, y))
        return 0;
    int16_t& cell = layerCell(scene, layer, x, y);
    // The old value is read before the write, because the redraw must also cover the picture that
    // disappears.
    const int old = cell;
    cell = instruction[5];
    if (currentSceneMap) {
        // The area of the new and the old picture at the cell's point.
        const GridPoint at = currentSceneMap->tileToMapPixel(x, y);
        // Starts empty, and the first picture found replaces it instead of being joined to it. A
        // union with the empty rectangle could stretch the area to the point (0, 0).
        ZYR_RECT area{};
        for (int value : {int(instruction[5]), old}) {
            if (value <= 0)
                continue;
            ZYR_RECT r = pictureRect(findPicture(kScenePictureIdBase + value / 2));
            r.x += at.x;
            r.y += at.y;
            // With both pictures in the area, a tall old picture replaced by a small one leaves no
            // remains on screen.
            area = area.w > 0 && area.h > 0 ? unionRect(&area, &r) : r;
        }
        currentSceneMap->redrawArea(x, y, &area);
    }
    return 0;
}

// Does nothing outside a scene.
int inst_placeLead(const int16_t* instruction)
{
    if (inScene() && currentSceneMap)
        currentSceneMap->moveFigureTo(instruction[1], instruction[2], 0);
    return 0;
}

// The event waits in the map's modal loop for the walk. The loop is entered only if the walk has
// started; a refused walk is logged and the event goes on with its next instruction.
int inst_straightWalk(const int16_t* instruction)
{
    if (!inScene() || !currentSceneMap)
        return 0;
    if (currentSceneMap->startStraightWalk(instruction[1], instruction[2], instruction[3], instruction[4]))
        currentSceneMap->run_modal_loop();
    else
        logWarning("Straight walk from (%d, %d) to (%d, %d) cannot start.\n", instruction[1], instruction[2],
                 instruction[3], instruction[4]);
    return 0;
}

int inst_pathWalk(const int16_t* instruction)
{
    if (!inScene() || !currentSceneMap)
        return 0;
    if (currentSceneMap->startPathWalk(instruction[1], instruction[2], instruction[3], instruction[4], 0, false,
                                       false))
        currentSceneMap->run_modal_loop();
    else
        logWarning("No path from (%d, %d) to (%d, %d).\n", instruction[1], instruction[2], instruction[3],
                 instruction[4]);
    return 0;
}

// Adds p3, p4 and p5 to the three script numbers of the event, so 0 leaves a number alone and a
// negative value lowers it: action script 930 with p3 = 1 becomes 931.
int inst_addToSceneEvent(const int16_t* instruction)
{
    SceneEvent* slot = testedEvent(instruction, instruction[1], instruction[2]);
    if (!slot)
        return 0;
    (*slot)[SceneEventField::ActionScript] += instruction[3];
    (*slot)[SceneEventField::ItemScript] += instruction[4];
    (*slot)[SceneEventField::StepScript] += instruction[5];
    return 0;
}

int inst_eventAnimation(const int16_t* instruction)
{
    const int16_t* header = gameData.GameStateWords;
    const int scene = header[StateWord::currentScene];
    const int x = header[StateWord::sceneX], y = header[StateWord::sceneY];
    // The layer may be read only with a valid scene and cell, so this test must come before the
    // lookup in the next statement.
    const bool onMap = scene >= 0 && scene < kSceneCapacity && x >= 0 && x < kSceneMapSize && y >= 0 &&
                       y < kSceneMapSize;
    const int standing = onMap ? layerCell(scene, SceneLayer::Event, x, y) : -1;
    // The lead is hidden when p1 is negative or names the event on the lead's own cell, where the
    // animation takes the lead's place.
    const bool hideLead = instruction[1] < 0 || instruction[1] == standing;
    // Both picture parameters are doubled numbers and the end is exclusive: p2 = 5000 and p3 =
    // 5020 give first = 2500 and 10 frames, pictures 2500 to 2509.
    const int first = instruction[2] / 2;
    const int frames = instruction[3] / 2 - first;
    if (frames <= 0)
        return 0;
    CObjSceneMap* map = currentSceneMap;
    // The id is kept because the pointer may dangle once the animation has run, and a new map
    // could even be created at the old address.
    const uint32_t mapId = map ? map->getId() : 0;
    bool hidden = false;
    // Remembers whether this call hid the lead, so that a lead who was already hidden is not shown
    // again afterwards.
    if (hideLead && map && map->leadShown) {
        map->leadShown = 0;
        hidden = true;
    }
    OwnedObject<CObjAnimation> animation;
    animation.reset(new CObjAnimation());
    animation->setSpriteFrameCount(frames);
    for (int i = 0; i < frames; ++i)
        animation->setSpriteFrame(i, kScenePictureIdBase + first + i, 0, 0);
    // The lead's cell with the view centred on the lead.
    const GridPoint at = map ? map->CObjMap::tileToScreen(x, y, x, y) : tile_to_screen(x, y, x, y);
    if (inScene() && map)
        map->set_enabled(false);
    animation->playAndWait(at.x, at.y, 0);
    // The animation may have switched places: only the same map is touched.
    map = currentSceneMap && currentSceneMap->getId() == mapId ? currentSceneMap : nullptr;
    if (map && hidden)
        map->leadShown = 1;
    if (inScene() && map) {
        map->set_enabled(true);
        map->set_focus(true);
    }
    return 0;
}

// Every cell of the layer that equals p3 becomes p4; the other cells stay as they are.
int inst_replaceTiles(const int16_t* instruction)
{
    const int scene = eventScene(instruction, instruction[1], kCurrentSceneOfReplace);
    const int layer = instruction[2];
    if (scene < 0 || !eventLayer(instruction, layer))
        return 0;
    for (auto& row : gameData.SceneLayerTable[scene][layer])
        for (int16_t& cell : row)
            if (cell == instruction[3])
                cell = instruction[4];
    return 0;
}

int inst_openScene(const int16_t* instruction)
{
    SceneRecord* scene = gameData.scene(instruction[1]);
    if (!scene) {
        logBadEventIndex(instruction, "scene", instruction[1]);
        return 0;
    }
    (*scene)[SceneField::EntryCondition] = 0;
    return 0;
}

int inst_setFacing(const int16_t* instruction)
{
    gameData.GameStateWords[StateWord::sceneFacing] = instruction[1];
    return 0;
}

// Opens every scene first and then gives four of them a condition again: 2 for scenes 2 and 38, 1
// for scenes 75 and 80. In the other order the loop would wipe these four.
int inst_openAllScenes(const int16_t*)
{
    for (uint32_t n = 0; gameData.SceneTable && n < gameData.sceneCount; ++n)
        gameData.SceneTable[n][SceneField::EntryCondition] = 0;
    for (auto [scene, condition] : {std::pair{2, 2}, {38, 2}, {75, 1}, {80, 1}})
        if (SceneRecord* record = gameData.scene(scene))
            (*record)[SceneField::EntryCondition] = int16_t(condition);
    return 0;
}

// An event that cannot be read takes the same branch as a differing script, p4, so the script
// always has a way on.
int inst_sceneEventAction(const int16_t* instruction)
{
    const SceneEvent* slot = testedEvent(instruction, kCurrentScene, instruction[1]);
    if (!slot)
        return jumpBy(instruction[4]);
    return (*slot)[SceneEventField::ActionScript] == instruction[2] ? jumpBy(instruction[3]) : jumpBy(instruction[4]);
}

int inst_sceneEventPicture(const int16_t* instruction)
{
    const SceneEvent* slot = testedEvent(instruction, instruction[1], instruction[2]);
    if (!slot)
        return jumpBy(instruction[5]);
    return (*slot)[SceneEventField::Picture] == instruction[3] ? jumpBy(instruction[4]) : jumpBy(instruction[5]);
}

// p14 is the chance in percent: rand() % 100 gives 0 to 99, so 0 never changes the event and 100
// always does. The words before it are laid out as in instruction 3, which copies 14 words and so
// never sees p14.
int inst_randomSceneEvent(const int16_t* instruction)
{
    if (rand() % 100 < instruction[14])
        inst_setSceneEvent(instruction);
    return 0;
}
