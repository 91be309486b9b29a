// One-letter names of the keys the screens' key scripts press.
#pragma once

#include "ui/loop/key_symbols.h"

inline constexpr int R = KEYSYM_RETURN, E = KEYSYM_ESCAPE, U = KEYSYM_UP, D = KEYSYM_DOWN, RT = KEYSYM_RIGHT,
                     LT = KEYSYM_LEFT;
