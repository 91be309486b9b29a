// A full-size save (900 roles, 968 items, 200 scenes, 1000 arts, 200 shops,
// every scene's events and layers, a filled story state) written and loaded,
// each next to its baseline in the same run: the same archive bytes
// compressed with the LZMA helper and written through the atomic writer, or
// read and decompressed.  Also the new-game-plus profile with five snapshots
// of 900 roles.
#include "files/player_file_gate.h"
#include "base/text_encoding.h"
#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/lzma_codec.h"
#include "files/settings.h"
#include "script/script_runner.h"
#include "world/saves/cycle_profile.h"
#include "world/records/game_data.h"
#include "files/save_format.h"
#include "world/saves/save_game.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRoles = 900, kItems = 968, kScenes = 200, kArts = 1000, kShops = 200;

void writeBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Clears the whole field first, so no earlier bytes remain behind a shorter text. A text as long
// as the field or longer is cut at the width and leaves no terminator.
void fillText(char* field, size_t width, const char* text)
{
    memset(field, 0, width);
    memcpy(field, text, std::min(strlen(text), width));
}

// A working folder with the section index and the after-load script, and a
// game of demo-like content.
struct SaveBench {
    // The order matters: the paths below are relative, so the temporary folder has to be current
    // before a file is written, and the tables have to be allocated before they are filled.
    SaveBench()
    {
        openChineseConverters();
        // A writable array, because mkdtemp puts the final name into it.
        char pattern[] = "/tmp/mirel-bench-saves-XXXXXX";
        folder = mkdtemp(pattern);
        chdir(folder.c_str());
        const std::vector<uint8_t> index = encodeRecordSections(kRoles, kItems, kScenes, kArts, kShops);
        writeBytes("resource/Ranger.idx", std::string(index.begin(), index.end()));
        writeBytes("mirel/velt/alias.velt", "");
        // The script only hands its first parameter on as its result, so running it adds little to
        // the load time.
        writeBytes("mirel/velt/加载存档后的处理.velt", "$结果 <-- $参数1\n");
        scriptRoot = "mirel/velt/";
        makeSaveFolder();

        std::mt19937 random(7);
        GameData& g = gameData;
        g.allocateRecordTables(kRoles, kItems, kScenes, kArts, kShops);
        // One draw in eight leads to a second one of 0 to 999, the others give 0 to 3. The records
        // are thus mostly small numbers with some larger ones, and neither constant nor pure noise
        // for the compressor.
        auto small = [&] { return int16_t(random() % 8 == 0 ? random() % 1000 : random() % 4); };
        for (uint32_t n = 0; n < kRoles; ++n) {
            // Fills every field, those that hold text included, so the names must be written
            // afterwards.
            for (int f = 0; f < RoleRecord::kFieldCount; ++f)
                g.RoleTable[n][f] = small();
            fillText(g.RoleTable[n].text(RoleField::Name), 10, n % 3 ? "叶归舟" : "山贼");
            fillText(g.RoleTable[n].text(RoleField::Title), 10, "");
        }
        for (uint32_t n = 0; n < kItems; ++n) {
            for (int f = 0; f < ItemRecord::kFieldCount; ++f)
                g.ItemTable[n][f] = small();
            fillText(g.ItemTable[n].text(ItemField::Name), 20, "旧船桨");
            fillText(g.ItemTable[n].text(ItemField::Description), 30, "一支旧船桨。");
        }
        for (uint32_t n = 0; n < kScenes; ++n)
            fillText(g.SceneTable[n].text(SceneField::Name), 10, "青禾村");
        for (uint32_t n = 0; n < kArts; ++n) {
            for (int f = 0; f < SkillRecord::kFieldCount; ++f)
                g.SkillTable[n][f] = small();
            fillText(g.SkillTable[n].text(SkillField::Name), 10, "清风剑法");
        }
        // The first 200 slots hold items 0 to 199 with counts of 1 to 9; the rest get item -1 and
        // count 0.
        for (int i = 0; i < kBagSlots; ++i)
            g.Bag[i] = {int16_t(i < 200 ? i : -1), int16_t(i < 200 ? 1 + i % 9 : 0)};
        g.GameStateWords[StateWord::currentPlace] = Place::WorldMap;
        g.TeamList[0] = 0;
        g.playthrough = 1;
        // Goes up to the table's capacity and not just kScenes, so no scene's events or layers
        // stay unfilled.
        for (int s = 0; s < kSceneCapacity; ++s) {
            for (int e = 0; e < 40; ++e)
                for (int f = 0; f < SceneEvent::kFieldCount; ++f)
                    g.SceneEventTable[s][e][f] = small();
            // Layer 0 is made of 8 x 8 blocks with the values 20, 22, 24 or 26: x = 17, y = 9 in
            // scene 1 gives (2 + 1 + 1) % 4 = 0 and so 20. In the other layers about one cell in
            // 24 gets an even number up to 598 and the rest are 0.
            for (int l = 0; l < kSceneLayerCount; ++l)
                for (int y = 0; y < kSceneMapSize; ++y)
                    for (int x = 0; x < kSceneMapSize; ++x)
                        g.SceneLayerTable[s][l][y][x] =
                            int16_t(l == 0 ? 2 * (10 + (x / 8 + y / 8 + s) % 4) : random() % 24 == 0 ? 2 * (random() % 300) : 0);
        }
        for (int16_t r = 0; r < 300; ++r)
            g.RelationTable[r] = {int16_t(r + 1), int16_t(r + 2)};
        // The comma joins both inserts into one loop body, so the two sets hold the same 500
        // items.
        for (int16_t i = 0; i < 500; ++i)
            g.ItemsObtained.thisPlaythrough.insert(i), g.ItemsObtained.allPlaythroughs.insert(i);
        g.TaskList.assign(200, 3);
        g.CarriedLevels.assign(kRoles, 10);
        // Comes after all the tables and the playthrough are set, so that the derived values match
        // them.
        g.recomputeDerivedValues();
        compressSaves = true;
    }
    ~SaveBench()
    {
        // Leaves the folder before it is removed, so that the process does not stay in a deleted
        // one.
        chdir("/");
        fs::remove_all(folder);
        gameData.reset();
    }

    // The archive's data block as the writer builds it: count, then each
    // entry's length and bytes.
    std::string archiveBlock(const char* path)
    {
        CFileCompress archive;
        // Has to exist before loadArchive and stays in force until the function returns.
        PlayerFileRead pass(PlayerFileKind::SaveSlot); // what the game wrote, read back
        archive.loadArchive(path);
        // Starts with four bytes for the count, which an archive without entries consists of
        // alone. Two entries of 10 and 20 bytes give 4 + 4 + 10 + 4 + 20 = 42 bytes.
        std::string block(4, '\0');
        uint32_t count = uint32_t(archive.count());
        memcpy(block.data(), &count, 4);
        for (int32_t i = 0; i < archive.count(); ++i) {
            uint32_t size = archive.entrySize(i);
            block.append(reinterpret_cast<const char*>(&size), 4);
            block.append(archive.entryData(i), size);
        }
        return block;
    }

    std::string folder;
};

SaveBench& bench()
{
    // Created by whichever benchmark runs first and shared by the rest, so its set-up is paid once
    // and changes to gameData carry over to later benchmarks.
    static SaveBench instance;
    return instance;
}

void BM_WriteSaveSlot(benchmark::State& state)
{
    bench();
    // The argument picks the slot: 1 for the compressed case, 11 for the uncompressed one.
    const int slot = state.range(0) ? 1 : 11;
    for (auto _ : state)
        if (writeSaveSlot(slot) != 0)
            state.SkipWithError("the save failed");
    // Read after the loop, so it is the size of the last file written.
    state.counters["file_KiB"] = double(getFileSize(("save/mirel_save" + std::to_string(slot) + ".zx").c_str())) / 1024;
}
BENCHMARK(BM_WriteSaveSlot)->Arg(1)->Arg(0)->ArgName("compressed")->Unit(benchmark::kMillisecond);

void BM_BaselineWrite(benchmark::State& state)
{
    bench();
    // Both variants take their bytes from slot 1, so they handle the same block and differ only in
    // the compression step.
    writeSaveSlot(1);
    const std::string block = bench().archiveBlock("save/mirel_save1.zx");
    // Twice the block plus 16 KiB leaves room for data that grows when packed. It is allocated
    // once, outside the timed loop.
    std::vector<uint8_t> packed(2 * block.size() + 16384);
    for (auto _ : state) {
        if (state.range(0)) {
            const int32_t length = lzmaCompressBuffer(block.data(), block.size(), packed.data(), packed.size());
            writeFileAtomically("save/baseline.bin", packed.data(), size_t(length));
        } else {
            writeFileAtomically("save/baseline.bin", block.data(), block.size());
        }
    }
}
BENCHMARK(BM_BaselineWrite)->Arg(1)->Arg(0)->ArgName("compressed")->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state)
{
    bench();
    const int slot = state.range(0) ? 1 : 11;
    // Writes the slot first, so the benchmark also works when it is run alone.
    writeSaveSlot(slot);
    for (auto _ : state)
        if (loadGame(slot, 1, 1) != 0)
            state.SkipWithError("the load failed");
}
BENCHMARK(BM_LoadGame)->Arg(1)->Arg(0)->ArgName("compressed")->Unit(benchmark::kMillisecond);

void BM_BaselineRead(benchmark::State& state)
{
    bench();
    writeSaveSlot(1);
    const std::string block = bench().archiveBlock("save/mirel_save1.zx");
    std::vector<uint8_t> packed(2 * block.size() + 16384);
    const int32_t length = lzmaCompressBuffer(block.data(), block.size(), packed.data(), packed.size());
    // Both files are prepared before the loop, so writing and compressing stay out of the read
    // time.
    writeFileAtomically("save/baseline.lz", packed.data(), size_t(length));
    writeFileAtomically("save/baseline.bin", block.data(), block.size());
    std::vector<uint8_t> decoded(block.size());
    for (auto _ : state) {
        // The buffer is fetched and freed within each iteration, so its allocation belongs to the
        // measured time.
        char* file = nullptr;
        int32_t size = 0;
        PlayerFileRead pass(PlayerFileKind::SaveSlot);
        readWholeFile(state.range(0) ? "save/baseline.lz" : "save/baseline.bin", file, &size);
        // Either way the full block ends up in decoded: unpacked from the .lz file or copied from
        // the .bin file, whose size equals the block's.
        if (state.range(0))
            lzmaUncompressBuffer(file, size_t(size), decoded.data(), decoded.size());
        else
            memcpy(decoded.data(), file, size_t(size));
        deleteBuffer(file);
    }
}
BENCHMARK(BM_BaselineRead)->Arg(1)->Arg(0)->ArgName("compressed")->Unit(benchmark::kMillisecond);

void BM_CycleProfileRoundTrip(benchmark::State& state)
{
    bench();
    // assign replaces the old content, so a repeated call leaves each snapshot at kRoles roles and
    // does not let it grow.
    for (auto& snapshot : gameData.CycleRoleSnapshots)
        snapshot.assign(gameData.RoleTable, gameData.RoleTable + kRoles);
    for (auto _ : state) {
        // Writing and reading are timed together, and each read gets the profile just written.
        writeCycleProfile();
        if (readCycleProfile() != 0)
            state.SkipWithError("the profile was refused");
    }
    state.counters["file_KiB"] = double(getFileSize(kCycleProfilePath)) / 1024;
}
BENCHMARK(BM_CycleProfileRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
