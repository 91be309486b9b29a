// The table of the extended instruction 50: with a first parameter p1 of 128
// or less, instruction 50 carries out sub-instruction p1, row p1 of this
// table; a p1 below 0 or above 51 ends the event with error 19.  Like the
// instruction table, one row per sub-instruction: its number, its name in the
// event sources (the demo builder's assembler reads them from here) and its
// handler.  The unimplemented rows share two handlers: one reports the
// instruction and the event goes on, the other ends the event with error 19.
#pragma once

#include <cstdint>

// One instruction 50 being carried out (event_extended.cpp).
class ExtendedInstruction;

struct ExtendedEntry {
    uint16_t subInstruction;  // equals the row number
    const char* name;         // the sub-instruction's name in event sources
    // Carries the instruction out and returns the words to skip beyond its
    // end (0 for every sub-instruction but the computed jump, 32).
    int (*handler)(const ExtendedInstruction& instruction);
};

constexpr int kExtendedCount = 52;
extern const ExtendedEntry extendedTable[kExtendedCount];

// The sub-instructions that the game builds in memory or looks for.
struct SubInstruction {
    enum : int { CallEventOrChangeScene = 43, EnterAName = 50 };
};
// The event number by which sub-instruction 43 changes the scene instead of
// calling an event: a step event that starts with it is a scene exit.
constexpr int kSceneExitEvent = 999;
