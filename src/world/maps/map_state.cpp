/*
 * Defines the globals for the shown maps and the last battle.
 */
#include "world/maps/map_state.h"
#include "world/maps/map_callouts.h"

CObjBigMap* currentWorldMap = nullptr;
CObjSceneMap* currentSceneMap = nullptr;
int32_t lastBattleResult = 0;
int32_t lastBattleRounds = 0;
bool carriageMouseScroll = false;
