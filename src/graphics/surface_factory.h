// The factories of the drawing surfaces.  Screens, widgets and game code make
// their surfaces here, so the choice between the software and the OpenGL back
// end lives in one place.  Every surface returned belongs to the caller.
#pragma once

#include <cstdint>

class CGraphInterface;

// The window surface: OpenGL back end when the OpenGL setting is on, else the
// software one.  Where no OpenGL window can be made, one log line says so and
// the software back end serves this run at 640 x 480 (`OpenGL`, `WindowWidth`
// and `WindowHeight` change in memory; "config.xml" keeps the setting).
// Throws ZYR_Exception 10 (video mode) or 11 (surface).
CGraphInterface* createScreenSurface(int width, int height, uint8_t fullScreen);
// An off-screen surface: 32 bits with alpha, else 24 bits with colour key 0.
// Throws ZYR_Exception 11.
CGraphInterface* createSurface(int width, int height, uint8_t alpha);
// A picture file (disk or pack) as a surface; null when nothing was loaded.
CGraphInterface* loadImageSurface(const char* path);
// The role portraits are made in world/role_portraits.h, the event source in
// ui/loop/event_source.h.
