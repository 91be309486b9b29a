#include "battle/ai/battle_random.h"

#include <cstdlib>

std::function<int32_t()> battleRandomSource;

int32_t battleRand()
{
    return battleRandomSource ? battleRandomSource() : std::rand();
}
