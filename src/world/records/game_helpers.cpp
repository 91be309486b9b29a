/*
 * Picks a facing from two cells and reads a version text as a number; neither function keeps
 * state.
 */
#include "world/records/game_helpers.h"

#include "base/product.h"

#include <cstring>

int directionBetween(int x0, int y0, int x1, int y1)
{
    if (x1 > x0)
        return 1;
    if (x1 < x0)
        return 2;
    // Equal cells give 0, the same as up.
    return y1 > y0 ? 3 : 0;
}

int versionNumber(const char* version)
{
    if (!version || !*version)
        version = GameVersion.c_str();
    const size_t length = strnlen(version, 5);
    auto digit = [version, length](size_t at) { return at < length ? version[at] - '0' : 0; };
    return 100 * digit(1) + 10 * digit(3) + digit(4);
}
