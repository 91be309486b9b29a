/*
 * A set battleRandomSource takes every draw; std::rand serves otherwise.
 */
#include "battle/ai/battle_random.h"

#include "battle/battle_seams.h"

#include <cstdlib>

int32_t battleRand()
{
    return battleRandomSource ? battleRandomSource() : std::rand();
}
