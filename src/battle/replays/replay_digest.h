// The line a battle ends with, the same whether it was fought live, recorded
// or played back from its replay: "replay: result R rounds N actions A
// commands C state MD5".  The digest is taken as the battle loop ends, before
// anything is restored: per role its number, alive flag, team, cell, charge
// and RoleRecord, then the bag.  A replay that plays back as its battle was
// fought prints the line of that battle.
#pragma once

#include "battle/replays/replay_ending.h"

#include <cstdint>
#include <string>
#include <vector>

class CObjBattle;
class CReplayInfo;

struct ReplayEndLine {
    int result = 0, rounds = 0, actions = 0, commands = 0;
    std::string state;
    bool taken = false;
    // Set by a playback's caller: the field clears its own flag while it
    // shows the result.
    bool playback = false;

    std::string text() const;
};

// The MD5 (hex) of the field's roles and the bag, as the line names them.
std::string battleStateDigest(const CObjBattle& field);

// The commands of the record's first `actions` turns.
int32_t replayCommandsOf(const CReplayInfo& replay, int32_t actions);

// Fills the line as the loop ends: live, the record's length; in playback
// what was played of it.
void takeReplayEndLine(const CObjBattle& field, ReplayEndLine& line);

// The end of a battle as its record keeps it (in the reserved bytes of the
// state block, from this program's recordings on): the digest of the line
// and, for the first 30 roles in battle order, each role's number, team,
// alive flag, HP and MP, and where in its last action the live battle ended.
// A playback that ends otherwise than its recording played another battle.
struct ReplayRoleEnd {
    int16_t role = 0;
    uint8_t team = 0;
    uint8_t alive = 0;
    int16_t hp = 0, maxHp = 0, mp = 0, maxMp = 0;
    bool operator==(const ReplayRoleEnd& other) const = default;
};
struct ReplayEndState {
    std::string digest;              // battleStateDigest
    int32_t roles = 0;               // the roles on the field
    std::vector<ReplayRoleEnd> kept; // the first ones of them
    ReplayEnding ending = ReplayEnding::Unknown; // live only; not compared
};

// The field as its loop ends (and, live, where its record says it ended).
ReplayEndState battleEndState(const CObjBattle& field);
// Writes it into the record's reserved bytes.
void keepEndState(CReplayInfo& replay, const ReplayEndState& end);
// The end state the record keeps; false for a record without one.
bool keptEndState(const CReplayInfo& replay, ReplayEndState& end);
// What differs between a recorded end and a played one ("role 3 (number 5)
// ends with hp 40/120 mp 0/50, recorded hp 10/120 mp 0/50"), or "".
std::string endStateDifference(const ReplayEndState& recorded, const ReplayEndState& played);
