// What the maps reach above the world: the panels their hot keys open; the
// world's callouts hold them (worldCallouts.maps, world/world_callouts.h),
// which the program fills at start-up (game/engine_hooks.cpp); a key whose
// panel is missing is taken and does nothing.
#pragma once

#include <cstdint>

struct MapCallouts {
    // 'g' on the world map: the carriage (0 when it refused to open).
    int32_t (*openCarriage)() = nullptr;
    // F1 on the maps: the healing panel.
    void (*openHealPanel)() = nullptr;
    // Escape on the maps: the main menu.
    void (*openMainMenu)() = nullptr;
};
