// One call of a script system function: the calling parser, the arguments
// by position and the result 结果.  The functions of the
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
    SystemCall(CVELTParser& parser, VELTArguments arguments, const char* name)
        : parser(parser), name(name), count(int(arguments.size())), arguments_(arguments)
    {
    }

    // 参数k itself; error 4096 when the call has fewer arguments.
    const CVELTVariable& parameter(int k)
    {
        if (k < 1 || k > count)
            refuseParameter();
        return arguments_[size_t(k - 1)];
    }
    // The k-th argument as an integer (k from 1), rounded halves away from
    // zero and saturated at the int32 range; 0 for an argument of another
    // type, and for one of the first eight that the call lacks.
    int32_t arg(int k);
    double number(int k);
    std::string text(int k);

    // Refuses an index outside [low, high] before anything is touched (4104).
    int32_t index(int k, int32_t low, int32_t high);
    int32_t role(int k) { return index(k, 0, int32_t(gameData.roleCount) - 1); }
    int32_t art(int k) { return index(k, 0, int32_t(gameData.skillCount) - 1); }
    int32_t item(int k) { return index(k, 0, int32_t(gameData.itemCount) - 1); }

    // The result 结果 is the number 0 until one of these sets it.
    void setResult(double value) { number_ = value; }
    void setResult(std::string text);
    // Makes the result a collection.
    void setResult(VELTCollection collection);
    // The result as the language takes it.
    VELTSystemResult takeResult();

    CVELTParser& parser;
    const char* name;
    int count = 0;

private:
    static constexpr int kQuietArguments = 8;
    [[noreturn]] void refuseParameter();

    VELTArguments arguments_;
    double number_ = 0;
    bool whole_ = false;   // the result is `variable_`, not the plain number
    VELTResultPlace variable_; // made only for a result other than a number
};

// The code of a system function (a row of world/bindings/system_functions.cpp,
// or the battle's, handed in by name).
using SystemCode = void (*)(SystemCall& call);
