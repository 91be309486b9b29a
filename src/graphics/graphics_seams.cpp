/*
 * Defines the three hooks, each null until something sets it.
 */
#include "graphics/graphics_seams.h"

TextDrawListener* textDrawListener = nullptr;
PictureDecoderWatch pictureDecoderWatch = nullptr;
double (*fontTrialClock)() = nullptr;
