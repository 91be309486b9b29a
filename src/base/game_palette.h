// The game palette: 256 entries of (red, green, blue), each a 6-bit value 0..63.
// Filled by the resource loader from "resource/Mmap.col", where an all-zero
// entry becomes (1, 1, 1) so that no palette colour is the transparent black;
// all zero until then.  It is `gameData.GamePalette` under its own name.
#pragma once

#include <cstdint>

extern uint8_t (&GamePalette)[256][3];
