/*
 * Holds the tables of built-ins and calls system functions through them. A call by name looks up
 * its entry and passes it to the overload that checks the entry, argument count and handler before
 * running it. The one-time set-up is kept here too, guarded by a flag.
 */
#include "script/velt_builtins.h"

#include "script/script_callouts.h"
#include "script/script_runner.h"
#include "script/velt_parser.h"

std::span<const VELTFuncEntry> systemFunctionTable;
VELTSystemFunctionMap systemFunctionMap;
std::unordered_map<std::string, VELTStructFunction> structFunctionMap;
std::unordered_map<std::string, double> constantValues;
std::unordered_map<std::string, int32_t> constantCounts;


namespace {
bool setUpDone = false;
}

VELTSystemResult::VELTSystemResult(std::string text) : variable_(CVELTVariable::makeNumber("结果", 0))
{
    variable_->type = VELT_STRING;
    variable_->string = std::move(text);
}

CVELTVariable VELTSystemResult::toVariable() &&
{
    if (variable_)
        return std::move(*variable_);
    return CVELTVariable::makeNumber("结果", number_);
}

VELTSystemResult callSystemFunction(CVELTParser& parser, const std::string& name, VELTArguments arguments)
{
    auto found = systemFunctionMap.find(name);
    return callSystemFunction(parser, found == systemFunctionMap.end() ? nullptr : &found->second, name, arguments);
}

VELTSystemResult callSystemFunction(CVELTParser& parser, const VELTSystemFunctionEntry* entry, const std::string& name,
                                    VELTArguments arguments)
{
    if (!entry)
        parser.error(4102, "内建函数 %s 不存在。", name.c_str());
    VELTSystemFunctionEntry function = *entry;
    int32_t count = function.parameterCount;
    // Kept signed for the comparisons: against an unsigned size, a count of -1 would turn into the
    // largest value and every call would seem short of arguments. With a count of 2, one argument
    // gives 4121 and three give 4122.
    int32_t given = int32_t(arguments.size());
    if (given < count)
        parser.error(4121, "参数不够，需要%d个参数。", count);
    if (given > count && count != -1)
        parser.error(4122, "参数太多，只需要%d个参数。", count);
    if (!function.handler)
        parser.error(4096, "内部错误：内置函数 %s 未实现。", name.c_str());
    return function.handler(parser, arguments);
}

void runScriptSetUpOnce()
{
    if (setUpDone)
        return;
    // Set before the call, so a set-up that leads back here returns at once instead of starting
    // over.
    setUpDone = true;
    if (scriptCallouts.setUp)
        scriptCallouts.setUp();
    else
        loadAliasFileOnce();
}

void forgetScriptSetUp()
{
    setUpDone = false;
}
