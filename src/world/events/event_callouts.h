// What event instructions reach above the world: the battle, the panels and
// menus, the title screen, the ending and the mode switching; the world's
// callouts hold them (worldCallouts.events, world/world_callouts.h), which
// the program fills at start-up (game/engine_hooks.cpp).  An instruction whose
// service is still missing throws error 19 "未实现的指令 %d %d\n" (opcode,
// p1) before it changes anything: it never takes a branch by guess.
#pragma once

#include <cstdint>

struct EventCallouts {
    // Builds and runs battle `battle` to its end: true when the player won
    // (instructions 6 and 86).
    bool (*enterBattle)(int battle, int noExperience, int noAllies) = nullptr;
    // The summoning of companions (68).
    void (*summonCompanion)() = nullptr;
    // The role list dialog (70): list kind, flag, preselected role; the role chosen.
    int32_t (*chooseRole)(int kind, int flag, int preselected) = nullptr;
    // The save panel (71): saves the game, resume point included, in the chosen slot.
    void (*chooseAndSaveGame)() = nullptr;
    // The bag panel of the item category with a caption box, over the items for
    // which `filter` answers a count above 0 (74): the item picked, negative
    // when cancelled.
    int (*chooseItemFiltered)(int category, const char* caption, int (*filter)(int item)) = nullptr;
    // The bag panel in sell mode (76).
    void (*openSellPanel)(int category) = nullptr;
    // The bag panel in shop-buy mode (50/51), the shopkeeper shown with the
    // head picture.
    void (*openShop)(int shop, int head) = nullptr;
    // Back to the title (15, 62).  The game's never returns: it leaves the
    // game in play, this event and every event and loop under it included,
    // for the title sequence run from the program's top.
    void (*runTitleScreen)() = nullptr;
    // Closes the map and plays ending `ending` (62).
    void (*playEnding)(int ending) = nullptr;
    // Requests the switch to the world map (50/42).
    void (*enterBigMap)() = nullptr;
    // Requests entering a scene; -1 the scene and cell of the save header (50/43).
    void (*enterScene)(int scene) = nullptr;
    // Plays role `role`'s action `action` and then effect `effect` at the
    // lead's scene cell, waiting for both (50/44).
    void (*playActionAndEffect)(int role, int action, int effect) = nullptr;
};
