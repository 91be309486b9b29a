// Switching between the world map, a scene and the lost-game picture.
//
// A switch is a game message (MSG_GAME) to the screen root; the root's hook
// (game/screen_root.h) hands the game messages to handleModeMessage, which
// deletes the shown map, builds the new one, starts its music, fades, gives
// it the focus and runs the script hooks of the new place.  The handling is
// synchronous: enterBigMap and enterScene return after the new map is in
// place.  Only handleModeMessage (and the shutdown, the ending and the
// return to the title) create or delete currentWorldMap and currentSceneMap.
#pragma once

#include "world/maps/map_state.h" // currentWorldMap, currentSceneMap, lastBattleResult

#include <cstdint>

class CObjBattle;

// The world map's music: played when the world map is entered with no scene
// map before it, and when a battle returns to the world map.
constexpr int kWorldMusic = 16;

// The battle field being run, or null.  Set by the code that runs a battle.
extern CObjBattle* currentBattle;

// Sends the request to enter the world map to the screen root; the hook's
// answer (non-zero when it was handled).
int32_t enterBigMap();

// Enters a scene.  With -1 only the request is sent: the scene, cells, view
// and facing stored in the save header are used (as after a load).  A scene
// below 0 or not below the scene count sends nothing and changes nothing.
// Else the scene's start cell becomes the lead's scene cell and view, its
// world cell the lead's world cell, the scene facing takes the world facing
// and the world facing turns round (the lead faces back when it leaves);
// then the request is sent.
void enterScene(int32_t scene);

// The game messages of the screen root (MSG_GAME: GAME_ENTER_BIGMAP,
// GAME_ENTER_SCENE, GAME_LOSE).  Answers 1 when the code was handled, 0 for
// any other message.  Exceptions of building a map or of the script hooks
// pass through to the sender.
int32_t handleModeMessage(int32_t type, int32_t code, void* data);

// Deletes the world map and the scene map, whichever exist, and sets both to
// null (the scene map first).
void deleteCurrentMaps();
