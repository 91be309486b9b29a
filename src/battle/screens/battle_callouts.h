// What the battle reaches above the battle: the screens that a player opens
// from the field (here a role's status screen).  The program fills these at
// start-up (game/engine_hooks.cpp).  A call whose screen is missing throws
// error 19 naming the screen before anything changes: the battle never shows
// a stand-in.
#pragma once

#include <cstdint>

struct BattleCallouts {
    // The full status screen of a role (role number, battle index) on its
    // battle page, run until the player closes it.
    void (*showStatusScreen)(int16_t role, int16_t battleIndex) = nullptr;
};

extern BattleCallouts battleCallouts;

// The call through the table, error 19 when the screen is missing.
void openBattleStatusScreen(int16_t role, int16_t battleIndex);
