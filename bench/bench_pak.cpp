// Pack look-up and reading: a look-up hashes the name and searches one map per
// pack, so its time must not grow with the number of entries.
#include "files/pak_archive.h"
#include "files/file_services.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBigEntrySize = 64 * 1024;
const char* const kBigEntry = "resource/big/Entry.BIN";

// A pack of `count` entries (one of them 64 KiB), built once per size with the
// engine's writer and opened as a pack set.
class BenchPack {
public:
    // Listed paths are relative and serve as both file and entry names, so the working folder,
    // which is process-wide, moves into the temporary folder while packing and is put back at the
    // end.
    explicit BenchPack(int count)
    {
        // mkdtemp overwrites the six X's in place, so it needs this writable string, which then
        // holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "mirel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        folder_ = pattern;
        fs::path previous = fs::current_path();
        fs::current_path(folder_);
        std::ofstream list("pack.lst");
        fs::create_directories("resource/big");
        std::ofstream("resource/big/Entry.BIN", std::ios::binary) << std::string(kBigEntrySize, 'b');
        list << kBigEntry << "\n";
        // Starts at 1 because the big entry is already counted: 1000 gives 999 small files, and
        // number 12345 goes to resource/f12/12345.txt.
        for (int i = 1; i < count; ++i) {
            std::string path = "resource/f" + std::to_string(i / 1000) + "/" + std::to_string(i) + ".txt";
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path) << "entry " << i;
            list << path << "\n";
        }
        // Flushes the list to disk before the writer opens it by name.
        list.close();
        clearFileExistsCache();
        if (!CPakArchive::buildPakFile("pack.lst", "bench.pak"))
            abort();
        std::ofstream("pak.txt") << folder_ << "/bench.pak\n";
        packs_ = std::make_unique<CPakArchive>("pak.txt");
        fs::current_path(previous);
    }
    ~BenchPack()
    {
        // The pack set goes first, while the files it was opened on still exist.
        packs_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    CPakArchive& packs() { return *packs_; }

private:
    std::string folder_;
    std::unique_ptr<CPakArchive> packs_;
};

BenchPack& packOf(int count)
{
    static std::map<int, std::unique_ptr<BenchPack>> built;
    // A new count inserts a null pointer, so null means not built yet; the 10000 pack serves both
    // benchmarks.
    auto& pack = built[count];
    if (!pack)
        pack = std::make_unique<BenchPack>(count);
    return *pack;
}

void BM_PakLookup(benchmark::State& state)
{
    // Fetched before the loop, so building the pack is not timed.
    CPakArchive& packs = packOf(int(state.range(0))).packs();
    // The name asked for differs in case from resource/f0/500.txt, which each size registered
    // below contains.
    for (auto _ : state)
        benchmark::DoNotOptimize(packs.contains("Resource/F0/500.TXT"));
    state.SetLabel(std::to_string(state.range(0)) + " entries");
}
BENCHMARK(BM_PakLookup)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_PakReadFile64K(benchmark::State& state)
{
    CPakArchive& packs = packOf(int(state.range(0))).packs();
    for (auto _ : state) {
        const char* data = nullptr;
        uint32_t size = 0;
        if (packs.readFile(kBigEntry, data, size) != 0 || size != kBigEntrySize)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data);
    }
    // Gives a bytes-per-second rate, at 65536 bytes an iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigEntrySize));
}
BENCHMARK(BM_PakReadFile64K)->Arg(10000);

} // namespace
