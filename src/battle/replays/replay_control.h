// The battle field's side of a playback's controls, and what a playback
// keeps of the player's game while it runs.
//
// Pause, play, stop and seek are plain members of the field
// (CObjBattle::pausePlayback, resumePlayback, endPlayback, stopPlayback,
// seekReplay), callable from the playback bar's notices and the field's
// input handler.  None of them rewinds at once: a stop or a seek only leaves
// a pending rewind and ends the waits on the stack (the pause, waits for a
// key, animations and timed messages, which all end while `replaySeeking` is
// set); the battle rewinds at its next pause point (checkSeekReached,
// waitWhilePaused), outside every message handler.
#pragma once

#include "battle/replays/replay_info.h"
#include "files/record_layouts.h"
#include "files/save_format.h"
#include "world/records/game_data.h"

#include <cstdint>
#include <vector>

class CObjBattle;
class CObjPlaybackCtrl;

// The playback bar lives with the battle's screens, which fill these at
// start-up; without them a playback has no bar.
struct PlaybackBarCalls {
    CObjPlaybackCtrl* (*make)(CObjBattle& field, int32_t actions) = nullptr;
    void (*showPosition)(CObjPlaybackCtrl& bar, int32_t action) = nullptr;
    void (*destroy)(CObjPlaybackCtrl* bar) = nullptr;
};
extern PlaybackBarCalls playbackBarCalls;

// What a playback keeps of the player's game: the role, item and art tables,
// the bag, the party, the companions at home and the battle maps (which a
// script's tile change alters in place) as copies, the rest of the game state
// as a record of its own, the battle mode as the game holds it (a record keeps
// only the two modes a battle plays, and a game that never chose one holds 0)
// and the last battle's result.  Written
// back when the playback ends, however it ends; the copies also before each
// rewind, so that every pass starts from the game the first one found.
struct PlaybackBackup {
    std::vector<RoleRecord> roles;
    std::vector<ItemRecord> items;
    std::vector<SkillRecord> arts;
    BagSlot bag[kBagSlots] = {};
    int16_t team[kTeamSlots] = {};
    int16_t home[kCompanionSlots] = {};
    int32_t teamCount = 0;
    int32_t homeCount = 0;
    int32_t lastResult = 0;
    int32_t lastRounds = 0;
    int32_t battleMode = 0;
    // The bytes of each loaded battle map; empty for a map not loaded.
    std::vector<std::vector<uint8_t>> battleMaps;
    CReplayInfo snapshot;

    // Takes the copies and the snapshot (the field must be currentBattle).
    void take();
    // Writes the copies back.
    void writeBackCopies() const;
    // The snapshot, then the copies and the last result; the playback's
    // flags cleared.
    void restoreAll() const;
};
