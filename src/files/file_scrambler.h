// Reversible in-place transforms that hide the bytes of the game's own files.
#pragma once

#include <cstddef>

// Scrambles the buffer as length / 2 little-endian 16-bit words; an odd last
// byte stays unchanged.
void scrambleBuffer(void* buffer, size_t length);
// Exact inverse of scrambleBuffer for any length.
void unscrambleBuffer(void* buffer, size_t length);
// unscrambleBuffer into another buffer; the source stays scrambled.
void unscrambleInto(const void* source, void* target, size_t length);
// Bytes [from, to) of a scrambled buffer of `length` bytes starting at
// `origin`, unscrambled into `target` (to - from bytes); either end may fall
// in the middle of a word.
void unscrambleRange(const void* origin, size_t length, size_t from, size_t to, void* target);
// Decodes a talk text in place: marker bytes become 0, every other byte is
// XORed with the talk key.
void decodeTalkText(void* buffer, size_t length);
