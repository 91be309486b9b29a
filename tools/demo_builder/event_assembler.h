// Event lists written one instruction per line:
//
//   event N               starts event N (events not written are empty lists)
//   name p1 p2 ...        an instruction by its name (or "op K" by opcode)
//   extended sub p2 ...   instruction 50: its first parameter a sub-instruction
//                         by its name or by number
//   label:                marks the place
//   @label                as a parameter: the jump to that place, counted in
//                         words beyond the end of the instruction
//
// Every list ends with the word -1.  The names and parameter counts are the
// rows of the game's own instruction table (world/events/event_interpreter.h),
// the sub-instruction names those of its extended table
// (world/events/event_extended.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Assembles the file into one list of int16 words per event number; the list
// has at least `minimumCount` events.
std::vector<std::vector<int16_t>> assembleEvents(const std::string& path, int minimumCount);
