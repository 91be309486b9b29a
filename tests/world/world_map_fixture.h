// The world map tests' world: the event tests' small game (200 scenes) with
// the screen root answering the mode switches, the world-map layers empty
// (no entrance anywhere), the lead at (100, 100) on the world map, and the
// script hooks of the places written as scripts that log their name and
// argument, so that a test reads their order from the log.
#pragma once

#include "world/event_fixture.h"

#include "support/log_guard.h"

#include "base/text_encoding.h"
#include "script/script_runner.h"
#include "world/maps/big_map.h"
#include "world/maps/lead_role.h"
#include "world/maps/mode_switching.h"
#include "world/maps/scene_map.h"

#include <string>

class WorldMapTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        // Entering a scene from the world map saves, and a save converts texts
        // to Big5 as the running game does.
        ASSERT_TRUE(openChineseConverters());
        savedRoot_ = scriptRoot;
        scriptRoot = "mirel/velt/";
        writeScript("alias", "");
        writeScript("进入大地图时的处理", "显示并换行 \"hook big map\"\n");
        writeScript("进入场景时的处理", "显示并换行 \"hook scene \", $参数1\n");
        writeScript("在大地图中移动时的处理", "");
        resetScriptState();
        root()->set_message_hook(handleModeMessage);
        for (int n = 0; n < kSceneCapacity; ++n)
            for (int field = SceneField::ExitMusic; field < SceneRecord::kFieldCount; ++field)
                gameData.SceneTable[n][field] = -1;
        int16_t* words = gameData.GameStateWords;
        words[StateWord::currentPlace] = Place::WorldMap;
        words[StateWord::worldX] = 100;
        words[StateWord::worldY] = 100;
        words[StateWord::worldFacing] = 1;
    }
    void TearDown() override
    {
        deleteCurrentMaps();
        if (root())
            root()->set_message_hook(nullptr);
        resetScriptState();
        scriptRoot = savedRoot_;
        EventTest::TearDown();
    }

    // A script under mirel/velt/ (name and text in UTF-8 source, GBK here).
    void writeScript(const std::string& name, const std::string& text)
    {
        folder().write("mirel/velt/" + name + ".velt", text);
    }

    // Scene n: entered from (ex, ey) on the world map, starting on (sx, sy).
    static void makeScene(int n, const char* name, int ex, int ey, int sx, int sy, int condition = 0)
    {
        setSceneName(n, name);
        SceneRecord& scene = gameData.SceneTable[n];
        scene[SceneField::EntryCondition] = int16_t(condition);
        scene[SceneField::Entrance1X] = int16_t(ex);
        scene[SceneField::Entrance1Y] = int16_t(ey);
        scene[SceneField::StartX] = int16_t(sx);
        scene[SceneField::StartY] = int16_t(sy);
        gameData.EntranceLayer[ey][ex] = int16_t(n);
    }
    static void setLayer(int layer, int x, int y, int value)
    {
        gameData.WorldMapLayers[layer][y][x] = int16_t(value);
    }
    // A building of one picture over the cells, anchored at the first.
    static void makeBuilding(std::initializer_list<std::pair<int, int>> cells, int picture)
    {
        const auto anchor = *cells.begin();
        for (const auto& [x, y] : cells) {
            setLayer(WorldLayer::Building, x, y, 2 * picture);
            setLayer(WorldLayer::BuildingX, x, y, anchor.first);
            setLayer(WorldLayer::BuildingY, x, y, anchor.second);
        }
    }

    // Builds the world map as the mode switch does, with the log captured.
    std::string enterWorld()
    {
        LoggedSince logged;
        enterBigMap();
        return logged.consoleText();
    }
    static int16_t word(int index) { return gameData.GameStateWords[index]; }

private:
    std::string savedRoot_;
};
