#include "script/velt_builtins.h"

#include "script/script_runner.h"
#include "script/velt_parser.h"

std::span<const VELTFuncEntry> systemFunctionTable;
std::unordered_map<std::string, VELTSystemFunctionEntry> systemFunctionMap;
std::unordered_map<std::string, VELTStructFunction> structFunctionMap;
std::unordered_map<std::string, double> constantValues;
std::unordered_map<std::string, int32_t> constantCounts;

namespace {
bool bindingsDone = false;
}

CVELTVariable callSystemFunction(CVELTParser& parser, const std::string& name, VELTVarTable& arguments)
{
    auto found = systemFunctionMap.find(name);
    if (found == systemFunctionMap.end() || !found->second.handler)
        parser.error(4102, "内建函数 %s 不存在。", name.c_str());
    int32_t count = found->second.parameterCount;
    int32_t given = int32_t(arguments.size());
    if (given < count)
        parser.error(4121, "参数不够，需要%d个参数。", count);
    if (given > count && count != -1)
        parser.error(4122, "参数太多，只需要%d个参数。", count);
    return found->second.handler(parser, arguments);
}

void initScriptBindings()
{
    if (bindingsDone)
        return;
    bindingsDone = true;
    loadAliasFileOnce();
}
