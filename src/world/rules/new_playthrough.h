// The start of a playthrough: the eight legendary leads a new game may start
// as, and what a playthrough carries over from the cycle before it.
#pragma once

#include <cstdint>

constexpr int kLegendPresets = 8;

// Rewrites the lead (role 0) as legend preset 0..7: name, surname length,
// sex, attributes, equipped arts and talent.
void applyLegendPreset(int preset);
// Sets the playthrough and difficulty; companions take the levels they ended
// cycle P - 1 with (keeping their HP and MP, gaining 30 martial knowledge) and
// its values as attribute points; the party is the lead alone; companions'
// medicines and hidden weapons become D - 1 each; the lead's counters start at
// 0.
void startPlaythrough(uint32_t playthrough, int difficulty);
