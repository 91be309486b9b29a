/*
 * Measures MD5 throughput on buffers from 64 bytes to 1 MiB, with the hex digest's formatting
 * inside the timing.
 */
#include "base/md5.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_Md5Throughput(benchmark::State& state)
{
    std::string data(size_t(state.range(0)), 'x');
    // 31 is odd, so the byte pattern repeats only every 256 positions.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 31);
    for (auto _ : state) {
        MD5 md5;
        md5.update(data.data(), data.size());
        benchmark::DoNotOptimize(md5.finalize().hexdigest());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5Throughput)->Arg(64)->Arg(4096)->Arg(1 << 20);
