// The tour of every screen a player can open, as the screen-text test plays
// it (the demo's main road with a picture at every screen it passes, then
// the title's buttons and the text menu, both menus with a companion in the
// party, and the screens that show the lead's name once more with a
// five-character one), and the table of what
// it shows: every main-menu function and every title button with the
// pictures of the tour that show what it opens, or the reason it opens no
// screen of its own.
// The tour and the check of the table live here together, so that neither
// can leave the other behind.
#pragma once

#include "playthrough_road.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a function or a button opens on the tour: the names the tour gives
// the pictures that show it, or (no picture) why there is no screen of its
// own to show.
struct TouredScreen {
    std::string opens;
    std::vector<std::string> pictures;
    std::string noScreen;
};

// The road with a picture at every screen it passes, then, with a lead of
// the longest name the game takes, once more to the screens that show it.
std::vector<PlaythroughStart> everyScreenRoad();

// The main menu's functions, by number, and the title's buttons, by name.
const std::map<int32_t, TouredScreen>& menuFunctionTour();
const std::map<std::string, TouredScreen>& titleButtonTour();
// The screens besides: the road's own, the battle's menus, the playback bar,
// the opening, the ending and the credits.
const std::vector<TouredScreen>& otherScreenTour();

// What the table misses against the game and the road: a function number of
// either run or a title button with no row, a row naming a picture the road
// does not take, a row with neither pictures nor a reason.  Empty when all
// is there.
std::vector<std::string> screenTourGaps(const std::vector<PlaythroughStart>& road);
