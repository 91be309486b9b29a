// The rule tests' world: the small game (support/small_game.h) without a
// screen, so the boxes the rules show (a talent advance, the changes of a
// role, a comprehension) stay silent, as while a replay seeks; their texts
// are tested where they are built.
#pragma once

#include "support/small_game.h"

#include "base/replay_flags.h"

#include <gtest/gtest.h>

#include <string>

// The small game with silent boxes while it lives; any fixture may hold one.
class ScreenlessGame : public SmallGame {
public:
    ScreenlessGame() { replaySeeking = true; }
    ~ScreenlessGame() { replaySeeking = false; }
};

class RulesWorld : public ::testing::Test, protected ScreenlessGame {};

// Rich-text colour switch, for expected texts.
inline std::string colour(int c)
{
    return std::string{char(27), char(c)};
}
