/*
 * Works on SDL's windows directly through Xlib, over the display connection SDL itself uses. Each
 * operation first gets the window handles from x11Windows, gives up when the driver is not x11,
 * and makes its Xlib calls between SDL's lock_func and unlock_func. Resizing and clicking start
 * from the top-level wmwindow; the click must end in the inner window SDL draws in, whose place
 * also bounds a window-only capture.
 */
#include "x_window.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <initializer_list>

namespace {

bool x11Windows(SDL_SysWMinfo& info)
{
    // SDL_GetWMInfo checks the version to know the structure's layout, so it must be filled in
    // before the call.
    SDL_VERSION(&info.version);
    return SDL_GetWMInfo(&info) == 1 && info.subsystem == SDL_SYSWM_X11;
}

} // namespace

bool resizeX11Window(int width, int height)
{
    SDL_SysWMinfo info;
    if (!x11Windows(info) || width < 1 || height < 1)
        return false;
    info.info.x11.lock_func();
    XMoveResizeWindow(info.info.x11.display, info.info.x11.wmwindow, 0, 0, unsigned(width), unsigned(height));
    // Xlib only buffers the request; XSync sends it and waits until the server has processed it.
    XSync(info.info.x11.display, False);
    info.info.x11.unlock_func();
    return true;
}

X11Click clickX11Window(int x, int y)
{
    SDL_SysWMinfo info;
    if (!x11Windows(info))
        return X11Click::NoX11;
    Display* display = info.info.x11.display;
    info.info.x11.lock_func();
    Window target = info.info.x11.wmwindow;
    int tx = x, ty = y;
    // Walks down to the innermost window under the point. Translating from a window to itself
    // yields the child that holds the point, None ending the walk; the second call turns the point
    // into that child's coordinates: (50, 40) over a child at (10, 5) becomes (40, 35).
    for (;;) {
        Window child = None;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(display, target, target, tx, ty, &cx, &cy, &child) || child == None)
            break;
        Window ignored = None;
        XTranslateCoordinates(display, target, child, tx, ty, &cx, &cy, &ignored);
        target = child;
        tx = cx;
        ty = cy;
    }
    if (target != info.info.x11.window) {
        info.info.x11.unlock_func();
        return X11Click::Outside;
    }
    XEvent event = {};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.window = target;
    event.xmotion.x = tx;
    event.xmotion.y = ty;
    event.xmotion.same_screen = True;
    // The motion goes before the button events so that the pointer is already at the point when
    // the press arrives. False stops the event from climbing to parent windows.
    XSendEvent(display, target, False, PointerMotionMask, &event);
    for (int type : {ButtonPress, ButtonRelease}) {
        // XEvent is a union, so the motion's fields are cleared before the button's are written.
        event = {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = target;
        event.xbutton.x = tx;
        event.xbutton.y = ty;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent(display, target, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync(display, False);
    info.info.x11.unlock_func();
    return X11Click::Sent;
}

bool x11DrawingBox(int& x, int& y, int& width, int& height)
{
    SDL_SysWMinfo info;
    if (!x11Windows(info))
        return false;
    Display* display = info.info.x11.display;
    info.info.x11.lock_func();
    XWindowAttributes attributes = {};
    Window child = None;
    // The order matters: attributes.root is filled in only once the first call has succeeded. The
    // corner may be negative when the window hangs off the screen.
    const bool known = XGetWindowAttributes(display, info.info.x11.window, &attributes) != 0 &&
                       XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child);
    info.info.x11.unlock_func();
    width = attributes.width;
    height = attributes.height;
    return known && width > 0 && height > 0;
}

SDL_Surface* captureX11Screen(bool windowOnly)
{
    SDL_SysWMinfo info;
    if (!x11Windows(info))
        return nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    // Called before the lock below, since x11DrawingBox takes and releases the lock itself.
    if (windowOnly && !x11DrawingBox(x, y, width, height))
        return nullptr;
    Display* display = info.info.x11.display;
    info.info.x11.lock_func();
    XWindowAttributes root;
    XImage* image = nullptr;
    if (XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0) {
        if (!windowOnly) {
            width = root.width;
            height = root.height;
        }
        // The part of the window off the screen has no picture.
        const int left = std::max(x, 0), top = std::max(y, 0);
        // XGetImage fails on a rectangle reaching past the root window, so it is clipped first: x
        // = -20 with width 640 on a 1024-wide root gives left 0, right 620, width 620.
        const int right = std::min(x + width, root.width), bottom = std::min(y + height, root.height);
        x = left;
        y = top;
        width = right - left;
        height = bottom - top;
        if (width > 0 && height > 0)
            image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    }
    info.info.x11.unlock_func();
    if (image == nullptr)
        return nullptr;
    // The server's pixels as they are (a true-colour visual in this
    // machine's byte order), turned into RGB by SDL's blit.
    SDL_Surface* picture = nullptr;
    const int hostOrder = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    const int bits = image->bits_per_pixel;
    if ((bits == 16 || bits == 24 || bits == 32) && image->byte_order == hostOrder) {
        // This surface borrows image->data without copying, so the image must outlive it; the blit
        // below copies the pixels into picture, which the caller keeps.
        SDL_Surface* pixels = SDL_CreateRGBSurfaceFrom(image->data, width, height, bits, image->bytes_per_line,
                                                       Uint32(image->red_mask), Uint32(image->green_mask),
                                                       Uint32(image->blue_mask), 0);
        picture = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF, 0xFF00, 0xFF0000, 0);
        if (pixels == nullptr || picture == nullptr || SDL_BlitSurface(pixels, nullptr, picture, nullptr) != 0) {
            SDL_FreeSurface(picture);
            picture = nullptr;
        }
        SDL_FreeSurface(pixels);
    }
    // Frees the pixel data too, so it comes after the surface that borrows it is gone. A pixel
    // format not handled above leaves picture null.
    XDestroyImage(image);
    return picture;
}
