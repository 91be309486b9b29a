// The orders of the battle's roles (loop/action_order.cpp): by action value
// for the turn-based choice of the next actor, and by time slice for drawing
// the half-real-time bar.  Both compare roles of `currentBattle` by battle
// index; CObjBattle::nextActor and CObjBattle::drawProgressBar hold the rest.
#pragma once

#include <cstdint>

// The top of the half-real-time bar's band: its team-0 markers and heads
// stand from here down over the bar to its team-1 heads near the screen's
// bottom.  What the field lays over the screen while the bar shows keeps
// above it.
inline constexpr int32_t kProgressBandTop = 355;

// a goes before b: a's action value is greater.
bool compareActionValue(int16_t a, int16_t b);
// a goes before b: a's time slice is smaller.
bool compareTimeSlice(int16_t a, int16_t b);
