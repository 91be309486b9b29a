// Path finding and walking on a tile map.
//
// A path walk searches breadth-first from the target to the figure's cell
// over the four neighbours (up, down, left, right), then follows falling
// distances from the figure's cell, preferring up, then down, left and right
// among equally short paths; every cell is handed to moveFigureTo, one per
// tick of the walk timer.  A straight walk moves only the view centre, along
// the figure's column and then along the target's row.
//
// A walk of L cells takes L - 1 ticks with a step and one more that ends it
// and releases a caller waiting in the map's modal loop.
#include "world/maps/obj_map.h"

#include "files/settings.h"
#include "ui/loop/obj_timer.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Neighbours in search and path order: up, down, left, right.
constexpr int32_t kStepX[4] = {0, 0, -1, 1};
constexpr int32_t kStepY[4] = {-1, 1, 0, 0};

} // namespace

int32_t CObjMap::searchDistances(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool recheck)
{
    const size_t cells = size_t(mapWidth) * size_t(mapHeight);
    distanceGrid.reset(new int32_t[cells]());
    searchQueueX.clear();
    searchQueueY.clear();
    // Each cell enters the queues at most once.
    searchQueueX.reserve(cells);
    searchQueueY.reserve(cells);

    const int32_t width = mapWidth;
    const int32_t height = mapHeight;
    int32_t* const grid = distanceGrid.get();
    const size_t startIndex = size_t(y0) * size_t(width) + size_t(x0);
    grid[size_t(y1) * size_t(width) + size_t(x1)] = 1;
    searchQueueX.push_back(x1);
    searchQueueY.push_back(y1);
    // One neighbour: skipped when visited or refused, else queued.
    auto visit = [&](int32_t nx, int32_t ny, size_t index, int32_t next) {
        int32_t& distance = grid[index];
        if (distance != 0)
            return;
        if (recheck && index != startIndex && !canWalk(nx, ny)) {
            distance = -1;
            return;
        }
        distance = next;
        searchQueueX.push_back(nx);
        searchQueueY.push_back(ny);
    };
    for (size_t head = 0; head < searchQueueX.size(); ++head) {
        const int32_t cx = searchQueueX[head];
        const int32_t cy = searchQueueY[head];
        if (cx == x0 && cy == y0)
            break;
        const size_t index = size_t(cy) * size_t(width) + size_t(cx);
        const int32_t next = grid[index] + 1;
        // Up, down, left, right.
        if (cy > 0)
            visit(cx, cy - 1, index - size_t(width), next);
        if (cy + 1 < height)
            visit(cx, cy + 1, index + size_t(width), next);
        if (cx > 0)
            visit(cx - 1, cy, index - 1, next);
        if (cx + 1 < width)
            visit(cx + 1, cy, index + 1, next);
    }
    return distanceAt(x0, y0);
}

int32_t CObjMap::planPath(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool recheck, std::vector<int32_t>& cellsX,
                          std::vector<int32_t>& cellsY)
{
    const int32_t length = searchDistances(x0, y0, x1, y1, recheck);
    cellsX.clear();
    cellsY.clear();
    if (length > 0) {
        cellsX.resize(size_t(length));
        cellsY.resize(size_t(length));
        int32_t cx = x0;
        int32_t cy = y0;
        cellsX[0] = cx;
        cellsY[0] = cy;
        for (int32_t k = length - 1; k >= 1; --k) {
            for (int direction = 0; direction < 4; ++direction) {
                const int32_t nx = cx + kStepX[direction];
                const int32_t ny = cy + kStepY[direction];
                if (containsCell(nx, ny) && distanceAt(nx, ny) == k) {
                    cx = nx;
                    cy = ny;
                    break;
                }
            }
            cellsX[size_t(length - k)] = cx;
            cellsY[size_t(length - k)] = cy;
        }
    }
    distanceGrid.reset();
    searchQueueX.clear();
    searchQueueY.clear();
    return length;
}

int32_t CObjMap::pathStepInterval() const
{
    if (gameData.GameStateWords[StateWord::currentPlace] == Place::Battle)
        return std::min(161 - 20 * BattleSpeed, walkStepInterval);
    return walkStepInterval;
}

bool CObjMap::startPathWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t value, bool stoppable,
                            bool recheck)
{
    if (walkState == WALK_STRAIGHT || walkState == WALK_FIXED)
        return false;
    if (!containsCell(x0, y0) || !containsCell(x1, y1))
        return false;

    std::vector<int32_t> cellsX;
    std::vector<int32_t> cellsY;
    const int32_t length = planPath(x0, y0, x1, y1, recheck, cellsX, cellsY);
    // No path: a stoppable walk that runs goes on.
    if (length <= 0)
        return false;

    clearWalk();
    recheckWhileWalking = recheck;
    pathLength = length;
    pathX.swap(cellsX);
    pathY.swap(cellsY);
    pathIndex = 0;
    arrivalValue = value;
    walkState = stoppable ? WALK_STOPPABLE : WALK_FIXED;
    walkInterval = pathStepInterval();
    restartWalkTimer();
    return true;
}

int32_t CObjMap::walkPathAtOnce(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t value, bool recheck)
{
    if (walkState == WALK_STRAIGHT || walkState == WALK_FIXED)
        return -1;
    if (!containsCell(x0, y0) || !containsCell(x1, y1))
        return -1;
    std::vector<int32_t> cellsX;
    std::vector<int32_t> cellsY;
    const int32_t length = planPath(x0, y0, x1, y1, recheck, cellsX, cellsY);
    if (length <= 0)
        return -1;
    // The cells one after another, as the ticks of a walk hand them over.
    int32_t steps = 0;
    for (size_t k = 1; k < cellsX.size(); ++k) {
        const int32_t nx = cellsX[k];
        const int32_t ny = cellsY[k];
        if (recheck && !canWalk(nx, ny))
            break;
        ScopedDeletedFlag deleted(this);
        moveFigureTo(nx, ny, value);
        if (deleted.deleted())
            return steps + 1;
        ++steps;
        viewX = nx;
        viewY = ny;
    }
    return steps;
}

bool CObjMap::startStraightWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (walkState == WALK_STRAIGHT || walkState == WALK_FIXED)
        return false;
    if (!containsCell(x0, y0) || !containsCell(x1, y1))
        return false;

    clearWalk();
    pathLength = std::abs(y1 - y0) + std::abs(x1 - x0) + 1;
    pathX.reserve(size_t(pathLength));
    pathY.reserve(size_t(pathLength));
    const int32_t rowStep = y1 < y0 ? -1 : 1;
    for (int32_t row = y0;; row += rowStep) {
        pathX.push_back(x0);
        pathY.push_back(row);
        if (row == y1)
            break;
    }
    const int32_t columnStep = x1 < x0 ? -1 : 1;
    for (int32_t column = x0; column != x1;) {
        column += columnStep;
        pathX.push_back(column);
        pathY.push_back(y1);
    }
    walkState = WALK_STRAIGHT;
    pathIndex = 0;
    viewX = x0;
    viewY = y0;
    walkInterval = walkStepInterval;
    restartWalkTimer();
    invalidate();
    return true;
}

void CObjMap::stopWalk()
{
    const bool walking = walkState != WALK_IDLE;
    clearWalk();
    // Whoever waits for the walk is released.
    if (walking)
        end_modal_loop();
}

void CObjMap::clearWalk()
{
    walkState = WALK_IDLE;
    arrivalValue = 0;
    pathIndex = 0;
    pathLength = 0;
    distanceGrid.reset();
    pathX.clear();
    pathY.clear();
    searchQueueX.clear();
    searchQueueY.clear();
    // The walk timer stays; its next tick stops it.
}

bool CObjMap::walkTimerRunning() const
{
    return walkTimer && walkTimer->isEnabled();
}

void CObjMap::restartWalkTimer()
{
    if (!walkTimer) {
        walkTimer = new CObjTimer(uint32_t(walkInterval), this);
        return;
    }
    walkTimer->setInterval(uint32_t(walkInterval));
    walkTimer->set_enabled(true);
}

void CObjMap::endWalkAndRelease()
{
    clearWalk();
    end_modal_loop();
}

bool CObjMap::nextPathCell(int32_t& nx, int32_t& ny)
{
    ++pathIndex;
    if (pathIndex >= pathLength) {
        endWalkAndRelease();
        return false;
    }
    nx = pathX[size_t(pathIndex)];
    ny = pathY[size_t(pathIndex)];
    return true;
}

int32_t CObjMap::handleWalkTick()
{
    if (walkTimer->getInterval() != uint32_t(walkInterval))
        walkTimer->setInterval(uint32_t(walkInterval));

    switch (walkState) {
    case WALK_STOPPABLE:
    case WALK_FIXED: {
        int32_t nx = 0;
        int32_t ny = 0;
        if (!nextPathCell(nx, ny))
            break;
        if (recheckWhileWalking && !canWalk(nx, ny)) {
            endWalkAndRelease();
            break;
        }
        ScopedDeletedFlag deleted(this);
        moveFigureTo(nx, ny, arrivalValue);
        if (deleted.deleted())
            return 0;
        // moveFigureTo may have stopped the walk (an event ran).
        if (!pathX.empty()) {
            viewX = nx;
            viewY = ny;
        }
        break;
    }
    case WALK_STRAIGHT: {
        int32_t nx = 0;
        int32_t ny = 0;
        if (!nextPathCell(nx, ny))
            break;
        gameData.GameStateWords[StateWord::sceneViewX] = int16_t(nx);
        gameData.GameStateWords[StateWord::sceneViewY] = int16_t(ny);
        viewX = nx;
        viewY = ny;
        invalidate();
        break;
    }
    default:
        walkTimer->set_enabled(false);
        break;
    }
    if (followsWalkSpeed() && pressWatchTimer->getInterval() != uint32_t(walkStepInterval))
        pressWatchTimer->setInterval(uint32_t(walkStepInterval));
    return 1;
}
