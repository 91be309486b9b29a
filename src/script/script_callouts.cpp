/*
 * Defines the single program-wide set of hooks, with its slots null at first.
 */
#include "script/script_callouts.h"

ScriptCallouts scriptCallouts;
