#include "x_window.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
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

namespace {

// The place of a colour channel's mask: its lowest bit and its width.
struct Channel {
    int shift = 0;
    int bits = 0;
};

Channel channelOf(unsigned long mask)
{
    Channel channel;
    if (mask == 0)
        return channel;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    while ((mask & 1) != 0) {
        mask >>= 1;
        ++channel.bits;
    }
    return channel;
}

uint8_t channelValue(unsigned long pixel, const Channel& channel)
{
    if (channel.bits == 0)
        return 0;
    const unsigned long value = (pixel >> channel.shift) & ((1ul << channel.bits) - 1);
    return channel.bits >= 8 ? uint8_t(value >> (channel.bits - 8))
                             : uint8_t(value * 255 / ((1ul << channel.bits) - 1));
}

} // namespace

SDL_Surface* captureX11Screen(bool windowOnly)
{
    SDL_SysWMinfo info;
    if (!x11Windows(info))
        return nullptr;
    int x = 0, y = 0, width = 0, height = 0;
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
        if (x < 0) {
            width += x;
            x = 0;
        }
        if (y < 0) {
            height += y;
            y = 0;
        }
        if (x + width > root.width)
            width = root.width - x;
        if (y + height > root.height)
            height = root.height - y;
        if (width > 0 && height > 0)
            image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    }
    info.info.x11.unlock_func();
    if (image == nullptr)
        return nullptr;
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    if (picture != nullptr) {
        const Channel red = channelOf(image->red_mask);
        const Channel green = channelOf(image->green_mask);
        const Channel blue = channelOf(image->blue_mask);
        for (int row = 0; row < height; ++row) {
            uint8_t* out = static_cast<uint8_t*>(picture->pixels) + row * picture->pitch;
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                *out++ = channelValue(pixel, red);
                *out++ = channelValue(pixel, green);
                *out++ = channelValue(pixel, blue);
            }
        }
    }
    XDestroyImage(image);
    return picture;
}
