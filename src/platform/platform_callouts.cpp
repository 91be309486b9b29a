/*
 * Defines the one shared callout table, whose slots start empty.
 */
#include "platform/platform_callouts.h"

PlatformCallouts platformCallouts;
