// A playback of a replay on the battle field: whether it plays or is paused,
// a running seek and its target, the rewind a stop or a seek leaves pending,
// the pause's holder, the playback bar, and the player's game kept aside
// while the replay plays.  runBattle starts it before the roles are set up
// and finishes it however the battle ends.
//
// Pause, play, stop and seek are members of the field
// (CObjBattle::pausePlayback, resumePlayback, endPlayback, stopPlayback,
// seekReplay), callable from the playback bar's notices and the field's
// input handler; they change this state and show what the field shows.
// None of them rewinds at once: a stop or a seek only leaves a pending
// rewind and ends the waits on the stack (the pause, waits for a key,
// animations and timed messages, which all end while `replaySeeking` is
// set); the battle rewinds at its next pause point (checkSeekReached,
// waitWhilePaused), outside every message handler.
//
// The layers below the battle cannot ask it, so the three flags they read
// stay in base/replay_flags.h: `replaySeeking` and `animationPause` are set
// here only, `messagePause` here and by the pause key.
#pragma once

#include "battle/replays/replay_ending.h"
#include "ui/loop/input_look.h"

#include <cstdint>
#include <memory>

class CObjBattle;
class CObjPlaybackCtrl;
class ZYR_Object;
struct PlaybackBackup;

class PlaybackState {
public:
    PlaybackState();
    // A playback still running when its field goes gives the game back.
    ~PlaybackState();
    PlaybackState(const PlaybackState&) = delete;
    PlaybackState& operator=(const PlaybackState&) = delete;

    // runBattle's first step of a playback of the field's replay: false, with
    // a warning, when there is no replay or it does not fit the game.  Else
    // the player's game is kept aside and the replay's written in, the
    // recorded counts taken, the field's recorded `adjustNpc` set, a new bar
    // made, and the playback paused, as a playback starts.
    bool start(CObjBattle& field);
    // However the battle ends (and harmless again): the player's game
    // written back, the replay left to its caller, nothing seeking, paused or
    // pending.  Nothing when no playback was started.
    void finish(CObjBattle& field);
    // Between start and finish.
    bool running() const { return backup != nullptr; }
    // The program-wide flags cleared and the seek dropped, before the battle
    // shows anything after its loop.
    void stopHolding();
    // Writes the kept tables and maps of the player's game back (before each
    // rewind, so that every pass starts from the game the first found).
    void writeBackGame() const;

    // The transitions the field's controls make.
    void pause();
    // Playing again; the pause's modal loop ends.
    void resume();
    // Asks for a rewind that ends the battle (the field's result is set).
    void stop();
    // Asks for a rewind that plays silently up to that action and command,
    // the action limited to the replay's `actionCount`.
    void seek(int32_t action, int32_t attack, int32_t actionCount);
    // The seek is over: shown again, and still paused when it was.
    void stopSeeking();
    // A running seek whose target the replay's cursors have reached.
    bool seekReached(int32_t actionCursor, int32_t attackCursor) const;
    // A pause point of a running seek: whether it looks at the input now
    // (clock time `now`), at the pace of long work (CInputLook); so no
    // longer than one step of the battle between two pause points and
    // kInputLookMs pass before Escape is heard.
    bool seekLookDue(uint32_t now);
    // True (and no longer pending) when a rewind was asked for.
    bool takeRewind();
    // Ends the pause's modal loop, if one holds the battle.
    void endPauseWait();

    bool replayPlaying = false;
    bool seeking = false;
    int32_t seekAction = 0;
    int32_t seekAttack = 0;
    // A stop or seek asked for a rewind, which the next pause point makes.
    bool rewindPending = false;
    // When the running seek looks at the input (seekLookDue); a seek starts
    // it anew.
    CInputLook seekLook;
    // From the start until the first pass shows the replay's help: the
    // rewind of the set-up returns instead of restarting the loop.
    bool playbackStarting = false;
    int32_t recordedRounds = 0;
    int32_t recordedActions = 0;
    // Where in its last action the recorded battle ended, when it says.
    ReplayEnding recordedEnding = ReplayEnding::Unknown;
    // The object whose modal loop holds a paused battle, and the bar; both
    // deleted with the field.
    ZYR_Object* pauseHolder = nullptr;
    CObjPlaybackCtrl* playbackBar = nullptr;

private:
    void askForRewind();
    void giveGameBack();

    std::unique_ptr<PlaybackBackup> backup;
};
