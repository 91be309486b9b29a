// Frame rendering: the whole screen is redrawn from the object tree by
// renderFrame, which the frame timer calls on every tick.  A frame is drawn
// only when something asked for it (ZYR_Object::invalidate sets the redraw
// flag `redrawNeeded`); forceRedraw draws one at once.  Drawing walks the 20
// draw layers in order, then the screen root, adds the frames-per-second
// counter when ShowFPS is on and presents the screen surface.
#pragma once

#include <cstdint>

class CObjTimer;

// The timer that draws the frames (1000 / RefreshRate ms), made at start-up
// and deleted at shutdown.
extern CObjTimer* FrameTimer;

// Set only while forceRedraw draws.
extern bool forceFlag;
// Frame-rate counter: start of the measuring window (0 = none), ticks counted
// in it, and the rate of the last finished window.
extern uint32_t fpsWindowStart;
extern int32_t fpsFrameCount;
extern int32_t fpsShown;
// Ticks without a drawn frame since the last one.
extern int32_t idleTickCount;

// One tick of the frame timer: draws a frame when one was asked for, and at
// least one frame every RefreshRate ticks.
void renderFrame();
// Draws a frame now, whatever the redraw flag says, without the counter.
void forceRedraw();
// The frame timer's interval for a refresh rate: 1000 / rate ms (16 at 60,
// 100 at 10).
uint32_t frameTimerInterval(int32_t refreshRate);
// renderFrame in the form of a timer callback.
int32_t renderFrameTick(CObjTimer* timer, uint32_t time);

// Puts the counters and flags back to their program-start values.
void resetFrameRendering();
