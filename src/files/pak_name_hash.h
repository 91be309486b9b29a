// The 32-bit name hash that keys every pack index.  This file and its source
// stand alone (no other header of the engine, no text): the pack reader
// library compiles the same source, so the game, its pack writer and the
// library can never disagree on a hash.
#pragma once

#include <cstdint>

// The hash of a name as it is stored (callers normalise it first); 0 for
// null.  Only the first 256 bytes of the name count.
uint32_t pakNameHash(const char* name);
