/*
 * Leaves the game in play by throwing GameLeft; the load functions return only when nothing was
 * loaded.
 */
#include "screens/game_left.h"

#include "screens/save_load_panel.h"
#include "world/saves/save_game.h"

void returnToTitle()
{
    throw GameLeft{GameLeft::Next::Title, 0};
}

int32_t loadGameInPlay(int32_t slot)
{
    if (loadGameAndEnterPlace(slot) != 0)
        return -1;
    throw GameLeft{GameLeft::Next::LoadedGame, slot};
}

int chooseAndLoadGameInPlay()
{
    const int index = chooseLoadSlot();
    // Panel answer 0 means slot 1.
    return index < 0 ? index : loadGameInPlay(index + 1);
}
