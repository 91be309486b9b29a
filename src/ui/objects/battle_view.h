// What the widgets need to know of a running battle field, which lives in a
// higher layer: the program fills `uiCallouts.battleView` at start-up, and it
// answers while a field runs.
// Frame animations stay fixed to the battle map while the view scrolls and
// take the battle speed; a timed wait leaves the focus alone during a replay
// playback.
#pragma once

#include "ui/ui_callouts.h"

#include <cstdint>

struct BattleView {
    int32_t centreX = 0;  // the view's centre tile
    int32_t centreY = 0;
    // A replay is being played back: its bar keeps the focus while a wait
    // for a key runs (the one thing of a playback the widgets must know).
    bool playback = false;
};

// Fills `view` and answers true while the game is in battle with a battle
// field: the callout's answer; empty (no battle code installed) counts as
// outside battle.
inline bool currentBattleView(BattleView* view)
{
    return uiCallouts.battleView != nullptr && uiCallouts.battleView(view);
}

// Whether a wait with that time-out (0: none) leaves the focus where it is:
// during a playback, a wait that ends by itself (a battle message, the
// actor's card) does, so that the playback bar takes every key (play, pause,
// stop) whatever is shown, and the wait holds while the playback is paused.
// A wait only a key ends takes the focus, as outside a playback.
inline bool playbackKeepsFocus(int32_t timeout)
{
    BattleView battle;
    return timeout != 0 && currentBattleView(&battle) && battle.playback;
}
