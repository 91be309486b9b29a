// What reaches the battle field as messages: nothing outside the battle
// place, the map's own handling first, then the field's timers (the blink
// phase of the view and the tick of the half-real-time wait); in a playback
// the bar's notices and, before the field, the keys for the bar.
#include "battle/field/obj_battle.h"

#include "battle/screens/playback_ctrl.h"
#include "ui/ui_messages.h"
#include "world/records/game_data.h"

int32_t CObjBattle::handle_message(int32_t type, int32_t code, void* data)
{
    if (gameData.GameStateWords[StateWord::currentPlace] != Place::Battle)
        return 0;
    if (const int32_t handled = CObjMap::handle_message(type, code, data))
        return handled;
    if (playback && playbackBar) {
        if (type == MSG_NOTICE && data == playbackBar) {
            switch (code) {
            case NOTICE_PLAY: resumePlayback(); return 1;
            case NOTICE_PAUSE: pausePlayback(); return 1;
            case NOTICE_STOP: endPlayback(); return 1;
            case NOTICE_SEEK: seekReplay(playbackBar->getPosition(), -1); return 1;
            default: break;
            }
        }
        if (type == MSG_KEY)
            if (const int32_t handled = playbackBar->send_message(type, code, data))
                return handled;
    }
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
