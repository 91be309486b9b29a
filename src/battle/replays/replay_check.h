// Whether a loaded record can be played on the running game: what the file
// names must exist here.  The replay panel asks of a file's header when it
// lists the file, of the whole record before it plays it, and a playback
// again before it touches anything.
#pragma once

#include <string>

class CReplayInfo;

// True when the record is loaded and its battle, battle map, participants
// (at least one, no more than the field's cells; role numbers, teams 0 and
// 1, the items and arts their records name, and strike frames of an action
// set this data folder has), bag, crafted item and crafted armour arts,
// party, turns (at least one for a battle of rounds; a negative actor only
// -1, the round's marker), commands (codes -1 to 13; a negative actor only -1
// on command 0; no code only with a cell to walk to; move cells up to 63,
// arts and items) and effect snapshots (stolen art and talent, stolen item,
// transformation, no more new buffs than states and arts; a negative battle
// index only as the empty separator -1) fit the game's tables.  Otherwise
// false, and `fault` says what is wrong.  Battle indexes of roles are not
// held against the participants here: roles may join a battle while it runs;
// a playback that meets one the field does not have stops there
// (CReplayInfo::throwStrayRole).  The record's pause point
// (CReplayInfo::readPause) is called as the turns are checked: when it says
// stop, false with the fault "its check was stopped".  Changes nothing.
bool replayFitsGame(const CReplayInfo& replay, std::string& fault);
// The same for the record's header alone (its battle, battle map,
// participants, bag, crafted item and armour arts and party), read by a full
// read or CReplayInfo::parseHeader: what a list of replays can tell without
// reading the turns.
bool replayHeaderFitsGame(const CReplayInfo& replay, std::string& fault);
