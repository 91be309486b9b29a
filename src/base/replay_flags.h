// The three flags of a battle replay's playback that the layers below the
// battle read (sounds, the message services, waits, frame animations).  They
// cannot ask the battle, so the flags live here; the playback's own state is
// the battle's (battle/replays/playback_state.h), which alone sets
// `replaySeeking` and `animationPause`.
#pragma once

// True while a battle replay jumps to another action: sounds stay silent and
// the message services show nothing.
extern bool replaySeeking;
// True while the player has paused a replay playback: frame animations do not
// advance.
extern bool animationPause;
// True while timed messages and dialogue must wait: the time-out of waiting
// for a key does not fire.  Set by a paused replay playback and by the screen
// root's pause key.
extern bool messagePause;
