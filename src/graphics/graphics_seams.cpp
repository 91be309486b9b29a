#include "graphics/graphics_seams.h"

TextDrawListener* textDrawListener = nullptr;
double (*fontTrialClock)() = nullptr;
