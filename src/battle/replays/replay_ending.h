// Where a live battle that ended inside an action found its result (the
// player gave it up, a side fell, a script ended it): after that last
// recorded action's commands, or before the action began.  Its playback ends
// there too, so that what the live battle did not run after it (the turn's
// end hooks, the action's start) does not run either.  Unknown for a battle
// that ended between turns (the round limit, a round's hook) and for a record
// that does not say (replay_digest.h keeps it with the battle's end).
#pragma once

#include <cstdint>

enum class ReplayEnding : uint8_t {
    Unknown = 0,
    AfterLastCommands = 1,
    BeforeLastAction = 2,
};
