// What the user interface reaches above itself, filled by the program at
// start-up (game/engine_hooks.cpp) and nowhere else.  Each slot has a plain
// default, written beside it.  What tests set instead is in ui/ui_seams.h.
#pragma once

#include "base/zyr_exception.h"

class CGraphInterface;
struct BattleView;

struct UiCallouts {
    // Fills the view of the running battle field and answers true while the
    // game is in battle with a field (ui/objects/battle_view.h).  Empty:
    // always outside battle.
    bool (*battleView)(BattleView* view) = nullptr;

    // Asked when the window is closed, by the loop that read the request,
    // right after reading it (never from inside the translation: while the
    // question is open the source that read the request may be deleted).  The
    // game's quit question once the start-up has made its boxes; until then
    // (and by default) the game ends at once (throwGameQuit).  The request is not routed to
    // any object.
    void (*quitRequest)() = throwGameQuit;

    // Makes the portrait surface of a role number for the dialogue frame (the
    // game data's look-up); the box owns what it returns.  Empty: dialogues
    // show no portrait.
    CGraphInterface* (*rolePortrait)(int role) = nullptr;

    // Every slot at its default again.
    void reset() { *this = UiCallouts(); }
};

extern UiCallouts uiCallouts;
