// The running scene event and the item the player chose to use on an event
// cell, as plain globals the maps, the events and the menus share.
#pragma once

#include <cstdint>

// Index of the scene event whose instructions the scene map runs; -1 none.
extern int16_t runningSceneEvent;
// Item chosen in the bag to use on a scene event cell; -1 none.
extern int16_t itemUsedOnEvent;

// The same globals under the names the map and battle code use.
inline int16_t& currentSceneEvent = runningSceneEvent;
inline int16_t& itemToUse = itemUsedOnEvent;
