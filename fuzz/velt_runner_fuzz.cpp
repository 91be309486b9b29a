// Fuzz target of the VELT parser and runner on any text: the grammar check,
// then a run read statement by statement, then a run of the compiled
// statements; the two runs must log the same lines and end alike (the same
// result, or the same error), else the target aborts with both.  The text may
// call a few scripts of its own (writeCalledScripts).  A run may
// make at most 2000 loop passes (counted through the loop-pass hook, which
// throws past them), so no text loops for ever; errors of the script are its
// normal end here.  Runs go on the fuzzer's own stack: the parser's nesting
// limit must keep the deep seeds within it.
#include "fuzz_support.h"

#include "base/base_seams.h"
#include "base/log.h"
#include "base/zyr_exception.h"
#include "script/script_callouts.h"
#include "script/script_runner.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kLoopPasses = 2000;
int loopPassesLeft = 0;

void countLoopPass()
{
    if (--loopPassesLeft < 0)
        throw ZYR_Exception(ERR_SCRIPT, "loop passes of the fuzz run used up");
}

std::string scriptText;

// Scripts a text may call, in the folder of scripts below the work folder:
// results of each type, each way out of a run (结束, an error), a loop left
// early, and two scripts that call each other until one is refused as running.
void writeCalledScripts()
{
    static bool written = false;
    if (written)
        return;
    written = true;
    const char* const scripts[][2] = {
        {"加", "$结果 <-- $参数1 + $参数2\n"},
        {"文", "~结果 <-- \"文\" + ~参数1\n"},
        {"集", "&结果 <-- {1, 2:$参数1}\n"},
        {"停", "显示 \"停\"\n结束\n显示 \"不到\"\n"},
        {"错", "显示 \"错\"\n$x <-- 1 / 0\n"},
        {"环", "对每一个 从 1 到 9 之中的 $i {\n  如果 $i = $参数1 那么 结束循环\n}\n$结果 <-- $i\n"},
        {"深", "如果 $参数1 > 0 那么 $结果 <-- ?浅($参数1 - 1) + 1 否则 $结果 <-- 0\n"},
        {"浅", "如果 $参数1 > 0 那么 $结果 <-- ?深($参数1 - 1) + 1 否则 $结果 <-- 0\n"},
        {"式", "如果 $参数1 > 5 那么 ~结果 <-- \"文\"\n如果 $参数1 < 0 那么 结束\n$结果 <-- $参数1 * 2\n"},
    };
    const std::string folder = fuzz::workFolder() + "/velt/";
    mkdir(folder.c_str(), 0755);
    fuzz::writeFile(folder + "alias.velt", "");
    for (const auto& script : scripts)
        fuzz::writeFile(folder + script[0] + ".velt", script[1]);
}

// Sends the log's lines to a text and runs the statements compiled or not,
// for as long as it lives.
class RunSetting {
public:
    RunSetting(std::string& seen, bool compiled)
        : previous_(setLogSink([&seen](LogLevel, const std::string& line) { seen += line + "\n"; }))
    {
        scriptCompiledRuns = compiled;
    }
    ~RunSetting()
    {
        setLogSink(previous_);
        scriptCompiledRuns = true;
    }
    RunSetting(const RunSetting&) = delete;
    RunSetting& operator=(const RunSetting&) = delete;

private:
    LogSink previous_;
};

// What a run leaves to be seen: its log lines, then its result or its error.
std::string runOnce(const std::string& text, bool checkOnly, bool compiled)
{
    resetScriptState();
    std::string seen;
    RunSetting setting(seen, compiled);
    CVELTParser parser;
    loopPassesLeft = kLoopPasses;
    try {
        CVELTVariable result = runScriptText(parser, text.c_str(), nullptr, checkOnly);
        flushLogLine();
        char number[64];
        snprintf(number, sizeof number, "%.17g", result.number);
        seen += "result type " + std::to_string(result.type) + " number " + number + " text " + result.string +
                " collection " + std::to_string(result.collection.size()) + "\n";
    } catch (const ZYR_Exception& error) {
        flushLogLine();
        seen += "error " + std::to_string(error.errorNumber()) + " " + error.message() + "\n";
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    writeCalledScripts();
    scriptRoot = fuzz::workFolder() + "/velt/";
    scriptText.assign(reinterpret_cast<const char*>(data), size);
    scriptCallouts.loopPass = countLoopPass;
    runOnce(scriptText, true, true);
    std::string read = runOnce(scriptText, false, false);
    std::string compiled = runOnce(scriptText, false, true);
    resetScriptState();
    if (read != compiled) {
        fprintf(stderr, "velt_runner: the two runs differ\n--- read:\n%s--- compiled:\n%s", read.c_str(),
                compiled.c_str());
        abort();
    }
    return 0;
}
