// What the world reaches above itself, filled by the program at start-up
// (game/engine_hooks.cpp) and nowhere else: what the event instructions and
// the maps open, what a load tells the title screen, and what the scripts'
// bindings reach of a running battle (its system functions, map tiles and
// role tables).  Each slot left empty has a plain default, written beside it.
#pragma once

#include "script/velt_variable.h"
#include "world/events/event_callouts.h"
#include "world/maps/map_callouts.h"

#include <span>

class SystemCall;

// A system function's code handed in by the function's name in the world's
// table (world/bindings/system_functions.cpp), written without the "S".
struct NamedSystemFunction {
    const char* name = nullptr;
    void (*code)(SystemCall& call) = nullptr;
};

// What the scripts' bindings reach of a running battle, whose field lives
// above the world.
struct BattleScriptCallouts {
    // The battle's own system functions, by name: their rows in the world's
    // table have no code; one left out answers "未实现".  Taken when the
    // functions are registered (the first parser reset).
    std::span<const NamedSystemFunction> systemFunctions;

    // What 修改战场贴图 and 获得战场贴图 need: the number of the running
    // battle's map (-1 while no battle runs) and its tile change, which
    // redraws the field (layer 0 or 1, a cell of the grid, a picture
    // number).  Empty: the map -1 is refused and every map changes in the
    // loaded maps alone.
    int (*runningMap)() = nullptr;
    void (*setTile)(int layer, int x, int y, int picture) = nullptr;

    // The member table of the running battle's role with that id (with
    // `effects`, of its effect record), or null when no role has the id;
    // for "S战场角色资料" and "S角色受伤资料".  Scripts get a copy; its battle
    // members find their role through the role's binding token, so a copy
    // kept after the role is gone raises a script error instead of reaching
    // freed memory.  Empty: no battle role is found.
    const VELTVarTable* (*roleMembers)(int battleId, bool effects) = nullptr;
};

struct WorldCallouts {
    // What the event instructions open.
    EventCallouts events;
    // What the maps' hot keys open.
    MapCallouts maps;
    // The patch notice, shown after a saved slot was loaded.  Empty: none.
    void (*savedSlotLoaded)() = nullptr;
    // Hides (false) and shows again (true) the title menu around an event
    // resumed by a load.  Empty: nothing happens.
    void (*showTitleMenu)(bool visible) = nullptr;
    // What the scripts' bindings reach of a running battle.
    BattleScriptCallouts battle;

    // Every slot empty again.
    void reset() { *this = WorldCallouts(); }
};

extern WorldCallouts worldCallouts;
