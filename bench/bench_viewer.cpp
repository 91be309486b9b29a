// The viewer's costs against their plainest counterparts, in one run:
//   LoadSave of a full-size save slot / the engine's archive load of that file
//   the fill clean-up of a 1,000 x 90 grid (with one copy of its cells) / the copy
//   SortGrid of 1,000 rows / std::stable_sort of the same keys (copies included)
//   the .xlsx export of 1,000 x 62 cells / writing the cells' texts to a file
//   each data form's fill on full-size tables / decoding every text field of
//   those tables once (names are decoded once per fill, not once per cell)
#include "data_forms.h"
#include "game_loading.h"
#include "game_tables.h"
#include "grid.h"
#include "grid_fill.h"
#include "sheet_plan.h"
#include "text_services.h"
#include "xlsx_workbook.h"

#include "base/text_encoding.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/resource_writer.h"
#include "files/save_format.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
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
    // The static initialiser runs once, on the first call, so BM_LoadSave and BM_EngineArchiveLoad
    // read the same files whichever of them runs first, and making the files costs them nothing
    // inside their timed loops.
    static const std::string folder = [] {
        const std::string root = benchFolder() + "/game";
        const uint32_t roles = 400, items = 968, scenes = 200, arts = 900, shops = 200;
        std::mt19937 random(7);
        std::string block(3932, '\0');
        // Each factor is the byte size of one record, so the random part is 400 x 322 + 968 x 190
        // + 200 x 52 + 900 x 176 + 200 x 30 + 60 = 487,580 bytes. With the 3,932 zero bytes before
        // it and the 44 after it, the block has 491,556.
        const size_t sections = roles * 322 + items * 190 + scenes * 52 + arts * 176 + shops * 30 + 60;
        // The mask keeps each byte between 0 and 63, so two bytes read together as a 16-bit number
        // give at most 0x3F3F = 16,191 and are never negative.
        for (size_t i = 0; i < sections; ++i)
            block += char(random() & 0x3F);
        block += std::string(44, '\0');
        // The scrambling works in place and covers the whole block, so it comes after the last
        // append and before the two archives that store the same bytes.
        scrambleBuffer(block.data(), block.size());
        writeArchive(root + "/resource/mirel_save0.zx", {{"save/Ranger.grp", block}}, true);
        writeArchive(root + "/save/mirel_save3.zx", {{"save/R3.grp", block}}, true);
        // The index is made from the same five counts that sized the block. A count changed in one
        // place only would make the index describe other sections than the block holds.
        const std::vector<uint8_t> index = encodeRecordSections(roles, items, scenes, arts, shops);
        writeFile(root + "/resource/Ranger.idx", std::string(index.begin(), index.end()));
        std::vector<std::pair<std::string, std::string>> lists;
        for (const char* name : {"leave.bin", "suit.bin", "match.bin", "Match2.bin", "match3.bin", "Comprehend.bin"})
            lists.emplace_back(std::string("list/") + name, std::string(600, '\x01'));
        writeArchive(root + "/resource/lists.z", lists, true);
        return root;
    }();
    return folder;
}

// Drops every message, so that showing one takes no part in the timings. The object lives as long
// as the program, which lets its address stay registered after the benchmark that set it has
// returned.
struct QuietSink : MessageSink {
    void showMessage(const WideText&, const WideText&) override {}
} quiet;

void BM_LoadSave(benchmark::State& state)
{
    setMessageSink(&quiet);
    DetectGameVersion(fullSizeGame());
    // The game data is loaded once, ahead of the timed loop. SkipWithError called before the loop
    // makes the loop run no iterations, so a failed load gives an error in place of a time.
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
        // A new object for each iteration means that no load can profit from the one before; its
        // construction and destruction are part of the measured time.
        CFileCompress archive;
        benchmark::DoNotOptimize(archive.loadArchive(path.c_str()));
    }
}
BENCHMARK(BM_EngineArchiveLoad);

// A filled grid of the size of the largest forms: numbers, zeros, names and
// some columns of one value.
Grid formGrid(int rows, int columns)
{
    // The fixed seed makes the grid depend on its size alone. Benchmarks that ask for the same
    // size therefore work on equal cells, which is what makes their times comparable.
    std::mt19937 random(11);
    Grid grid;
    std::vector<WideText> headers;
    for (int c = 0; c < columns; ++c)
        headers.push_back(u"字段" + IntToWide(c));
    StartGridFill(grid, headers);
    for (int r = 0; r < rows; ++r) {
        std::vector<WideText> row;
        for (int c = 0; c < columns; ++c) {
            // This test comes first and wins where both match: column 22 has 22 % 9 = 4 and also
            // 22 % 5 = 2, and gets zeros, not names. Columns 4, 13 and 22 are thus zero in every
            // row.
            if (c % 9 == 4)
                row.push_back(u"0");
            else if (c % 5 == 2)
                row.push_back(u"长剑" + IntToWide(random() % 100));
            else
                row.push_back(IntToWide(random() % 7 == 0 ? 0 : long(random() % 2000)));
        }
        AppendGridRow(grid, row);
    }
    // The fill is left without its FinishGridFill, because that is the step BM_FillCleanUp
    // measures.
    return grid;
}

void BM_FillCleanUp(benchmark::State& state)
{
    const Grid filled = formGrid(1000, 90);
    for (auto _ : state) {
        // FinishGridFill works on the grid it is given, so each iteration needs a fresh copy of
        // the unfinished fill. BM_GridCopy gives the cost of that copy.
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
        // Column 1 falls in neither special case of formGrid (1 % 9 = 1, 1 % 5 = 1), so it holds
        // numbers. With about a seventh of them 0, the sort meets many equal keys.
        SortGrid(grid, 1, SortMode::Numeric, compareTextPlain);
        benchmark::DoNotOptimize(grid.Row);
    }
}
BENCHMARK(BM_SortGrid);

void BM_SortGridCopy(benchmark::State& state)
{
    // The size must stay that of BM_SortGrid, or subtracting this time no longer leaves the sort
    // alone.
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
    // Row 0 holds the headers, so the keys start at row 1. They come from column 1, the one
    // BM_SortGrid sorts by, and are read before the timing starts.
    for (int r = 1; r < filled.RowCount(); ++r) {
        long long key = 0;
        LeadingInteger(filled.Cell(1, r), key);
        keys.push_back(key);
    }
    std::vector<long long> sorted;
    for (auto _ : state) {
        // Restores the unsorted order for each iteration; without it every sort after the first
        // would run on sorted keys. The vector keeps its storage, so later copies need no
        // allocation.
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
        // The sheet plan is built anew each time, so the figure covers both planning and writing.
        // An empty string means the workbook was written.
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
        // Opening with "wb" empties the file, so every iteration writes the same amount and the
        // file does not grow.
        FILE* file = fopen(path.c_str(), "wb");
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c) {
                const std::string text = WideToUtf8(grid.Cell(c, r));
                fwrite(text.data(), 1, text.size(), file);
                // A tab follows each cell but the last of its row, which gets the line end: with
                // 62 columns that is c = 61.
                fputc(c + 1 == grid.ColCount() ? '\n' : '\t', file);
            }
        // Closing belongs inside the loop, since it hands the bytes still in the stream's buffer
        // to the system.
        fclose(file);
    }
}
BENCHMARK(BM_WriteTexts);

// Full-size tables in memory: 1,000 roles, 968 items, 1,000 arts, 300 suits,
// 500 combinations, shops, pairings and formations, Big5 names, numbers that
// point into the tables (and a few beyond).
void fillFullSizeTables()
{
    // Each benchmark function can be called several times, and all the form benchmarks share these
    // tables. The flag keeps them from being built again, so the forms and BM_DecodeEveryText see
    // the same data.
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    setMessageSink(&quiet);
    // Some lists below grow by push_back, which would add to entries already there, so the reset
    // comes first.
    gameTables.reset();
    std::mt19937 random(5);
    // Gives -1 to `below`, both included: pick(968) takes random() % 970, which is 0 to 969, less
    // 1. Of these, -1 and 968 are no index of a table of 968 entries.
    auto pick = [&random](int below) { return int16_t(int(random() % uint32_t(below + 2)) - 1); };
    auto big5 = [](const std::string& utf8, char* field, size_t width) {
        std::vector<char> out(utf8.size() * 2 + 2);
        convertEncoding("utf8", "big5", utf8.c_str(), utf8.size(), out.data(), out.size());
        // Copies at most width - 1 bytes, fills the rest of them with zeros and leaves the field's
        // last byte as it was. The 14 characters of an item description take 28 Big5 bytes and fit
        // in the 29 available.
        strncpy(field, out.data(), width - 1);
    };
    const char* syllables[] = {"青", "禾", "流", "雲", "劍", "拳", "掌", "風", "雷", "靜", "心", "訣", "踏", "浪"};
    auto name = [&](int length) {
        std::string text;
        // The 14 must match the number of syllables above. The length counts characters, each of
        // them two bytes in Big5.
        for (int k = 0; k < length; ++k)
            text += syllables[random() % 14];
        return text;
    };
    gameTables.RoleTable.resize(1000);
    for (RoleRecord& role : gameTables.RoleTable) {
        // Every field first gets a small number; the names and the indexes into other tables then
        // overwrite theirs. In the other order this loop would destroy them. The item, art and
        // suit records are filled the same way.
        for (int f = 0; f < RoleRecord::kFieldCount; ++f)
            role[f] = int16_t(random() % 200);
        big5(name(3), role.text(RoleField::Name), 10);
        big5(name(2), role.text(RoleField::Title), 10);
        for (int f : {23, 24, 25, 61})
            role[f] = pick(968);
        for (int f : {26, 27, 32, 34})
            role[f] = pick(1000);
        for (int k = 0; k < 40; ++k)
            role[RoleField::ArtFirst + k] = pick(1000);
    }
    gameTables.ItemTable.resize(968);
    for (ItemRecord& item : gameTables.ItemTable) {
        for (int f = 0; f < ItemRecord::kFieldCount; ++f)
            item[f] = int16_t(random() % 50);
        big5(name(4), item.text(ItemField::Name), 20);
        big5(name(14), item.text(ItemField::Description), 30);
        item[ItemField::Kind] = int16_t(random() % 5);
        item[ItemField::Art] = pick(1000);
        item[ItemField::AttachedArt] = pick(1000);
        for (int f : {27, 57, 91})
            item[f] = pick(1000);
        for (int f = 74; f <= 78; ++f)
            item[f] = pick(968);
    }
    gameTables.ArtTable.resize(1000);
    for (SkillRecord& art : gameTables.ArtTable) {
        for (int f = 0; f < SkillRecord::kFieldCount; ++f)
            art[f] = int16_t(random() % 100);
        big5(name(3), art.text(SkillField::Name), 10);
        art[SkillField::Kind] = int16_t(random() % 8);
        art[SkillField::DamageKind] = int16_t(random() % 4);
        // The comparison gives 1 for about one art in twenty and 0 for the others.
        art[SkillField::Event] = int16_t(random() % 20 == 0);
        art[SkillField::TriggerArt] = pick(1000);
        art[SkillField::Power] = int16_t(random() % 6000);
        // The range of both text numbers, 0 to 299, goes with the 300 texts given to Talk at the
        // end; change them together.
        art[SkillField::PassiveText] = int16_t(random() % 300);
        art[SkillField::UseText] = int16_t(random() % 300);
    }
    gameTables.ShopTable.resize(200);
    // The five entries of a shop lie in three parallel runs: entry 2 uses field 2 for the item,
    // field 7 for a number from 0 to 4 and field 12 for one from 0 to 998.
    for (ShopRecord& shop : gameTables.ShopTable)
        for (int k = 0; k < 5; ++k)
            shop[k] = pick(968), shop[k + 5] = int16_t(random() % 5), shop[k + 10] = int16_t(random() % 999);
    // Thirty places, of which the last 24 stay at -1; the first six can be -1 too, since pick may
    // return it.
    gameTables.TeamList.assign(30, -1);
    for (int k = 0; k < 6; ++k)
        gameTables.TeamList[size_t(k)] = pick(1000);
    for (int k = 0; k < 100; ++k)
        gameTables.LeaveList.push_back(pick(1000));
    gameTables.SuitList.resize(300);
    for (SuitRecord& suit : gameTables.SuitList) {
        for (int f = 0; f < 14; ++f)
            suit[f] = int16_t(random() % 30);
        for (int f = 0; f < 3; ++f)
            suit[f] = pick(968);
        big5(name(4), suit.text(14), 20);
    }
    for (int k = 0; k < 500; ++k) {
        // Values in braces are evaluated from left to right, so the fixed seed gives the same
        // records with every compiler.
        gameTables.ComprehendList.push_back(ComprehendRecord{{pick(1000), pick(1000), pick(1000), pick(1000)}});
        gameTables.WeaponMatchList.push_back(WeaponMatchRecord{{pick(968), pick(1000), int16_t(random() % 20)}});
        gameTables.ArtMatchList.push_back(ArtMatchRecord{{pick(1000), pick(1000), int16_t(random() % 20)}});
    }
    gameTables.FormationList.resize(100);
    for (FormationRecord& formation : gameTables.FormationList)
        for (int f = 0; f < 17; ++f)
            formation[f] = f < 7 ? pick(1000) : int16_t(random() % 30);
    // `texts` is all entries joined together and `ends` the offset just past each one, as four raw
    // bytes. An entry begins where the one before it ends, the first at 0.
    std::string ends, texts;
    for (int k = 0; k < 300; ++k) {
        std::vector<char> out(200);
        const std::string text = name(40);
        convertEncoding("utf8", "big5", text.c_str(), text.size(), out.data(), out.size());
        std::string entry(out.data());
        entry += '\0';
        // The closing zero was added before this, so it is inverted as well and is stored as 0xFF.
        for (char& byte : entry)
            byte = char(~byte);
        texts += entry;
        // Taken after the append, so it includes the terminator. Forty characters make 80 bytes
        // plus one: the ends run 81, 162 and so on up to 24,300.
        const int32_t end = int32_t(texts.size());
        ends.append(reinterpret_cast<const char*>(&end), 4);
    }
    gameTables.Talk.assign(ends, texts);
}

void BM_FormFill(benchmark::State& state, const char* form)
{
    fillFullSizeTables();
    // The tables and the form are made outside the loop; an iteration is one more ShowAllData on
    // the same form.
    std::unique_ptr<DataFormCore> made = MakeDataForm(form);
    for (auto _ : state)
        benchmark::DoNotOptimize(made->ShowAllData());
}
BENCHMARK_CAPTURE(BM_FormFill, TfrmMiJi, "TfrmMiJi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmZhuangBei, "TfrmZhuangBei")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmYao, "TfrmYao")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmAnQi, "TfrmAnQi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmMagic, "TfrmMagic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmRenWu, "TfrmRenWu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmBaoDian, "TfrmBaoDian")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmShop, "TfrmShop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmZhenFa, "TfrmZhenFa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmZuHe, "TfrmZuHe")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmMatch, "TfrmMatch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmTianFu, "TfrmTianFu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFill, TfrmTalk, "TfrmTalk")->Unit(benchmark::kMillisecond);

// The reference: every text field of the same tables decoded once.
void BM_DecodeEveryText(benchmark::State& state)
{
    fillFullSizeTables();
    for (auto _ : state) {
        // Adding up the lengths uses every decoded text, so none of the decoding can be optimised
        // away. One iteration decodes 2 x 1,000 + 2 x 968 + 1,000 + 300 = 5,236 fields; the Talk
        // texts are not among them. The widths are those used to fill the fields.
        size_t units = 0;
        for (const RoleRecord& role : gameTables.RoleTable)
            units += DecodeGameText(role.text(RoleField::Name), 10).size() +
                     DecodeGameText(role.text(RoleField::Title), 10).size();
        for (const ItemRecord& item : gameTables.ItemTable)
            units += DecodeGameText(item.text(ItemField::Name), 20).size() +
                     DecodeGameText(item.text(ItemField::Description), 30).size();
        for (const SkillRecord& art : gameTables.ArtTable)
            units += DecodeGameText(art.text(SkillField::Name), 10).size();
        for (const SuitRecord& suit : gameTables.SuitList)
            units += DecodeGameText(suit.text(14), 20).size();
        benchmark::DoNotOptimize(units);
    }
}
BENCHMARK(BM_DecodeEveryText)->Unit(benchmark::kMillisecond);

} // namespace
