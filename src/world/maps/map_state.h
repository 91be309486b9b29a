// Where the player is, as plain globals the other subsystems read or write:
// the shown maps and the result of the last battle.  The lead figure's
// picture bases live with the figure (world/maps/lead_role.h); the walk step
// interval and the save compression flag with the settings that set them
// (files/settings.h).
#pragma once

#include <cstdint>

class CObjBigMap;
class CObjSceneMap;

// The shown world map and scene map, owned by the mode switching; null when absent.
extern CObjBigMap* currentWorldMap;
extern CObjSceneMap* currentSceneMap;
// Result of the last battle (1 won, 2 lost) and the rounds it took.
extern int32_t lastBattleResult;
extern int32_t lastBattleRounds;
// The carriage travel screen scrolls with the mouse (a hot key toggles it for this run).
extern bool carriageMouseScroll;
