/*
 * Holds the single shared callback table, whose pointers all start null.
 */
#include "world/maps/map_callouts.h"

MapCallouts mapCallouts;
