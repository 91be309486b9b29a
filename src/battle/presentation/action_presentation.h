// How a battle action is shown: the actor's action kind, the effect on the
// cells and the sound, from the command.
#pragma once

#include "battle/commands/attack_info.h"

#include <cstdint>

struct ActionPresentation {
    int32_t kind = 0;   // the actor's action kind (0-4 and beyond as the art says)
    int32_t effect = 0; // effect number; 200 and above: one large effect
    int32_t sound = 0;  // numbered sound effect
};

// Attack: the art's kind and effect, sound e (at most 52) or e % 52 + 1, and
// for a large effect (e - 200) % 52 + 1; poison 30, detox 36, a hidden weapon
// its item's animation; any other command, or an art or item outside its
// table, kind 0, effect 0, sound 0.
ActionPresentation actionPresentation(const attack_info& command);
