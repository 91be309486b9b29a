// Reversible in-place transforms that hide the bytes of the game's own files.
#pragma once

#include <cstddef>

// Scrambles the buffer as length / 2 little-endian 16-bit words; an odd last
// byte stays unchanged.
void scrambleBuffer(void* buffer, size_t length);
// Exact inverse of scrambleBuffer for any length.
void unscrambleBuffer(void* buffer, size_t length);
// Decodes a talk text in place: marker bytes become 0, every other byte is
// XORed with the talk key.
void decodeTalkText(void* buffer, size_t length);
