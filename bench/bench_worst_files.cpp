// The worst file of each kind that every bound still lets through (the
// tests' tests/support/worst_files.h, from the seed they keep), read the way
// the game reads it, each next to the file of that kind the game itself
// writes: the settings stores at start-up, the installed patch history with
// its compatibility walk, the fetched description the title reads, a slot's
// picture decoded and stretched for the load panel, a replay's picture decoded
// for the replay panel, each picture one past a bound refused, the slow pictures
// of empty compressed blocks, and in a copy of the
// demo's data folder (MIREL_DEMO_DATA or the build's "demo": cmake --build
// <build> --target demo) a save slot loaded with the two profiles (the worst:
// every entry and every count at its bound, support/worst_saves.h; the game's:
// its new game saved with an empty story state, no profiles), the cycle
// profile read alone, and the slot one byte past its bound refused.
#include "base/base_callouts.h"
#include "base/product.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/player_file_gate.h"
#include "graphics/bounded_picture.h"
#include "graphics/graph_interface.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "patch/patch_config.h"
#include "support/png_files.h"
#include "support/worst_files.h"
#include "support/worst_saves.h"
#include "base/replay_flags.h"
#include "script/script_runner.h"
#include "base/text_encoding.h"
#include "world/records/game_data.h"
#include "world/saves/cycle_profile.h"
#include "world/saves/save_game.h"
#include "world/saves/save_thumbnail.h"
#include "ui/loop/input_look.h"

#include "widget_scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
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
        fs::create_directories("replay");
        for (const char* path : {"save/save1.png", "replay/worst.png"}) {
            FILE* out = fopen(path, "wb");
            fwrite(picture.data(), 1, picture.size(), out);
            fclose(out);
        }
        SettingKeys keys = settingKeysOf(readAll("config.xml"));
        keys.emplace_back("NotRemindVersion", "V0.01");
        writeWorstFiles(worst.string(), keys, kWorstFileSeed);
        resetSettingsGlobals();
    }
    static std::string readAll(const char* path)
    {
        PlayerFileRead pass(storeKindOf(path));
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
    resetPlayerFileStretches();
}

// The longest the reads of these kinds held the game between two looks at
// the input (a pass of their gate), against the time budget of the first.
void reportHeld(benchmark::State& state, std::initializer_list<PlayerFileKind> kinds)
{
    int64_t held = 0;
    for (const PlayerFileKind kind : kinds)
        held = std::max(held, longestPlayerFileStretchNs(kind));
    state.counters["held_ms"] = double(held) / 1e6;
    state.counters["budget_ms"] = double(playerFileBudgetMs(*kinds.begin()));
}

// loadSettings: "config.xml" and "gamec.zml", every key read.
void BM_SettingsAtStartUp(benchmark::State& state)
{
    enter(state.range(0) != 0);
    for (auto _ : state) {
        loadSettings();
        releaseSettingStores();
    }
    reportHeld(state, {PlayerFileKind::UserSettings, PlayerFileKind::GameSettings});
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
    reportHeld(state, {PlayerFileKind::InstalledPatches});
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
    reportHeld(state, {PlayerFileKind::FetchedPatches});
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
    reportHeld(state, {PlayerFileKind::SlotPicture});
    state.SetLabel(state.range(0) ? "worst: 1280 x 960, 16-bit RGBA, interlaced, 16 MiB"
                                  : "640 x 480 RGB as the game writes it");
}
BENCHMARK(BM_SlotPictureInTheLoadPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A replay's picture decoded, as the replay panel shows it behind its list.
void BM_ReplayPictureInThePanel(benchmark::State& state)
{
    enter(state.range(0) != 0);
    for (auto _ : state) {
        std::unique_ptr<CGraphInterface> picture(loadBoundedPng("replay/worst.png", kReplayPictureBounds));
        if (!picture)
            state.SkipWithError("the picture was refused");
    }
    reportHeld(state, {PlayerFileKind::ReplayPicture});
    state.SetLabel(state.range(0) ? "worst: 1280 x 960, 8-bit RGBA, interlaced, 8 MiB"
                                  : "640 x 480 RGB as the game writes it");
}
BENCHMARK(BM_ReplayPictureInThePanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each picture one past a bound of its kind (0: a slot's, 1: a replay's),
// refused: the file by its size, the header, the chunks' walk (the image
// data's size among it), the decoder a byte past the rows.
void BM_PictureOnePastABound(benchmark::State& state)
{
    const PictureBounds& bounds = state.range(0) == 0 ? kSlotPictureBounds : kReplayPictureBounds;
    static std::vector<PictureOnePast> files[2];
    std::vector<PictureOnePast>& past = files[state.range(0)];
    if (past.empty())
        past = picturesOnePast(bounds, kWorstFileSeed);
    const PictureOnePast& file = past[size_t(state.range(1)) % past.size()];
    enter(true);
    FILE* out = fopen("past.png", "wb");
    fwrite(file.bytes.data(), 1, file.bytes.size(), out);
    fclose(out);
    for (auto _ : state) {
        std::unique_ptr<CGraphInterface> picture(loadBoundedPng("past.png", bounds));
        if (picture)
            state.SkipWithError("the picture was not refused");
    }
    state.SetLabel(std::string(state.range(0) == 0 ? "slot: " : "replay: ") + file.what);
}
BENCHMARK(BM_PictureOnePastABound)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Unit(benchmark::kMillisecond);

// A picture of range(1) (0: the slow picture, 640 x 480 whose image data
// begin with empty compressed blocks up to the file's bound; 1: the slowest
// the bounds let through, 1280 x 960 16-bit RGBA whose image data are empty
// blocks up to what its rows pack into or the file's bound) of the kind of
// range(0), read where the game reads it: a slot's by the load panel
// (decoded and stretched), a replay's by the replay panel.  The slow picture
// was unpacked twice and shown (16 MiB: 4.3 s a slot selected on the
// reporter's machine); now the size of its image data refuses it.
void BM_SlowPicture(benchmark::State& state)
{
    const bool slot = state.range(0) == 0;
    const PictureBounds& bounds = slot ? kSlotPictureBounds : kReplayPictureBounds;
    const std::string bytes = state.range(1) == 0 ? slowPicture(bounds) : slowestPicture(bounds);
    enter(true);
    const char* path = slot ? "save/save7.png" : "replay/slow.png";
    FILE* out = fopen(path, "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    bool shown = false;
    // The game's pause point, as the game installs it: the decoder's pieces
    // end the stretches the gate measures.
    baseCallouts.pausePoint = quitRequestsAtPausePoint;
    resetPlayerFileStretches();
    for (auto _ : state) {
        std::unique_ptr<CGraphInterface> picture(slot ? loadSlotPicture(7, 520, 390)
                                                      : loadBoundedPng(path, kReplayPictureBounds));
        shown = picture != nullptr;
    }
    baseCallouts.pausePoint = nullptr;
    reportHeld(state, {slot ? PlayerFileKind::SlotPicture : PlayerFileKind::ReplayPicture});
    remove(path);
    state.counters["file_KiB"] = double(bytes.size()) / 1024;
    state.SetLabel(std::string(slot ? "slot: " : "replay: ") +
                   (state.range(1) == 0 ? "640 x 480, empty blocks first" : "1280 x 960, empty blocks to the bound") +
                   (shown ? ", shown" : ", refused"));
}
BENCHMARK(BM_SlowPicture)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// A copy of the demo's data folder with its saves: slot 1 the worst slot,
// slot 2 the same one byte past its bound, slot 3 the new game saved with an
// empty story state; the profiles, the worst and the game's own, in "worst/"
// and "usual/", put in place by `useProfiles`.
struct SaveFolder {
    SaveFolder()
    {
        const char* demo = getenv("MIREL_DEMO_DATA");
        folder = folders().worst.parent_path() / "saves";
        fs::copy(demo ? demo : MIREL_DEMO_DIR, folder, fs::copy_options::recursive);
        fs::current_path(folder);
        openChineseConverters();
        scriptRoot = "mirel/velt/";
        compressSaves = true;

        char* index = nullptr;
        int32_t length = 0;
        std::string why;
        if (readWholeFile(kSectionIndexPath, index, &length) != 0 ||
            !parseRecordSections(reinterpret_cast<const uint8_t*>(index), size_t(length), dataFolder, why))
            throw std::runtime_error("the demo's section index does not read: " + why);
        deleteBuffer(index);
        CFileCompress newGame;
        if (newGame.loadArchive(kNewGameArchivePath) < 0)
            throw std::runtime_error("the demo's new game does not load");
        const uint32_t roles = dataFolder.count(1);
        makeSaveFolder();
        const worst_saves::Entries worst = worst_saves::worstSlot(worst_saves::newGameAsSlot(newGame, dataFolder, 1),
                                                                  1, dataFolder, worst_saves::worstStory(roles, roles));
        worst_saves::writeSlot("save/mirel_save1.zx", worst, true);
        worst_saves::writeSlot(
            "save/mirel_save2.zx",
            worst_saves::paddedTo(worst_saves::asSlot(worst, 2), 2, slotArchiveByteLimit(dataFolder) + 1), true);
        worst_saves::Entries usual = worst_saves::newGameAsSlot(newGame, dataFolder, 3);
        const std::vector<uint8_t> empty = encodeStoryState({});
        usual["save/j3.grp"] = std::string(empty.begin(), empty.end());
        worst_saves::writeSlot("save/mirel_save3.zx", usual, true);

        // The game's own cycle profile after a playthrough: 20 companions'
        // values, the role table, a few roles met.
        const std::vector<RoleRecord> records = worst_saves::slotRoles(worst, 1, dataFolder);
        fs::create_directories("worst");
        fs::create_directories("usual");
        worst_saves::writeProfile("worst/profile", worst_saves::globalProfile());
        worst_saves::writeProfile("worst/profile2",
                                  worst_saves::cycleProfile(worst_saves::worstCycles({kCompanionSlots, roles}), records));
        worst_saves::writeProfile("usual/profile", worst_saves::globalProfile(200, 20));
        worst_saves::writeProfile("usual/profile2",
                                  worst_saves::cycleProfile({20, roles, 10, uint32_t(std::string(kBuildText).size())},
                                                            records));
    }
    // Into the folder, the profiles of `kind` ("worst", "usual" or none) in place.
    void enter(const char* kind)
    {
        fs::current_path(folder);
        for (const char* name : {"profile", "profile2"}) {
            const fs::path path = fs::path("save") / name;
            fs::remove(path);
            if (kind)
                fs::copy_file(fs::path(kind) / name, path);
        }
        clearFileExistsCache();
        resetPlayerFileStretches();
    }

    fs::path folder;
    RecordSections dataFolder;
};

SaveFolder& saves()
{
    static SaveFolder made;
    return made;
}

// loadGame from the title's load panel or the game's menu: the worst slot
// and profiles, or the game's own slot and profiles.
void BM_SaveSlotWithTheProfiles(benchmark::State& state)
{
    const bool worst = state.range(0) != 0;
    saves().enter(worst ? "worst" : "usual");
    const int slot = worst ? 1 : 3;
    for (auto _ : state)
        if (loadGame(slot, 1, 1) != 0)
            state.SkipWithError("the load was refused");
    reportHeld(state, {PlayerFileKind::SaveSlot, PlayerFileKind::Profile, PlayerFileKind::CycleProfile});
    state.counters["slot_KiB"] = double(getFileSize(slotArchivePath(slot).c_str())) / 1024;
    state.SetLabel(worst ? "worst: every entry and count at its bound" : "the demo's new game as the game saves it");
    gameData.reset();
}
BENCHMARK(BM_SaveSlotWithTheProfiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same slots without profiles: what the slot alone costs.
void BM_SaveSlotAlone(benchmark::State& state)
{
    const bool worst = state.range(0) != 0;
    saves().enter(nullptr);
    const int slot = worst ? 1 : 3;
    for (auto _ : state)
        if (loadGame(slot, 1, 1) != 0)
            state.SkipWithError("the load was refused");
    reportHeld(state, {PlayerFileKind::SaveSlot});
    state.SetLabel(worst ? "worst" : "as the game writes it");
    gameData.reset();
}
BENCHMARK(BM_SaveSlotAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// readCycleProfile alone, as every load and the new game's pages read it.
void BM_CycleProfile(benchmark::State& state)
{
    const bool worst = state.range(0) != 0;
    saves().enter(worst ? "worst" : "usual");
    for (auto _ : state)
        if (readCycleProfile() != 0)
            state.SkipWithError("the profile was refused");
    reportHeld(state, {PlayerFileKind::CycleProfile});
    state.counters["file_KiB"] = double(getFileSize(kCycleProfilePath)) / 1024;
    state.SetLabel(worst ? "worst" : "as the game writes it");
    gameData.reset();
}
BENCHMARK(BM_CycleProfile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The slot one byte past its bound: refused before it is unpacked.
void BM_SaveSlotPastItsBound(benchmark::State& state)
{
    saves().enter(nullptr);
    replaySeeking = true; // no box: the refusal is logged
    for (auto _ : state)
        if (loadGame(2, 1, 1) != 1)
            state.SkipWithError("the slot was not refused");
    replaySeeking = false;
    state.counters["file_KiB"] = double(getFileSize(slotArchivePath(2).c_str())) / 1024;
}
BENCHMARK(BM_SaveSlotPastItsBound)->Unit(benchmark::kMillisecond);

} // namespace
