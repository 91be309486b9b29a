/*
 * Defines the one shared callout table, which starts with empty slots.
 */
#include "world/world_callouts.h"

WorldCallouts worldCallouts;
