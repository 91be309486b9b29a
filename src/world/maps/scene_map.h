// CObjSceneMap: the map of one scene, 64 x 64 cells the lead walks in, with
// events on cells.  The lead arriving on a cell runs the event's arrival
// script; Return, Space or a click act on the event in front of the lead; an
// item chosen in the main menu is used on it.  Exits lead to the world map,
// the jump point to the linked scene.
//
// The whole scene is rendered once into the map's own 2304 x 1152 surface
// (scene_map_draw.cpp); a frame copies the 640 x 480 window around the view
// centre, draws the lead and repaints what stands in front of it.  Tile
// changes and the 333 ms event animation render only a rectangle again.
//
// The mode switching builds, activates and deletes the map; it reacts only
// while the game is in a scene.  Anything it runs (an event, a save, a hook)
// may delete it: after every such call it looks itself up in currentSceneMap
// before it touches itself again.
#pragma once

#include "graphics/graph_interface.h"
#include "files/record_layouts.h"
#include "files/save_format.h"
#include "world/maps/obj_map.h"

#include <cstdint>
#include <vector>

class CObjLeadRole;
class CObjTimer;

// The scene map's geometry (kSceneMapSize cells per side).
constexpr int32_t kSceneSurfaceWidth = kSceneMapSize * kTileWidth;   // 2304
constexpr int32_t kSceneSurfaceHeight = kSceneMapSize * kTileHeight; // 1152
constexpr int32_t kSceneMapYOffset = 9;
// Interval of the event animation and idle timer (ms).
constexpr uint32_t kSceneAnimationInterval = 333;

class CObjSceneMap : public CObjMap {
public:
    // Builds the map of scene `scene` (draw layer 2, "scenemap"), renders the
    // whole scene and places the lead on (sceneX, sceneY).  A scene outside
    // the loaded scene table throws ZYR_Exception.
    explicit CObjSceneMap(int16_t scene);
    ~CObjSceneMap() override;

    // Called by the mode switching after construction: view and lead from the
    // game state, shown, enabled, focused; ends with onArrive on the lead's cell.
    void activate();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;
    bool canWalk(int32_t x, int32_t y) override;
    bool onArrive(int32_t x, int32_t y) override;
    void moveFigureTo(int32_t x, int32_t y, int32_t arrivalValue) override;
    void setTile(int32_t layer, int32_t x, int32_t y, int32_t value) override;
    void step(int32_t direction) override;
    GridPoint tileToMapPixel(int32_t x, int32_t y) override;
    GridPoint tileToScreen(int32_t x, int32_t y, int32_t cx, int32_t cy) override;
    GridPoint screenToTileAround(int32_t sx, int32_t sy, int32_t cx, int32_t cy) override;

    // Leaves through an exit (to the world map) or the jump point (to the
    // linked scene) when (x, y) is one; true when the place was switched.  A
    // linked scene outside the table or without a landing cell inside it
    // refuses the jump (logged): the lead stays.
    bool leaveThroughExit(int32_t x, int32_t y);

    // --- Drawing (scene_map_draw.cpp) -----------------------------------------
    // Renders the whole scene into the map's own surface, restarts the
    // animation timer and rebuilds the exit markers.
    void preRender();
    // Paints the view, the lead and what stands in front of it, and the exit markers.
    void drawView(CGraphInterface* surface);
    // Renders the event picture of (x, y) again and repaints a rectangle of
    // the pre-rendered picture (the given one, or the event picture's area).
    void redrawArea(int32_t x, int32_t y, const ZYR_RECT* area);
    void rebuildExitMarkers();
    // Outlines the exit markers on the surface (the ScreenSurface for null).
    void drawExitMarkers(CGraphInterface* surface);
    // The screen rectangles of the figures drawn in the view: the lead's
    // (while shown) and every event picture's, cut to the screen.
    std::vector<ZYR_RECT> figureRects();
    // One step of the event animation (every tick of animationTimer).
    void animateEvents();

    // The event script is an exit marker (first non-zero word 50, then 43, 0, 999).
    static bool isExitMarkerScript(int32_t script);

    // --- State --------------------------------------------------------------------
    // The event picture painted on each cell of the pre-rendered surface, -1 none.
    int16_t eventPictures[kSceneMapSize][kSceneMapSize];
    CObjLeadRole* lead = nullptr;
    CObjTimer* animationTimer = nullptr;
    // The lead is drawn and can step.
    uint8_t leadShown = 1;
    // getTicks at the last step or move.
    int32_t lastActivity = 0;
    std::vector<int16_t> exitMarkersX;
    std::vector<int16_t> exitMarkersY;

private:
    SceneRecord& record();
    // A layer value of this scene; 0 (the event layer -1) outside the scene.
    int32_t layerValue(int32_t layer, int32_t x, int32_t y) const;
    // The event index on the cell, -1 none; an index outside the scene's
    // events counts as none (logged with scene and cell when `logBad`).
    int32_t eventAt(int32_t x, int32_t y, bool logBad = false) const;
    SceneEvent& event(int32_t e);
    // After a call out: the map with this id still exists and is the shown one.
    // Static: after a call out `map` may be gone, and no member of it may be
    // called (nor its type looked up) before this says it is not.
    static bool stillCurrent(const CObjSceneMap* map, uint32_t id);
    // Runs the event script in `field` of the event on (x, y), when it has one.
    void actOnEvent(int32_t x, int32_t y, int field, bool withIndex);
    // The cell in front of the lead.
    GridPoint frontCell() const;
    // Is scene picture n drawable.
    static bool validPicture(int32_t n);
    // Draws the ground, building, decoration and event pictures of a cell.
    void drawCellPictures(CGraphInterface* surface, int32_t x, int32_t y, int32_t px, int32_t py,
                          const ZYR_RECT* clip, bool withGround);
};
