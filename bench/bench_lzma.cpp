// LZMA round trip of a save-like buffer, next to a plain copy of the same bytes.
#include "files/lzma_codec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Times compression and decompression of one generated 10 MiB buffer, with memcpy as the
// yardstick. The three benchmarks share the buffer, which is built on the first call and kept, so
// its cost stays outside the timed loops. All report bytes processed by the uncompressed size,
// which makes their rates directly comparable.
constexpr size_t kSize = 10 * 1024 * 1024;

// Records of 16-bit fields with names and small numbers, like a save game.
const std::string& saveLikeBuffer()
{
    static const std::string buffer = [] {
        // The fixed seed gives the same bytes on each run, so ratios and times can be compared
        // between runs.
        std::mt19937 random(42);
        std::string out;
        out.reserve(kSize);
        static const char* names[] = {"\xD5\xC5\xC8\xFD", "\xC0\xEE\xCB\xC4", "Ranger", "\xCD\xF5\xCE\xE5"};
        while (out.size() < kSize) {
            char record[182] = {};
            // strncpy fills the rest of the 10-byte name field with zeros.
            strncpy(record, names[random() % 4], 10);
            for (size_t field = 10; field + 1 < sizeof record; field += 2) {
                // About one field in eight ranges up to 999, the others stay within 0 to 3. The
                // low byte goes first: 999 is stored as E7 03.
                uint16_t value = uint16_t(random() % 8 == 0 ? random() % 1000 : random() % 4);
                record[field] = char(value);
                record[field + 1] = char(value >> 8);
            }
            out.append(record, sizeof record);
        }
        // Records are 182 bytes, so the last one overshoots; the cut leaves exactly kSize.
        out.resize(kSize);
        return out;
    }();
    return buffer;
}

void BM_MemcpySave(benchmark::State& state)
{
    const std::string& source = saveLikeBuffer();
    std::vector<char> target(kSize);
    for (auto _ : state) {
        memcpy(target.data(), source.data(), kSize);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_MemcpySave)->Unit(benchmark::kMillisecond);

void BM_LzmaCompressSave(benchmark::State& state)
{
    const std::string& source = saveLikeBuffer();
    std::vector<char> block(2 * kSize + 16384);
    int32_t length = 0;
    for (auto _ : state) {
        length = lzmaCompressBuffer(source.data(), kSize, block.data(), block.size());
        if (length < 0)
            state.SkipWithError("compression failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
    // Original size over compressed size, so 4 means a quarter remains; the 1 avoids dividing by
    // zero.
    state.counters["ratio"] = double(kSize) / double(length > 0 ? length : 1);
}
BENCHMARK(BM_LzmaCompressSave)->Unit(benchmark::kMillisecond);

void BM_LzmaUncompressSave(benchmark::State& state)
{
    const std::string& source = saveLikeBuffer();
    std::vector<char> block(2 * kSize + 16384);
    int32_t length = lzmaCompressBuffer(source.data(), kSize, block.data(), block.size());
    std::vector<char> back(kSize);
    for (auto _ : state) {
        if (lzmaUncompressBuffer(block.data(), size_t(length), back.data(), kSize) != int32_t(kSize))
            state.SkipWithError("decompression failed");
    }
    // Compared after the loop to keep the check untimed; it sees the last pass's output.
    if (memcmp(back.data(), source.data(), kSize) != 0)
        state.SkipWithError("round trip differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_LzmaUncompressSave)->Unit(benchmark::kMillisecond);

} // namespace
