// One call of a script system function: the calling parser, the argument
// table, the arguments as integers and the result 结果.  The functions of the
// table (system_functions.cpp) and those a higher layer provides (the battle's)
// take their arguments through it, so that each check raises the one error
// the scripts know (4096, 4104) with the script's position.
#pragma once

#include "script/velt_builtins.h"
#include "script/velt_parser.h"
#include "world/records/game_data.h"

#include <cstdint>
#include <string>
#include <utility>

class SystemCall {
public:
    // `result` is the variable the function returns, a number 0 named 结果 at first.
    SystemCall(CVELTParser& parser, VELTVarTable& arguments, const char* name, CVELTVariable& result);

    // 参数k itself; error 4096 when the table lacks it.
    const CVELTVariable& parameter(int k);
    // The k-th argument as an integer (k from 1), rounded halves away from
    // zero and saturated at the int32 range; 0 for an argument of another type.
    int32_t arg(int k);
    double number(int k);
    std::string text(int k);

    // Refuses an index outside [low, high] before anything is touched (4104).
    int32_t index(int k, int32_t low, int32_t high);
    int32_t role(int k) { return index(k, 0, int32_t(gameData.roleCount) - 1); }
    int32_t art(int k) { return index(k, 0, int32_t(gameData.skillCount) - 1); }
    int32_t item(int k) { return index(k, 0, int32_t(gameData.itemCount) - 1); }

    // What `result` starts as.
    static CVELTVariable startResult();

    void setResult(double value) { result.number = value; }
    // Makes the result a collection.
    void setResult(VELTCollection collection)
    {
        result.type = VELT_COLLECTION;
        result.number = 0;
        result.collection = std::move(collection);
    }

    CVELTParser& parser;
    const char* name;
    CVELTVariable& result;
    int count = 0;

private:
    // Arguments found once; 最大数 and 最小数 may have more, looked up by name.
    static constexpr int kMaxArguments = 8;
    VELTVarTable& arguments_;
    const CVELTVariable* parameters[kMaxArguments + 1] = {};
    int32_t integers[kMaxArguments + 1] = {};
};

using SystemCode = void (*)(SystemCall& call);

// The handler the language calls for a function of this code; `name` is the
// function's name with its "S", for the messages.
template <SystemCode code, const char* name>
CVELTVariable dispatchSystemCall(CVELTParser& parser, VELTVarTable& arguments)
{
    CVELTVariable result = SystemCall::startResult();
    SystemCall call(parser, arguments, name, result);
    code(call);
    return result;
}
