// The body of the velt_run runner, shared with the language tests that run
// scripts in-process: runs one script by name with arguments and writes its
// log output, then the line "结果: " with the result's type and value, or
// "exception: " with the number and message of the exception that left it.
#pragma once

#include "base/log.h"
#include "base/zyr_exception.h"
#include "script/script_runner.h"

#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <vector>

namespace velt_run {

// UTF-8 (command line, test tables) to GBK (the program's text).
inline std::string toGbk(const std::string& utf8)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == (iconv_t)-1)
        return utf8;
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &dst, &outLeft) == (size_t)-1) {
        if (outLeft == 0)
            break;
        *dst++ = *in++; // not convertible: passed through
        --inLeft;
        --outLeft;
    }
    iconv_close(cd);
    out.resize(size_t(dst - out.data()));
    return out;
}

inline std::string describeValue(const CVELTVariable& value)
{
    char number[64];
    switch (value.type) {
    case VELT_NUMBER:
        snprintf(number, sizeof number, "%g", value.number);
        return std::string("数值 ") + number;
    case VELT_STRING: return "字符串 " + value.string;
    case VELT_COLLECTION: {
        std::string text = "集合 {";
        for (const auto& [key, entry] : value.collection) {
            snprintf(number, sizeof number, " %g:%g", key, entry);
            text += number;
        }
        return text + " }";
    }
    case VELT_STRUCT: {
        snprintf(number, sizeof number, "%zu", value.members ? value.members->size() : size_t(0));
        return std::string("结构 ") + number;
    }
    default: return "未知";
    }
}

// Arguments that read whole as numbers are numbers, the others strings.
inline void runScriptCase(const std::string& name, const std::vector<std::string>& arguments)
{
    VELTVarTable parameters;
    for (size_t i = 0; i < arguments.size(); ++i) {
        char parameterName[32];
        snprintf(parameterName, sizeof parameterName, "参数%d", int(i + 1));
        const std::string& argument = arguments[i];
        char* end = nullptr;
        double number = strtod(argument.c_str(), &end);
        if (!argument.empty() && *end == '\0')
            createVariable(parameterName, VELT_NUMBER, parameters).number = number;
        else
            createVariable(parameterName, VELT_STRING, parameters).string = toGbk(argument);
    }
    try {
        CVELTVariable result = runScript(nullptr, toGbk(name), parameters.empty() ? nullptr : &parameters, false, false);
        writeLog("结果: %s\n", describeValue(result).c_str());
    } catch (ZYR_Exception& failure) {
        std::string message = failure.message();
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        writeLog("exception: %d %s\n", failure.errorNumber(), message.c_str());
    }
}

} // namespace velt_run
