// How long a battle can last: the round limit of each battle mode, which the
// battle loop enforces and the replay reader bounds a record by.
#pragma once

#include <cstdint>

// A turn-based battle is lost after this many rounds (round 151's actions
// still played); a half-real-time one when a role's own round count passes
// this many.
constexpr int32_t kTurnBasedRounds = 150;
constexpr int32_t kHalfRealTimeRounds = 300;

// The round limit of a battle mode (2 half-real-time, else turn-based).
constexpr int32_t roundLimitOfMode(int32_t battleMode)
{
    return battleMode == 2 ? kHalfRealTimeRounds : kTurnBasedRounds;
}
