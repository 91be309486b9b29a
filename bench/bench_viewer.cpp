// The viewer's costs against their plainest counterparts, in one run:
//   LoadSave of a full-size save slot / the engine's archive load of that file
//   the fill clean-up of a 1,000 x 90 grid (with one copy of its cells) / the copy
//   SortGrid of 1,000 rows / std::stable_sort of the same keys (copies included)
//   the .xlsx export of 1,000 x 62 cells / writing the cells' texts to a file
#include "game_loading.h"
#include "game_tables.h"
#include "grid.h"
#include "grid_fill.h"
#include "sheet_plan.h"
#include "text_services.h"
#include "xlsx_workbook.h"

#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/resource_writer.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace resourcewriter;

namespace {

// A private folder for the benchmark's files, removed at exit.
const std::string& benchFolder()
{
    static const TempDir folder;
    return folder.path();
}

// A game of the demo's size with a full save in slot 3, loaded.
const std::string& fullSizeGame()
{
    static const std::string folder = [] {
        const std::string root = benchFolder() + "/game";
        const uint32_t roles = 400, items = 968, scenes = 200, arts = 900, shops = 200;
        std::mt19937 random(7);
        std::string block(3932, '\0');
        const size_t sections = roles * 322 + items * 190 + scenes * 52 + arts * 176 + shops * 30 + 60;
        for (size_t i = 0; i < sections; ++i)
            block += char(random() & 0x3F);
        block += std::string(44, '\0');
        scrambleBuffer(block.data(), block.size());
        writeArchive(root + "/resource/mirel_save0.zx", {{"save/Ranger.grp", block}}, true);
        writeArchive(root + "/save/mirel_save3.zx", {{"save/R3.grp", block}}, true);
        writeFile(root + "/resource/Ranger.idx", rangerIndex(roles, items, scenes, arts, shops));
        std::vector<std::pair<std::string, std::string>> lists;
        for (const char* name : {"leave.bin", "suit.bin", "match.bin", "Match2.bin", "match3.bin", "Comprehend.bin"})
            lists.emplace_back(std::string("list/") + name, std::string(600, '\x01'));
        writeArchive(root + "/resource/lists.z", lists, true);
        return root;
    }();
    return folder;
}

struct QuietSink : MessageSink {
    void showMessage(const WideText&, const WideText&) override {}
} quiet;

void BM_LoadSave(benchmark::State& state)
{
    setMessageSink(&quiet);
    DetectGameVersion(fullSizeGame());
    if (LoadGameData() != GameDataResult::Loaded)
        state.SkipWithError("the game does not load");
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadSave(3));
}
BENCHMARK(BM_LoadSave);

void BM_EngineArchiveLoad(benchmark::State& state)
{
    const std::string path = fullSizeGame() + "/save/mirel_save3.zx";
    for (auto _ : state) {
        CFileCompress archive;
        benchmark::DoNotOptimize(archive.loadArchive(path.c_str()));
    }
}
BENCHMARK(BM_EngineArchiveLoad);

// A filled grid of the size of the largest forms: numbers, zeros, names and
// some columns of one value.
Grid formGrid(int rows, int columns)
{
    std::mt19937 random(11);
    Grid grid;
    std::vector<WideText> headers;
    for (int c = 0; c < columns; ++c)
        headers.push_back(u"字段" + IntToWide(c));
    StartGridFill(grid, headers);
    for (int r = 0; r < rows; ++r) {
        std::vector<WideText> row;
        for (int c = 0; c < columns; ++c) {
            if (c % 9 == 4)
                row.push_back(u"0");
            else if (c % 5 == 2)
                row.push_back(u"长剑" + IntToWide(random() % 100));
            else
                row.push_back(IntToWide(random() % 7 == 0 ? 0 : long(random() % 2000)));
        }
        AppendGridRow(grid, row);
    }
    return grid;
}

void BM_FillCleanUp(benchmark::State& state)
{
    const Grid filled = formGrid(1000, 90);
    for (auto _ : state) {
        Grid grid = filled;
        FinishGridFill(grid);
        benchmark::DoNotOptimize(grid.ColCount());
    }
}
BENCHMARK(BM_FillCleanUp);

void BM_GridCopy(benchmark::State& state)
{
    const Grid filled = formGrid(1000, 90);
    for (auto _ : state) {
        Grid grid = filled;
        benchmark::DoNotOptimize(grid.ColCount());
    }
}
BENCHMARK(BM_GridCopy);

// The sort itself is BM_SortGrid less BM_SortGridCopy (one copy of the grid
// per sort, so that every sort starts from the same order).
void BM_SortGrid(benchmark::State& state)
{
    const Grid filled = formGrid(1000, 20);
    for (auto _ : state) {
        Grid grid = filled;
        SortGrid(grid, 1, SortMode::Numeric, compareTextPlain);
        benchmark::DoNotOptimize(grid.Row);
    }
}
BENCHMARK(BM_SortGrid);

void BM_SortGridCopy(benchmark::State& state)
{
    const Grid filled = formGrid(1000, 20);
    for (auto _ : state) {
        Grid grid = filled;
        benchmark::DoNotOptimize(grid.Row);
    }
}
BENCHMARK(BM_SortGridCopy);

void BM_StableSortKeys(benchmark::State& state)
{
    const Grid filled = formGrid(1000, 20);
    std::vector<long long> keys;
    for (int r = 1; r < filled.RowCount(); ++r) {
        long long key = 0;
        LeadingInteger(filled.Cell(1, r), key);
        keys.push_back(key);
    }
    std::vector<long long> sorted;
    for (auto _ : state) {
        sorted = keys;
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_StableSortKeys);

void BM_XlsxExport(benchmark::State& state)
{
    const Grid grid = formGrid(999, 62); // with the header: 1,000 rows
    const std::string path = benchFolder() + "/export.xlsx";
    for (auto _ : state) {
        const std::string error = WriteXlsxWorkbook(path, BuildSheetPlan(u"武功秘籍", grid, 10));
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_XlsxExport);

void BM_WriteTexts(benchmark::State& state)
{
    const Grid grid = formGrid(999, 62);
    const std::string path = benchFolder() + "/texts.txt";
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "wb");
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c) {
                const std::string text = WideToUtf8(grid.Cell(c, r));
                fwrite(text.data(), 1, text.size(), file);
                fputc(c + 1 == grid.ColCount() ? '\n' : '\t', file);
            }
        fclose(file);
    }
}
BENCHMARK(BM_WriteTexts);

} // namespace
