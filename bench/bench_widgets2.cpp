// Widgets of the choosing and reading screens, to be set against the 8 ms
// pass of the event loop: one full frame with a 12-row menu (tooltip and
// scroll bar), a 400 x 200 text view, a 13-row list box and three buttons;
// one Down key in that menu (the refresh of its buttons); and arranging a text
// view over 1 MiB of text.  Real fonts on the software window surface.
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/loop/frame_render.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_listbox.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_text_view.h"
#include "widget_scene.h"

namespace {

// SDL, the fonts in a temporary folder, the window surface and a clean object tree.
void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    startWidgetScene();
    init_object_manager();
    for (uint8_t& shown : layerShown)
        shown = 1;
    ScreenSurface = createScreenSurface(640, 480, 0);
    ScreenSurface->setDefaultFonts();
}

std::string helpText(size_t bytes)
{
    const std::string paragraph = "方向键或鼠标移动，回车确认，Esc 取消。每个人物轮到时可以移动、攻击、用武功、用物品或休息。"
                                  "【叶归舟】「这雾来得古怪。」〈他握紧了旧船桨〉#";
    std::string text;
    while (text.size() < bytes)
        text += paragraph;
    return text;
}

// A 12-row menu of 20 items with tooltips; shown, not modal.
std::unique_ptr<CObjMenu> twelveRowMenu()
{
    auto menu = std::make_unique<CObjMenu>(0);
    const ZYR_COLOR plain;
    for (int i = 0; i < 20; ++i) {
        const std::string text = "武功招式" + std::to_string(i);
        const std::string tip = "消耗内力" + std::to_string(10 + i) + "点，攻击范围三格。";
        menu->addItem(text.c_str(), tip.c_str(), &plain, i % 5 != 4);
    }
    menu->visibleRows = 12;
    menu->set_position(40, 40);
    menu->show(true, false, false);
    return menu;
}

// A screen-sized holder in the panels' layer for widgets that need a parent.
class Holder : public ZYR_Object {
public:
    Holder() : ZYR_Object(KIND_DIALOG, nullptr)
    {
        put_obj_to_layer(LAYER_PANELS);
        width_ = 640;
        height_ = 480;
        set_visible(true);
        set_enabled(true);
    }
};

void BM_FrameOfMenuTextViewListAndButtons(benchmark::State& state)
{
    setUp();
    auto menu = twelveRowMenu();
    const std::string text = helpText(4000);
    CObjTextView view(text.c_str());
    view.set_position(220, 20);
    view.set_size(400, 200);
    view.show();
    view.getScrollBar()->setStyle(0);
    Holder holder;
    CObjListBox list(&holder);
    list.set_position(220, 240);
    for (int i = 0; i < 30; ++i)
        list.addItem(("战斗录像 " + std::to_string(i) + " 澜州城外 第三场").c_str(), "一场战斗", 1);
    list.set_size(380, 300); // 13 rows
    list.select(2);
    CObjButton ok(&holder, "确定"), cancel(&holder, "取消"), help(&holder, "帮助");
    ok.set_position(220, 445);
    cancel.set_position(300, 445);
    help.set_position(380, 445);
    for (auto _ : state) {
        redrawNeeded = true;
        renderFrame();
    }
    state.counters["visible rows"] = list.getVisibleRows();
}
BENCHMARK(BM_FrameOfMenuTextViewListAndButtons)->Unit(benchmark::kMillisecond);

void BM_DownKeyInATwelveRowMenu(benchmark::State& state)
{
    setUp();
    auto menu = twelveRowMenu();
    KeyMessageData down{KEYSYM_DOWN, 0};
    int32_t moves = 0;
    for (auto _ : state) {
        const int32_t before = menu->current;
        menu->send_message(MSG_KEY, KEY_PRESS, &down);
        moves += menu->current != before;
    }
    state.counters["moved"] = benchmark::Counter(moves, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DownKeyInATwelveRowMenu)->Unit(benchmark::kMicrosecond);

void BM_ArrangeOneMiBOfText(benchmark::State& state)
{
    setUp();
    const std::string text = helpText(1 << 20);
    CObjTextView view(text.c_str());
    view.set_size(400, 300);
    for (auto _ : state)
        view.arrange();
    state.counters["lines"] = view.getLineCount();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ArrangeOneMiBOfText)->Unit(benchmark::kMillisecond);

} // namespace
