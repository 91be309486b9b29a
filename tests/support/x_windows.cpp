/*
 * Tells whether a process shows a window of a given title, asking the X server afresh at each
 * call. shows() gathers the windows below the root, then compares process number, visibility and
 * title, in that order. A window may vanish between these requests, so X errors are ignored for
 * the length of the call and such a window is no match.
 */
#include "support/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

// A window that goes while it is looked at is no failure.
int ignoreErrors(Display*, XErrorEvent*)
{
    // Returning is what matters: Xlib's default handler would end the program.
    return 0;
}

// The bytes of a window's property, empty when it has none.
std::string propertyOf(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) == Success &&
        data) {
        // Xlib hands over 32-bit items as unsigned longs, even where those have 64 bits; only the
        // first is read, as decimal text.
        if (format == 8)
            value.assign(reinterpret_cast<const char*>(data), items);
        else if (format == 32 && items > 0)
            value = std::to_string(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return value;
}

// Every window below `parent`, the window managers' frames included.
void collectWindows(Display* display, Window parent, std::vector<Window>& windows)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        windows.push_back(children[i]);
        collectWindows(display, children[i], windows);
    }
    if (children)
        XFree(children);
}

} // namespace

XWindowWatch::XWindowWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XWindowWatch::~XWindowWatch()
{
    if (display_)
        XCloseDisplay(display_);
}

bool XWindowWatch::shows(pid_t pid, const std::string& title) const
{
    if (!display_)
        return false;
    // Only for these calls: a toolkit of the test program keeps its own handler.
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(display_, "_NET_WM_NAME", False);
    std::vector<Window> windows;
    collectWindows(display_, DefaultRootWindow(display_), windows);
    bool found = false;
    for (Window window : windows) {
        if (propertyOf(display_, window, pidAtom) != std::to_string(pid))
            continue;
        XWindowAttributes attributes;
        // IsViewable means that the window and all its ancestors are mapped.
        if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        if (propertyOf(display_, window, nameAtom) == title) {
            found = true;
            break;
        }
    }
    // Waits until the server has handled the requests, so that late errors still reach
    // ignoreErrors and not the handler put back next.
    XSync(display_, False);
    XSetErrorHandler(previous);
    return found;
}
