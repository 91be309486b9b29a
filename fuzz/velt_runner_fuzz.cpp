// Fuzz target of the VELT parser and runner on any text: the grammar check,
// then a run.  A run may make at most 2000 loop passes (counted through the
// loop-pass hook, which throws past them), so no text loops for ever; errors
// of the script are its normal end here.  Runs go on the fuzzer's own stack:
// the parser's nesting limit must keep the deep seeds within it.
#include "fuzz_support.h"

#include "base/zyr_exception.h"
#include "script/script_callouts.h"
#include "script/script_runner.h"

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

void runOnce(const std::string& text, bool checkOnly)
{
    CVELTParser parser;
    loopPassesLeft = kLoopPasses;
    try {
        runScriptText(parser, text.c_str(), nullptr, checkOnly);
    } catch (const ZYR_Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    scriptRoot = "";
    resetScriptState();
    scriptText.assign(reinterpret_cast<const char*>(data), size);
    scriptCallouts.loopPass = countLoopPass;
    runOnce(scriptText, true);
    runOnce(scriptText, false);
    resetScriptState();
    return 0;
}
