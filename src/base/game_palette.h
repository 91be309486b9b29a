// The game palette: 256 entries of (red, green, blue), each a 6-bit value 0..63.
// The colours (`paletteColor`) and the run-length pictures read it, so the
// table lives here, below every layer that draws.  The game data names the
// same table `gameData.GamePalette`; the resource loader fills it from
// "resource/Mmap.col", where an all-zero entry becomes (1, 1, 1) so that no
// palette colour is the transparent black.  All zero until then.
#pragma once

#include <cstdint>

extern uint8_t GamePalette[256][3];
