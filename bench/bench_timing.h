// Timing shared by the benchmarks that set a step against a baseline measured
// in the same run (a memcpy, a plain blit): the step alone is timed, without
// the loop's own bookkeeping.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

// Monotonic time in nanoseconds.
inline double nowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Runs `step` once per benchmark iteration; its mean time in nanoseconds.
template <typename Step>
double meanNanoseconds(benchmark::State& state, Step step)
{
    double total = 0;
    for (auto _ : state) {
        const double start = nowNanoseconds();
        step();
        benchmark::ClobberMemory();
        total += nowNanoseconds() - start;
    }
    return total / double(state.iterations());
}

// Runs `step` once per benchmark iteration; its fastest time in nanoseconds.
// Set against a baseline that is itself a fastest run, so that the machine's
// noise does not go into the ratio.
template <typename Step>
double fastestIterationNanoseconds(benchmark::State& state, Step step)
{
    double fastest = 1e18;
    for (auto _ : state) {
        const double start = nowNanoseconds();
        step();
        benchmark::ClobberMemory();
        fastest = std::min(fastest, nowNanoseconds() - start);
    }
    return fastest;
}

// The fastest of `runs` timed runs of `step`, after `warmUps` untimed ones.
template <typename Step>
double fastestNanoseconds(int runs, Step step, int warmUps = 0)
{
    for (int i = 0; i < warmUps; ++i)
        step();
    double fastest = 1e18;
    for (int i = 0; i < runs; ++i) {
        const double start = nowNanoseconds();
        step();
        benchmark::ClobberMemory();
        fastest = std::min(fastest, nowNanoseconds() - start);
    }
    return fastest;
}
