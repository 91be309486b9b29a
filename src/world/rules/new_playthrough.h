// The start of a playthrough: the eight legendary leads a new game may start
// as, and what a playthrough carries over from the cycle before it.
#pragma once

#include <cstdint>

constexpr int kLegendPresets = 8;

// The figure of a lead who is not a man: the new game gives it to a lead
// chosen as one, and a new playthrough to a lead who is not a man and has
// figure 0, with kOtherLeadFirstFrames frames of action kind 0 and no others.
// A data folder holds its action set.
constexpr int16_t kOtherLeadFigure = 528;
constexpr int16_t kOtherLeadFirstFrames = 13;

// Rewrites the lead (role 0) as legend preset 0..7: name, surname length,
// sex, attributes, equipped arts and talent.
void applyLegendPreset(int preset);
// Sets the playthrough and difficulty; companions take the levels they ended
// cycle P - 1 with (keeping their HP and MP, gaining 30 martial knowledge) and
// its values as attribute points; the party is the lead alone; companions'
// medicines and hidden weapons become D - 1 each; the lead's counters start at
// 0.
void startPlaythrough(uint32_t playthrough, int difficulty);
