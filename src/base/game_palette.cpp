#include "base/game_palette.h"

#include "world/game_data.h"

uint8_t (&GamePalette)[256][3] = gameData.GamePalette;
