#include "world/bindings/system_call.h"

#include <cstdio>

namespace {

const std::string& resultName()
{
    static const std::string text = "结果";
    return text;
}

const std::string& argumentName(int k)
{
    static const std::string names[] = {"", "参数1", "参数2", "参数3", "参数4", "参数5", "参数6", "参数7", "参数8"};
    return names[k];
}

int32_t toInt(double value)
{
    double rounded = roundHalfAway(value);
    if (!(rounded >= -2147483648.0))
        return INT32_MIN;
    return rounded <= 2147483647.0 ? int32_t(rounded) : INT32_MAX;
}

} // namespace

CVELTVariable SystemCall::startResult()
{
    return CVELTVariable::makeNumber(resultName(), 0);
}

SystemCall::SystemCall(CVELTParser& parser, VELTVarTable& arguments, const char* name, CVELTVariable& result)
    : parser(parser), name(name), result(result), arguments_(arguments)
{
    count = int(arguments.size());
    // 参数1 .. 参数8 by their names; the table is small, so it is read
    // through once instead of looked up name by name.
    const std::string& first = argumentName(1);
    size_t stem = first.size() - 1; // "参数"
    for (auto& [key, argument] : arguments) {
        if (key.size() != first.size() || key.compare(0, stem, first, 0, stem) != 0)
            continue;
        int k = key[stem] - '0';
        if (k < 1 || k > kMaxArguments || k > count)
            continue;
        parameters[k] = &argument;
        integers[k] = argument.type == VELT_NUMBER ? toInt(argument.number) : 0;
    }
}

const CVELTVariable& SystemCall::parameter(int k)
{
    const CVELTVariable* found = k <= kMaxArguments ? parameters[k] : nullptr;
    if (k > kMaxArguments) {
        char further[32];
        snprintf(further, sizeof further, "参数%d", k);
        auto entry = arguments_.find(further);
        found = entry == arguments_.end() ? nullptr : &entry->second;
    }
    if (!found)
        parser.error(4096, "参数解析错误，可能是因为类型为非数值型。");
    return *found;
}

int32_t SystemCall::arg(int k)
{
    if (k <= kMaxArguments)
        return integers[k];
    const CVELTVariable& argument = parameter(k);
    return argument.type == VELT_NUMBER ? toInt(argument.number) : 0;
}

double SystemCall::number(int k)
{
    const CVELTVariable& argument = parameter(k);
    return argument.type == VELT_NUMBER ? argument.number : 0;
}

std::string SystemCall::text(int k)
{
    const CVELTVariable& argument = parameter(k);
    return argument.type == VELT_STRING ? argument.string : std::string();
}

int32_t SystemCall::index(int k, int32_t low, int32_t high)
{
    int32_t value = arg(k);
    if (value < low || value > high)
        parser.error(4104, "函数 %s 的参数%d 为 %d，超出范围 %d 到 %d。", name, k, value, low, high);
    return value;
}
