/*
 * Defines the one callout table of the program, its slots empty at start.
 */
#include "base/base_callouts.h"

BaseCallouts baseCallouts;
