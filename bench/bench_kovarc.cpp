// The pack reader library: GetMPtr of a 4 KiB and a 1 MiB entry from a pack in
// the page cache, against fseeko + fread of the same bytes into a ready
// buffer in the same run (the library should add next to nothing), and a
// missed look-up among 100,000 entries against the engine's pack set.
#include "kovarc.h"

#include "files/pak_archive.h"
#include "pack_image.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Measures packed reads and failed look-ups on one generated pack that the four benchmarks share.
// The pack is written to a temporary folder on first use, then opened three ways: through the
// library's global calls, as a CPakArchive, and as a plain FILE. Hits compare GetMPtr with a seek
// and read at offsets worked out from the pack's layout; misses compare the library with the pack
// set. Each benchmark reaches the pack through benchPack() before its loop, so building it is
// never timed.
constexpr int kEntryCount = 100000;

// One pack of 100,000 small entries plus one of 4 KiB and one of 1 MiB,
// opened by the library and by the engine's pack set.
class BenchPack {
public:
    BenchPack()
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string;
        // afterwards it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "kovarc-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        folder_ = pattern;
        std::vector<pack_image::Entry> entries;
        entries.reserve(kEntryCount);
        // The two large entries come first because the offsets below depend on it. They count
        // towards kEntryCount, so the loop starts at 2.
        entries.push_back({"bench\\4k.bin", std::string(4096, 'k')});
        entries.push_back({"bench\\1m.bin", std::string(1048576, 'm')});
        // Entry 5123 becomes bench\f5\5123.txt with the text "entry 5123", a thousand names to a
        // full folder.
        for (int i = 2; i < kEntryCount; ++i)
            entries.push_back({"bench\\f" + std::to_string(i / 1000) + "\\" + std::to_string(i) + ".txt",
                               "entry " + std::to_string(i)});
        std::string image = pack_image::build(entries);
        // Data starts after the header and the 100,000 records; the 1 MiB entry follows 4096 bytes
        // later.
        offset4k_ = pack_image::kHeaderSize + size_t(kEntryCount) * pack_image::kRecordSize;
        offset1m_ = offset4k_ + 4096;
        pakPath_ = folder_ + "/bench.pak";
        // The temporary streams close at the end of their statements, so both files are complete
        // before they are opened below.
        std::ofstream(pakPath_, std::ios::binary).write(image.data(), std::streamsize(image.size()));
        std::ofstream(folder_ + "/pak.txt") << pakPath_ << "\n";
        OpenPackFile((folder_ + "/pak.txt").c_str());
        packSet_ = std::make_unique<CPakArchive>((folder_ + "/pak.txt").c_str());
        file_ = fopen(pakPath_.c_str(), "rb");
        if (!file_)
            abort();
    }
    ~BenchPack()
    {
        // All three readers let go of the pack before its folder is deleted.
        fclose(file_);
        DestroyPack();
        packSet_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    size_t offsetOf(size_t size) const { return size == 4096 ? offset4k_ : offset1m_; }
    // Upper case on purpose: the entries were stored in lower case, so a hit also needs the
    // library to ignore case.
    static const char* nameOf(size_t size) { return size == 4096 ? "BENCH\\4K.BIN" : "BENCH\\1M.BIN"; }
    FILE* file() { return file_; }
    CPakArchive& packSet() { return *packSet_; }

private:
    std::string folder_, pakPath_;
    size_t offset4k_ = 0, offset1m_ = 0;
    std::unique_ptr<CPakArchive> packSet_;
    FILE* file_ = nullptr;
};

BenchPack& benchPack()
{
    static BenchPack pack;
    return pack;
}

void BM_KovarcGetMPtr(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    const char* name = BenchPack::nameOf(size);
    benchPack();
    for (auto _ : state) {
        int got = 0;
        char* bytes = GetMPtr(name, &got);
        if (!bytes || size_t(got) != size)
            state.SkipWithError("GetMPtr failed");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_KovarcGetMPtr)->Arg(4096)->Arg(1048576);

void BM_FreadIntoReadyBuffer(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    BenchPack& pack = benchPack();
    std::vector<char> buffer(size);
    for (auto _ : state) {
        // Every pass must seek again, since the previous read left the position behind the entry.
        if (fseeko(pack.file(), off_t(pack.offsetOf(size)), SEEK_SET) != 0 ||
            fread(buffer.data(), 1, size, pack.file()) != size)
            state.SkipWithError("fread failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_FreadIntoReadyBuffer)->Arg(4096)->Arg(1048576);

void BM_KovarcMiss(benchmark::State& state)
{
    benchPack();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetMPtr("Bench\\F5\\No Such Entry.txt", nullptr));
    state.SetLabel("100000 entries");
}
BENCHMARK(BM_KovarcMiss);

void BM_PakSetMiss(benchmark::State& state)
{
    CPakArchive& packSet = benchPack().packSet();
    for (auto _ : state)
        benchmark::DoNotOptimize(packSet.contains("Bench/F5/No Such Entry.txt"));
    state.SetLabel("100000 entries");
}
BENCHMARK(BM_PakSetMiss);

} // namespace
