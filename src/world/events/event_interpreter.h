// The event interpreter: scene events (doors, chests, conversations, shops,
// story scenes, the opening of a new game) are lists of int16 words, each
// instruction an opcode word followed by a fixed number of parameter words.
// `runEvent` steps through one list with the instruction table; a handler
// carries its instruction out and returns the extra jump, and the loop alone
// moves the offset:
//     next offset = offset + 1 + parameter count + jump   (wrapped to int16)
//
// Every instruction but 0 (redraw), 1 (talk) and 14 (fade) writes one trace
// line before it runs.  A list that loops without waiting is watched by the
// busy guard (ui/loop/busy_guard.h): after kBusySteps instructions without an
// event-loop pass the trace stops (one line says so) until the game waits
// again, and the window's close button keeps working.
//
// The interpreter keeps its position in the call, so handlers may run nested
// events (extended instruction 50/43, sending companions home) and modal
// screens.  Handlers may also be called on an instruction built in memory
// (shops, summoning companions, forging's naming).
#pragma once

#include <cstdint>

// One row of the instruction table.
struct InstructionEntry {
    uint16_t opcode;          // equals the row number
    uint16_t parameterCount;  // parameter words after the opcode word
    const char* name;         // the instruction's name in event sources
    // Carries out the instruction at `instruction` (its opcode word) and
    // returns the words to skip beyond its end (0: the next instruction).
    int (*handler)(const int16_t* instruction);
};

constexpr int kInstructionCount = 87;
extern const InstructionEntry instructionTable[kInstructionCount];

// True when row i of an instruction table holds instruction i: the
// compile-time check of this table and of the extended one.
template <class Row, int N>
constexpr bool rowsAreInOrder(const Row (&table)[N], uint16_t Row::*number)
{
    for (int i = 0; i < N; ++i)
        if (table[i].*number != i)
            return false;
    return true;
}

// The opcodes the interpreter itself looks at.
struct Opcode {
    enum : int { Redraw = 0, Talk = 1, SetSceneEvent = 3, End = 7, Fade = 14, Extended = 50, SavePoint = 71 };
};

// Nested runs deeper than this throw error 19 naming the event.
constexpr int kEventNestingLimit = 256;

// Runs event `event` from word `offset` until a negative word, instruction 7,
// an offset outside the list, or an instruction that cannot be read (a word of
// 87 or more, parameters past the end: reported, the run ends).  A negative or
// absent event runs nothing.  At the end, in a scene, the view centre goes
// back to the lead.  A ZYR_Exception of a handler leaves at once.  Returns 0.
int runEvent(int16_t event, int16_t offset);

// Depth of the runs in progress (0 outside any event).
int eventNestingDepth();

// Handler of the unimplemented opcodes (24, 33, 44, 58, 64, and the
// unimplemented sub-instructions of 50 that the game lets pass): logs
// "unknown instruction %d\n", shows the status message, returns 0.
int reportUnknownInstruction(const int16_t* instruction);
// Handler of row 7, never reached through the interpreter: error 19.
int inst_endInstruction(const int16_t* instruction);

// Logs a parameter that lies outside its table, with the running event's
// number and offset (-1 for an instruction built in memory).  Handlers then
// do nothing and return 0.
void logBadEventIndex(const int16_t* instruction, const char* what, int value);

// Error 19 "未实现的指令 %d %d\n" with the opcode and p1: the unimplemented
// sub-instructions of 50 that end the event, and an instruction whose
// call-out is empty (the program has not handed its service down).
[[noreturn]] void throwUnavailableInstruction(const int16_t* instruction);
