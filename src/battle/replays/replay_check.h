// Whether a loaded record can be played on the running game: what the file
// names must exist here.  The replay panel asks when it lists a file, and a
// playback again before it touches anything.
#pragma once

#include <string>

class CReplayInfo;

// True when the record is loaded and its battle, battle map, participants
// (at least one; role numbers, teams 0 and 1, the items and arts their
// records name, and strike frames an action set can hold), bag, crafted item and crafted armour arts, party, commands
// (move cells up to 63, arts and items) and effect snapshots (stolen art and
// talent, stolen item, transformation; a snapshot of battle index -1 only as
// an empty separator) fit the game's tables.  Otherwise false, and `fault` says what is wrong.
// Battle indexes (actors, receivers, snapshots) are not checked here: roles
// may join a battle while it runs.  Changes nothing.
bool replayFitsGame(const CReplayInfo& replay, std::string& fault);
