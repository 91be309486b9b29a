// The game palette: 256 entries of (red, green, blue), each a 6-bit value 0..63.
// Filled by the resource loader from "resource/Mmap.col"; all zero (black) until then.
#pragma once

#include <cstdint>

extern uint8_t GamePalette[256][3];
