// The demo game's pictures of the new-game options screen and of the
// companion-card browser under "mirel/pic/newgame/", drawn by program with
// the engine's own surfaces: the options background with its six labelled
// rows and the description area, the option button in its two looks, the
// browser's background, the empty card and the six playthrough frames, the
// card back, the difficulty stars, the status and copy buttons and the nine
// filter toggles.  The same inputs give the same bytes.
#pragma once

#include <string>
#include <vector>

// Writes the pictures below the working folder (the output folder) and
// returns their paths.  `chineseFont` is the font file of the labels.
std::vector<std::string> writeNewGameFiles(const std::string& chineseFont);
