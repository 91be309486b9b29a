// The factories of the drawing surfaces and of the event source.  Screens, widgets and game code make
// their surfaces here, so the choice between the software and the OpenGL back
// end lives in one place.  Every surface returned belongs to the caller.
#pragma once

#include <cstdint>

class CGraphInterface;
class CZYREvent;

// The window surface: OpenGL back end when the OpenGL setting is on, else the
// software one.  Throws ZYR_Exception 10 (video mode) or 11 (surface).
CGraphInterface* createScreenSurface(int width, int height, uint8_t fullScreen);
// An off-screen surface: 32 bits with alpha, else 24 bits with colour key 0.
// Throws ZYR_Exception 11.
CGraphInterface* createSurface(int width, int height, uint8_t alpha);
// A picture file (disk or pack) as a surface; null when nothing was loaded.
CGraphInterface* loadImageSurface(const char* path);
// The role's portrait "resource/head/%d.png" (numbers from 10000 on:
// "resource/head/%di.png" of the number - 10000) when the pack set holds it,
// else a blank 560 x 400 surface.  Never null.
CGraphInterface* loadRolePortrait(int role);
// A 100 x 100 surface holding the top-left corner of the role's portrait.
CGraphInterface* loadRolePortraitCorner(int role);
// A new SDL event source (its loop runs until it is deleted or stopped).
CZYREvent* createEventSource();
