// Program-wide state of the world subsystem that the other subsystems read or
// write as plain globals: the shown maps, the running scene event, the item
// used on an event and the result of the last battle.  The lead figure's
// picture bases live with the figure (world/lead_role.h); the walk step
// interval and the save compression flag with the settings that set them
// (files/settings.h).
#pragma once

#include <cstdint>

class CObjBigMap;
class CObjSceneMap;

// The shown world map and scene map, owned by the mode switching; null when absent.
extern CObjBigMap* currentWorldMap;
extern CObjSceneMap* currentSceneMap;
// Index of the scene event whose instructions the scene map runs; -1 none.
extern int16_t runningSceneEvent;
// Item chosen in the bag to use on a scene event cell; -1 none.
extern int16_t itemUsedOnEvent;
// Result of the last battle (1 won, 2 lost) and the rounds it took.
extern int32_t lastBattleResult;
extern int32_t lastBattleRounds;
// The carriage travel screen scrolls with the mouse (a hot key toggles it for this run).
extern bool carriageMouseScroll;

// The same globals under the names the map and battle code use.
inline int16_t& currentSceneEvent = runningSceneEvent;
inline int16_t& itemToUse = itemUsedOnEvent;
