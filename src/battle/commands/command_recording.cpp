/*
 * Lets a running command write its first 49 bytes back into the innermost dispatch's record;
 * playback or a missing recorder writes nothing.
 */
#include "battle/commands/command_recording.h"

#include "battle/field/obj_battle.h"

#include <cstring>

int32_t CObjBattle::ownRecordPosition() const
{
    return dispatchPositions.empty() ? -1 : dispatchPositions.back();
}

void CObjBattle::writeOwnRecord(const attack_info& command)
{
    if (playback || !recorder)
        return;
    if (attack_info* own = recorder->attackAt(ownRecordPosition()))
        std::memcpy(static_cast<void*>(own), &command, 49);
}
