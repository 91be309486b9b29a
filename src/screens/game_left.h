// Leaving the game in play: going back to the title (the picture menu's 初始,
// the lost game, the end of a playthrough) and loading a saved game from an
// in-game menu.
//
// Whatever runs at that moment belongs to the game being left: the event and
// the events it called, a scripted walk, the title menu whose new game is
// still playing its opening, the main menu and its panels, and the modal loop
// of each.  None of it may go on with the next game.  So the request travels
// up the stack as the exception `GameLeft`: each of those frames ends on its
// way out (its objects deleted, its loop ended, exactly as when the game
// quits), and the program's top (playGame, game/startup.h) catches it, then
// runs the title sequence or goes on with the loaded game.  An event that was
// running is over; a load's own saved event runs on from the top.
//
// `GameLeft` is neither a ZYR_Exception nor a std::exception, so that no
// handler of a failure takes it for one.
#pragma once

#include <cstdint>

struct GameLeft {
    enum class Next {
        Title,      // the title sequence runs
        LoadedGame, // `slot` was loaded and its place entered; its saved event runs on
    };
    Next next = Next::Title;
    int32_t slot = 0;
};

// Back to the title: throws GameLeft{Title}.  What the events (game over, the
// end of a playthrough) and the picture menu's 初始 call as the title screen.
[[noreturn]] void returnToTitle();

// Loads slot `slot` from an in-game menu: the game and its place; then throws
// GameLeft{LoadedGame}.  Returns -1
// only when the slot could not be loaded (the player was told why; the game
// in play goes on unchanged).
int32_t loadGameInPlay(int32_t slot);

// The load panel of an in-game menu, then loadGameInPlay of the slot chosen.
// Returns the panel's negative answer when nothing was chosen, -1 when the
// slot could not be loaded.
int chooseAndLoadGameInPlay();
