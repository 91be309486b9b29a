/*
 * Lets game code run a script by name with whole numbers and get back one plain C++ value. The
 * variadic functions collect their arguments with readArguments, pass them to callScript and
 * convert the result by its type. A result of the wrong type becomes 0, an empty string or an
 * empty collection, not an error.
 */
#include "script/script_bridge.h"

#include "script/script_runner.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Nothing checks the variadic arguments: count must match them, and each must be passed as a
// 32-bit integer, since va_arg with another type is undefined.
std::vector<int32_t> readArguments(int count, va_list args)
{
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(va_arg(args, int32_t));
    return values;
}

} // namespace

int32_t scriptResultInt(const CVELTVariable& result)
{
    if (result.type != VELT_NUMBER)
        return 0;
    double rounded = std::round(result.number);
    // Written as a negated test so that NaN, which fails both comparisons, also enters and gives
    // INT32_MIN instead of an undefined conversion.
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX))
        return rounded > 0 ? INT32_MAX : INT32_MIN;
    return int32_t(rounded);
}

CVELTVariable callScript(const char* name, const std::vector<int32_t>& arguments, bool missingAllowed)
{
    VELTVarTable parameters;
    for (size_t i = 0; i < arguments.size(); ++i) {
        char parameterName[32];
        // Script parameters count from 1, so arguments[0] becomes 参数1.
        snprintf(parameterName, sizeof parameterName, "参数%d", int(i + 1));
        createVariable(parameterName, VELT_NUMBER, parameters).number = arguments[i];
    }
    return runScript(nullptr, name, arguments.empty() ? nullptr : &parameters, false, missingAllowed);
}

int32_t callScriptInt(const char* name, int count, ...)
{
    va_list args;
    va_start(args, count);
    std::vector<int32_t> arguments = readArguments(count, args);
    va_end(args);
    return scriptResultInt(callScript(name, arguments, false));
}

int32_t callScriptIntOptional(const char* name, int count, ...)
{
    va_list args;
    va_start(args, count);
    std::vector<int32_t> arguments = readArguments(count, args);
    va_end(args);
    return scriptResultInt(callScript(name, arguments, true));
}

std::string callScriptString(const char* name, int count, ...)
{
    va_list args;
    va_start(args, count);
    std::vector<int32_t> arguments = readArguments(count, args);
    va_end(args);
    CVELTVariable result = callScript(name, arguments, false);
    return result.type == VELT_STRING ? result.string : std::string();
}

VELTCollection callScriptCollection(const char* name, int count, ...)
{
    va_list args;
    va_start(args, count);
    std::vector<int32_t> arguments = readArguments(count, args);
    va_end(args);
    CVELTVariable result = callScript(name, arguments, false);
    return result.type == VELT_COLLECTION ? result.collection : VELTCollection();
}
