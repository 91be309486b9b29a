// Program-wide state of the world subsystem that the other subsystems read or
// write as plain globals: the lead figure's picture bases, the shown maps, the
// running scene event, the item used on an event and the result of the last
// battle.  The walk step interval and the save compression flag live with the
// settings that set them (files/settings.h).
#pragma once

#include <cstdint>

class CObjBigMap;
class CObjSceneMap;

// Picture-number bases of the lead's figure in scenes and on the world map.
extern int32_t leadSceneFigureBase;
extern int32_t leadWorldFigureBase;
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

// The same globals under the names the map and battle code use.
inline int32_t& sceneFigureBase = leadSceneFigureBase;
inline int32_t& worldFigureBase = leadWorldFigureBase;
inline int16_t& currentSceneEvent = runningSceneEvent;
inline int16_t& itemToUse = itemUsedOnEvent;
