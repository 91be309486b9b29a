// The pictures of a role's picture buttons on the party and status screens,
// and the chooser of the internal or light art a role keeps equipped.
#pragma once

#include <cstdint>

class CGraphInterface;

// The two states of the role's portrait button: the left and right halves of
// "resource/Button/Qpng/%d.png" (a portrait number p above 10000 takes
// "%di.png" of p % 10000 when it exists).  1 and two new surfaces (the
// caller's), or 0 and two empty slots.
int32_t loadRoleQPortraits(int32_t role, CGraphInterface* out[2]);

// The three states of the role's small head: the top, middle and bottom thirds
// of "resource/button/samllhead/%d.png" (above 10000 "%di.png" of the whole
// number first; portraits 0 and 528 have their own pictures).  1 and three
// new surfaces, or 0 and three empty slots; a picture too short for three
// strips gives 0.
int32_t loadRoleSmallHeads(int32_t role, CGraphInterface* out[3]);
