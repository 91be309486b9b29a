/*
 * Defines the program-wide factory pointer, already null before any dynamic initialiser runs.
 */
#include "ui/ui_seams.h"

EventSourceFactory eventSourceFactory = nullptr;
