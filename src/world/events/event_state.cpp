/*
 * Defines the two shared event globals, both starting at -1, none.
 */
#include "world/events/event_state.h"

int16_t runningSceneEvent = -1;
int16_t itemUsedOnEvent = -1;
