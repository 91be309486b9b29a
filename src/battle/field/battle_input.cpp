// What reaches the battle field as messages: nothing outside the battle
// place, the map's own handling first, then the field's timers (the blink
// phase of the view and the tick of the half-real-time wait).
#include "battle/field/obj_battle.h"

#include "ui/ui_messages.h"
#include "world/records/game_data.h"

int32_t CObjBattle::handle_message(int32_t type, int32_t code, void* data)
{
    if (gameData.GameStateWords[StateWord::currentPlace] != Place::Battle)
        return 0;
    if (const int32_t handled = CObjMap::handle_message(type, code, data))
        return handled;
    if (type == MSG_TIMER && code == TIMER_TICK) {
        if (data != nullptr && data == blinkTimer) {
            blinkPhase = !blinkPhase;
            invalidate();
            return 1;
        }
        if (data != nullptr && data == tickTimer) {
            if (uiState != BATTLE_UI_TICK_WAIT || gameData.battleMode != 2)
                return 0;
            halfRealTimeTick();
            return 1;
        }
    }
    return 0;
}
