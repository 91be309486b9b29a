// Path finding and frame drawing: the breadth-first flood of a 64 x 64 scene
// or battle grid (every cell visited, walkability tested and not), a search on
// the 480 x 480 world map for a target 30 cells away and the flood of an open
// region from a start it cannot reach, an idle tick of renderFrame and a
// forced frame of an empty tree, and one full world-map frame at a busy spot
// of the demo map (mountains, the village, the town and the temple with their
// labels, the lead), drawn from the demo folder built in a temporary folder.
//
// Every benchmark reports "x_blit", its time as a multiple of a plain opaque
// 640 x 480 blit onto the screen measured in the same run.  Runs headless on
// SDL's dummy video driver.
#include "bench_blit_baseline.h"
#include "bench_timing.h"

#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/frame_render.h"
#include "ui/zyr_object.h"
#include "world/game_data.h"
#include "world/obj_map.h"

#ifdef MIREL_DEMO_SOURCES
#include "demo_builder.h"
#include "base/zyr_exception.h"
#include "files/pak_archive.h"
#include "graphics/picture_id.h"
#include "script/script_runner.h"
#include "world/big_map.h"
#include "world/resource_loader.h"
#include "world/save_game.h"

#include <SDL/SDL_ttf.h>
#include <filesystem>
#include <unistd.h>
#endif

#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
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

} // namespace
