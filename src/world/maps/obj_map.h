// CObjMap: the base of the tile maps (the world map, the scene maps and the
// battle field).  It owns what every map shares: the isometric geometry of
// 36 x 18 pixel cells, the view centre, the cell under the mouse and its
// outline, the turning of held arrow keys and of the on-screen direction pad
// into steps, its timers, and walking a figure along a path (map_walk.cpp).
// What a cell is (walkable, what an arrival does, how the figure moves, how a
// tile changes, how a step is taken) the derived maps decide through the pure
// virtual operations below.
//
// A map lives in draw layer 2.  Its size is mapWidth x 36 by mapHeight x 18
// pixels, a size only: no picture of the whole map is allocated here.
//
// Anything a derived operation runs (an event, a mode switch) may delete the
// map; the key-poll tick and the walk tick check for that before they touch it
// again.
#pragma once

#include "ui/loop/tile_geometry.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_button.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGraphInterface;
class CObjTimer;
struct ZYR_COLOR;

// Walk states (walkState).
enum WalkState : uint8_t {
    WALK_IDLE = 0,
    WALK_STOPPABLE = 1, // a path walk that Escape stops and a new walk replaces
    WALK_STRAIGHT = 2,  // a scripted straight walk of the view
    WALK_FIXED = 3,     // a path walk that only stopWalk ends early
};

// The on-screen pad: four directions, Return and a close button.
enum PadButton : int32_t { PAD_UP = 0, PAD_RIGHT = 1, PAD_LEFT = 2, PAD_DOWN = 3, PAD_RETURN = 4, PAD_CLOSE = 5 };
constexpr int32_t kPadButtonCount = 6;

// Cell size in pixels on the screen and on a picture of the whole map.
constexpr int32_t kTileWidth = 36;
constexpr int32_t kTileHeight = 18;

// Left button held over a map longer than this shows the pad (ms).
constexpr uint32_t kPadHoldMs = 1499;
// Interval of the key-poll timer when a map is made (ms).
constexpr uint32_t kKeyPollStartInterval = 100;

class CObjMap : public ZYR_Object {
public:
    CObjMap(int16_t mapNumber, int32_t mapWidth, int32_t mapHeight, int32_t yOffset);
    ~CObjMap() override;

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    // --- What the derived maps decide ---------------------------------------
    // May the figure stand on the cell.
    virtual bool canWalk(int32_t x, int32_t y) = 0;
    // The figure reaches or faces the cell; true when something was handled.
    virtual bool onArrive(int32_t x, int32_t y) = 0;
    // Puts the walking figure on the cell; called once per path step.
    virtual void moveFigureTo(int32_t x, int32_t y, int32_t arrivalValue) = 0;
    // Changes one tile and repaints around it.
    virtual void setTile(int32_t layer, int32_t x, int32_t y, int32_t value) = 0;
    // One step of the figure in a direction 0-3 (from the key-poll tick).
    virtual void step(int32_t direction);

    // --- Geometry -------------------------------------------------------------
    // The cell's point (bottom corner of its diamond) on a picture of the whole map.
    virtual GridPoint tileToMapPixel(int32_t x, int32_t y);
    // The cell's point on the screen when cell (cx, cy) is at the centre.
    virtual GridPoint tileToScreen(int32_t x, int32_t y, int32_t cx, int32_t cy);
    // The cell under a screen point with the current view, clamped to the map.
    virtual GridPoint screenToTile(int32_t sx, int32_t sy);
    // The cell under a screen point for a given centre, clamped to the map.
    virtual GridPoint screenToTileAround(int32_t sx, int32_t sy, int32_t cx, int32_t cy);

    bool containsCell(int32_t x, int32_t y) const { return x >= 0 && x < mapWidth && y >= 0 && y < mapHeight; }

    // --- Drawing --------------------------------------------------------------
    // Outlines a cell: placed by tileToScreen on the ScreenSurface, by
    // tileToMapPixel on any other surface.
    void drawTileOutline(int32_t x, int32_t y, const ZYR_COLOR& colour, CGraphInterface* surface);
    // Outlines the cell under the mouse (palette 48 walkable, 6 not) when
    // cursorShown is set.  Each derived map calls it at the end of its draw.
    void drawCursor();

    // --- Walking (map_walk.cpp) ----------------------------------------------
    // Searches the shortest four-connected path from the figure's cell
    // (x0, y0) to (x1, y1) and walks it, handing every cell to moveFigureTo
    // with arrivalValue.  With recheck the search avoids cells canWalk refuses
    // and every step tests its cell again.  Returns false, changing nothing,
    // while an unstoppable or straight walk runs, for a cell outside the map
    // or when no path exists; a caller that waits runs the modal loop only on
    // true.
    bool startPathWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t arrivalValue, bool stoppable,
                       bool recheck);
    // The path walk of startPathWalk done at once, without its timer (for a
    // battle in the headless mode): every cell of the path handed to
    // moveFigureTo in turn, the view following, the walk stopping where a
    // recheck refuses a cell.  The number of steps taken; -1, changing
    // nothing, where startPathWalk would refuse.
    int32_t walkPathAtOnce(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t arrivalValue, bool recheck);
    // Milliseconds between two steps of a path walk started now (the battle
    // walks faster as its speed rises).
    int32_t pathStepInterval() const;
    // Moves the view centre from (x0, y0) along column x0 to row y1, then
    // along row y1 to column x1, one cell per tick.  Returns false, changing
    // nothing, while an unstoppable or straight walk runs or for a cell
    // outside the map.
    bool startStraightWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Ends any walk; a caller waiting for it in the map's modal loop is released.
    void stopWalk();
    // The walk timer is running (a walk runs or has just ended).
    bool walkTimerRunning() const;

    // Deletes an owned array and sets the pointer to null (nothing for null).
    template <typename T>
    static void deleteAndClear(T*& buffer)
    {
        delete[] buffer;
        buffer = nullptr;
    }

    // --- State ------------------------------------------------------------------
    int16_t mapNumber = 0;
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    // Added to every y of tileToMapPixel and tileToScreen (9 on scenes and the battle field).
    int32_t yOffset = 0;
    // Pad directions pressed since the last key-poll tick (up, right, left, down).
    uint8_t padPressed[4] = {};
    int32_t viewX = 0;
    int32_t viewY = 0;
    // The cell under the mouse; -1, -1 until the pointer first moves over the map.
    int32_t cursorX = -1;
    int32_t cursorY = -1;
    uint8_t walkState = WALK_IDLE;
    // Milliseconds between two steps of the current walk.
    int32_t walkInterval = 0;
    uint8_t cursorShown = 0;
    // The pad is never shown on this map (the battle field).
    uint8_t padSuppressed = 0;
    int32_t pathLength = 0;
    int32_t pathIndex = 0;
    int32_t arrivalValue = 0;
    // The cells of the current walk, from the figure's cell to the target.
    std::vector<int32_t> pathX;
    std::vector<int32_t> pathY;
    // 1 until the derived map sees the figure move away from where it entered.
    uint8_t justEntered = 1;
    CObjTimer* pressWatchTimer = nullptr;
    CObjTimer* keyPollTimer = nullptr;
    // Made by the first walk; stopped when a walk has ended, restarted by the next.
    CObjTimer* walkTimer = nullptr;
    // Breadth-first queues: each cell enters at most once per search, so a
    // search reads them front to back and they keep their storage between
    // searches.
    std::vector<int32_t> searchQueueX;
    std::vector<int32_t> searchQueueY;
    uint8_t recheckWhileWalking = 0;
    // mapHeight rows of mapWidth distances, only during a search: 0 not
    // visited, -1 refused by canWalk, n >= 1 n - 1 steps from the target.
    std::unique_ptr<int32_t[]> distanceGrid;
    CObjButton padButtons[kPadButtonCount];

private:
    int32_t handleKeyPollTick();
    int32_t handlePressWatchTick();
    int32_t handleWalkTick();
    void handlePadClick(int32_t pad);
    void showPad(bool shown);
    // The world map and the scene maps follow the walking speed with their timers.
    bool followsWalkSpeed() const;
    // Ends the current walk without releasing a waiting caller (a new walk replaces it).
    void clearWalk();
    // Starts (or restarts) the walk timer at walkInterval.
    void restartWalkTimer();
    // The shortest path from (x0, y0) to (x1, y1), both cells included, into
    // the vectors; its length in cells, 0 or less when there is none.
    int32_t planPath(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool recheck, std::vector<int32_t>& cellsX,
                     std::vector<int32_t>& cellsY);
    // Breadth-first search from the target; fills distanceGrid.  The start's distance.
    int32_t searchDistances(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool recheck);
    int32_t& distanceAt(int32_t x, int32_t y) { return distanceGrid[size_t(y) * size_t(mapWidth) + size_t(x)]; }
    // Ends the walk and releases a waiting caller.
    void endWalkAndRelease();
    // Advances the walk to its next cell; at the end of the path the walk
    // ends (endWalkAndRelease) and the answer is false.
    bool nextPathCell(int32_t& nx, int32_t& ny);
};

// Shared by all maps.
// getTicks at the last left-button press over a map, 0 after the release.
extern int32_t mouseDownTime;
// The on-screen pad is shown; it stays shown on the next map.
extern uint8_t padShown;
