/*
 * Defines the global battle pointer, null at start; being raw, it frees nothing itself.
 */
#include "world/mode_switching.h"

CObjBattle* currentBattle = nullptr;
