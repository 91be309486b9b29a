// The steps of a script run that the runner (script_runner.cpp) and the
// compiled calls (velt_compiled_run.cpp) share: the running flag and count
// of runs in progress, how a signal ends a run, and its result read as a number.
#pragma once

#include "base/zyr_exception.h"
#include "script/script_runner.h"

// Counts a run in progress for as long as it parses, also when an exception
// leaves it.
class ScriptRunGuard {
public:
    explicit ScriptRunGuard(CVELTParser& parser) : parser_(parser)
    {
        ++scriptRunDepth;
        parser_.running = true;
    }
    ~ScriptRunGuard()
    {
        --scriptRunDepth;
        parser_.running = false;
    }
    ScriptRunGuard(const ScriptRunGuard&) = delete;
    ScriptRunGuard& operator=(const ScriptRunGuard&) = delete;

private:
    CVELTParser& parser_;
};

// The end of a run by a signal, called where it is caught: true for loop
// control outside every loop, which the run logs and marks as an error;
// false for 结束; other errors go on, the run table emptied.
bool endedBySignal(CVELTParser& parser, ZYR_Exception& signal);

// The result of a run read as a number (see runResolvedScriptForNumber); the
// run table is emptied.
__attribute__((always_inline)) inline bool numberResult(CVELTParser& parser, bool errorMark, double& number, VELTResultPlace& result)
{
    CVELTVariable* found = parser.findResult();
    if (!found || (found->type == VELT_NUMBER && !found->accessor && !found->bound)) {
        number = errorMark ? -1 : found ? found->number : 0;
        parser.clearRunTable();
        return true;
    }
    result = std::move(*found);
    found->name = result->name; // the record keeps its name
    parser.clearRunTable();
    if (errorMark)
        result->number = -1;
    return false;
}
