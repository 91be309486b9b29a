#include "support/world_globals.h"

#include "base/headless_mode.h"
#include "base/product.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/events/event_callouts.h"
#include "world/events/event_instructions.h"
#include "world/events/event_state.h"
#include "world/events/event_variables.h"
#include "world/maps/lead_role.h"
#include "world/maps/map_state.h"
#include "world/maps/mode_switching.h"
#include "world/maps/obj_map.h"
#include "world/records/game_data.h"
#include "world/saves/save_game.h"
#include "world/world_callouts.h"

#include <cstring>

namespace {

// The lead figure's bases as the program starts (constant-initialised, so
// they hold their start values when these are read).
const int32_t kStartWorldFigureBase = worldFigureBase;
const int32_t kStartSceneFigureBase = sceneFigureBase;

} // namespace

void resetWorldGlobals()
{
    // Records and rules, and the running version a replay playback changes.
    gameData.reset();
    GameVersion = kReleaseVersion;
    GameBuild = kBuildText;

    // Events.
    std::memset(eventVariables, 0, sizeof eventVariables);
    worldCallouts.events = EventCallouts{};
    runningSceneEvent = -1;
    itemUsedOnEvent = -1;
    forgeSlotKind = 0;

    // Maps.
    currentWorldMap = nullptr;
    currentSceneMap = nullptr;
    currentBattle = nullptr;
    lastBattleResult = 0;
    lastBattleRounds = 0;
    carriageMouseScroll = false;
    mouseDownTime = 0;
    padShown = 0;
    worldFigureBase = kStartWorldFigureBase;
    sceneFigureBase = kStartSceneFigureBase;

    // Saves.
    worldCallouts.savedSlotLoaded = nullptr;
    worldCallouts.showTitleMenu = nullptr;

    // Bindings.
    resetScriptBindings();
    worldCallouts.battle.roleMembers = nullptr;

    // The headless mode of battles and its ledger.
    headlessMode = false;
    nominalWaitMs = 0;
}
