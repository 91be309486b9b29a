// What a live battle writes into its record while it runs, seen from the
// battle: the record being recorded, each dispatched command's place in it,
// and the sets of effects each apply records.  Nothing is recorded in
// playback or by a field without a record.
//
// For the command code: a dispatch keeps its command's position while it runs
// (ReplayDispatchScope); `recordingReplay(field)->attackAt(position)` is that
// command, where its outcome bytes go.  A hit moved behind the pre-emptive
// counters that answer it (only while it is the last command: copy it,
// dropLastAttack, dispatch the counters, recordAttack the copy) gives its
// running dispatch the new position with moveRunningDispatch.  The apply
// records its set with recordAppliedEffects.
#pragma once

#include "battle/commands/attack_info.h"
#include "battle/replays/replay_ending.h"

#include <cstdint>

class CObjBattle;
class CReplayInfo;

// The record a live field is recording, or null (playback, no record).
CReplayInfo* recordingReplay(const CObjBattle* field);

// Records a dispatched command (live) and keeps its position as the
// innermost running dispatch until the scope ends.
class ReplayDispatchScope {
public:
    ReplayDispatchScope(CObjBattle* field, const attack_info& command);
    ~ReplayDispatchScope();
    ReplayDispatchScope(const ReplayDispatchScope&) = delete;
    ReplayDispatchScope& operator=(const ReplayDispatchScope&) = delete;
    // The command's position in the last action, -1 when not recorded.
    int32_t position() const { return position_; }

private:
    CObjBattle* field_ = nullptr;
    uint32_t fieldId_ = 0;
    CReplayInfo* replay_ = nullptr;
    int32_t position_ = -1;
};

// A walk outside a command (the command menu's move, the runners' step):
// the role's first cell of the action is kept.  The command dispatched next
// carries the walk when it walks the role to where it stands (every command
// built for the role after the walk holds its cell as the move-to cell, and
// all but command 0 walk there in playback).  Any other command dispatched
// first, or the end of the action with none (the battle given up), records
// the walk before it as a record of its own (walkRecord), unless the role is
// back on its first cell (a walk taken back).
void noteWalkOutsideCommand(CObjBattle* field, int16_t battleIndex, int32_t fromX, int32_t fromY);
// The end of a live action: a walk no command carried is recorded.
void recordWalkOutsideCommand(CObjBattle* field);

// The live battle's result was found at that point of the action just
// recorded (ReplayEnding); a later action recorded clears it.
void noteBattleEnding(CObjBattle* field, ReplayEnding where);

// Records the field's pending effects as one set where playback looks for
// it (CReplayInfo::recordEffectSet).  While a script runs whose effects
// playback does not reproduce (UnrecordedScriptScope), the set is not
// recorded and one line names the script and the action.  Returns the
// snapshots recorded.
int32_t recordAppliedEffects(CObjBattle* field);

// While it lives, applies made by the named script (which playback does not
// run) are not recorded.
class UnrecordedScriptScope {
public:
    UnrecordedScriptScope(CObjBattle* field, const char* script);
    ~UnrecordedScriptScope();
    UnrecordedScriptScope(const UnrecordedScriptScope&) = delete;
    UnrecordedScriptScope& operator=(const UnrecordedScriptScope&) = delete;

private:
    CObjBattle* field_ = nullptr;
    uint32_t fieldId_ = 0;
    CReplayInfo* replay_ = nullptr;
    const char* previous_ = nullptr;
};
