// The battle's hot paths.
//
// Attack areas: the computer scores thousands of candidate cells per decision,
// marking an area for each, so BM_MarkArea runs markAreaCells for every area
// type at sizes 3 and 8 around a cell of the middle of the grid and reports
// "x_memcpy": its fastest call divided by the fastest memcpy of a cell mask
// (4096 bytes), both measured in this run as the best of batches of calls (a
// single 4 KB copy is too short to time alone).  The aim is below 10.
#include "battle/field/attack_area.h"

#include "bench_timing.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMaskBytes = 4096;
constexpr int kBatch = 64;

// Nanoseconds of one memcpy of a cell mask (best batch of many).
double maskCopyNanoseconds()
{
    static const double best = [] {
        std::vector<uint8_t> from(kMaskBytes, 1), to(kMaskBytes);
        return fastestNanoseconds(
                   2000,
                   [&] {
                       for (int i = 0; i < kBatch; ++i) {
                           std::memcpy(to.data(), from.data(), kMaskBytes);
                           benchmark::DoNotOptimize(to.data());
                           benchmark::ClobberMemory();
                       }
                   },
                   20) /
               kBatch;
    }();
    return best;
}

void BM_MaskCopy(benchmark::State& state)
{
    std::vector<uint8_t> from(kMaskBytes, 1), to(kMaskBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kMaskBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns"] = maskCopyNanoseconds();
}
BENCHMARK(BM_MaskCopy);

// Arguments: area type, size.  Turned types face right.
void BM_MarkArea(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const int32_t size = int32_t(state.range(1));
    std::vector<uint8_t> mask(kMaskBytes);
    const double fastest = fastestIterationNanoseconds(state, [&] {
        for (int i = 0; i < kBatch; ++i) {
            markAreaCells(nullptr, 32, 30 + i % 4, type, size, 1, 0, mask.data());
            benchmark::DoNotOptimize(mask.data());
        }
    });
    state.counters["x_memcpy"] = fastest / kBatch / maskCopyNanoseconds();
}
BENCHMARK(BM_MarkArea)->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {3, 8}});

} // namespace
