/*
 * Defines the one palette table; static storage makes it start zeroed.
 */
#include "base/game_palette.h"

uint8_t GamePalette[256][3];
