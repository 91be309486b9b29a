// The role portraits: the surface factories and the drawing that find a
// role's picture through its record.
#pragma once

class CGraphInterface;

// The role's portrait "resource/head/%d.png" (numbers from 10000 on:
// "resource/head/%di.png" of the number - 10000) when the pack set holds it,
// else a blank 560 x 400 surface.  Never null.
CGraphInterface* loadRolePortrait(int role);
// A 100 x 100 surface holding the top-left corner of the role's portrait.
CGraphInterface* loadRolePortraitCorner(int role);
// The top-left 100 x 100 pixels of the role's portrait at (x, y) of the target.
void drawRoleHead(CGraphInterface* target, int role, int x, int y);
