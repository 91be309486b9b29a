// The strike frames a role record asks for.  A role strikes with the frames
// of its action set, its figure (field 0) modulo 10000, the pair of files
// "fight/fdx%03d" (index) and "fight/fmp%03d" (data) of the data folder.  Its
// five frame counts (fields 35-39) give the frames of the action kinds 0-4 in
// each of the four directions; the kinds take the set's pictures one after
// the other, kind 0 first.  A role whose counts are all 0 or less strikes
// without frames and needs no set.
//
// A save slot, the new game and a replay are refused when one of their roles
// asks for frames no data folder can hold (the set's number has three digits,
// its pictures are numbered below 10000); a save slot and a replay also when
// one of their roles strikes with a set this data folder lacks.  A set that
// goes missing afterwards, or one shorter than the counts, is put up with when
// the strike is drawn.
#pragma once

#include "files/record_layouts.h"

#include <cstdint>
#include <string>

// Action kinds 0-4 of a role's frames, each shown in four directions.
constexpr int32_t kActionKinds = 5;
constexpr int32_t kActionDirections = 4;

// Whether one of the role's five frame counts is above 0.
bool hasStrikeFrames(const RoleRecord& role);
// The role's action set: its figure modulo 10000 (negative for a negative
// figure).
int32_t actionSetOf(const RoleRecord& role);
// The pictures the role's kinds take from its set: four directions of each
// count above 0.
int32_t strikePicturesWanted(const RoleRecord& role);
// Why no data folder can hold the role's strike frames ("strikes with action
// set 1016, outside 0-999", "strikes with 131092 frames, more than the 10000
// an action set can hold"), or "" for a role without frames or whose frames a
// set can hold.
std::string strikeFramesFault(const RoleRecord& role);
// The files of action set `set`: its pictures ("fight/fmp%03d") and their
// index ("fight/fdx%03d").
std::string actionSetDataFile(int32_t set);
std::string actionSetIndexFile(int32_t set);
// Why the role's strike frames are not in this data folder ("strikes with
// action set 16, which the data folder does not have (fight/fdx016)"), or ""
// for a role without frames or whose set's two files the folder (or its
// packs) holds.  A set no folder can hold is strikeFramesFault's.
std::string missingActionSetFault(const RoleRecord& role);
