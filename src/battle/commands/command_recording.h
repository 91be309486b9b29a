// What a live battle records of its commands, as the commands see it: the
// replay being recorded, reached through one small interface so that the
// dispatcher and the hit have one place each to record.  The battle holds a
// recorder only while it records; in playback and without one nothing is
// recorded and nothing here changes what a command does.
//
// Positions: every record has its position in the current action (0 first).
// Each running dispatch keeps the position of its own record (the field's
// `dispatchPositions`, innermost last), so that an attack or a hit writes its
// outcome bytes into its own record even when other records followed it.
#pragma once

#include "battle/commands/attack_info.h"

#include <cstdint>

class CommandRecorder {
public:
    virtual ~CommandRecorder() = default;
    // Appends bytes 0-48 of the command to the current action and answers
    // the new record's position, or -1 when nothing was recorded.
    virtual int32_t recordAttack(const attack_info& command) = 0;
    // The record at that position of the current action, or null.
    virtual attack_info* attackAt(int32_t position) = 0;
    // The number of records of the current action.
    virtual int32_t attackCount() const = 0;
    // Removes the last record of the current action and what was recorded
    // for it.
    virtual void dropLastAttack() = 0;
    // Keeps every role's pending effect, before it is applied.
    virtual void recordDamage() = 0;
};

// Dispatches nested deeper than this are skipped (full-charge moves set off
// by their own hits, scripts that give charge on every hit).
constexpr size_t kDispatchDepthLimit = 32;
