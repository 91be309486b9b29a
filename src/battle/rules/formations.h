// Formations in battle: the rows of the formation table a battle role
// completes with its allies.
#pragma once

#include "script/velt_collection.h"

// The formation rows (keys, value 0) whose every listed member is in the
// running battle, alive and on the side of the role with that battle index,
// the role itself among them.  Empty outside a battle and for an index
// without a living role.  The table ends at the first row without a first
// member; a row's list ends at its first negative member.
VELTCollection findAllFormations(int battleIndex);
