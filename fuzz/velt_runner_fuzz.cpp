// Fuzz target of the VELT parser and runner on any text: the grammar check,
// then a run read statement by statement, then a run of the compiled
// statements; the two runs must log the same lines and end alike (the same
// result, or the same error), else the target aborts with both.  A run may
// make at most 2000 loop passes (counted through the loop-pass hook, which
// throws past them), so no text loops for ever; errors of the script are its
// normal end here.  Runs go on the fuzzer's own stack: the parser's nesting
// limit must keep the deep seeds within it.
#include "fuzz_support.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "script/script_callouts.h"
#include "script/script_runner.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kLoopPasses = 2000;
int loopPassesLeft = 0;

void countLoopPass()
{
    if (--loopPassesLeft < 0)
        throw ZYR_Exception(ERR_SCRIPT, "loop passes of the fuzz run used up");
}

std::string scriptText;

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
    scriptRoot = "";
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
