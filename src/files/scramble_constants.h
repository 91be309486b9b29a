// The fixed keys of the file scramblers.  The game and every tool that writes
// or reads the game's files share these values: changing one makes every
// existing save, settings file, replay and archive unreadable.
#pragma once

#include <cstdint>

// Word scrambler: each 16-bit little-endian word w is stored as
// rotl16(w XOR kScrambleWordKey, kScrambleWordRotation).
inline constexpr uint16_t kScrambleWordKey = 0x6B39;
inline constexpr unsigned kScrambleWordRotation = 5;

// Talk texts: a byte equal to the marker decodes to 0, every other byte is
// XORed with the key.
inline constexpr uint8_t kTalkTextKey = 0xFF;
inline constexpr uint8_t kTalkTextMarker = 0x00;

static_assert(kScrambleWordRotation >= 1 && kScrambleWordRotation <= 15, "rotation within a 16-bit word");
