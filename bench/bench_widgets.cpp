// Widgets per frame, to be set against the 8 ms pass of the event loop: one
// frame of a dialogue page (frame, portrait, name and a full page of text), a
// question box over a full-screen picture, the status bar with five floating
// notices, and one idle pass of the loop of a key wait.  Each frame is a full
// renderFrame with real fonts on the software window surface.
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "files/pak_archive.h"
#include "platform/platform_seams.h"
#include "graphics/graph_interface.h"
#include "graphics/image_cache.h"
#include "files/file_services.h"
#include "platform/sdl_platform.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "ui/loop/event_source.h"
#include "ui/loop/frame_render.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_picbox.h"
#include "world/events/dialogue.h"
#include "world/records/game_data.h"
#include "base/game_palette.h"
#include "widget_scene.h"

namespace fs = std::filesystem;

namespace {

void writePng(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b, bool alpha)
{
    fs::create_directories(fs::path(path).parent_path());
    std::unique_ptr<CGraphInterface> s(createSurface(w, h, alpha ? 1 : 0));
    s->fillRect(0, 0, w, h, r, g, b, 255);
    if (alpha)
        s->fillRect(0, 0, w, h / 4, r, g, b, 0); // a clear top, as portraits have
    s->savePNG(path.c_str());
}

// SDL, the fonts, a data folder with the widget pictures, a portrait in a
// pack, a role table, the window surface and the objects start-up makes.
class Scene {
public:
    static Scene& get()
    {
        static Scene scene;
        return scene;
    }

private:
    Scene()
    {
        folder_ = startWidgetScene();
        applyCacheLimits();

        writePng(kChoiceBoxPicture, 300, 100, 240, 230, 200, false);
        writePng(kDialogueFramePicture, 640, 170, 20, 20, 40, false);
        for (const char* label : {"1确认", "2取消", "3是", "4否", "5战斗"}) {
            writePng(choiceButtonPicture(label, 'a'), 80, 28, 90, 60, 30, false);
            writePng(choiceButtonPicture(label, 'b'), 80, 28, 250, 220, 120, false);
        }
        writePng("mirel/pic/full.png", 640, 480, 40, 90, 60, false);
        writePng("staging/resource/head/1.png", 560, 400, 200, 160, 120, true);
        {
            std::ofstream("staging/pack.lst") << "resource/head/1.png\n";
            const fs::path pak = folder_ / "pak/heads.pak";
            fs::create_directories(pak.parent_path());
            fs::current_path(folder_ / "staging");
            clearFileExistsCache();
            CPakArchive::buildPakFile("pack.lst", pak.c_str());
            fs::current_path(folder_);
            clearFileExistsCache();
            std::ofstream("pak/pak.txt") << "pak/heads.pak\n";
            PackSet = new CPakArchive("pak/pak.txt");
        }
        gameData.allocateRecordTables(2, 0, 0, 0, 0);
        std::strncpy(gameData.RoleTable[0].text(RoleField::Name), "叶归舟", 10);
        std::strncpy(gameData.RoleTable[1].text(RoleField::Name), "贺伯", 10);
        gameData.RoleTable[1][RoleField::Figure] = 1;
        gameData.GameStateWords[StateWord::surnameLength] = 1;

        makeScreenObjects();
        FrameTimer = new CObjTimer(16, renderFrameTick);
    }

    fs::path folder_;
};

// Runs `measure` from inside the loop of whatever modal operation `open`
// starts, then ends it by pressing Escape (Ctrl held as well, which skips
// whatever pages a dialogue has left).
ManualInput skipping; // Ctrl held: the rest of a dialogue is skipped

void measureInside(const std::function<void()>& open, const std::function<void()>& measure)
{
    skipping.mods = KMOD_LCTRL;
    SDL_Event stale;
    while (SDL_PollEvent(&stale)) {
    }
    static const std::function<void()>* pending;
    pending = &measure;
    CObjTimer trigger(1, [](CObjTimer* timer, uint32_t) -> int32_t {
        if (!pending)
            return 0;
        const std::function<void()>* run = pending;
        pending = nullptr;
        timer->set_enabled(false);
        (*run)();
        setPlatformInput(&skipping);
        SDL_Event escape = {};
        escape.type = SDL_KEYDOWN;
        escape.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&escape);
        return 0;
    });
    open();
    setPlatformInput(nullptr);
}

// Story text that fills a page (four lines of 24 characters), most of them different.
std::string hundredCharacters()
{
    return "叶归舟，醒醒！河上起雾了，今日不出船。你爹当年把你托付给我，说等你满十六岁，就让你去澜州城找一个人。"
           "他只留下一支旧船桨，说那人见了自然明白。拿去吧，路上小心山贼。渡口往东是澜州城，往北是云栖山。";
}

void drawFrames(benchmark::State& state)
{
    for (auto _ : state) {
        redrawNeeded = true;
        renderFrame();
    }
}

void BM_DialoguePageFrame(benchmark::State& state)
{
    Scene::get();
    const std::string text = hundredCharacters();
    CObjMsgBox box(nullptr);
    measureInside([&] { runDialogue(box, text.c_str(), 1, 0, 0); }, [&] { drawFrames(state); });
}
BENCHMARK(BM_DialoguePageFrame)->Unit(benchmark::kMillisecond);

void BM_QuestionOverAFullScreenPicture(benchmark::State& state)
{
    Scene::get();
    CObjPicBox picture(nullptr);
    picture.loadPicture("mirel/pic/full.png");
    picture.put_obj_to_layer(LAYER_SCREENS);
    measureInside([] { askYesNo("确定要离开游戏么？", 8, 1); }, [&] { drawFrames(state); });
}
BENCHMARK(BM_QuestionOverAFullScreenPicture)->Unit(benchmark::kMillisecond);

void BM_StatusBarWithFiveFloatingNotices(benchmark::State& state)
{
    Scene::get();
    const ZYR_COLOR white(255, 255, 255, 255);
    showStatusMessage(-1, "%s", "战斗时显示人物血条：开启");
    for (int i = 0; i < 5; ++i) {
        const ZYR_RECT rect{-1, 30 + 30 * i, 200, 28};
        showFloatingMessage("得到了一件东西", &white, 600000, &rect, 0);
    }
    waitForKey(false, 300); // they grow to their full size
    drawFrames(state);
    clearStatusMessage();
}
BENCHMARK(BM_StatusBarWithFiveFloatingNotices)->Unit(benchmark::kMillisecond);

void BM_IdlePassOfAKeyWait(benchmark::State& state)
{
    Scene::get();
    measureInside([] { waitForKey(false, 0); },
                  [&] {
                      CEventSDL probe;
                      for (auto _ : state) {
                          CZYREvent::tickTimers(getTicks());
                          while (probe.pollEvent()) {
                          }
                      }
                  });
}
BENCHMARK(BM_IdlePassOfAKeyWait)->Unit(benchmark::kMicrosecond);

} // namespace
