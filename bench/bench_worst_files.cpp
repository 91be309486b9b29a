// The worst file of each kind that every bound still lets through (the
// tests' tests/support/worst_files.h, from the seed they keep), read the way
// the game reads it, each next to the file of that kind the game itself
// writes: the settings stores at start-up, the installed patch history with
// its compatibility walk, the fetched description the title reads, and a
// slot's picture decoded and stretched for the load panel.
#include "base/product.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "patch/patch_config.h"
#include "support/png_files.h"
#include "support/worst_files.h"
#include "world/saves/save_thumbnail.h"

#include "widget_scene.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Two data folders: one of the worst files, one of the files as the game
// writes them (its settings, a history of one patch, a 640 x 480 picture).
struct Folders {
    Folders()
    {
        const fs::path root = startWidgetScene();
        worst = root / "worst";
        usual = root / "usual";
        fs::create_directories(usual / "save");
        fs::current_path(usual);
        loadSettings(); // writes every key with its default
        releaseSettingStores();
        {
            CXMLConfig game("gamec.zml", true);
            game.setInt("RemindIncompatible", 1, "");
        }
        for (const char* file : {"gamepatch.zml", "updatepatch.zml"}) {
            CPatchConfig patches(file, true, true);
            PatchInfo patch;
            patch.version = file[0] == 'g' ? GameVersion : "V9.99";
            patch.saveCompatible = "兼容";
            patch.description = "修正了一些问题。";
            patches.addPatch(patch);
        }
        const std::string picture = pngFile({640, 480}, 7);
        FILE* out = fopen("save/save1.png", "wb");
        fwrite(picture.data(), 1, picture.size(), out);
        fclose(out);
        SettingKeys keys = settingKeysOf(readAll("config.xml"));
        keys.emplace_back("NotRemindVersion", "V0.01");
        writeWorstFiles(worst.string(), keys, kWorstFileSeed);
        resetSettingsGlobals();
    }
    static std::string readAll(const char* path)
    {
        char* bytes = nullptr;
        int32_t length = 0;
        if (readWholeFile(path, bytes, &length) != 0)
            throw std::runtime_error(std::string("cannot read ") + path);
        std::string text(bytes, size_t(length));
        deleteBuffer(bytes);
        return text;
    }
    fs::path worst, usual;
};

Folders& folders()
{
    static Folders made;
    return made;
}

void enter(bool worst)
{
    fs::current_path(worst ? folders().worst : folders().usual);
}

// loadSettings: "config.xml" and "gamec.zml", every key read.
void BM_SettingsAtStartUp(benchmark::State& state)
{
    enter(state.range(0) != 0);
    for (auto _ : state) {
        loadSettings();
        releaseSettingStores();
    }
    resetSettingsGlobals();
    state.SetLabel(state.range(0) ? "worst" : "as the game writes it");
}
BENCHMARK(BM_SettingsAtStartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// loadInstalledPatches: "gamepatch.zml" unpacked, read and walked.
void BM_InstalledHistoryAtStartUp(benchmark::State& state)
{
    enter(state.range(0) != 0);
    for (auto _ : state) {
        loadInstalledPatches();
        benchmark::DoNotOptimize(SaveCompatibleVersion.size());
    }
    delete InstalledPatches;
    InstalledPatches = nullptr;
    state.SetLabel(state.range(0) ? "worst" : "as the game writes it");
}
BENCHMARK(BM_InstalledHistoryAtStartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The title's read of "updatepatch.zml" and its newest patch.
void BM_FetchedDescriptionAtTheTitle(benchmark::State& state)
{
    enter(state.range(0) != 0);
    for (auto _ : state) {
        std::unique_ptr<CPatchConfig> fetched(openUpdatePatches());
        benchmark::DoNotOptimize(fetched->firstPatch().version.size());
    }
    state.SetLabel(state.range(0) ? "worst" : "as the game writes it");
}
BENCHMARK(BM_FetchedDescriptionAtTheTitle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A slot's picture decoded and stretched to 520 x 390, as the load panel
// shows it.
void BM_SlotPictureInTheLoadPanel(benchmark::State& state)
{
    enter(state.range(0) != 0);
    for (auto _ : state) {
        std::unique_ptr<CGraphInterface> picture(loadSlotPicture(1, 520, 390));
        if (!picture)
            state.SkipWithError("the picture was refused");
    }
    state.SetLabel(state.range(0) ? "worst: 1280 x 960, 16-bit RGBA, interlaced, 16 MiB"
                                  : "640 x 480 RGB as the game writes it");
}
BENCHMARK(BM_SlotPictureInTheLoadPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
