// Compiled statements against the reader: every script here runs twice with
// its statements read token by token and twice with them compiled, and the
// two must write the same log, give the same results and fail with the same
// error at the same line and column, byte for byte.
#include "support/log_guard.h"
#include "script/script_callouts.h"
#include "velt_test_support.h"
#include "support/text.h"

#include "base/zyr_exception.h"
#include "script/velt_builtins.h"
#include "script/velt_compiled.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

namespace compiled_cases {
namespace {

// ---------------------------------------------------------------- built-ins of the test

VELTSystemResult doubleIt(CVELTParser& parser, VELTArguments arguments)
{
    return 2 * parser.getNumber(arguments[0]);
}

// The same, handing back a whole variable that holds the number.
VELTSystemResult doubleAsVariable(CVELTParser& parser, VELTArguments arguments)
{
    return CVELTVariable::makeNumber("结果", 2 * parser.getNumber(arguments[0]));
}

// Writes its arguments in order and returns their count: the order of calls
// and of their arguments shows in the log.
VELTSystemResult noteArguments(CVELTParser& parser, VELTArguments arguments)
{
    writeLog("[");
    for (const CVELTVariable& argument : arguments) {
        CVELTVariable shown = argument;
        parser.printValue(shown);
    }
    writeLog("] ");
    return double(arguments.size());
}

// 1 when the variable named by the string argument exists.
VELTSystemResult variableExists(CVELTParser& parser, VELTArguments arguments)
{
    const CVELTVariable& name = arguments[0];
    return name.type == VELT_STRING && findVariable(parser, name.string) ? 1.0 : 0.0;
}

// The size of a collection, structure or string.
VELTSystemResult sizeOf(CVELTParser& parser, VELTArguments arguments)
{
    const CVELTVariable& value = arguments[0];
    switch (value.type) {
    case VELT_COLLECTION: return double(value.collection.size());
    case VELT_STRING: return double(value.string.size());
    default: parser.error(4110, "参数必须是集合、结构体或字符串类型。");
    }
}

// A string and a collection result.
VELTSystemResult textOf(CVELTParser& parser, VELTArguments arguments)
{
    return "文" + std::to_string(int(parser.getNumber(arguments[0])));
}

VELTSystemResult rangeOf(CVELTParser& parser, VELTArguments arguments)
{
    CVELTVariable result;
    result.name = "结果";
    result.type = VELT_COLLECTION;
    int count = int(parser.getNumber(arguments[0]));
    for (int i = 0; i < count; ++i)
        result.collection[i] = i * 10;
    return result;
}

// A record of numbers and a text, some members read-only.
VELTVarTable testRecord(CVELTParser& parser, VELTArguments arguments)
{
    int32_t number = singleIntParameter(parser, arguments);
    if (number < 0)
        parser.error(4096, "ID为 %d 的记录不存在。", number);
    VELTVarTable members;
    createVariable("甲", VELT_NUMBER, members).number = number;
    createVariable("乙", VELT_STRING, members).string = "好";
    createVariable("物品类型", VELT_NUMBER, members).number = 3;
    createVariable("加当前生命", VELT_NUMBER, members).number = 20;
    createVariable("当前生命", VELT_NUMBER, members).number = 50;
    createVariable("性别", VELT_NUMBER, members).number = number % 2;
    CVELTVariable& fixed = createVariable("定", VELT_NUMBER, members);
    fixed.number = 9;
    fixed.readOnly = true;
    createVariable("集", VELT_COLLECTION, members).collection[1] = 2;
    return members;
}

// Game memory behind the S variables of the test.
int16_t boundWord;
int32_t accessorReads;
VELTCollection boundCollection;

void countingAccessor(CVELTVariable&, const CVELTVariable* in, CVELTVariable* out)
{
    if (out) {
        out->number = ++accessorReads;
        writeLog("<读%d> ", accessorReads);
    } else if (in) {
        writeLog("<写%g> ", in->number);
    }
}

// Loops that never end are stopped by the pass hook, at the same pass both ways.
int loopPasses;
void countPass()
{
    if (++loopPasses > 20000)
        throw ZYR_Exception(4096, "%s", "too many passes");
}

std::string repeated(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

class VeltCompiled : public ScriptWorld {
protected:
    void SetUp() override
    {
        ScriptWorld::SetUp();
        for (const char* name : {"S记", "S改场景贴图", "S显示消息", "S播放视频", "S登记状态技能", "S限制人物数据"})
            systemFunctionMap[name] = {noteArguments, -1};
        systemFunctionMap["S加倍"] = {doubleIt, 1};
        systemFunctionMap["S变量是否存在"] = {variableExists, 1};
        systemFunctionMap["S大小"] = {sizeOf, 1};
        systemFunctionMap["S文"] = {textOf, 1};
        systemFunctionMap["S区间"] = {rangeOf, 1};
        systemFunctionMap["S已有物品数量"] = {doubleAsVariable, 1};
        for (const char* name : {"S测试资料", "S角色资料", "S物品资料"})
            structFunctionMap[name] = testRecord;
        constantValues = {{"真", 1}, {"多", 7}, {"物品旧船桨", 5}, {"技能运气疗伤", 760}, {"角色贺伯", 2}};
        bindSystemVariables();
        scriptCallouts.loopPass = countPass;
        writeScript("加", u8"$结果 <-- $参数1 + $参数2\n");
        writeScript("说", u8"显示 \"说\"\n$结果 <-- 1\n");
        writeScript("参数", u8"显示 $参数1, ~参数2, &参数3\n");
        writeScript("f", u8"$结果 <-- $参数1\n");
        writeScript("文", u8"~结果 <-- \"文\" + ~参数1\n");
        writeScript("集", u8"&结果 <-- {1, 2:$参数1}\n");
        writeScript("构", u8"#结果 <-- ?S测试资料(1)\n");
        writeScript("停", u8"显示 \"停\"\n结束\n显示 \"不到\"\n");
        writeScript("错", u8"显示 \"错\"\n$x <-- 1 / 0\n");
    }
    void TearDown() override
    {
        scriptCallouts.loopPass = nullptr;
        scriptCompiledRuns = true;
        for (const char* name : {"S记", "S改场景贴图", "S显示消息", "S播放视频", "S登记状态技能", "S限制人物数据",
                                 "S加倍", "S变量是否存在", "S大小", "S文", "S区间", "S已有物品数量"})
            systemFunctionMap.erase(name);
        for (const char* name : {"S测试资料", "S角色资料", "S物品资料"})
            structFunctionMap.erase(name);
        constantValues.clear();
        constantCounts.clear();
        for (const char* name : {"S二", "S读", "S钟", "S集", "S所有状态技能"})
            systemVariables.erase(name);
        ++variableGeneration;
        ScriptWorld::TearDown();
    }

    void bindSystemVariables()
    {
        CVELTVariable& word = createVariable("S二", VELT_NUMBER, systemVariables);
        word.bound = true;
        word.address = &boundWord;
        word.width = 2;
        createVariable("S读", VELT_NUMBER, systemVariables).readOnly = true;
        createVariable("S钟", VELT_NUMBER, systemVariables).accessor = countingAccessor;
        CVELTVariable& set = createVariable("S集", VELT_COLLECTION, systemVariables);
        set.bound = true;
        set.address = &boundCollection;
        createVariable("S所有状态技能", VELT_COLLECTION, systemVariables).collection = {{760, 1}, {761, 2}};
        ++variableGeneration;
    }

    // Everything a run may change outside the script files, as at the start.
    void resetWorld()
    {
        resetScriptState();
        constantCounts = {{"真", 1}, {"多", 3}, {"物品旧船桨", 1}, {"技能运气疗伤", 1}, {"角色贺伯", 2}};
        boundWord = 0;
        accessorReads = 0;
        boundCollection = {{1, 1}};
        loopPasses = 0;
    }

    // The output of `runs` runs of a script, with statements compiled or read.
    std::string runAs(bool compiled, const std::string& name, const std::vector<std::string>& arguments, int runs)
    {
        resetWorld();
        scriptCompiledRuns = compiled;
        std::string output;
        for (int i = 0; i < runs; ++i)
            output += run(name, arguments);
        scriptCompiledRuns = true;
        return output;
    }

    // Runs a script by name both ways and expects the same output; returns it.
    std::string expectSameRuns(const std::string& name, const std::vector<std::string>& arguments = {},
                               const std::string& shown = "")
    {
        LogComparedInFull compared; // each way's log with the other's, below
        std::string read = runAs(false, name, arguments, 2);
        std::string compiled = runAs(true, name, arguments, 2);
        EXPECT_TRUE(read == compiled) << "script:\n" << (shown.empty() ? name : shown) << "\nread:\n" << read
                                      << "\ncompiled:\n" << compiled;
        return compiled;
    }

    // Writes a script (UTF-8) and runs it both ways.
    std::string expectSame(const std::string& utf8Text, const std::vector<std::string>& arguments = {})
    {
        writeScript("case", utf8Text);
        return expectSameRuns("case", arguments, utf8Text);
    }
    std::string expectSame(const char8_t* utf8Text) { return expectSame(utf8(utf8Text)); }
    // Each script of a table, named in a failure.
    template <size_t N> void expectEachSame(const char8_t* const (&utf8Texts)[N])
    {
        for (const char8_t* text : utf8Texts) {
            SCOPED_TRACE(utf8(text));
            expectSame(text);
        }
    }

    // What the compiled runs of a script (by its UTF-8 name) kept.
    const VELTCompiledCode* compiledScript(const std::string& utf8Name)
    {
        auto found = parserCache.find(velt_run::toGbk(utf8Name));
        return found == parserCache.end() ? nullptr : found->second->compiledForm();
    }
    const VELTCompiledCode* compiledCase() { return compiledScript("case"); }
};

// ---------------------------------------------------------------- the scripts of the suite

// The UTF-8 string literals of a test source, adjacent literals joined.
std::vector<std::string> literalsOf(const std::string& path)
{
    std::string text = readFileBytes(path);
    std::vector<std::string> found;
    size_t at = 0;
    while ((at = text.find("u8\"", at)) != std::string::npos) {
        std::string value;
        for (;;) {
            at += 3;
            while (at < text.size() && text[at] != '"') {
                if (text[at] == '\\' && at + 1 < text.size()) {
                    char c = text[at + 1];
                    value += c == 'n' ? '\n' : c == 't' ? '\t' : c;
                    at += 2;
                } else {
                    value += text[at++];
                }
            }
            ++at;
            size_t next = at;
            while (next < text.size() && isspace((unsigned char)text[next]))
                ++next;
            if (text.compare(next, 3, "u8\"") != 0)
                break;
            at = next;
        }
        found.push_back(value);
    }
    return found;
}

TEST_F(VeltCompiled, EveryScriptOfTheLanguageTestsRunsAlikeBothWays)
{
    std::set<std::string> scripts;
    for (const char* file : {"velt_language_test.cpp", "script_runner_test.cpp", "velt_variable_test.cpp"})
        for (const std::string& literal : literalsOf(std::string(MIREL_SOURCE_DIR) + "/tests/script/" + file))
            scripts.insert(literal);
    ASSERT_GT(scripts.size(), 150u);
    size_t wholeScripts = 0;
    for (const std::string& script : scripts) {
        expectSame(script);
        const VELTCompiledCode* code = compiledCase();
        if (code && code->script >= 0)
            ++wholeScripts;
    }
    // Most of them compile whole; the rest are the ones with grammar errors.
    EXPECT_GT(wholeScripts, scripts.size() / 3);
}

TEST_F(VeltCompiled, TheDemoScriptsRunAlikeBothWays)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(MIREL_SOURCE_DIR) / "data/demo/velt";
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".velt" || entry.path().filename() == "alias.velt")
            continue;
        std::string name = fs::relative(entry.path(), root).replace_extension().generic_string();
        writeScript(name, readFileBytes(entry.path().string()));
        names.push_back(name);
    }
    ASSERT_GE(names.size(), 5u);
    size_t textBytes = 0, compiledBytes = 0, frameBytes = 0;
    for (const std::string& name : names) {
        for (const std::vector<std::string>& arguments :
             std::vector<std::vector<std::string>>{{}, {"0", "25", "1"}, {"1", "25", "2"}, {"3"}})
            expectSameRuns(name, arguments);
        // What the compiled forms of the last runs cost beside the text.
        auto parser = parserCache.find(velt_run::toGbk(name));
        ASSERT_NE(parser, parserCache.end()) << name;
        if (const VELTCompiledCode* code = parser->second->compiledForm())
            compiledBytes += code->bytes();
        frameBytes += parser->second->frameBytes();
        textBytes += velt_run::toGbk(readFileBytes((root / (name + ".velt")).string())).size();
    }
    // The tree of each statement, and the steps its numbers and rows of number statements run as.
    EXPECT_LE(compiledBytes, 4 * textBytes);
    // The compiled forms with the frames their runs keep.
    EXPECT_LE(compiledBytes + frameBytes, size_t(4) << 20);
    RecordProperty("compiled_bytes", std::to_string(compiledBytes));
    RecordProperty("frame_bytes", std::to_string(frameBytes));
    printf("[ memory   ] %zu demo scripts: compiled %zu bytes, frames %zu bytes, text %zu bytes\n", names.size(),
           compiledBytes, frameBytes, textBytes);
}

// ---------------------------------------------------------------- hand-made cases

TEST_F(VeltCompiled, StatementsOfEveryKindRunAlike)
{
    const char8_t* scripts[] = {
        u8"$a <-- 1\n$a + <-- 2\n$a * <-- 3\n$a - <-- 0.5\n$a / <-- 2\n$a % <-- 2\n显示 $a\n$结果 <-- $a",
        u8"~s <-- \"a\"\n~s + <-- \"b\" + ~s\n~t <-- ?文(~s) + ?S文(3)\n显示 ~s, ~t\n~结果 <-- ~t\n",
        u8"&c <-- {1:2, 3, $a:4}\n",
        u8"&c <-- {1:2, 3}\n&c + <-- {5:1}\n&c - <-- {1}\n&d <-- &c +. {9} *. {9, 3} -. {}\n&d * <-- {9:7}\n"
        u8"显示 &c, &d, $c[3], 3 属于 &c, 4 属于 &c +. {4}\n&结果 <-- &c\n",
        u8"&c <-- ?集(4) +. ?S区间(3)\n显示 &c, ?大小(#c)\n",
        u8"#r <-- ?S测试资料(7)\n显示 #r, $r.甲, ~r.乙, &r.集, ?大小(#r)\n$r.甲 <-- 5\n$r.甲 + <-- 1\n显示 $r.甲\n$r.定 <-- 1\n",
        u8"#r <-- ((?S测试资料(2)))\n#r <-- ?S测试资料(3)\n显示 ?S测试资料(4), $r.性别\n#结果 <-- ?S测试资料(1)\n",
        u8"$i <-- 0\n每当 $i < 5 的时候 {\n  $i + <-- 1\n  如果 $i % 2 = 0 那么 显示 $i 否则 {\n    显示 -$i\n  }\n}\n",
        u8"对每一个 从 1 到 3 之中的 $i {\n  对每一个 {1:10, 2:20} 之中的 ($k):($v) 显示 $i * 100 + $k + $v\n}\n",
        u8"对每一个 从 3 到 1 之中的 $i 显示 $i\n对每一个 从 0 到 1 步长 0.25 之中的 $i 显示 $i\n",
        u8"对每一个 从 1 到 0 步长 1 之中的 $i 显示 $i\n对每一个 {} 之中的 $i 显示 $i\n显示 $i\n",
        u8"显示 1 且 ?说(), 0 且 ?说(), 1 或 ?说(), 0 或 ?说(), !0, !2, -(-3), +4\n",
        u8"显示 2 ** 3 ** 2, 7 % -2, -7 % 2, 7.6 % 2.5, 1 = 1.00005, 1 < 2 < 3, 10 / 4\n",
        u8"显示 @真, @多, @多 + 1\n",
        u8"显示 ?加(1, 2), ?加(?加(1, 1), (3)), ?S加倍(?加(1, 2))\n?参数(1 + 1, \"甲\" + \"乙\", {1:2} +. {3})\n",
        u8"?S记(1, \"x\", {2}, ?S文(1), ?集(2), ?S加倍(4))\n显示 ?S记(), ?S记(?S记(1), 2)\n",
        u8"$x <-- ?构()\n",
        u8"显示 ?构()\n",
        u8"?加(?构(), 1)\n",
        u8"~s <-- ?集(1)\n",
        u8"&s <-- ?文(\"1\")\n",
        u8"$s <-- ?文(\"1\")\n",
        u8"?停()\n显示 \"后\"\n",
        u8"?错()\n显示 \"后\"\n",
        u8"$x <-- 1 以及 ~y <-- \"2\" 以及 &z <-- {3} 以及 #w <-- ?S测试资料(4) 以及 结束\n显示 9\n",
        u8"如果 1 那么 结束\n显示 9\n",
        u8"$S二 <-- 70000\n$S二 <-- -2.5\n显示 $S二\n$S二 + <-- 1\n显示 $S二\n",
        u8"显示 $S钟, $S钟 + $S钟\n$S钟 <-- 5\n$S钟 + <-- 1\n",
        u8"&S集 + <-- {7:8}\n显示 &S集, $S集[7]\n&S集 * <-- {7}\n显示 &S集\n",
        u8"$S读 <-- 1\n",
        u8"$S新 <-- 1\n",
        u8"$G甲 <-- 1\n$L乙 <-- 2\n$G甲 + <-- 1\n$L乙 + <-- $G甲\n显示 $G甲, $L乙\n",
        u8"对每一个 从 70000 到 70001 之中的 $S二 显示 $S二\n",
        u8"对每一个 从 1 到 3 之中的 $S钟 显示 1\n",
        u8"显示 ?S大小(&S所有状态技能), ?S变量是否存在(\"G甲\"), ?S变量是否存在(\"a\")\n$a <-- 1\n显示 ?S变量是否存在(\"a\")\n",
        u8"显示 ?S大小(1)\n",
        u8"显示 ?S加倍()\n",
        u8"#r <-- ?S测试资料(-1)\n",
        u8"$x <-- 1\n#x <-- ?S测试资料(1)\n",
        u8"#r <-- ?S测试资料(1)\n显示 $r.丙\n",
        u8"#r <-- ?S测试资料(1)\n显示 $r.甲.乙\n",
        u8"$r.甲 <-- 1\n",
        u8"$a <-- 1\n~a <-- \"x\"\n",
        u8"&c <-- {1}\n显示 $c[2]\n",
        u8"$n <-- 1\n显示 $n[1]\n",
        u8"显示 ~未知\n",
        u8"显示 &未知\n",
        u8"显示 $未知\n",
        u8"显示 1 属于 &未知\n",
        u8"$n + <-- 1\n",
        u8"~n + <-- \"x\"\n",
        u8"&n + <-- {1}\n显示 &n\n",
        u8"$a <-- 0\n显示 1 / $a\n",
        u8"显示 0 ** 2\n",
        u8"$v <-- -30001\n",
        u8"对每一个 从 1 到 3 步长 0 之中的 $i 显示 1\n",
        u8"对每一个 从 1 到 3 步长 1 之中的 $i:$j 显示 1\n",
        u8"~i <-- \"x\"\n对每一个 从 1 到 3 之中的 $i 显示 1\n",
        u8"对每一个 {1:2} 之中的 $S新 显示 1\n",
        u8"$i <-- 0\n每当 1 的时候 $i + <-- 1\n",
        u8"显示 @未知\n",
        u8"如果 0 那么 显示 @未知\n",
        u8"如果 0 那么 ?不存在()\n",
        u8"如果 1 那么 显示 1 否则 ?不存在()\n",
        u8"显示 0 且 ?不存在(), 1\n",
        u8"如果 0 那么 #r <-- ?加(1)\n",
        u8"如果 0 那么 ?加(?S测试资料(1))\n",
        u8"如果 0 那么 显示 ?S测试资料(?不存在())\n",
        u8"对每一个 从 1 到 2 之中的 $i {\n  结束循环\n  显示 @多, ?不存在()\n}\n",
        u8"对每一个 从 1 到 0 之中的 $i 显示 ?不存在()\n",
        u8"显示 ?S测试资料(?加(1, 2))\n",
        u8"显示 #未知, (1, (2, \"3\")), {}, \"(\"\n",
        u8"显示并换行 1\n显示并换行 \"a\", {1}\n",
        u8"\"如果\" 1 那么 显示 1\n",
        u8"\"显示\" 1\n",
        u8"显示 ?加(1, 2) * 2\n",
        u8"显示 ?大小(#r)\n",
        u8"\n显示 1 显示 2\n{\n显示 3\n}\n",
        u8"显示 1 显示 2\n",
        u8"}\n",
        u8"结束循环\n",
        u8"重新循环\n",
        u8"如果 1 那么 结束循环\n",
        u8"$a <-- 1 以及 显示 2\n",
        u8"显示 $r.甲\n",
        u8"~x <-- \"a\" + 1\n",
        u8"$x <-- ?S文(1)\n",
        u8"~s <-- ?加(1, 2)\n",
        u8"&c <-- ?加(1, 2)\n",
        u8"$i <-- 0\n每当 $i < 3 的时候 {\n  $i + <-- 1\n  如果 $i = 2 那么 重新循环\n  显示 $i\n}\n",
    };
    expectEachSame(scripts);
}

// Chains of numbers and local numbers run as steps: a chain inside another as
// either side, % by a whole literal and by anything else, each error where
// the reader raises it, and a chain too deep for the steps left as a tree.
TEST_F(VeltCompiled, NumberChainsRunAsStepsAlike)
{
    const std::string prelude = utf8(u8"$a <-- 7\n$b <-- -2.5\n$z <-- 0\n");
    const char8_t* cases[] = {
        u8"显示 $a % 3 + ($b * 2 - ($a / 4)) > 1 = 1, $a - $b * ($a + 1) % 4, 2 ** $a - 1\n",
        u8"显示 $b % 2, $a % 2.5, 7.5 % 2, -7.5 % 2, $b % -1, 3000000000 % 7, $a % 3000000000\n",
        u8"显示 $a = 7.00001, $a <> 7, $a >= $b + 9.5, $b <= -2.5, $a < $a, ($a > 1) + ($b > 1)\n",
        u8"$r <-- 1 - (2 - (3 - (4 - (5 - (6 - (7 - (8 - (9 - (10 - $a)))))))))\n显示 $r\n",
        u8"显示 1\n显示 $a % 0\n",
        u8"显示 1 + 2 / ($a - $a)\n",
        u8"显示 $a + $z % ($b + 2.5)\n",
        u8"显示 $z ** 2\n",
        u8"显示 2 * ($a - $未定 * 3)\n",
        u8"显示 $a % 5 + $未定\n",
        u8"显示 $未定 % 5\n",
        u8"$结果 <-- $a * 2 - $b\n如果 $结果 < 1 那么 $结果 <-- 1\n",
        // Variables among the steps: members, S and G names, bound and served
        // numbers, elements of collections, and each way they fail.
        u8"#r <-- ?S测试资料(3)\n显示 $r.甲 * 2 + $r.当前生命 - $a, $r.甲 > $r.性别 + 1\n$s <-- $r.甲 + $r.加当前生命\n显示 $s\n",
        u8"#r <-- ?S测试资料(3)\n显示 $r.甲 + $r.乙\n",
        u8"#r <-- ?S测试资料(3)\n显示 $r.甲 + $r.无此\n",
        u8"$G总 <-- 4\n显示 $G总 * $a + $S二 - $S读, $S钟 + $S钟 * 2\n$t <-- $S钟 - $G总\n显示 $t\n",
        u8"&c <-- {1 : 10, 2 : 20}\n$s <-- $c[1] + $c[$a - 5] * 2\n显示 $s\n$t <-- $c[$a]\n",
        u8"&c <-- {1 : 10}\n显示 $a + $c[3]\n",
        u8"显示 $a + $G无此 * 2\n",
        u8"~w <-- \"x\"\n显示 $a + $w\n",
    };
    for (const char8_t* text : cases) {
        SCOPED_TRACE(utf8(text));
        expectSame(prelude + utf8(text));
    }
    // The forms the cases took: steps, a pair of a local number and a
    // literal, and the deep chain as a tree.
    const VELTCompiledCode* code = nullptr;
    auto count = [&](uint8_t op) {
        return std::count_if(code->nodes.begin(), code->nodes.end(), [&](const VELTNode& n) { return n.op == op; });
    };
    expectSame(prelude + utf8(cases[0]));
    code = compiledCase();
    ASSERT_NE(code, nullptr);
    EXPECT_GT(count(OP_FLAT), 0);
    expectSame(prelude + utf8(cases[1]));
    code = compiledCase();
    ASSERT_NE(code, nullptr);
    EXPECT_GT(count(OP_LOCAL_OP_NUMBER), 0);
    expectSame(prelude + utf8(cases[3]));
    code = compiledCase();
    ASSERT_NE(code, nullptr);
    EXPECT_GT(count(OP_CHAIN), 0);
}

// Rows of number statements run as one sequence of steps: declarations,
// every assignment operator, 如果 with and without 否则 and blocks inside,
// loop bodies of one statement, names of the local table, a called script's
// arguments and result, and each error where the reader raises it.
TEST_F(VeltCompiled, RowsOfNumberStatementsRunAsStepsAlike)
{
    writeScript("行", utf8(u8"$伤 <-- $参数1 * 2 - $参数2\n如果 $伤 < 1 那么 $伤 <-- 1\n"
                           u8"如果 $参数2 > 3 那么 $伤 <-- $伤 / 2 否则 $伤 <-- $伤 + 3\n$结果 <-- $伤 % 1000\n"));
    const char8_t* cases[] = {
        u8"$a <-- 5\n$b <-- $a * 2 - 1\n$a + <-- $b\n$a - <-- 2\n$a * <-- 3\n$a / <-- 4\n$a % <-- 7\n显示 $a, $b\n",
        u8"$a <-- 1\n如果 $a > 0 那么 $b <-- 2 否则 $b <-- 3\n"
        u8"如果 $a < 0 那么 {\n  $c <-- 1\n  $d <-- 2\n} 否则 {\n  如果 $a = 1 那么 $c <-- 5\n  $d <-- $c * 2\n}\n"
        u8"如果 $a - 1 那么 $e <-- 1\n显示 $b, $c, $d\n显示 $e\n",
        u8"$a <-- 1\n$b <-- $a + $未定\n",
        u8"$a <-- 1\n$未定 + <-- 1\n",
        u8"$a <-- 0\n$b <-- 5\n$b / <-- $a\n",
        u8"$a <-- 1\n$a - <-- 40000\n显示 $a\n",
        u8"$a <-- 1\n$b <-- 0\n$a <-- $b - 40000\n$b + <-- $a / 2\n$b + <-- $a / 2\n$a <-- $b + 10000\n显示 $a, $b\n",
        u8"$a <-- 1\n$a <-- 1 / ($a - 1)\n",
        u8"$L甲 <-- 2\n$L甲 * <-- 3\n$L乙 <-- $L甲 + 1\n显示 $L甲, $L乙\n",
        u8"~a <-- \"x\"\n$b <-- 1\n$a <-- 1\n",
        u8"$b <-- 1\n$b <-- 2\n",
        u8"$s <-- 0\n对每一个 从 1 到 5 之中的 $i $s + <-- $i * $i\n$j <-- 0\n每当 $j < 3 的时候 $j + <-- 1\n"
        u8"显示 $s, $j\n",
        u8"$s <-- 0\n对每一个 从 1 到 4 之中的 $i {\n  $s + <-- ?行($i, $i % 5)\n  $t <-- $s % 3\n}\n显示 $s, $t, ?行(0, 9)\n",
        u8"$a <-- ?加(1, 2)\n$a + <-- ?加($a, 1)\n$b + <-- ?加($a, 1)\n",
        u8"$a <-- ?加(1, 2)\n$c <-- ?大小(#r)\n",
        u8"$a <-- 0\n如果 $a 那么 {\n  $b <-- ?不存在(1)\n  $c <-- 2\n}\n显示 1\n",
        u8"$a <-- 0\n如果 $a 那么 每当 $a < 1 的时候 $b <-- ?不存在(1)\n显示 1\n",
        u8"$a <-- ?不存在(1)\n",
    };
    expectEachSame(cases);
    expectSame(cases[0]);
    const VELTCompiledCode* code = compiledCase();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(std::count_if(code->nodes.begin(), code->nodes.end(), [](const VELTNode& n) { return n.op == OP_STEPS; }),
              1);
}

TEST_F(VeltCompiled, CleanScriptsRunCompiledWholeAndBrokenOnesStatementByStatement)
{
    expectSame(u8"$a <-- 1\n如果 $a = 1 那么 {\n  显示 ?加($a, 1)\n}\n");
    const VELTCompiledCode* code = compiledCase();
    ASSERT_NE(code, nullptr);
    EXPECT_GE(code->script, 0);
    // A grammar error at the end leaves the script to the reader, which runs
    // the statements before it compiled.
    std::string output = expectSame(u8"$a <-- 1\n对每一个 从 1 到 3 之中的 $i $a + <-- $i\n显示 $a\n)\n");
    EXPECT_NE(output.find("7 "), std::string::npos);
    code = compiledCase();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->script, STATEMENT_READ);
    EXPECT_EQ(code->statements.size(), 3u);
    // A compiled script costs a few times its text (its tree, and the steps
    // of its rows of number statements).
    std::string text = velt_run::toGbk(utf8(u8"$s <-- 0\n对每一个 从 1 到 10 之中的 $i {\n  如果 $i % 2 = 0 那么 {\n"
                                            u8"    $s + <-- $i * 2\n  } 否则 {\n    $s - <-- 1\n  }\n}\n"
                                            u8"显示 $s, ?加($s, 1)\n$结果 <-- $s\n"));
    CVELTParser parser;
    captureOutput([&] { runScriptText(parser, text.c_str(), nullptr, false); });
    ASSERT_NE(parser.compiledForm(), nullptr);
    EXPECT_GE(parser.compiledForm()->script, 0);
    EXPECT_LE(parser.compiledForm()->bytes(), 8 * text.size());
}

// ---------------------------------------------------------------- errors at every position

// Statements written with a blank between tokens, so that each can be left
// out, doubled or replaced one token at a time.
const char8_t* const kStatements[] = {
    u8"$b <-- $a % 3 + ( $a * 2 - ( $a / 4 ) ) > 1 = $a - 2 ** $a % 5",
    u8"显示 ?说 ( ) , 1 + 2 * $a , ~s + \"y\" , &x , #r",
    u8"$a <-- ?加 ( $a , 2 ) * ( 3 - 1 ) / $a",
    u8"$a + <-- ?S记 ( $a , ~s , &x ) % 5",
    u8"~s + <-- ~s + ?文 ( ~s ) + \"z\"",
    u8"&x + <-- { 1 : 2 , $a : ?加 ( 1 , 1 ) } +. &x *. { 1 , 2 }",
    u8"#r <-- ( ?S测试资料 ( $a ) )",
    u8"$r.甲 <-- $r.甲 + 1 以及 ~r.乙 <-- \"坏\" 以及 结束",
    u8"如果 $a > 0 且 ?说 ( ) = 1 那么 { \n 显示 1 \n } 否则 显示 2",
    u8"对每一个 从 1 到 $a 步长 1 之中的 ( $i ) { \n 如果 $i = 2 那么 重新循环 \n 显示 $i \n }",
    u8"对每一个 &x 之中的 $k : $v 显示 $k , $v , $x [ $k ]",
    u8"每当 $a < 4 的时候 { \n $a + <-- 1 \n 显示 $a 属于 &x , @多 \n }",
    u8"显示 ?S测试资料 ( 1 ) , ?大小 ( #r ) , - ! 0 , ( 1 , \"2\" )",
};

TEST_F(VeltCompiled, ErrorsAtEveryPositionOfAStatementAreRaisedAlike)
{
    const std::string prelude = utf8(u8"$a <-- 2\n~s <-- \"x\"\n&x <-- {1:2, 2:3}\n#r <-- ?S测试资料(1)\n");
    const std::string after = utf8(u8"\n显示 \"后\", $a\n");
    const std::string strays[] = {")", utf8(u8"那么"), ",", "$"};
    for (const char8_t* statement : kStatements) {
        std::vector<std::string> tokens;
        std::string text = utf8(statement);
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            tokens.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        auto join = [&](size_t skip, const std::string& insert, bool replace) {
            std::string out;
            for (size_t i = 0; i < tokens.size(); ++i) {
                if (i == skip && !insert.empty())
                    out += insert + " ";
                if (i == skip && replace)
                    continue;
                out += tokens[i] + " ";
            }
            return out;
        };
        expectSame(prelude + text + after);
        // The statement inside a loop, so that it runs as part of a compiled body too.
        expectSame(prelude + utf8(u8"对每一个 从 1 到 2 之中的 $第 {\n") + text + "\n}" + after);
        for (size_t i = 0; i < tokens.size(); ++i) {
            expectSame(prelude + join(i, "", true) + after);
            expectSame(prelude + join(i, tokens[i], false) + after);
            for (const std::string& stray : strays)
                expectSame(prelude + join(i, stray, true) + after);
        }
    }
}

// ---------------------------------------------------------------- loops and their signals

TEST_F(VeltCompiled, LoopsLeftBySignalsAtEveryDepthRunAlike)
{
    const std::string loops[] = {
        utf8(u8"对每一个 从 1 到 3 之中的 $i%d {\n"),
        utf8(u8"对每一个 {1, 2, 3} 之中的 $i%d {\n"),
        utf8(u8"$i%d <-- 0\n每当 $i%d < 3 的时候 {\n$i%d + <-- 1\n"),
    };
    const std::string signals[] = {utf8(u8"结束循环"), utf8(u8"重新循环"), utf8(u8"结束")};
    auto numbered = [](const std::string& pattern, int depth) {
        std::string out = pattern;
        for (size_t at; (at = out.find("%d")) != std::string::npos;)
            out.replace(at, 2, std::to_string(depth));
        return out;
    };
    for (int depth = 1; depth <= 3; ++depth) {
        for (int kinds = 0; kinds < 27; ++kinds) {
            int kind[3] = {kinds % 3, kinds / 3 % 3, kinds / 9};
            if (depth < 3 && kind[2] != 0)
                continue;
            if (depth < 2 && kind[1] != 0)
                continue;
            for (int at = 1; at <= depth; ++at) {
                for (const std::string& signal : signals) {
                    std::string script;
                    for (int d = 1; d <= depth; ++d) {
                        script += numbered(loops[kind[d - 1]], d);
                        if (d == at)
                            script += numbered(utf8(u8"如果 $i%d = 2 那么 ") + signal + "\n", d);
                        script += numbered(utf8(u8"显示 $i%d\n"), d);
                    }
                    for (int d = depth; d >= 1; --d)
                        script += utf8(u8"}\n显示 \"出\"\n");
                    expectSame(script);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- generated programs

// Random programs over a few variables of each kind: mostly valid, some with
// wrong types, missing variables or a damaged token.
class ProgramMaker {
public:
    explicit ProgramMaker(uint32_t seed) : random_(seed) {}

    std::string program()
    {
        std::string out = utf8(u8"$a <-- 1\n$b <-- 2\n~s <-- \"s\"\n&x <-- {1:1, 2:4}\n");
        int count = pick(3, 8);
        for (int i = 0; i < count; ++i)
            out += statement(0) + "\n";
        if (chance(4))
            out = damage(out);
        return out + utf8(u8"显示 $a, $b, ~s, &x\n$结果 <-- $a\n");
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int in) { return pick(1, in) == 1; }
    std::string of(std::initializer_list<const char8_t*> choices)
    {
        auto it = choices.begin() + pick(0, int(choices.size()) - 1);
        return utf8(*it);
    }

    std::string number(int depth)
    {
        if (depth > 2)
            return of({u8"1", u8"2", u8"$a", u8"$b", u8"0.5"});
        switch (pick(0, 11)) {
        case 0: return std::to_string(pick(0, 9));
        case 1: return of({u8"$a", u8"$b", u8"$c", u8"$G计", u8"$L计"});
        case 2: return "(" + number(depth + 1) + ")";
        case 3: return of({u8"-", u8"+", u8"!"}) + number(depth + 1);
        case 4:
            return number(depth + 1) +
                   of({u8" + ", u8" - ", u8" * ", u8" / ", u8" % ", u8" ** ", u8" = ", u8" != ", u8" < ", u8" >= "}) +
                   number(depth + 1);
        case 5: return number(depth + 1) + of({u8" 且 ", u8" 或 "}) + number(depth + 1);
        case 6: return "$x[" + number(depth + 1) + "]";
        case 7: return of({u8"@真", u8"@多"});
        case 8: return utf8(u8"?加(") + number(depth + 1) + ", " + number(depth + 1) + ")";
        case 9: return utf8(u8"?S加倍(") + number(depth + 1) + ")";
        case 10: return number(depth + 1) + utf8(u8" 属于 ") + collection(depth + 1);
        default: return of({u8"$r.甲", u8"?大小(#r)", u8"?S记($a)"});
        }
    }
    std::string text(int depth)
    {
        if (depth > 2)
            return of({u8"\"t\"", u8"~s"});
        switch (pick(0, 3)) {
        case 0: return of({u8"\"甲\"", u8"~s", u8"~t", u8"~r.乙"});
        case 1: return text(depth + 1) + " + " + text(depth + 1);
        case 2: return utf8(u8"?S文(") + number(depth + 1) + ")";
        default: return "(" + text(depth + 1) + ")";
        }
    }
    std::string collection(int depth)
    {
        if (depth > 2)
            return of({u8"&x", u8"{1}"});
        switch (pick(0, 4)) {
        case 0: return of({u8"&x", u8"&y", u8"{}"});
        case 1: return "{" + number(depth + 1) + ":" + number(depth + 1) + ", " + number(depth + 1) + "}";
        case 2: return collection(depth + 1) + of({u8" +. ", u8" -. ", u8" *. "}) + collection(depth + 1);
        case 3: return utf8(u8"?S区间(") + number(depth + 1) + ")";
        default: return "(" + collection(depth + 1) + ")";
        }
    }
    std::string block(int depth)
    {
        if (chance(2))
            return statement(depth + 1);
        std::string out = "{\n";
        int count = pick(1, 3);
        for (int i = 0; i < count; ++i)
            out += statement(depth + 1) + "\n";
        return out + "}";
    }
    std::string statement(int depth)
    {
        int kinds = depth > 2 ? 6 : 11;
        switch (pick(0, kinds)) {
        case 0: return of({u8"$a", u8"$b", u8"$c", u8"$G计", u8"$L计"}) +
                       of({u8" <-- ", u8" + <-- ", u8" - <-- ", u8" * <-- ", u8" / <-- ", u8" % <-- "}) + number(0);
        case 1: return of({u8"~s", u8"~t"}) + of({u8" <-- ", u8" + <-- "}) + text(0);
        case 2: return of({u8"&x", u8"&y"}) + of({u8" <-- ", u8" + <-- ", u8" - <-- ", u8" * <-- "}) + collection(0);
        case 3: return utf8(u8"显示 ") + number(0) + ", " + text(0) + ", " + collection(0);
        case 4: return utf8(u8"#r <-- ?S测试资料(") + number(1) + ")";
        case 5: return utf8(u8"?S记(") + number(1) + ", " + text(1) + ")";
        case 6: return of({u8"如果 $a > 3 那么 结束循环", u8"如果 $b = 2 那么 重新循环", u8"$r.甲 <-- $a",
                           u8"如果 $a > 50 那么 结束"});
        case 7: return utf8(u8"如果 ") + number(0) + utf8(u8" 那么 ") + block(depth) +
                       (chance(2) ? utf8(u8" 否则 ") + block(depth) : std::string());
        case 8: return utf8(u8"对每一个 从 ") + number(1) + utf8(u8" 到 ") + number(1) + utf8(u8" 之中的 $i") +
                       std::to_string(depth) + " " + block(depth);
        case 9: return utf8(u8"对每一个 ") + collection(1) + utf8(u8" 之中的 $k") + std::to_string(depth) + ":$v " +
                       block(depth);
        default: {
            std::string counter = "$w" + std::to_string(depth);
            return counter + utf8(u8" <-- 0\n每当 ") + counter + " < " + number(1) + utf8(u8" 的时候 {\n") + counter +
                   utf8(u8" + <-- 1\n") + statement(depth + 1) + "\n}";
        }
        }
    }
    // Drops, doubles or replaces one blank-separated piece of the program.
    std::string damage(const std::string& program)
    {
        std::vector<size_t> blanks;
        for (size_t i = 0; i < program.size(); ++i)
            if (program[i] == ' ')
                blanks.push_back(i);
        if (blanks.size() < 2)
            return program;
        size_t i = size_t(pick(0, int(blanks.size()) - 2));
        size_t start = blanks[i] + 1, end = blanks[i + 1];
        std::string piece = program.substr(start, end - start);
        switch (pick(0, 2)) {
        case 0: return program.substr(0, start) + program.substr(end + 1);
        case 1: return program.substr(0, start) + piece + " " + program.substr(start);
        default: return program.substr(0, start) + of({u8")", u8"}", u8"那么", u8"\"", u8"'x"}) + program.substr(end);
        }
    }

    std::mt19937 random_;
};

TEST_F(VeltCompiled, GeneratedProgramsRunAlikeBothWays)
{
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        ProgramMaker maker(seed);
        std::string program = maker.program();
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectSame(program);
    }
}

// ---------------------------------------------------------------- what a run keeps

TEST_F(VeltCompiled, AScriptChangedOnDiskAfterItsFirstRunRunsAsBefore)
{
    for (bool compiled : {false, true}) {
        resetWorld();
        scriptCompiledRuns = compiled;
        writeScript("case", u8"$L次 + <-- 0\n显示 ?S记($L次)\n$L次 <-- $L次 + 1\n");
        // The local variable does not exist on the first run: an error, then the second run.
        ExpectLogged undefined("变量 L次 未定义。");
        std::string first = run("case");
        writeScript("case", u8"显示 \"新\"\n");
        std::string second = run("case");
        EXPECT_EQ(first, second) << compiled;
        EXPECT_EQ(second.find(utf8(u8"新")), std::string::npos);
        scriptCompiledRuns = true;
    }
    std::string output = expectSame(u8"$L次 <-- ?S大小(\"abc\")\n$L次 + <-- 1\n显示 $L次\n$结果 <-- $L次\n");
    EXPECT_NE(output.find(utf8(u8"4 结果: 数值 4\n")), std::string::npos) << output;
}

TEST_F(VeltCompiled, AliasesReadAgainChangeWhatACallRunsAlike)
{
    writeScript("甲", u8"$结果 <-- 1\n");
    writeScript("乙", u8"$结果 <-- 2\n");
    writeScript("case", u8"显示 ?别名()\n");
    ExpectLogged unknown("函数 别名 不存在。"); // once the alias file names none
    std::string outputs[2];
    for (bool compiled : {false, true}) {
        resetWorld();
        scriptCompiledRuns = compiled;
        std::string& output = outputs[compiled];
        folder_.write("velt/alias.velt", velt_run::toGbk(utf8(u8"甲 别名\n")));
        output += run("case");
        folder_.write("velt/alias.velt", velt_run::toGbk(utf8(u8"乙 别名\n")));
        output += run("case");
        loadAliasFile();
        output += run("case");
        folder_.write("velt/alias.velt", "");
        loadAliasFile();
        output += run("case");
        scriptCompiledRuns = true;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[1], utf8(u8"1 结果: 数值 0\n1 结果: 数值 0\n2 结果: 数值 0\n"
                               u8"语法错误(#4101)：脚本 case.velt 行1 列13：函数 别名 不存在。\n"
                               u8"exception: 4096 语法错误(#4101)：脚本 case.velt 行1 列13。\n"));
}

// A system function of any number of arguments: the sum of its numbers,
// as a whole variable when there are two (the next call at the same depth
// must see only its own arguments).
VELTSystemResult sumArguments(CVELTParser& parser, VELTArguments arguments)
{
    double sum = 0;
    for (const CVELTVariable& value : arguments)
        sum += value.type == VELT_NUMBER ? parser.getNumber(value) : 0;
    if (arguments.size() == 2)
        return CVELTVariable::makeNumber("结果", sum);
    return sum;
}

TEST_F(VeltCompiled, CallsWithNumberArgumentsRunAlike)
{
    systemFunctionMap["S改参"] = {sumArguments, -1};
    writeScript("四", u8"$伤 <-- $参数1 * 2 - $参数2\n如果 $伤 < 1 那么 $伤 <-- 1\n"
                      u8"如果 $参数4 > 3 那么 $伤 <-- $伤 / 2 否则 $伤 <-- $伤 + $参数3 * 3\n$结果 <-- $伤 % 1000\n");
    writeScript("九", u8"$结果 <-- $参数1 + $参数9\n");
    writeScript("自", u8"$结果 <-- ?自($参数1)\n");
    writeScript("坏", u8"$结果 <-- $参数1\n显示 1 显示 2\n");
    writeScript("跳", u8"$结果 <-- $参数1\n结束循环\n");
    writeScript("终", u8"$结果 <-- $参数1\n结束\n$结果 <-- 0\n");
    writeScript("零", u8"$结果 <-- $参数1 / $参数2\n");
    writeScript("无", u8"显示 $参数1, $参数2\n");
    const char8_t* scripts[] = {
        u8"$s <-- 0\n对每一个 从 1 到 40 之中的 $i {\n  $s + <-- ?四($i % 50 + 10, $i % 30, $i % 7, $i % 5)\n}\n显示 $s\n",
        u8"显示 ?四(1, 2, 3, 4), ?四(1, 2, 3), ?四(1, 2, 3, 4, 5), ?四()\n",
        u8"显示 ?九(1, 2, 3, 4, 5, 6, 7, 8, 9), ?九(1, 2, 3, 4, 5, 6, 7, 8)\n",
        u8"显示 ?加(?加(1, 2), ?加(3, ?加(4, 5)))\n",
        u8"显示 ?自(1)\n",
        u8"显示 ?坏(3), ?坏(4)\n",
        u8"显示 ?跳(3), ?终(4)\n",
        u8"显示 ?零(1, 2)\n显示 ?零(1, 0)\n",
        u8"显示 ?无(1, 2)\n显示 ?无(3)\n",
        u8"显示 ?文(1), ?集(2)\n",
        u8"$x <-- ?文(1)\n",
        u8"$x <-- ?构(1)\n",
        u8"显示 ?S加倍(2), ?S加倍(), ?S加倍(1, 2)\n",
        u8"显示 ?S加倍(1)\n显示 ?S加倍(1, 2)\n",
        u8"显示 ?S加倍(?S加倍(?S加倍(1)))\n",
        u8"显示 ?S改参(1, 2), ?S改参(3, 4), ?S改参(5), ?S改参(6, 7, 8), ?S改参()\n",
        u8"对每一个 从 1 到 3 之中的 $i 显示 ?S改参($i, $i), ?S记($i, 2)\n",
    };
    expectEachSame(scripts);
    systemFunctionMap.erase("S改参");
}

// Shows the arguments as the function sees them (names in order, values).
VELTSystemResult showArguments(CVELTParser&, VELTArguments arguments)
{
    for (const CVELTVariable& argument : arguments)
        writeLog("%s=%g ", argument.name.c_str(), argument.number);
    return double(arguments.size());
}

TEST_F(VeltCompiled, ASystemFunctionSeesExactlyItsOwnArgumentsUnderTheirNames)
{
    // Calls at the same depth one after another, with more and fewer
    // arguments than the call before: none sees another's.
    systemFunctionMap["S换名"] = {showArguments, -1};
    std::string output = expectSame(u8"显示 ?S换名(1, 2)\n显示 ?S换名(3, 4)\n显示 ?S换名(5)\n"
                                    u8"显示 ?S换名(6, 7, 8)\n显示 ?S换名()\n显示 ?S换名(9, 10)\n");
    systemFunctionMap.erase("S换名");
    for (const char8_t* seen : {u8"参数1=3 参数2=4 2", u8"参数1=5 1", u8"参数1=6 参数2=7 参数3=8 3",
                                u8"参数1=9 参数2=10 2"})
        EXPECT_NE(output.find(utf8(seen)), std::string::npos) << utf8(seen) << "\n" << output;
}

TEST_F(VeltCompiled, CallsEndingThroughEveryWayOutRunAlike)
{
    // Each callee ends one way: its last statement, 结束, 结束循环, 重新循环
    // outside a loop, an error, or a refusal of a script already running
    // (itself or a caller further up).  The caller then reads its own
    // variables and the callee's result, and runs the callee again.
    writeScript("末", u8"$甲 <-- $参数1\n$结果 <-- $甲 * 2\n");
    writeScript("止", u8"$甲 <-- $参数1\n$结果 <-- 3\n结束\n$结果 <-- 4\n");
    writeScript("离", u8"$结果 <-- $参数1\n对每一个 从 1 到 3 之中的 $k {\n  如果 $k = 2 那么 结束循环\n}\n结束循环\n");
    writeScript("再", u8"$结果 <-- $参数1\n重新循环\n$结果 <-- 0\n");
    writeScript("误", u8"$结果 <-- $参数1\n$甲 <-- $参数1 / 0\n");
    writeScript("回", u8"$结果 <-- ?往($参数1)\n");
    writeScript("往", u8"$结果 <-- ?回($参数1) + 1\n");
    writeScript("文回", u8"~结果 <-- ~参数1 + ?文往(~参数1)\n");
    writeScript("文往", u8"~结果 <-- ?文回(~参数1)\n");
    const char8_t* bodies[] = {
        u8"$甲 <-- 7\n显示 ?%s(1), $甲\n显示 ?%s(2) + ?%s(3), $甲\n",
        u8"$甲 <-- 7\n对每一个 从 1 到 3 之中的 $i {\n  $甲 + <-- ?%s($i)\n  显示 $甲\n}\n显示 ?%s(0), ?%s(9)\n",
        u8"每当 1 的时候 {\n  ?%s(1)\n  结束循环\n}\n显示 ?%s(5)\n?%s(6)\n",
        u8"$x <-- 0\n如果 ?%s(1) > 0 那么 $x <-- ?%s(2) 否则 $x <-- ?%s(3)\n显示 $x\n",
        u8"~a <-- \"前\"\n显示 ?%s(\"a\"), ?%s(4), ?%s(~a)\n",
    };
    for (const char8_t* callee : {u8"末", u8"止", u8"离", u8"再", u8"误", u8"回", u8"往", u8"文回"}) {
        for (const char8_t* body : bodies) {
            std::string text = utf8(body);
            std::string name = utf8(callee);
            for (size_t at; (at = text.find("%s")) != std::string::npos;)
                text.replace(at, 2, name);
            SCOPED_TRACE(text);
            expectSame(text);
        }
    }
    // A callee already running, reached through arguments of every kind.
    std::string refused = expectSame(u8"显示 ?文回(\"x\")\n显示 ?回(1)\n");
    EXPECT_NE(refused.find(utf8(u8"脚本 文回 正在运行")), std::string::npos) << refused;
    expectSame(u8"显示 ?加(?回(1), ?往(2))\n显示 ?S加倍(?回(3))\n");
}

TEST_F(VeltCompiled, AScriptEndingInAFormulaGivesWhatItsAssignmentWould)
{
    // A script whose last statement is "$结果 <-- number", called for a
    // number, hands the value back without declaring 结果 unless something
    // declared it before.  Each callee differs in what comes first or how the
    // formula ends, some only from the third or fourth call on, when calls
    // for a number take the compiled callee straight away.  The caller reads
    // its own 结果 after each call.
    writeScript("式", u8"$结果 <-- $参数1 * 2 - 1\n");
    writeScript("式前", u8"$甲 <-- $参数1 + 1\n如果 $甲 > 3 那么 $甲 <-- 3\n$结果 <-- $甲 * 10\n");
    writeScript("式再", u8"$结果 <-- 1\n$结果 <-- $结果 + $参数1\n");
    writeScript("式文", u8"如果 $参数1 = 4 那么 ~结果 <-- \"文\"\n$结果 <-- $参数1\n");
    writeScript("式止", u8"如果 $参数1 > 2 那么 结束\n$结果 <-- $参数1\n");
    writeScript("式离", u8"如果 $参数1 > 2 那么 结束循环\n$结果 <-- $参数1\n");
    writeScript("式见", u8"$结果 <-- ?S变量是否存在(\"结果\") * 100 + $参数1\n");
    writeScript("式误", u8"$结果 <-- $参数1 / ($参数1 - 3)\n");
    writeScript("式空", u8"$结果 <-- ?式空空($参数1)\n");
    writeScript("式空空", u8"显示 $参数1\n");
    writeScript("式低", u8"$结果 <-- $参数1 * -15000\n"); // from the third call on below what the assignment warns of
    for (const char8_t* callee :
         {u8"式", u8"式前", u8"式再", u8"式文", u8"式止", u8"式离", u8"式见", u8"式误", u8"式空", u8"式低"}) {
        std::string name = utf8(callee);
        std::string text = "?" + name + utf8(u8"(1)\n$t <-- ?") + name + "(2) + ?" + name +
                           utf8(u8"(1)\n显示 $t\n$结果 <-- 5\n对每一个 从 1 到 4 之中的 $i {\n  $s <-- ?") + name +
                           utf8(u8"($i)\n  显示 $s, $结果\n}\n");
        SCOPED_TRACE(text);
        expectSame(text);
        const VELTCompiledCode* code = compiledScript(name);
        ASSERT_NE(code, nullptr);
        EXPECT_GE(code->formula, 0);
        for (const auto& [recordName, record] : parserCache.at(velt_run::toGbk(name))->runTable)
            EXPECT_TRUE(record.unused) << recordName;
    }
    // Not a formula: another operator, a statement after it, a name of another table.
    for (const char8_t* text : {u8"$结果 <-- 1\n$结果 + <-- $参数1\n", u8"$结果 <-- $参数1\n显示 1\n",
                                u8"$G结果 <-- $参数1\n"}) {
        writeScript("非式", text);
        expectSame(u8"显示 ?非式(1), ?非式(2)\n");
        const VELTCompiledCode* code = compiledScript(utf8(u8"非式"));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->formula, -1) << utf8(text);
    }
}

TEST_F(VeltCompiled, AScriptCalledAgainStartsWithoutTheVariablesOfItsLastRun)
{
    // The callee shows which of its variables exist when it starts, declares
    // one of every kind and leaves the way its first argument names: 1 its
    // end, 2 结束, 3 结束循环 outside a loop, 4 结束 inside a loop, 5 its end
    // after a loop, 6 an error.  Every next call must find none of them.
    writeScript("帧", u8"显示 ?S变量是否存在(\"甲\"), ?S变量是否存在(\"乙\"), ?S变量是否存在(\"丙\"), "
                      u8"?S变量是否存在(\"丁\"), ?S变量是否存在(\"结果\"), ?S变量是否存在(\"参数2\")\n"
                      u8"$甲 <-- $参数1\n~乙 <-- \"乙\"\n&丙 <-- {1:$参数1}\n#丁 <-- ?S测试资料(1)\n"
                      u8"如果 $参数1 = 2 那么 结束\n如果 $参数1 = 3 那么 结束循环\n如果 $参数1 = 6 那么 $甲 <-- 1 / 0\n"
                      u8"对每一个 从 1 到 2 之中的 $k {\n  如果 $参数1 = 4 那么 结束\n}\n$结果 <-- $甲 + ?大小(#丁)\n");
    const char8_t* scripts[] = {
        // number arguments, the call's own path; the error ends the caller too
        u8"对每一个 从 1 到 6 之中的 $i 显示 ?帧($i), $i\n",
        // arguments of other kinds between number calls
        u8"对每一个 从 1 到 6 之中的 $i 显示 ?帧($i, \"文\"), ?帧($i), ?帧($i, {1}), ?帧($i)\n",
        u8"显示 ?帧(?加(1, 0)), ?帧(?帧(5)), ?帧(?文(\"a\"))\n",
        // a text result moved out between number calls
        u8"显示 ?文(\"a\"), ?帧(1), ?文(\"b\"), ?帧(5)\n",
        // what the caller sees of its own variables after each way out
        u8"$甲 <-- 9\n~乙 <-- \"外\"\n显示 ?帧(1), $甲, ~乙, ?帧(2), ?帧(3), ?帧(4), $甲, ~乙\n"
        u8"显示 ?S变量是否存在(\"丙\"), ?S变量是否存在(\"结果\"), ?帧(6), $甲\n",
        u8"对每一个 从 1 到 3 之中的 $甲 {\n  $乙 <-- ?帧($甲 + 2)\n  显示 $甲, $乙\n}\n",
    };
    for (const char8_t* script : scripts) {
        SCOPED_TRACE(utf8(script));
        std::string output = expectSame(script);
        EXPECT_EQ(output.find(utf8(u8"已经存在")), std::string::npos) << output;
        if (script == scripts[0]) {
            // Each of the six calls of each run starts with no variable.
            size_t starts = 0;
            for (size_t at = 0; (at = output.find("0 0 0 0 0 0 ", at)) != std::string::npos; at += 12)
                ++starts;
            EXPECT_EQ(starts, 12u) << output;
        }
    }
    // A run ended by an error holds none of its variables (nor their values) after it.
    expectSame(u8"显示 ?帧(1), ?帧(6)\n");
    auto callee = parserCache.find(velt_run::toGbk(utf8(u8"帧")));
    ASSERT_NE(callee, parserCache.end());
    for (const auto& [name, record] : callee->second->runTable) {
        EXPECT_TRUE(record.unused) << name;
        EXPECT_TRUE(record.string.empty() && record.collection.empty() && !record.members) << name;
    }
}

// Changes the function table while it runs: adds functions until the table
// grows (it rehashes), removes itself and puts itself back, then returns its
// argument doubled.
VELTSystemResult reshapeFunctionTable(CVELTParser& parser, VELTArguments arguments)
{
    double value = parser.getNumber(arguments[0]);
    auto self = systemFunctionMap.at("S改表");
    systemFunctionMap.erase("S改表");
    for (int i = 0; i < 64; ++i)
        systemFunctionMap["S临时" + std::to_string(i)] = {doubleIt, 1};
    if (value > 2)
        systemFunctionMap["S加倍"] = {sizeOf, 1}; // replaced while the caller runs
    for (int i = 0; i < 64; ++i)
        systemFunctionMap.erase("S临时" + std::to_string(i));
    systemFunctionMap["S改表"] = self;
    return 2 * value;
}

TEST_F(VeltCompiled, ASystemFunctionThatChangesTheFunctionTableWhileItRunsRunsAlike)
{
    const char8_t* scripts[] = {
        u8"对每一个 从 1 到 4 之中的 $i 显示 ?S改表($i), ?S加倍($i)\n",
        u8"显示 ?S改表(?S改表(1))\n显示 ?S加倍(1)\n",
        u8"$s <-- 0\n对每一个 从 1 到 4 之中的 $i {\n  $s + <-- ?S改表($i) + ?加($i, ?S改表(1))\n}\n显示 $s\n",
    };
    for (const char8_t* script : scripts) {
        SCOPED_TRACE(utf8(script));
        // Each way starts from the same table.
        LogComparedInFull compared;
        std::string outputs[2];
        for (bool compiled : {false, true}) {
            systemFunctionMap["S改表"] = {reshapeFunctionTable, 1};
            systemFunctionMap["S加倍"] = {doubleIt, 1};
            writeScript("case", script);
            outputs[compiled] = runAs(compiled, "case", {}, 2);
        }
        EXPECT_EQ(outputs[0], outputs[1]);
        // Nothing was found missing; S加倍 replaced in a run answers as it is now.
        EXPECT_EQ(outputs[1].find("#410"), std::string::npos) << outputs[1];
        if (script == scripts[0]) {
            EXPECT_NE(outputs[1].find(utf8(u8"2 2 4 4 6 语法错误(#4110)")), std::string::npos) << outputs[1];
        }
    }
    systemFunctionMap.erase("S改表");
    systemFunctionMap["S加倍"] = {doubleIt, 1};
}

// Removes S加倍 from the function table while the caller runs.
VELTSystemResult removeDoubling(CVELTParser&, VELTArguments)
{
    systemFunctionMap.erase("S加倍");
    return 0.0;
}

TEST_F(VeltCompiled, ACallSiteFindsASystemFunctionRemovedWhileItsScriptRunsMissing)
{
    // The same call site runs before and after the removal.
    writeScript("case", u8"对每一个 从 1 到 2 之中的 $i 显示 ?S加倍($i), ?S删除()\n");
    LogComparedInFull compared;
    std::string outputs[2];
    for (bool compiled : {false, true}) {
        systemFunctionMap["S删除"] = {removeDoubling, 0};
        systemFunctionMap["S加倍"] = {doubleIt, 1};
        outputs[compiled] = runAs(compiled, "case", {}, 2);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_NE(outputs[1].find("2 0"), std::string::npos) << outputs[1];
    EXPECT_NE(outputs[1].find("#4102"), std::string::npos) << outputs[1];
    systemFunctionMap.erase("S删除");
    systemFunctionMap["S加倍"] = {doubleIt, 1};
}

TEST(VeltSystemFunctionMap, EveryChangeRaisesTheGenerationAndReadingDoesNot)
{
    VELTSystemFunctionMap map;
    uint64_t last = map.generation();
    auto changed = [&]() {
        bool moved = map.generation() != last;
        last = map.generation();
        return moved;
    };
    map["S甲"] = {doubleIt, 1};
    EXPECT_TRUE(changed());
    map["S甲"] = {sizeOf, 1}; // replaced in place
    EXPECT_TRUE(changed());
    EXPECT_EQ(map.count("S甲"), 1u);
    EXPECT_EQ(map.at("S甲").handler, &sizeOf);
    EXPECT_NE(map.find("S甲"), map.end());
    EXPECT_EQ(map.size(), 1u);
    EXPECT_FALSE(changed());
    map.erase("S乙"); // nothing to erase still counts
    EXPECT_TRUE(changed());
    map.erase("S甲");
    EXPECT_TRUE(changed());
    map.clear();
    EXPECT_TRUE(changed());
    EXPECT_NE(map.generation(), 0u); // a call site that found nothing yet looks
}

TEST_F(VeltCompiled, ASystemFunctionReplacedOrRemovedBetweenRunsIsCalledAsItIsNow)
{
    writeScript("case", u8"显示 ?S加倍(3)\n");
    LogComparedInFull compared; // the two ways' logs with each other, below
    std::string outputs[2];
    for (bool compiled : {false, true}) {
        resetWorld();
        scriptCompiledRuns = compiled;
        std::string& output = outputs[compiled];
        output += run("case");
        systemFunctionMap["S加倍"] = {sizeOf, 1};
        output += run("case");
        systemFunctionMap["S加倍"] = {doubleIt, 2};
        output += run("case");
        systemFunctionMap.erase("S加倍");
        output += run("case");
        systemFunctionMap["S加倍"] = {doubleIt, 1};
        output += run("case");
        scriptCompiledRuns = true;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_NE(outputs[1].find("6 "), std::string::npos) << outputs[1];
    EXPECT_NE(outputs[1].find("#4121"), std::string::npos) << outputs[1];
    EXPECT_NE(outputs[1].find("#4110"), std::string::npos) << outputs[1];
}

TEST_F(VeltCompiled, TheNestingLimitIsReachedAtTheSameLevelBothWays)
{
    writeScript("f", u8"$结果 <-- $参数1\n");
    for (int depth : {990, 996, 997, 998, 999, 1000, 1001, 1200}) {
        SCOPED_TRACE(depth);
        std::string parentheses = repeated("(", depth) + "1" + repeated(")", depth);
        expectSame("$x <-- " + parentheses + "\n");
        expectSame(utf8(u8"显示 1\n如果 1 那么 {\n  $x <-- ") + parentheses + "\n}\n");
        expectSame(utf8(u8"对每一个 从 1 到 2 之中的 $i {\n  $x <-- ?f(") + parentheses + ")\n}\n");
        expectSame(utf8(u8"显示 ?S测试资料(") + repeated("(", depth - 2) + "?f(1)" + repeated(")", depth - 2) + ")\n");
    }
    // A chain of script calls near the limit: each call nests a statement and a call.
    for (int length : {330, 332, 333, 334, 340}) {
        SCOPED_TRACE(length);
        for (int i = 0; i < length; ++i)
            writeScript("s" + std::to_string(i), i + 1 < length ? "$x <-- (?s" + std::to_string(i + 1) + "())\n"
                                                                 : utf8(u8"$结果 <-- 7\n"));
        writeScript("case", u8"显示 ?s0()\n");
        std::string output = expectSameRuns("case");
        EXPECT_EQ(scriptNesting, 0);
    }
    // Chains to the limit whose innermost call leaves every way (its end,
    // 结束, 结束循环, an error, a call of the outermost script, which is
    // running): every script of the chain must start its next run without
    // its variable, however its run ended.
    const char8_t* innermost[] = {u8"$结果 <-- $参数1\n", u8"$结果 <-- $参数1\n结束\n$结果 <-- 0\n", u8"结束循环\n",
                                  u8"$结果 <-- $参数1 / 0\n", u8"$结果 <-- ?s0($参数1)\n"};
    for (int length : {300, 332, 333, 334}) {
        for (const char8_t* last : innermost) {
            SCOPED_TRACE(std::to_string(length) + " " + utf8(last));
            for (int i = 0; i + 1 < length; ++i)
                writeScript("s" + std::to_string(i), utf8(u8"$有 <-- ?S变量是否存在(\"x\")\n$x <-- (?s") +
                                                         std::to_string(i + 1) + utf8(u8"($参数1 + $有)))\n"));
            writeScript("s" + std::to_string(length - 1), last);
            writeScript("case", u8"显示 ?s0(1)\n显示 ?s0(2)\n");
            expectSameRuns("case");
            EXPECT_EQ(scriptNesting, 0);
        }
    }
    // The same with number arguments handed along.
    for (int length : {330, 332, 333, 334, 340}) {
        SCOPED_TRACE(length);
        for (int i = 0; i < length; ++i)
            writeScript("s" + std::to_string(i), i + 1 < length
                                                     ? "$x <-- (?s" + std::to_string(i + 1) + utf8(u8"($参数1 + 1)))\n")
                                                     : utf8(u8"$结果 <-- $参数1\n"));
        writeScript("case", u8"显示 ?s0(1)\n");
        std::string output = expectSameRuns("case");
        EXPECT_EQ(scriptNesting, 0);
    }
}

} // namespace
} // namespace compiled_cases
