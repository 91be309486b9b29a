/*
 * Defines the shared callout table, constant-initialised, so its defaults hold before any dynamic
 * initialiser runs.
 */
#include "ui/ui_callouts.h"

UiCallouts uiCallouts;
