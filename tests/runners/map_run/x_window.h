// The game's window under SDL's x11 driver, as a window manager and the X
// server treat it: resized by its border, clicked where the pointer is.  (The
// X headers stay here: their names clash with the engine's.)
#pragma once

struct SDL_Surface;

// Moves SDL's top-level window to (0, 0) and makes it width x height, then
// waits until the server has done it (the configure notice is then queued for
// SDL).  False under another video driver.
bool resizeX11Window(int width, int height);

enum class X11Click { Sent, Outside, NoX11 };
// A left click at (x, y) of the top-level window: the pointer moves there and
// the button goes down and up, delivered as the server would to the innermost
// window under the point, in its coordinates.  Outside when that window is not
// the one SDL draws in and reads the mouse from (the click reaches nothing).
X11Click clickX11Window(int x, int y);

// Where the window SDL draws in stands on the screen (its top-left corner in
// root coordinates) and its size; false under another video driver.
bool x11DrawingBox(int& x, int& y, int& width, int& height);

// What the X server shows, read back from it as a player's screen shot is:
// the whole screen, or with `windowOnly` the part the window SDL draws in
// covers.  A 24-bit RGB surface the caller frees; null under another video
// driver or when the server refuses.
SDL_Surface* captureX11Screen(bool windowOnly);
