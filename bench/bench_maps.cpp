// Path finding and frame drawing: the breadth-first flood of a 64 x 64 scene
// or battle grid (every cell visited, walkability tested and not), a search on
// the 480 x 480 world map for a target 30 cells away and the flood of an open
// region from a start it cannot reach, an idle tick of renderFrame and a
// forced frame of an empty tree; one full world-map frame at a busy spot of
// the demo map (drawn from the demo folder built in a temporary folder); a
// scene map's frame, its pre-rendering and one animation repaint over a busy
// scene (ground everywhere, a building on every third cell, decorations and
// 40 event pictures).
//
// Every benchmark reports "x_blit", its time as a multiple of a plain opaque
// 640 x 480 blit onto the screen measured in the same run.  Runs headless on
// SDL's dummy video driver.
#include "bench_blit_baseline.h"
#include "bench_timing.h"

#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/loop/frame_render.h"
#include "ui/objects/zyr_object.h"
#include "base/game_palette.h"
#include "base/zyr_exception.h"
#include "graphics/picture_id.h"
#include "world/records/game_data.h"
#include "world/maps/lead_role.h"
#include "world/maps/obj_map.h"
#include "world/maps/scene_map.h"
#include "world/maps/map_state.h"

#ifdef MIREL_DEMO_SOURCES
#include "demo_builder.h"
#include "base/zyr_exception.h"
#include "files/pak_archive.h"
#include "graphics/picture_id.h"
#include "script/script_runner.h"
#include "world/maps/big_map.h"
#include "world/records/resource_loader.h"
#include "world/saves/save_game.h"

#include <SDL/SDL_ttf.h>
#include <filesystem>
#include <unistd.h>
#endif

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A map whose cells are all walkable except those marked.
class BenchMap : public CObjMap {
public:
    BenchMap(int32_t size) : CObjMap(1, size, size, 0), blocked(size_t(size * size), 0) {}
    bool canWalk(int32_t x, int32_t y) override { return blocked[size_t(y * mapWidth + x)] == 0; }
    bool onArrive(int32_t, int32_t) override { return false; }
    void moveFigureTo(int32_t, int32_t, int32_t) override {}
    void setTile(int32_t, int32_t, int32_t, int32_t) override {}

    std::vector<uint8_t> blocked;
};

// SDL, the window surface and an empty object tree with a screen root.
CGraphInterface* screen()
{
    static CGraphInterface* surface = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        resetSettingsGlobals();
        OpenGL = 0;
        ShowFPS = 0;
        init_object_manager();
        for (uint8_t& shown : layerShown)
            shown = 1;
        ScreenSurface = createScreenSurface(640, 480, 0);
        ScreenRoot = new ZYR_Object(KIND_SCREEN_ROOT, nullptr);
        return ScreenSurface;
    }();
    return surface;
}

// Nanoseconds of one plain 640 x 480 blit onto the screen (best of many).
double blitNanoseconds()
{
    static const double best = plainBlitNanoseconds(screen()->getSDLSurface());
    return best;
}

template <typename Step>
void measure(benchmark::State& state, Step step)
{
    const double blit = blitNanoseconds();
    const double each = fastestIterationNanoseconds(state, step);
    state.counters["x_blit"] = each / blit;
    state.counters["us"] = each / 1000.0;
}

// A search whose start is never popped: every reachable cell is visited.
// recheck 1: the start is walled in at the far corner, so the whole grid
// floods around it; recheck 0: the start sits in the far corner.
void BM_Flood64(benchmark::State& state)
{
    screen();
    const bool recheck = state.range(0) != 0;
    BenchMap map(64);
    int32_t startX = 63, startY = 63;
    if (recheck) {
        // The start (62, 62) cannot be reached: its four neighbours are refused.
        startX = 62;
        startY = 62;
        for (auto [x, y] : {std::pair{61, 62}, {63, 62}, {62, 61}, {62, 63}})
            map.blocked[size_t(y * 64 + x)] = 1;
    }
    measure(state, [&] {
        const bool started = map.startPathWalk(startX, startY, 0, 0, 0, true, recheck);
        benchmark::DoNotOptimize(started);
        map.stopWalk();
    });
}
BENCHMARK(BM_Flood64)->Arg(1)->Arg(0);

// The world map: a target 30 cells from the lead.
void BM_WorldSearch30(benchmark::State& state)
{
    screen();
    BenchMap map(480);
    measure(state, [&] {
        const bool started = map.startPathWalk(240, 240, 255, 255, 0, true, true);
        benchmark::DoNotOptimize(started);
        map.stopWalk();
    });
}
BENCHMARK(BM_WorldSearch30);

// The world map: an open region of 200 x 200 cells flooded from a target
// inside it towards a start outside it.
void BM_WorldUnreachable(benchmark::State& state)
{
    screen();
    BenchMap map(480);
    for (int32_t i = 0; i <= 200; ++i) {
        map.blocked[size_t(200 * 480 + i)] = 1;
        map.blocked[size_t(i * 480 + 200)] = 1;
    }
    measure(state, [&] {
        const bool started = map.startPathWalk(400, 400, 10, 10, 0, true, true);
        benchmark::DoNotOptimize(started);
        map.stopWalk();
    });
}
BENCHMARK(BM_WorldUnreachable);

// A tick of the frame timer when nothing changed.
void BM_RenderIdleTick(benchmark::State& state)
{
    screen();
    RefreshRate = 60;
    measure(state, [] {
        redrawNeeded = false;
        idleTickCount = 0;
        renderFrame();
    });
}
BENCHMARK(BM_RenderIdleTick);

// A forced frame of an empty tree: clear, the root, present.
void BM_ForcedEmptyFrame(benchmark::State& state)
{
    screen();
    measure(state, [] { forceRedraw(); });
}
BENCHMARK(BM_ForcedEmptyFrame);

#ifdef MIREL_DEMO_SOURCES
// The demo folder, built once into a temporary folder and entered; the new
// game loaded with the lead at (x, y) on the world map.
void enterDemo(int16_t x, int16_t y)
{
    static const bool ready = [] {
        screen();
        TTF_Init();
        namespace fs = std::filesystem;
        std::string root = (fs::temp_directory_path() / "mirel-bench-demo-XXXXXX").string();
        if (!mkdtemp(root.data()))
            abort();
        buildDemoData(MIREL_DEMO_SOURCES, root);
        if (chdir(root.c_str()) != 0)
            abort();
        PackSet = new CPakArchive();
        PackSet->open("pak/pak.txt");
        pictureTables = PictureTables{&gameData.WorldMapPictures, &gameData.ScenePictures, &gameData.BattlePictures,
                                      &gameData.EffectPictures, nullptr};
        scriptRoot = "mirel/velt/";
        loadResourceFiles();
        loadGame(0, 1, 1);
        return true;
    }();
    benchmark::DoNotOptimize(ready);
    gameData.GameStateWords[StateWord::currentPlace] = Place::WorldMap;
    gameData.GameStateWords[StateWord::worldX] = x;
    gameData.GameStateWords[StateWord::worldY] = y;
}

// One world-map frame between the village, the town and the mountains.
void BM_WorldMapFrame(benchmark::State& state)
{
    try {
        enterDemo(240, 226);
        CObjBigMap map;
        map.activate();
        measure(state, [&] { map.drawView(ScreenSurface); });
    } catch (const ZYR_Exception& e) {
        state.SkipWithError(e.message());
    }
}
BENCHMARK(BM_WorldMapFrame);
#endif
// ---------------------------------------------------------------------------
// Scene map

// A run-length picture of w x h, opaque inside a diamond (diamond) or the
// whole rectangle, drawn from its bottom centre.
std::string scenePicture(int16_t w, int16_t h, uint8_t colour, bool diamond)
{
    std::string bytes;
    auto word = [&bytes](int16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    word(w);
    word(h);
    word(int16_t(w / 2));
    word(h);
    for (int y = 0; y < h; ++y) {
        int skip = 0, count = w;
        if (diamond) {
            const int fromMiddle = y < h / 2 ? h / 2 - 1 - y : y - h / 2;
            skip = fromMiddle * w / h;
            count = w - 2 * skip;
        }
        bytes += char(count + 2);
        bytes += char(skip);
        bytes += char(count);
        for (int x = 0; x < count; ++x)
            bytes += char(colour + (x + y) % 7);
    }
    return bytes;
}

constexpr int kBenchScene = 1;

// A map surface opens the default fonts: a data folder holding the two fonts
// (from the system's font packages), made once and removed at exit.
struct FontFolder {
    FontFolder()
    {
        TTF_Init();
        previous = std::filesystem::current_path();
        char pattern[] = "/tmp/mirel-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder / "resource");
        std::filesystem::copy_file("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", folder / "resource/MSYH.TTF");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                   folder / "resource/consola.ttf");
        std::filesystem::current_path(folder);
    }
    ~FontFolder()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path previous;
    std::filesystem::path folder;
};

// A busy scene in the game data and its map, made once.
CObjSceneMap& benchScene()
{
    static FontFolder fonts;
    static CObjSceneMap* map = [] {
        screen();
        std::snprintf(fontPath, sizeof fontPath, "%s", "resource/MSYH.TTF");
        for (int i = 0; i < 256; ++i) {
            GamePalette[i][0] = uint8_t(i % 64);
            GamePalette[i][1] = uint8_t((i / 4) % 64);
            GamePalette[i][2] = uint8_t(1 + i % 63);
        }
        gameData.allocateRecordTables(1, 1, 2, 1, 1);
        std::vector<std::string> pictures(2600);
        pictures[1] = scenePicture(36, 18, 16, true);
        pictures[2] = scenePicture(36, 18, 24, true);
        pictures[10] = scenePicture(36, 60, 40, false);
        pictures[12] = scenePicture(30, 50, 48, false);
        pictures[20] = scenePicture(20, 12, 56, false);
        for (int n = 30; n < 34; ++n)
            pictures[size_t(n)] = scenePicture(24, 44, uint8_t(64 + 8 * (n - 30)), false);
        for (int n = 2500; n < 2530; ++n)
            pictures[size_t(n)] = scenePicture(24, 48, 100, false);
        std::string index, data;
        for (const std::string& p : pictures) {
            data += p;
            const int32_t end = int32_t(data.size());
            index.append(reinterpret_cast<const char*>(&end), 4);
        }
        splitIdxGrp(reinterpret_cast<const uint8_t*>(index.data()), uint32_t(index.size()),
                    reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), gameData.ScenePictures,
                    "bench.idx", "bench.grp");
        pictureTables = PictureTables{nullptr, &gameData.ScenePictures, nullptr, nullptr, nullptr};

        auto& layers = gameData.SceneLayerTable[kBenchScene];
        for (int y = 0; y < kSceneMapSize; ++y)
            for (int x = 0; x < kSceneMapSize; ++x) {
                layers[0][y][x] = int16_t(2 * (1 + (x + y) % 2));
                layers[1][y][x] = int16_t((x + 2 * y) % 3 == 0 ? 2 * (10 + 2 * ((x / 3) % 2)) : 0);
                layers[2][y][x] = int16_t((x * y) % 5 == 1 ? 40 : 0);
                layers[3][y][x] = -1;
                layers[4][y][x] = int16_t(layers[1][y][x] ? 4 : 0);
            }
        for (int e = 0; e < 40; ++e) {
            SceneEvent& event = gameData.SceneEventTable[kBenchScene][e];
            const int x = 20 + (e % 8) * 3, y = 20 + (e / 8) * 3;
            event[SceneEventField::X] = int16_t(x);
            event[SceneEventField::Y] = int16_t(y);
            event[SceneEventField::Picture] = 60;
            event[SceneEventField::FirstPicture] = 60;
            event[SceneEventField::LastPicture] = 66;
            layers[3][y][x] = int16_t(e);
        }
        int16_t* words = gameData.GameStateWords;
        words[StateWord::currentPlace] = Place::Scene;
        words[StateWord::currentScene] = kBenchScene;
        words[StateWord::sceneX] = words[StateWord::sceneViewX] = 32;
        words[StateWord::sceneY] = words[StateWord::sceneViewY] = 32;
        sceneFigureBase = 2500;
        try {
            currentSceneMap = new CObjSceneMap(kBenchScene);
            currentSceneMap->activate();
        } catch (const ZYR_Exception& e) {
            std::fprintf(stderr, "scene map: %s\n", e.message());
            std::abort();
        }
        return currentSceneMap;
    }();
    return *map;
}

// One frame of the scene: the window of the pre-rendered picture, the lead,
// the cells in front of it and the exit markers.
void BM_SceneFrame(benchmark::State& state)
{
    CObjSceneMap& map = benchScene();
    measure(state, [&map] { map.drawView(ScreenSurface); });
}
BENCHMARK(BM_SceneFrame);

// Rendering the whole 2304 x 1152 scene picture.
void BM_ScenePreRender(benchmark::State& state)
{
    CObjSceneMap& map = benchScene();
    measure(state, [&map] { map.preRender(); });
}
BENCHMARK(BM_ScenePreRender);

// One event's animation step: its picture changes and its area is repainted.
void BM_SceneAnimationRedraw(benchmark::State& state)
{
    CObjSceneMap& map = benchScene();
    SceneEvent& event = gameData.SceneEventTable[kBenchScene][9];
    const int x = event[SceneEventField::X], y = event[SceneEventField::Y];
    measure(state, [&] {
        event[SceneEventField::Picture] = int16_t(event[SceneEventField::Picture] == 60 ? 62 : 60);
        const GridPoint p = map.CObjMap::tileToMapPixel(x, y);
        ZYR_RECT area{p.x - 12, p.y - 44, 24, 44};
        map.redrawArea(x, y, &area);
    });
}
BENCHMARK(BM_SceneAnimationRedraw);

} // namespace
