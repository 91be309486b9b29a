// Script variables bound to the members of battle roles.
//
// A script may keep a copy of a role's member table ("S战场角色资料",
// "S角色受伤资料") longer than the role lives: in a global variable, across
// the end of the battle.  So each bound member carries the binding token of
// its role and finds its place through the token at every access: while the
// role lives the token is registered and the member is used; once the role is
// gone the access raises a script error instead of touching freed memory.
#pragma once

#include "script/velt_variable.h"

#include <cstdint>

// A new token, registered until retireBinding (one per role, never reused
// while the program runs).
uint32_t registerBinding();
void retireBinding(uint32_t token);
bool bindingLive(uint32_t token);

// A number variable of `width` bytes (1, 2 or 4) at `member`.
CVELTVariable& bindMemberNumber(VELTVarTable& table, const char* name, void* member, int width, uint32_t token,
                                bool readOnly = false);
// A table variable bound to the collection, which scripts change in place.
CVELTVariable& bindMemberCollection(VELTVarTable& table, const char* name, VELTCollection* collection,
                                    uint32_t token);
