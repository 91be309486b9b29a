// Fuzz target of the VELT parser and runner on any text: the grammar check,
// then a run.  A run may make at most 2000 loop passes (the runner's budget
// for tests), so no text loops for ever; errors of the script are its normal
// end here.
//
// The parser recurses once per level of nested expressions and blocks and
// does not limit the depth yet: an input nested some thousand levels deep
// needs more stack than a thread has by default.  Until it does, the runs go
// on a thread with a stack of 1 GiB, so that the deep seeds test the rest.
#include "fuzz_support.h"

#include "base/zyr_exception.h"
#include "script/script_runner.h"

#include <cstdlib>
#include <pthread.h>
#include <string>

namespace {

void* runOnLargeStack(void* work)
{
    (*reinterpret_cast<void (*)()>(work))();
    return nullptr;
}

// Runs `work` on a thread of its own with a large stack and waits for it.
void onLargeStack(void (*work)())
{
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, size_t(1) << 30) != 0 ||
        pthread_create(&thread, &attributes, runOnLargeStack, reinterpret_cast<void*>(work)) != 0 ||
        pthread_join(thread, nullptr) != 0)
        abort();
    pthread_attr_destroy(&attributes);
}

std::string scriptText;

void runOnce(const std::string& text, bool checkOnly)
{
    CVELTParser parser;
    scriptLoopPassBudget = 2000;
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
    onLargeStack([] {
        runOnce(scriptText, true);
        runOnce(scriptText, false);
        resetScriptState();
    });
    return 0;
}
