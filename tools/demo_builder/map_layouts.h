// The world map and the scene maps, drawn as text.
//
// World map ("world.txt"): "位置 x y" places the first character of the map;
// "图例 c ground [surface] [building] [scene] [成片]" gives a character's
// world-map pictures ("-" for none), the scene whose entrance the cell is
// ("-" none) and, with 成片, that neighbouring cells of such characters with
// the same building picture are one building: every cell of it takes the
// frontmost cell (largest x + y, then largest x) as its anchor, and the one
// picture covers the whole footprint.  A building of one cell is anchored at
// itself.  The lines after "地图" are the rows; "填充 c" is the character of
// every cell outside the drawing.
//
// Battle map ("battlefields/NNN.txt"): "战场 N"; "填充 c"; "图例 c 地面=图号
// [建筑=图号]" (battle pictures); the rows after "地图", 64 x 64 at most.
//
// Scene ("scenes/NNN.txt"): "场景 N"; "填充 c..." the characters of the cells
// outside the drawing (several: each cell takes one of them, scattered the
// same way in every build; repeating a character makes it more frequent); "图例 c 键=图号 ..." with the keys 地面, 建筑, 装饰
// (scene pictures) and 建筑高, 装饰高 (pixels); the rows after "地图"; then
// "事件" and a table of the scene's events (序号 x y 阻挡 动作事件 物品事件
// 到达事件 图片 首图 末图 动画 说明; pictures by number).
#pragma once

#include "world/records/game_data.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct WorldLayers {
    // ground, surface, building, building anchor x, building anchor y
    std::vector<int16_t> layer[kWorldMapLayerCount];
    // scene -> the cells drawn as its entrances (at most two), in drawing order
    std::map<int, std::vector<std::pair<int, int>>> entrances;
};

WorldLayers readWorldMap(const std::string& path);

struct SceneLayout {
    int scene = -1;
    bool described = false; // read from a file
    // ground, building, decoration, event, building height, decoration height; [y][x]
    std::vector<int16_t> layer[kSceneLayerCount];
    std::vector<SceneEvent> events; // kSceneEventSlots entries
};

SceneLayout readSceneLayout(const std::string& path);
// A scene that no file describes: no pictures, no events.
SceneLayout emptySceneLayout(int scene);

struct BattlefieldLayout {
    int map = -1;
    // ground, building; [y][x], pictures doubled as the battle reads them
    std::vector<int16_t> layer[2];
};

BattlefieldLayout readBattlefieldLayout(const std::string& path);
