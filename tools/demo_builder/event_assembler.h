// Event lists written one instruction per line:
//
//   event N               starts event N (events not written are empty lists)
//   name p1 p2 ...        an instruction by its name (or "op K" by opcode)
//   label:                marks the place
//   @label                as a parameter: the jump to that place, counted in
//                         words beyond the end of the instruction
//
// Every list ends with the word -1.  The names and parameter counts are the
// table below; the game's interpreter reads the same opcodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EventOpcode {
    const char* name;
    uint16_t parameters;
};

// Opcodes 0 .. 86 in order.
extern const EventOpcode kEventOpcodes[87];

// Assembles the file into one list of int16 words per event number; the list
// has at least `minimumCount` events.
std::vector<std::vector<int16_t>> assembleEvents(const std::string& path, int minimumCount);
