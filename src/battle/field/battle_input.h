// The replay's side of the battle field's input.  During a playback the
// playback bar sees the keys and the mouse before the field does, and its
// notices (play, pause, stop, seek) drive the playback.  They start as the
// field's playback bar and replay control; unset, nothing is the bar's and a
// notice is taken without changing anything.
#pragma once

#include <cstdint>

class CObjBattle;

struct BattleReplayInput {
    // A key press (without Alt) or a mouse message offered to the field's
    // playback bar; non-zero = the bar consumed it.
    int32_t (*offerToBar)(CObjBattle& field, int32_t type, int32_t code, void* data) = nullptr;
    // A notice of the bar: NOTICE_PLAY, NOTICE_PAUSE, NOTICE_STOP or NOTICE_SEEK.
    void (*barNotice)(CObjBattle& field, int32_t notice) = nullptr;
};

extern BattleReplayInput battleReplayInput;
