/*
 * Calls the battle's scripts and converts what they return. The public functions pass through
 * tracedCall, which writes the trace line before the script runs, so calls made from inside a
 * script are listed after it. They differ in the result type they hand back and in whether the
 * script may be missing.
 */
#include "battle/loop/battle_scripts.h"

#include "battle/loop/battle_trace.h"
#include "script/script_bridge.h"

#include <cstdio>

namespace {

constexpr const char* kBattleScriptFolder = "battle";

CVELTVariable tracedCall(const char* name, const std::vector<int32_t>& arguments, bool missingAllowed)
{
    // The line is built only when a sink listens.
    if (battleTraced()) {
        std::string line = std::string("call ") + name;
        for (int32_t argument : arguments)
            line += " " + std::to_string(argument);
        traceBattle("%s", line.c_str());
    }
    return callScript(name, arguments, missingAllowed);
}

} // namespace

int32_t battleScriptInt(const char* name, const std::vector<int32_t>& arguments)
{
    return scriptResultInt(tracedCall(name, arguments, false));
}

int32_t battleScriptOptional(const char* name, const std::vector<int32_t>& arguments)
{
    return scriptResultInt(tracedCall(name, arguments, true));
}

std::string battleScriptString(const char* name, const std::vector<int32_t>& arguments)
{
    CVELTVariable result = tracedCall(name, arguments, false);
    // A result of another type counts as an empty string, not as an error.
    return result.type == VELT_STRING ? result.string : std::string();
}

VELTCollection battleScriptCollection(const char* name, const std::vector<int32_t>& arguments)
{
    CVELTVariable result = tracedCall(name, arguments, false);
    return result.type == VELT_COLLECTION ? result.collection : VELTCollection();
}

std::string perBattleHook(int32_t battle, const char* kind)
{
    char name[96];
    // The number is padded to four digits; longer numbers keep all theirs.
    std::snprintf(name, sizeof name, "%s/battle%04d_run_%s", kBattleScriptFolder, battle, kind);
    return name;
}
