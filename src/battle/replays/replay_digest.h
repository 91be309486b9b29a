// The line a battle ends with, the same whether it was fought live, recorded
// or played back from its replay: "replay: result R rounds N actions A
// commands C state MD5".  The digest is taken as the battle loop ends, before
// anything is restored: per role its number, alive flag, team, cell, charge
// and RoleRecord, then the bag.  A replay that plays back as its battle was
// fought prints the line of that battle.
#pragma once

#include <cstdint>
#include <string>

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
