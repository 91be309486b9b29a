// The baseline that the per-frame benchmarks are set against: one plain
// opaque 640 x 480 blit onto the window surface, timed in the same run.
#pragma once

#include "bench_timing.h"

#include <SDL/SDL.h>

// Nanoseconds of the best of many plain blits of a picture the size and
// format of `target` onto it.
inline double plainBlitNanoseconds(SDL_Surface* target)
{
    SDL_Surface* picture = SDL_ConvertSurface(target, target->format, SDL_SWSURFACE);
    SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 40, 90, 160));
    const double fastest = fastestNanoseconds(300, [&] { SDL_BlitSurface(picture, nullptr, target, nullptr); }, 50);
    SDL_FreeSurface(picture);
    return fastest;
}
