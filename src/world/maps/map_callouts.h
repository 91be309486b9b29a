// What the world map and the scene map open above themselves: the main menu,
// the healing panel and the carriage.  The screens live above the maps, so
// the program fills these at start-up (game/engine_hooks.cpp); a key whose
// service is missing is taken and does nothing.
#pragma once

struct MapCallouts {
    // Escape (and the right click) on either map.
    void (*openMainMenu)() = nullptr;
    // F1 on either map.
    int (*openHealPanel)() = nullptr;
    // 'g' on the world map: 0 refused, 1 once its screen has run.
    int (*openCarriage)() = nullptr;
};

extern MapCallouts mapCallouts;
