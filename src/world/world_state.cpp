#include "world/world_state.h"

int32_t leadSceneFigureBase = 2500;
int32_t leadWorldFigureBase = 2501;
CObjBigMap* currentWorldMap = nullptr;
CObjSceneMap* currentSceneMap = nullptr;
int16_t runningSceneEvent = -1;
int16_t itemUsedOnEvent = -1;
int32_t lastBattleResult = 0;
int32_t lastBattleRounds = 0;
