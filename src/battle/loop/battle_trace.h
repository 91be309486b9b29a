// The battle's trace: one line for each thing that decides a battle, handed
// to one optional sink (battleTraceSink in battle/battle_seams.h: tests,
// the runners and the benchmark set it; the game leaves it empty and pays
// nothing).  The lines, GBK like every text of the game:
//
//   round N                  a turn-based round begins
//   actor I round N          the role of battle index I is chosen to act
//   call NAME A1 A2 ...      the battle calls a script (hooks, rule queries)
//   command HEX (NAME)       a command is dispatched: its 50 bytes in hex,
//                            then its name ("attack", "wait", ...)
//   death I                  the role of battle index I has fallen
//   result R rounds N        the battle has ended
#pragma once

#include "battle/battle_seams.h"
#include "battle/commands/attack_info.h"

#include <string>

// True while a sink listens.
inline bool battleTraced()
{
    return static_cast<bool>(battleTraceSink);
}

// Formats one line for the sink (nothing without one).
void traceBattle(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The 100 hex digits of a command's 50 bytes, in stored order.
std::string commandHex(const attack_info& command);
