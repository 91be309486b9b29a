// The picture main menu against the 8 ms pass of the event loop, with a party
// of 22 (every head place filled): rebuilding the menu (darkened snapshot,
// plate, member information, heads, illustration); one frame with a member
// selected, the focus on a role button and the portrait; one mouse move over
// the ring of heads (hit test, focus change, repaint).
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "files/file_services.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "screens/menus/q_menu.h"
#include "ui/loop/frame_render.h"
#include "world/records/game_data.h"
#include "widget_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr int kParty = 22;

void writePng(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b, bool alpha = false)
{
    fs::create_directories(fs::path(path).parent_path());
    std::unique_ptr<CGraphInterface> s(createSurface(w, h, alpha ? 1 : 0));
    s->fillRect(0, 0, w, h, r, g, b, alpha ? 128 : 255);
    s->savePNG(path.c_str());
}

// SDL, the fonts, the menu's pictures (buttons, a half-clear plate, the
// information plates, an illustration), a small head and a portrait for each
// of 22 roles, the window surface and the objects start-up makes.
class QMenuScene {
public:
    static QMenuScene& get()
    {
        static QMenuScene scene;
        return scene;
    }

private:
    QMenuScene()
    {
        startWidgetScene();
        const std::string folder = kMainMenuPictures;
        for (int i = 0; i < kMenuButtonCount; ++i)
            writePng(folder + "主干菜单按键/" + MenuButtonDef[i].picture, 48, 40, uint8_t(100 + i), 160, 60);
        writePng(folder + "主干菜单底板/主干菜单底板1周目.png", 640, 480, 20, 30, 40, true);
        writePng(folder + "主干菜单底板/主干菜单底板-追加-默认状态.png", 640, 480, 40, 30, 20, true);
        writePng(folder + "主干菜单底板/主干菜单底板-追加-人物状态.png", 640, 480, 30, 40, 20, true);
        writePng(folder + "主干菜单配图/zcdA001.png", 80, 200, 200, 190, 160);
        gameData.allocateRecordTables(kParty, kItemNumbers, 1, 10, 1);
        for (int r = 0; r < kParty; ++r) {
            RoleRecord& role = gameData.RoleTable[r];
            std::snprintf(role.text(RoleField::Name), 10, "侠%d", r % 100);
            role[RoleField::Figure] = int16_t(r + 1);
            role[RoleField::Level] = 10;
            role[RoleField::Life] = role[RoleField::MaxLife] = 300;
            for (int slot = 0; slot < 3; ++slot)
                role[RoleField::Weapon + slot] = -1;
            writePng("resource/button/samllhead/" + std::to_string(r + 1) + ".png", 36, 108, uint8_t(r * 10), 90, 90);
            writePng("resource/Button/Qpng/" + std::to_string(r + 1) + ".png", 144, 96, 90, uint8_t(r * 10), 90);
            gameData.TeamList[r] = int16_t(r);
        }
        gameData.playthrough = 1;
        gameData.recomputeDerivedValues();
        gameData.teamMemberCount = kParty;
        clearFileExistsCache();
        makeScreenObjects();
    }
};

void BM_QMenuRebuild(benchmark::State& state)
{
    QMenuScene::get();
    CObjNewQMenu menu;
    menu.selectedMember = 3;
    for (auto _ : state)
        menu.rebuild();
    state.counters["heads"] = menu.group(0).count;
}
BENCHMARK(BM_QMenuRebuild)->Unit(benchmark::kMillisecond);

void BM_QMenuFrameWithFocusAndPortrait(benchmark::State& state)
{
    QMenuScene::get();
    CObjNewQMenu menu;
    menu.selectedMember = 3;
    menu.rebuild();
    menu.set_visible(true);
    menu.set_enabled(true);
    menu.focusedGroup = 1;
    for (auto _ : state) {
        redrawNeeded = true;
        renderFrame();
    }
}
BENCHMARK(BM_QMenuFrameWithFocusAndPortrait)->Unit(benchmark::kMillisecond);

void BM_QMenuMouseMoveOverTheRing(benchmark::State& state)
{
    QMenuScene::get();
    CObjNewQMenu menu;
    menu.rebuild();
    menu.set_visible(true);
    menu.set_enabled(true);
    int k = 0;
    for (auto _ : state) {
        // From head to head: every move changes the focus and repaints.
        const int slot = k++ % kParty;
        MouseMessageData at = {headPositions[slot][0] + 10, headPositions[slot][1] + 10};
        menu.send_message(MSG_MOUSE, MOUSE_MOVE, &at);
        renderFrame();
    }
}
BENCHMARK(BM_QMenuMouseMoveOverTheRing)->Unit(benchmark::kMillisecond);

} // namespace
