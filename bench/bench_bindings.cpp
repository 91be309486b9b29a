// The scripts' calls into the game.  In one run: a VELT loop calling the
// system function ?S去尾取整 a million times, the same loop in Lua calling
// math.floor, and a plain C++ call of a truncation through a function
// pointer; then a VELT loop taking a role structure and reading one member
// against Lua building a table of 62 fields and reading one.  Counters: ns
// per call (the loop's own cost included), x_lua (VELT over Lua, best runs)
// and x_cpp (VELT over the C++ call).
#include "bench_lua.h"
#include "script/script_callouts.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "world/records/game_data.h"
#include "world/bindings/script_bindings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kCalls = 1000000;
constexpr int kStructures = 100000;

// A folder for the scripts and a game of nine roles, made once per run.
const std::string& scriptFolder()
{
    static std::string folder = [] {
        char pattern[] = "/tmp/bench_bindings_XXXXXX";
        std::string root = std::string(mkdtemp(pattern)) + "/velt/";
        mkdir(root.c_str(), 0755);
        writeFile(root + "alias.velt", "");
        gameData.allocateRecordTables(9, 1, 1, 1, 1);
        for (int n = 0; n < 9; ++n)
            gameData.RoleTable[n][RoleField::Level] = int16_t(n + 1);
        gameData.maxArtsPerRole = 20;
        scriptCallouts.setUp = initScriptBindings;
        return root;
    }();
    return folder;
}

// The best time of the script over the benchmark's iterations.
double bestVeltSeconds(benchmark::State& state, const std::string& script)
{
    scriptRoot = scriptFolder();
    writeFile(scriptRoot + "bench.velt", script);
    resetScriptState();
    double fastest = 1e9;
    for (auto _ : state) {
        double start = processorSeconds();
        CVELTVariable result = runScript(nullptr, "bench", nullptr, false, false);
        fastest = std::min(fastest, processorSeconds() - start);
        benchmark::DoNotOptimize(result.number);
    }
    clearParserCache();
    return fastest;
}

double (*volatile truncation)(double) = std::trunc;

} // namespace

static void BM_SystemFunctionCall(benchmark::State& state)
{
    double velt = bestVeltSeconds(state, "$s <-- 0\n对每一个 从 1 到 1000000 之中的 $i {\n  $s + <-- ?S去尾取整($i)\n}\n"
                                         "$结果 <-- $s\n");
    double lua = luaSeconds("local s = 0\nfor i = 1, 1000000 do\n  s = s + math.floor(i)\nend\nreturn s\n");
    double cppBest = 1e9;
    for (int run = 0; run < 5; ++run) {
        double start = processorSeconds(), sum = 0;
        for (int i = 1; i <= kCalls; ++i)
            sum += truncation(double(i));
        benchmark::DoNotOptimize(sum);
        cppBest = std::min(cppBest, processorSeconds() - start);
    }
    state.counters["velt_ns_per_call"] = velt / kCalls * 1e9;
    state.counters["lua_ns_per_call"] = lua / kCalls * 1e9;
    state.counters["cpp_ns_per_call"] = cppBest / kCalls * 1e9;
    state.counters["x_lua"] = lua > 0 ? velt / lua : 0;
    state.counters["x_cpp"] = velt / cppBest;
}

static void BM_RoleStructure(benchmark::State& state)
{
    double velt = bestVeltSeconds(state, "$s <-- 0\n对每一个 从 1 到 100000 之中的 $i {\n  #甲 <-- ?S角色资料($i % 9)\n"
                                         "  $s + <-- $甲.等级\n}\n$结果 <-- $s\n");
    std::string fields;
    for (int f = 1; f <= 62; ++f)
        fields += (f > 1 ? ", f" : "f") + std::to_string(f) + " = i";
    double lua = luaSeconds("local s = 0\nfor i = 1, 100000 do\n  local t = {" + fields + "}\n  s = s + t.f15\nend\n"
                            "return s\n");
    state.counters["velt_ns_per_structure"] = velt / kStructures * 1e9;
    state.counters["lua_ns_per_table"] = lua / kStructures * 1e9;
    state.counters["x_lua"] = lua > 0 ? velt / lua : 0;
}

BENCHMARK(BM_SystemFunctionCall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RoleStructure)->Unit(benchmark::kMillisecond)->Iterations(3);
