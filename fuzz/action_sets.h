// Every action set a role may strike with, as empty files in the working
// folder: the loaders of save slots and replays ask only that a set a role
// strikes with is there (a role without it is refused), and nothing a target
// runs draws a strike.
#pragma once

#include "fuzz_support.h"

#include "graphics/picture_id.h"
#include "world/records/strike_frames.h"

#include <cstdint>
#include <sys/stat.h>

namespace fuzz {

inline void writeActionSets()
{
    mkdir("fight", 0755);
    for (int32_t set = 0; set < kActionCount; ++set) {
        writeFile(actionSetIndexFile(set), "");
        writeFile(actionSetDataFile(set), "");
    }
}

} // namespace fuzz
