// The one dispatcher every battle command goes through, whoever built it:
// the player's menus, the computer, a replay and the battle's own reactions
// (counters, follow-ups, reflected damage).
#pragma once

#include "base/zyr_exception.h"
#include "battle/commands/attack_info.h"

#include <cstdint>

// Dispatches nested deeper than this are skipped with a log line (full-charge
// moves set off by their own hits, scripts that give charge on every hit).
constexpr int32_t kDispatchDepthLimit = 32;

// Executes one command on the running battle (the trace sees its bytes and
// its name).
// A live battle's record gets the command first (replays/replay_recording.h).
// Command 0 shows and applies the pending effects.  Any other walks the actor
// to the command's move-to cell first (a living actor, a cell of the grid
// other than its own), then runs the command's executor.  A command of a role that is
// not on this field, or a code no executor has, is logged and does nothing,
// except a walk: no command (-1) for a living role of the field with a move-to
// cell to walk to, which a live battle records for a walk no command carried
// (replays/replay_recording.h) and which only walks.
void battleRoleAIControl(attack_info& command);

// The name of a command code ("attack", "wait", ...): "none" for -1,
// "unknown" for a code no command has.  The trace and the warnings use it.
const char* battleCommandName(int16_t code);

// The record of a walk no command carried: the role of that battle index, no
// command, the cell it walked to as its move-to cell.
attack_info walkRecord(int16_t actor, int32_t x, int32_t y);
