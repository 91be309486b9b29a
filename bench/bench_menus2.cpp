// The panels between fights against the 8 ms pass of the event loop:
// building an attribute page (portrait, the figure zoomed, the three text
// blocks); switching the role list's preview as its cursor moves; one frame
// of the carriage (the window into the world picture, its title) against a
// plain 640 x 480 blit; placing and spreading 200 scene buttons.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "screens/menus/carriage.h"
#include "screens/status/status_ui.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_radio_button.h"
#include "world/records/game_data.h"
#include "widget_scene.h"

namespace fs = std::filesystem;

namespace {

// The parent folders are made first, so callers can name a nested path that does not exist yet.
// Alpha is fixed at 255, so the pictures are opaque.
void writePng(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    fs::create_directories(fs::path(path).parent_path());
    std::unique_ptr<CGraphInterface> s(createSurface(w, h, 0));
    s->fillRect(0, 0, w, h, r, g, b, 255);
    s->savePNG(path.c_str());
}

// SDL, the fonts, the pages' pictures, a game of two roles.
class PanelScene {
public:
    // The function-local static is built by whichever benchmark runs first; the later ones share
    // its files and record tables.
    static PanelScene& get()
    {
        static PanelScene scene;
        return scene;
    }

private:
    PanelScene()
    {
        startWidgetScene();
        // copy_file throws if the target exists, so this constructor can run only once per folder.
        fs::copy_file("resource/MSYH.TTF", "resource/name_font.TTF");
        writePng("mirel/pic/bg_status1.png", 640, 480, 20, 24, 40);
        writePng("mirel/pic/bg_legend1.png", 640, 480, 40, 30, 10);
        writePng("mirel/pic/bg_status_corner.png", 220, 160, 60, 80, 140);
        writePng("mirel/pic/btn_attr_total_1.png", 80, 28, 120, 80, 44);
        // The tables must exist before the role records below are written.
        gameData.allocateRecordTables(2, kItemNumbers, 200, 10, 1);
        gameData.TeamList[0] = 0;
        gameData.playthrough = 1;
        gameData.recomputeDerivedValues();
        for (int r = 0; r < 2; ++r) {
            RoleRecord& role = gameData.RoleTable[r];
            std::snprintf(role.text(RoleField::Name), 11, r == 0 ? "叶归舟" : "贺伯");
            role[RoleField::Life] = role[RoleField::MaxLife] = 300;
            for (int slot = 0; slot < 3; ++slot)
                role[RoleField::Weapon + slot] = int16_t(10 + slot);
        }
        makeScreenObjects();
    }
};

void BM_AttributePageBuild(benchmark::State& state)
{
    PanelScene::get();
    CObjStatusUI page(0, -1);
    for (auto _ : state)
        page.showPage(0, 0);
}
BENCHMARK(BM_AttributePageBuild)->Unit(benchmark::kMillisecond);

void BM_SwitchRoleAsTheCursorMoves(benchmark::State& state)
{
    PanelScene::get();
    CObjStatusUI page(0, -1);
    page.showPage(3, 0);
    int16_t role = 0;
    for (auto _ : state) {
        // Alternates 1, 0, 1 and so on, so every pass asks for a different role from the one
        // before.
        role = int16_t(1 - role);
        page.switchRole(role, -1);
    }
}
BENCHMARK(BM_SwitchRoleAsTheCursorMoves)->Unit(benchmark::kMillisecond);

void BM_PlainBlit640x480(benchmark::State& state)
{
    PanelScene::get();
    std::unique_ptr<CGraphInterface> picture(createSurface(640, 480, 0));
    for (auto _ : state)
        picture->blitTo(ScreenSurface, 0, 0);
}
// Reported in microseconds like BM_CarriageFrame, so the two results compare directly.
BENCHMARK(BM_PlainBlit640x480)->Unit(benchmark::kMicrosecond);

void BM_CarriageFrame(benchmark::State& state)
{
    PanelScene::get();
    // A reference to the global, because the handler gets only the holder as an argument and finds
    // the pictures and view position there.
    CarriageView& v = carriageView;
    v.world = createSurface(1440, 720, 0);
    v.title = createSurface(96, 34, 1);
    v.holder = new ZYR_Object(KIND_HOLDER, nullptr);
    // A 640 x 480 window from here ends at (1040, 600), inside the 1440 x 720 picture.
    v.viewX = 400;
    v.viewY = 120;
    for (auto _ : state)
        onCarriageMessage(MSG_NOTICE, NOTICE_BEFORE_DRAW, v.holder);
    // Delete before the reset: assigning a fresh CarriageView first would lose the pointers, and
    // skipping it would leave dangling ones for the next benchmark.
    delete v.holder;
    delete v.world;
    delete v.title;
    v = CarriageView{};
}
BENCHMARK(BM_CarriageFrame)->Unit(benchmark::kMicrosecond);

void BM_PlaceTwoHundredSceneIcons(benchmark::State& state)
{
    PanelScene::get();
    CarriageView& v = carriageView;
    v.holder = new ZYR_Object(KIND_HOLDER, nullptr);
    std::vector<CObjButton*> buttons;
    for (int scene = 0; scene < 200; ++scene) {
        auto* button = new CObjButton();
        button->setCaption("青禾村");
        v.buttons.push_back(button);
        // Clusters of five scenes close together, as towns and their outskirts.
        v.sceneX.push_back(60 * (scene / 5 % 20) + 7 * (scene % 5));
        // Scene 107 is in cluster 21, so x = 60 * 1 + 7 * 2 = 74 and y = 90 + 40 * 0 + 5 * 2 =
        // 100.
        v.sceneY.push_back(90 * (scene / 100) + 40 * (scene / 5 % 3) + 5 * (scene % 5));
        v.positioned.push_back(scene);
        buttons.push_back(button);
    }
    v.group = new CObjRadioButton(v.holder, buttons);
    // Nothing is reset between passes, so each one after the first starts from the state the
    // previous call left.
    for (auto _ : state)
        placeSceneIcons();
    // The group goes before the buttons and the holder it was built with; the reset comes last
    // because the loop still reads v.buttons.
    delete v.group;
    for (CObjButton* button : v.buttons)
        delete button;
    delete v.holder;
    v = CarriageView{};
}
BENCHMARK(BM_PlaceTwoHundredSceneIcons)->Unit(benchmark::kMillisecond);

} // namespace
