// What the player sees of the object tree.
#pragma once

#include "graphics/graph_interface.h"

#include <string>
#include <vector>

class ZYR_Object;

// Whether the object and each of its parents are visible and the outermost
// stands on a layer shown (or on none).
bool shownOnScreen(const ZYR_Object& object);

// The boxes a player can point at: every object shown on the screen and
// enabled (with each of its parents), with a box on the screen, but the screen
// root and the timers, in the order the objects were made, each cut to the
// screen.  The runner's poke: step clicks inside one.
std::vector<ZYR_RECT> shownBoxes();

// What the screen shows, by the code that shows it: a line for each class of
// the objects shown (the screen root and the timers left out), with the place
// in src/ that made it where it keeps one (a menu or a box that many screens
// make: "CObjMenu screens/menus/role_list.cpp:287"), sorted, each once.
std::vector<std::string> shownPanels();
