#include "battle/loop/enter_battle.h"

#include "base/log.h"
#include "battle/field/obj_battle.h"
#include "world/maps/mode_switching.h"

#include <algorithm>
#include <cstdint>

namespace {

// Deletes the running field and forgets it, on every way out.
struct RunningFieldGuard {
    ~RunningFieldGuard()
    {
        CObjBattle* field = currentBattle;
        currentBattle = nullptr;
        delete field;
    }
};

} // namespace

bool enterBattle(int battle, int noExperience, int noAllies)
{
    writeLog("Enter battle %d.\n", battle);
    {
        RunningFieldGuard leftOver;
    }
    RunningFieldGuard guard;
    // A number beyond int16 is outside every battle table; the field refuses it.
    currentBattle = new CObjBattle(int16_t(std::clamp(battle, -1, int(INT16_MAX))));
    currentBattle->runBattle(noExperience != 0, noAllies != 0);
    return lastBattleResult == 1;
}
