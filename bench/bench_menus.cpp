// The in-game menus against the 8 ms pass of the event loop: one frame of the
// bag panel with a full grid of icons and a manual's detail text (the arts it
// triggers looked up among 1,000 arts); rebuilding the panel's list with the
// category filter over a bag of all 968 items; the equipment list of a slot
// over 300 weapons, the script "是否能使用某物品" asked for each; building the
// skills page of a role with 30 arts.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/file_services.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "graphics/surface_factory.h"
#include "screens/menus/equip_view.h"
#include "screens/menus/panel_item.h"
#include "screens/status/status_ui.h"
#include "script/script_runner.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/game_data.h"
#include "widget_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr int kArts = 1000;
constexpr int kItemIcons = 4131;

void writePng(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    fs::create_directories(fs::path(path).parent_path());
    std::unique_ptr<CGraphInterface> s(createSurface(w, h, 0));
    s->fillRect(0, 0, w, h, r, g, b, 255);
    s->savePNG(path.c_str());
}

// The pair's entries from strings.
void fillPair(IdxGrpPair& pair, const std::vector<std::string>& entries)
{
    freeIdxGrp(pair);
    pair.count = int32_t(entries.size());
    pair.entries = new uint8_t*[entries.size()];
    pair.sizes = new uint32_t[entries.size()];
    for (size_t i = 0; i < entries.size(); ++i) {
        pair.entries[i] = new uint8_t[entries[i].size() + 1]();
        std::memcpy(pair.entries[i], entries[i].data(), entries[i].size());
        pair.sizes[i] = uint32_t(entries[i].size());
    }
}

// SDL, the fonts, the panels' boards, a game of 968 items with an icon each
// and 1,000 arts, the window surface and the objects start-up makes.
class MenuScene {
public:
    static MenuScene& get()
    {
        static MenuScene scene;
        return scene;
    }

private:
    MenuScene()
    {
        startWidgetScene();
        fs::copy_file("resource/MSYH.TTF", "resource/name_font.TTF");
        writePng("mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板G.png", 595, 480, 40, 34, 30);
        writePng("mirel/pic/bg_status2.png", 640, 480, 20, 24, 40);
        fs::create_directories("velt");
        std::ofstream("velt/alias.velt");
        // 是否能使用某物品: the weapons above 750 are refused.
        std::ofstream("velt/是否能使用某物品.velt") << "如果 $参数2 > 750 那么 ~结果 <-- \"力气不够\" 否则 ~结果 <-- \"\"\n";
        scriptRoot = "velt/";
        clearFileExistsCache();

        gameData.allocateRecordTables(2, kItemNumbers, 1, kArts, 1);
        gameData.TeamList[0] = 0;
        gameData.playthrough = 1;
        gameData.recomputeDerivedValues();
        for (int n = 0; n < kArts; ++n) {
            std::snprintf(gameData.SkillTable[n].text(SkillField::Name), 11, "拳%d", n % 1000);
            gameData.SkillTable[n][SkillField::Kind] = int16_t(n % 7);
            gameData.SkillTable[n][SkillField::Power] = int16_t(30 + n);
            gameData.SkillTable[n][SkillField::TriggerArt] = int16_t(n % 50 == 0 ? 12 : 0);
            gameData.SkillTable[n][SkillField::TriggerChance] = 15;
        }
        gameData.SkillTable[12][SkillField::UseText] = 1;
        fillPair(gameData.TalkTexts, {"", std::string(300, 'x')});
        std::vector<std::string> icons(size_t(kItemIcons + kItemNumbers));
        std::vector<uint8_t> index(40 * 40), mask(40 * 40, 1);
        for (int n = 0; n < kItemNumbers; ++n) {
            ItemRecord& item = gameData.ItemTable[n];
            std::snprintf(item.text(ItemField::Name), 20, "物%d", n);
            item[ItemField::Kind] = int16_t(n % 5);
            item[ItemField::EquipSlot] = int16_t(n % 3);
            item[ItemField::Art] = int16_t(n % 5 == 2 ? 12 : -1);
            item[ItemField::AddAttack] = int16_t(n % 9);
            item[ItemField::User] = -1;
            for (size_t p = 0; p < index.size(); ++p)
                index[p] = uint8_t((p + size_t(n)) % 200 + 8);
            icons[size_t(kItemIcons + n)] = encodeRLE8Pic(40, 40, 0, 0, index.data(), mask.data());
        }
        fillPair(gameData.WorldMapPictures, icons);
        pictureTables.worldMap = &gameData.WorldMapPictures;
        RoleRecord& lead = gameData.RoleTable[0];
        for (int slot = 0; slot < 3; ++slot)
            lead[RoleField::Weapon + slot] = -1;
        gameData.maxArtsPerRole = 30;
        for (int k = 0; k < 30; ++k) {
            lead[RoleField::ArtFirst + k] = int16_t(1 + 31 * k);
            lead[RoleField::ArtExperienceFirst + k] = int16_t(100 * (k % 10));
        }

        makeScreenObjects();
    }
};

// The bag from slot 0 on: the items, one each.
void fillBag(const std::vector<int>& items)
{
    for (BagSlot& slot : gameData.Bag)
        slot = {-1, 0};
    for (size_t i = 0; i < items.size(); ++i)
        gameData.Bag[i] = {int16_t(items[i]), 1};
}

void pressEscape()
{
    SDL_Event escape = {};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&escape);
}

void BM_ItemPanelFrameWithFullGridAndManualDetail(benchmark::State& state)
{
    MenuScene::get();
    std::vector<int> items;
    for (int n = 2; n < kItemNumbers; n += 5) // manuals teaching art 12
        items.push_back(n);
    fillBag(items);
    CObjPanelItem panel(-1, nullptr);
    pressEscape();
    panel.browse(); // the panel stays as the run leaves it
    panel.set_visible(true);
    panel.selected = 0;
    for (auto _ : state) {
        redrawNeeded = true;
        renderFrame();
    }
    state.counters["entries"] = panel.count;
}
BENCHMARK(BM_ItemPanelFrameWithFullGridAndManualDetail)->Unit(benchmark::kMillisecond);

void BM_RebuildListWithTheCategoryFilter(benchmark::State& state)
{
    MenuScene::get();
    std::vector<int> items;
    for (int n = 0; n < kItemNumbers; ++n)
        items.push_back(n);
    fillBag(items);
    CObjPanelItem panel(ItemKind::Manual, nullptr);
    for (auto _ : state)
        panel.setSubFilters(5, -1); // manuals of internal arts
    state.counters["listed"] = panel.count;
}
BENCHMARK(BM_RebuildListWithTheCategoryFilter)->Unit(benchmark::kMillisecond);

void BM_EquipmentListOfThreeHundredWeapons(benchmark::State& state)
{
    MenuScene::get();
    std::vector<int> items;
    for (int n = 600; n < 900; ++n) {
        gameData.ItemTable[n][ItemField::Kind] = ItemKind::Equipment;
        gameData.ItemTable[n][ItemField::EquipSlot] = EquipSlot::Weapon;
        items.push_back(n);
    }
    fillBag(items);
    CObjEquipView view;
    for (auto _ : state)
        view.collectChoices(0, EquipSlot::Weapon);
    state.counters["entries"] = double(view.choiceOrder.size());
}
BENCHMARK(BM_EquipmentListOfThreeHundredWeapons)->Unit(benchmark::kMillisecond);

void BM_SkillPageOfThirtyArts(benchmark::State& state)
{
    MenuScene::get();
    CObjStatusUI page(0, -1);
    for (auto _ : state)
        page.buildSkillPage(0);
    state.counters["slots"] = page.slotCount;
}
BENCHMARK(BM_SkillPageOfThirtyArts)->Unit(benchmark::kMillisecond);

} // namespace
