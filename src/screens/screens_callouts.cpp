/*
 * Defines the shared callouts table, whose full-screen setter starts empty.
 */
#include "screens/screens_callouts.h"

ScreensCallouts screensCallouts;
