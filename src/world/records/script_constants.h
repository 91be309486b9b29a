// The @ constants of the scripts: fixed numbers, the enumerations of the
// record fields, and the numbers of every role, art, item and scene by name.
#pragma once

#include <cstdint>
#include <span>

// A row of the fixed table: a GBK name (NUL-terminated) and its value.
struct VELTConstEntry {
    char name[18];
    int16_t value;
};

// The 33 fixed rows, in the order they are defined.
extern const VELTConstEntry constantTable[33];

// Fills constantValues and constantCounts from the fixed rows, the
// enumerations and the names in the game data loaded now.  A repeated name
// keeps its last value and counts its definitions.
void registerConstants();
