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
