// Cost of routing input through the object tree: a key and a mouse move
// through a tree of 1,000 objects, and the loop's own work per pass (timers
// and an empty event queue), to be set against the 8 ms pass.
#include "platform/sdl_platform.h"
#include "ui/loop/event_source.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/zyr_object.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

class Widget : public ZYR_Object {
public:
    Widget(uint32_t kind, ZYR_Object* parent, int32_t x, int32_t y) : ZYR_Object(kind, parent)
    {
        set_enabled(true);
        set_visible(true);
        set_position(x, y);
        set_size(20, 10);
    }
};

int32_t idleTick(CObjTimer*, uint32_t)
{
    return 0;
}

// A screen root holding 9 panels of 110 widgets each, the first panel focused:
// 1,000 objects in all.
struct Tree {
    std::vector<ZYR_Object*> objects;
    ZYR_Object* focused = nullptr;

    Tree()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (!SDL_WasInit(SDL_INIT_VIDEO))
            SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        delete_all_objects();
        init_object_manager();
        ScreenRoot = new ZYR_Object(KIND_SCREEN_ROOT, nullptr);
        objects.push_back(ScreenRoot);
        for (int p = 0; p < 9; ++p) {
            auto* panel = new Widget(KIND_DIALOG, ScreenRoot, 0, p * 50);
            objects.push_back(panel);
            if (!focused)
                focused = panel;
            for (int w = 0; w < 110; ++w)
                objects.push_back(new Widget(KIND_BUTTON, panel, (w % 30) * 21, p * 50 + (w / 30) * 11));
        }
        focused->set_focus(true);
    }
    ~Tree()
    {
        delete_all_objects();
        ScreenRoot = nullptr;
    }
};

void routeToRootThenFocus(CEventSDL& source, const Tree& tree)
{
    if (source.dispatch(ScreenRoot, nullptr) == 0)
        source.dispatch(tree.focused, nullptr);
}

void BM_DispatchKey(benchmark::State& state)
{
    Tree tree;
    CEventSDL source;
    source.event() = GameEvent{MSG_KEY, KEY_PRESS, 0, 0, SDLK_a, 0, 0, 0};
    for (auto _ : state)
        routeToRootThenFocus(source, tree);
    state.counters["objects"] = double(tree.objects.size());
}
BENCHMARK(BM_DispatchKey);

void BM_DispatchMouseMove(benchmark::State& state)
{
    Tree tree;
    CEventSDL source;
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 7) % 640;
        source.event() = GameEvent{MSG_MOUSE, MOUSE_MOVE, x, 120, 0, 0, 0, 0};
        routeToRootThenFocus(source, tree);
    }
    state.counters["objects"] = double(tree.objects.size());
}
BENCHMARK(BM_DispatchMouseMove);

// What the loop does per pass besides dispatching: tick the timers (here 20,
// none due) and find the event queue empty.
void BM_LoopPassOverhead(benchmark::State& state)
{
    Tree tree;
    std::vector<CObjTimer*> timers;
    for (int i = 0; i < 20; ++i)
        timers.push_back(new CObjTimer(1000000, idleTick));
    CEventSDL source;
    uint32_t now = getTicks();
    for (auto _ : state) {
        CZYREvent::tickTimers(++now);
        benchmark::DoNotOptimize(source.pollEvent());
    }
}
BENCHMARK(BM_LoopPassOverhead);

} // namespace
