// The chance of the computer's decisions: every percentage test and random
// pick of the battle AI draws here, in a fixed order, so that one seed gives
// one battle.  By default the draws are the process-wide `rand`; a test feeds
// its own draws instead (battleRandomSource, battle/battle_seams.h).
#pragma once

#include <cstdint>

// One draw (0 .. RAND_MAX).
int32_t battleRand();

// A draw modulo 100 below the percentage.
inline bool battleChance(int32_t percent)
{
    return battleRand() % 100 < percent;
}
