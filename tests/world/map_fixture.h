// A small tile map for the map tests: a grid of walkable cells (rows of text,
// '#' refused), a journal of moveFigureTo and step calls with optional actions
// run inside them, and a fixture that puts the world's globals (and through
// the widget test the walk and battle speeds) back around each test.
#pragma once

#include "world/world_widget_test.h"

#include "files/settings.h"
#include "ui/loop/obj_timer.h"
#include "world/records/game_data.h"
#include "world/maps/obj_map.h"

#include <functional>
#include <string>
#include <vector>

struct MapCell {
    int32_t x;
    int32_t y;
    bool operator==(const MapCell& other) const { return x == other.x && y == other.y; }
};

inline std::ostream& operator<<(std::ostream& out, const MapCell& cell)
{
    return out << "(" << cell.x << ", " << cell.y << ")";
}

class GridMap : public CObjMap {
public:
    // An open map of columns x rows, enabled and visible.
    GridMap(int32_t columns, int32_t rows, int32_t offset = 0) : CObjMap(7, columns, rows, offset)
    {
        walkable.assign(size_t(columns * rows), 1);
        set_enabled(true);
        set_visible(true);
    }
    // A map drawn as rows of text: '#' is refused, anything else walkable.
    explicit GridMap(const std::vector<std::string>& rows) : GridMap(int32_t(rows[0].size()), int32_t(rows.size()))
    {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                setWalkable(int32_t(x), int32_t(y), rows[y][x] != '#');
    }

    void setWalkable(int32_t x, int32_t y, bool open) { walkable[size_t(y * mapWidth + x)] = open; }

    bool canWalk(int32_t x, int32_t y) override
    {
        ++canWalkCalls;
        return walkable[size_t(y * mapWidth + x)] != 0;
    }
    bool onArrive(int32_t, int32_t) override { return false; }
    void moveFigureTo(int32_t x, int32_t y, int32_t value) override
    {
        moves.push_back({x, y});
        values.push_back(value);
        if (onMove)
            onMove(x, y); // may delete the map: nothing of it is used afterwards
    }
    void setTile(int32_t, int32_t, int32_t, int32_t) override {}
    void step(int32_t direction) override
    {
        steps.push_back(direction);
        if (onStep)
            onStep(direction);
    }
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        if (type == MSG_KEY && code == KEY_PRESS && data)
            keys.push_back(static_cast<KeyMessageData*>(data)->key);
        return CObjMap::handle_message(type, code, data);
    }

    // The cells of the current path.
    std::vector<MapCell> path() const
    {
        std::vector<MapCell> cells;
        for (int32_t i = 0; i < pathLength; ++i)
            cells.push_back({pathX[size_t(i)], pathY[size_t(i)]});
        return cells;
    }

    std::vector<uint8_t> walkable;
    int canWalkCalls = 0;
    std::vector<MapCell> moves;
    std::vector<int32_t> values;
    std::vector<int32_t> steps;
    std::vector<int32_t> keys;
    std::function<void(int32_t, int32_t)> onMove;
    std::function<void(int32_t)> onStep;
};

class MapTest : public WorldWidgetTest {
protected:

public:
    // Lets the clock reach the walk timer's next tick and delivers it.
    void walkTick(CObjMap& map)
    {
        ui().advance(map.walkTimer->getInterval());
        map.walkTimer->tick(0);
    }
    // Delivers a tick of one of the map's timers now.
    static int32_t tickFrom(CObjMap& map, CObjTimer* timer)
    {
        return map.send_message(MSG_TIMER, TIMER_TICK, timer);
    }
};
