// Text conversions as the game uses them: one glyph's units per drawn
// character, one log line to UTF-8 (also with bytes that do not convert), one
// record field to traditional Big5.
#include "base/text_encoding.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

static void BM_GlyphUnits(benchmark::State& state)
{
    Language = int(state.range(0));
    openChineseConverters();
    uint16_t units[2000];
    for (auto _ : state) {
        toUnicodeText("中", units, sizeof units);
        benchmark::DoNotOptimize(units[1]);
    }
    closeChineseConverters();
    Language = 0;
}
BENCHMARK(BM_GlyphUnits)->Arg(0)->Arg(1);

static void BM_LogLineToUtf8(benchmark::State& state)
{
    std::string line;
    for (int i = 0; i < 8; ++i)
        line += "字符串解析为数字失败 ";
    std::string out(3 * line.size() + 1, '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(gbkToUtf8(line.c_str(), out.data(), out.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_LogLineToUtf8);

// A console log line with bytes that do not convert: 0 .. 100 % of them.  The
// time per byte stays flat however many there are.
static void BM_LogLineWithBadBytesToUtf8(benchmark::State& state)
{
    // 10000 two-byte pairs, the given percentage of them not GBK.
    const size_t percent = size_t(state.range(0));
    std::string line;
    for (size_t pair = 0; pair < 10000; ++pair)
        line += pair % 100 < percent ? "\xFF\xFF" : "\xD6\xD0";
    for (auto _ : state)
        benchmark::DoNotOptimize(gbkToUtf8Escaped(line.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_LogLineWithBadBytesToUtf8)->Arg(0)->Arg(10)->Arg(100);

static void BM_NameToTraditionalBig5(benchmark::State& state)
{
    openChineseConverters();
    const char* name = "简体中文名字";
    char out[64];
    for (auto _ : state) {
        gbkToTraditionalBig5(name, out, sizeof out);
        benchmark::DoNotOptimize(out[0]);
    }
    closeChineseConverters();
}
BENCHMARK(BM_NameToTraditionalBig5);
