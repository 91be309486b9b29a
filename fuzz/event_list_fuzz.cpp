// Fuzz target of the event interpreter: event lists from the input, split by
// their index as the game splits "resource/Kdef.idx" and "resource/Kdef.grp",
// and one of them run from an offset on a small game (120 roles, every item,
// 1,000 arts, every scene, 5 shops, the lead alone in scene 0).  A list may
// end, report what it cannot read, or throw the game's ZYR_Exception; it must
// not crash, trip a sanitizer or run for ever.
//
// Nothing here has a player: messages and waits pass at once (as while a
// replay seeks), the services handed down by higher layers are absent (their
// instructions report that), and a quit signal is pending, so that a modal
// loop ends at its first pass with the game's quit and a list that loops
// without waiting ends after the busy guard's count of instructions.
//
// Input: the event to run and the offset to run it from (16-bit little-endian
// each); a 16-bit length and that many bytes of index; the rest is the data.
#include "fuzz_support.h"

#include "base/replay_flags.h"
#include "base/zyr_exception.h"
#include "files/record_files.h"
#include "files/record_layouts.h"
#include "platform/quit_signal.h"
#include "ui/loop/busy_guard.h"
#include "ui/loop/event_source.h"
#include "world/events/event_callouts.h"
#include "world/events/event_interpreter.h"
#include "world/events/event_variables.h"
#include "world/records/game_data.h"
#include "world/events/event_state.h"
#include "world/world_callouts.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kRoles = 120;

void setUpGame()
{
    gameData.reset();
    gameData.allocateRecordTables(kRoles, kItemNumbers, kSceneCapacity, 1000, 5);
    for (int n = 0; n < kRoles; ++n) {
        for (int slot = 0; slot < 3; ++slot)
            gameData.RoleTable[n][RoleField::Weapon + slot] = -1;
        for (int i = 0; i < kCarriedItemSlots; ++i)
            gameData.RoleTable[n][RoleField::CarriedItemFirst + i] = -1;
    }
    gameData.TeamList[0] = 0;
    gameData.playthrough = 1;
    gameData.difficulty = 1;
    gameData.recomputeDerivedValues();
    std::memset(eventVariables, 0, sizeof eventVariables);
    worldCallouts.events = EventCallouts{};
    runningSceneEvent = -1;
    itemUsedOnEvent = -1;
    srand(4242);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool setUp = [] {
        fuzz::enterWorkFolder();
        replaySeeking = true;
        return true;
    }();
    (void)setUp;
    quitSignalReceived = 1;
    busyGuard.reset();

    fuzz::InputParts input(data, size);
    const int16_t event = int16_t(input.le16());
    const int16_t offset = int16_t(input.le16());
    const std::string index = input.part();
    const std::string lists = input.rest();

    setUpGame();
    try {
        splitIdxGrp(reinterpret_cast<const uint8_t*>(index.data()), uint32_t(index.size()),
                    reinterpret_cast<const uint8_t*>(lists.data()), uint32_t(lists.size()), gameData.EventScripts,
                    "resource/Kdef.idx", "resource/Kdef.grp");
    } catch (const ZYR_Exception&) {
        gameData.reset();
        return 0;
    }
    try {
        runEvent(event, offset);
    } catch (const ZYR_Exception&) {
    }
    if (eventNestingDepth() != 0)
        abort();
    gameData.reset();
    return 0;
}
