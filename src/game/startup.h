// The spine of the game program: the entry, the start-up sequence that builds
// every global service in a fixed order, and the shutdown sequence that tears
// them down and ends the process.
#pragma once

// The program entry (the process's main calls it).  Never returns.
[[noreturn]] int gameMain(int argc, char** argv);

// Plays the game: `start` (the title sequence when the program starts), then
// the outermost event loop until the game quits, which passes through as its
// exception.  Leaving the game in play (GameLeft, screens/game_left.h) ends
// everything that ran and comes back here: for the title, the game left's
// maps are deleted and the title sequence runs; for a game loaded from an
// in-game menu, the event it was saved in runs on; then a fresh outermost
// loop.
void playGame(void (*start)());

// Moves to the data folder: when "pak/pak.txt" is not in the working folder,
// tries "..", then "../.." (both relative to the start folder); when none holds
// it, stays in the start folder.
void findDataFolder();

void initGame();
// SIGTERM and SIGINT end the game as a normal quit (status 0) in every state:
// at the next pass of the event loop that runs, at the next step of busy work,
// and in the desktop's dialogs, also before SDL is up.  In the box that
// reports a failure they close it, and the game ends with the failure's status
// 1.  Installed before SDL starts, so that SDL leaves them alone.
void installQuitSignalHandlers();
// Tears the services down in order and ends the process with `status`.
[[noreturn]] void shutdownGame(int status = 0);
