#include "x_window.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace {

bool x11Windows(SDL_SysWMinfo& info)
{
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
    XSendEvent(display, target, False, PointerMotionMask, &event);
    for (int type : {ButtonPress, ButtonRelease}) {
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
    XWindowAttributes attributes;
    Window child = None;
    const bool known = XGetWindowAttributes(display, info.info.x11.window, &attributes) != 0 &&
                       XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child);
    info.info.x11.unlock_func();
    width = attributes.width;
    height = attributes.height;
    return known && width > 0 && height > 0;
}
