// How the battle calls its scripts: the hooks around battles, rounds and
// turns, and the rule queries.  Every call goes through here, so that the
// trace sees each one with its arguments (battle_trace.h).
#pragma once

#include "script/velt_collection.h"

#include <cstdint>
#include <string>
#include <vector>

// callScriptInt, callScriptIntOptional, callScriptString and
// callScriptCollection (script/script_bridge.h), traced.
int32_t battleScriptInt(const char* name, const std::vector<int32_t>& arguments = {});
int32_t battleScriptOptional(const char* name, const std::vector<int32_t>& arguments = {});
std::string battleScriptString(const char* name, const std::vector<int32_t>& arguments);
VELTCollection battleScriptCollection(const char* name, const std::vector<int32_t>& arguments = {});

// The name of a battle's own hook: "battle/battle%04d_run_<kind>" (battle 12,
// kind "before_battle": battle/battle0012_run_before_battle).
std::string perBattleHook(int32_t battle, const char* kind);
