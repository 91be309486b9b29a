// The VELT interpreter on small programs, each next to the same program in
// Lua run by Debian's lua5.4 in the same run (bench_lua.h).  The counter "x_lua" is the
// fastest VELT run divided by the fastest of five Lua runs, both in processor
// time (os.clock inside lua5.4, so process start-up is not counted); the
// fastest runs are compared because the machine may be busy.  0 when lua5.4
// is not installed.
//
// Where the machine is loaded, instruction counts decide: one program under
//   valgrind --tool=callgrind --toggle-collect='runScript*' bench_velt
//       --benchmark_filter='^BM_VeltRuleQuery$' --benchmark_min_time=0.000001
// counts one VELT run (its first, compiling included); its Lua side is
// lua5.4 -e on the body wrapped in a function run once, less the same with
// an empty body.
#include "bench_lua.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "script/velt_parser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Program {
    const char* name;
    const char* velt;   // the main script "bench"
    const char* lua;
};

// Scripts of the call chain, called by the main script.
const char* const kChainScripts[][2] = {
    {"链1", "$结果 <-- ?链2($参数1 + 1)\n"},
    {"链2", "$结果 <-- ?链3($参数1 * 2)\n"},
    {"链3", "$结果 <-- ?链4($参数1 - 3)\n"},
    {"链4", "$结果 <-- $参数1 % 1000\n"},
    // A rule query of the battle's shape: four arguments, a few comparisons and arithmetic.
    {"伤害", "$伤 <-- $参数1 * 2 - $参数2\n如果 $伤 < 1 那么 $伤 <-- 1\n"
             "如果 $参数4 > 3 那么 $伤 <-- $伤 / 2 否则 $伤 <-- $伤 + $参数3 * 3\n$结果 <-- $伤 % 1000\n"},
};

const Program kPrograms[] = {
    {"counting",
     "$i <-- 0\n$s <-- 0\n每当 $i < 1000000 的时候 {\n  $i + <-- 1\n  $s <-- $s + $i * 2 % 7\n}\n$结果 <-- $s\n",
     "local i, s = 0, 0\nwhile i < 1000000 do\n  i = i + 1\n  s = s + i * 2 % 7\nend\nreturn s\n"},
    {"nested_loops",
     "$s <-- 0\n对每一个 从 1 到 500 之中的 $i {\n  对每一个 从 1 到 500 之中的 $j {\n    $s + <-- $i * $j\n  }\n}\n"
     "$结果 <-- $s\n",
     "local s = 0\nfor i = 1, 500 do\n  for j = 1, 500 do\n    s = s + i * j\n  end\nend\nreturn s\n"},
    {"string_building",
     "~s <-- \"\"\n对每一个 从 1 到 100000 之中的 $i {\n  ~s + <-- \"ab\"\n}\n~结果 <-- ~s\n",
     "local t = {}\nfor i = 1, 100000 do\n  t[#t + 1] = 'ab'\nend\nreturn table.concat(t)\n"},
    {"collection",
     "&c <-- {}\n对每一个 从 1 到 100000 之中的 $i {\n  &c + <-- {$i : $i * 2}\n}\n$s <-- 0\n"
     "对每一个 从 1 到 100000 之中的 $i {\n  $s + <-- $c[$i]\n}\n$结果 <-- $s\n",
     "local c = {}\nfor i = 1, 100000 do\n  c[i] = i * 2\nend\nlocal s = 0\nfor i = 1, 100000 do\n"
     "  s = s + c[i]\nend\nreturn s\n"},
    {"call_chain",
     "$s <-- 0\n对每一个 从 1 到 20000 之中的 $i {\n  $s + <-- ?链1($i)\n}\n$结果 <-- $s\n",
     "local function chain4(n) return n % 1000 end\nlocal function chain3(n) return chain4(n - 3) end\n"
     "local function chain2(n) return chain3(n * 2) end\nlocal function chain1(n) return chain2(n + 1) end\n"
     "local s = 0\nfor i = 1, 20000 do\n  s = s + chain1(i)\nend\nreturn s\n"},
    {"rule_query",
     "$s <-- 0\n对每一个 从 1 到 100000 之中的 $i {\n  $s + <-- ?伤害($i % 50 + 10, $i % 30, $i % 7, $i % 5)\n}\n"
     "$结果 <-- $s\n",
     "local function damage(a, d, l, r)\n  local h = a * 2 - d\n  if h < 1 then h = 1 end\n"
     "  if r > 3 then h = h / 2 else h = h + l * 3 end\n  return h % 1000\nend\n"
     "local s = 0\nfor i = 1, 100000 do\n  s = s + damage(i % 50 + 10, i % 30, i % 7, i % 5)\nend\nreturn s\n"},
    {"structure_members",
     "#r <-- ?S记录(1)\n$s <-- 0\n对每一个 从 1 到 100000 之中的 $i {\n  $s <-- $s + $r.攻击 + $r.防御 * 2\n"
     "  $r.攻击 <-- $i % 100\n}\n$结果 <-- $s\n",
     "local r = {attack = 30, defence = 12, life = 100, speed = 5}\nlocal s = 0\nfor i = 1, 100000 do\n"
     "  s = s + r.attack + r.defence * 2\n  r.attack = i % 100\nend\nreturn s\n"},
    {"structure_making",
     "$s <-- 0\n对每一个 从 1 到 10000 之中的 $i {\n  #r <-- ?S大记录($i)\n  $s + <-- $r.甲5\n}\n$结果 <-- $s\n",
     "local proto = {}\nfor i = 0, 62 do proto[\"a\" .. i] = i end\nlocal s = 0\nfor i = 1, 10000 do\n"
     "  local r = {}\n  for k, v in pairs(proto) do r[k] = v end\n  s = s + r.a5\nend\nreturn s\n"},
    {"system_function",
     "$s <-- 0\n对每一个 从 1 到 100000 之中的 $i {\n  $s + <-- ?S绝对值($i - 50000)\n}\n$结果 <-- $s\n",
     "local abs = math.abs\nlocal s = 0\nfor i = 1, 100000 do\n  s = s + abs(i - 50000)\nend\nreturn s\n"},
};

// The built-ins the programs call, as the game's bindings would give them:
// a system function of one number, a record of four members and one of 63.
VELTSystemResult absoluteValue(CVELTParser& parser, VELTArguments arguments)
{
    return std::fabs(parser.getNumber(arguments[0]));
}

VELTVarTable benchRecord(CVELTParser&, VELTArguments)
{
    VELTVarTable members;
    createVariable("攻击", VELT_NUMBER, members).number = 30;
    createVariable("防御", VELT_NUMBER, members).number = 12;
    createVariable("生命", VELT_NUMBER, members).number = 100;
    createVariable("速度", VELT_NUMBER, members).number = 5;
    return members;
}

// A record of 63 numbers, as the game's role records have, copied from
// its type's table at each call.
VELTVarTable bigRecord(CVELTParser&, VELTArguments)
{
    static VELTVarTable prototype = [] {
        VELTVarTable members;
        for (int i = 0; i < 63; ++i)
            createVariable("甲" + std::to_string(i), VELT_NUMBER, members).number = i;
        return members;
    }();
    return prototype;
}

// A folder with the programs as scripts, made once per run.
const std::string& scriptFolder()
{
    static std::string folder = [] {
        char pattern[] = "/tmp/bench_velt_XXXXXX";
        std::string root = std::string(mkdtemp(pattern)) + "/velt/";
        mkdir(root.c_str(), 0755);
        writeFile(root + "alias.velt", "");
        for (const auto& script : kChainScripts)
            writeFile(root + script[0] + ".velt", script[1]);
        return root;
    }();
    return folder;
}

void runProgram(benchmark::State& state, const Program& program)
{
    scriptRoot = scriptFolder();
    writeFile(scriptRoot + "bench.velt", program.velt);
    resetScriptState();
    systemFunctionMap["S绝对值"] = {absoluteValue, 1};
    structFunctionMap["S记录"] = benchRecord;
    structFunctionMap["S大记录"] = bigRecord;
    double lua = luaSeconds(program.lua);
    double fastest = 1e9;
    for (auto _ : state) {
        double start = processorSeconds();
        CVELTVariable result = runScript(nullptr, "bench", nullptr, false, false);
        double seconds = processorSeconds() - start;
        fastest = seconds < fastest ? seconds : fastest;
        benchmark::DoNotOptimize(result.number);
    }
    clearParserCache();
    state.counters["velt_best_ms"] = fastest * 1000;
    state.counters["lua_best_ms"] = lua * 1000;
    state.counters["x_lua"] = lua > 0 ? fastest / lua : 0;
}

} // namespace

static void BM_VeltCounting(benchmark::State& state) { runProgram(state, kPrograms[0]); }
static void BM_VeltNestedLoops(benchmark::State& state) { runProgram(state, kPrograms[1]); }
static void BM_VeltStringBuilding(benchmark::State& state) { runProgram(state, kPrograms[2]); }
static void BM_VeltCollection(benchmark::State& state) { runProgram(state, kPrograms[3]); }
static void BM_VeltCallChain(benchmark::State& state) { runProgram(state, kPrograms[4]); }
static void BM_VeltRuleQuery(benchmark::State& state) { runProgram(state, kPrograms[5]); }
static void BM_VeltStructureMembers(benchmark::State& state) { runProgram(state, kPrograms[6]); }
static void BM_VeltStructureMaking(benchmark::State& state) { runProgram(state, kPrograms[7]); }
static void BM_VeltSystemFunction(benchmark::State& state) { runProgram(state, kPrograms[8]); }
BENCHMARK(BM_VeltStructureMaking)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeltCounting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeltNestedLoops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeltStringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeltCollection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeltCallChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeltRuleQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeltStructureMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeltSystemFunction)->Unit(benchmark::kMillisecond);
