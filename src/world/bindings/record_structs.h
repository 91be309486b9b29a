// The game records as script structures: the struct functions S角色资料,
// S物品资料, S技能资料, S场景资料, S阵法资料, S套装资料 and the two of the
// battle, and the member tables they return.
//
// A member does not hold the address of its field: it finds the field by
// (table, record, field) at each access, so a structure kept in a variable
// stays safe when a game with other counts is loaded; a record that is gone
// raises its struct function's message.
#pragma once

#include "script/velt_builtins.h"
#include "script/velt_variable.h"

class CVELTParser;

// Adds the role members of role `role` to `members`: 59 numbers, 名字, 称号
// and 所学技能 (the role's arts and levels, read when the member is made).
void bindRoleFields(int role, VELTVarTable& members);

// The struct functions, by the names scripts call them with.
VELTVarTable roleStruct(CVELTParser& parser, VELTArguments arguments);        // S角色资料
VELTVarTable itemStruct(CVELTParser& parser, VELTArguments arguments);        // S物品资料
VELTVarTable skillStruct(CVELTParser& parser, VELTArguments arguments);       // S技能资料
VELTVarTable sceneStruct(CVELTParser& parser, VELTArguments arguments);       // S场景资料
VELTVarTable formationStruct(CVELTParser& parser, VELTArguments arguments);   // S阵法资料
VELTVarTable suitStruct(CVELTParser& parser, VELTArguments arguments);        // S套装资料
VELTVarTable battleRoleStruct(CVELTParser& parser, VELTArguments arguments);  // S战场角色资料
VELTVarTable battleEffectStruct(CVELTParser& parser, VELTArguments arguments); // S角色受伤资料

