/*
 * Defines the shared world globals with their start values: no map, event, item or battle result.
 */
#include "world/world_state.h"

CObjBigMap* currentWorldMap = nullptr;
CObjSceneMap* currentSceneMap = nullptr;
int16_t runningSceneEvent = -1;
int16_t itemUsedOnEvent = -1;
int32_t lastBattleResult = 0;
int32_t lastBattleRounds = 0;
bool carriageMouseScroll = false;
