// x_keys ROUND -- PROGRAM [ARGUMENT...]
//
// Starts PROGRAM (its output is this program's) and types into its window on
// the X server of DISPLAY: the keys of ROUND (comma-separated: escape, return,
// space, up, down, left, right, or one character), each pressed and released,
// and the round again every 500 ms while the program runs.  The window is the
// top-level one whose _NET_WM_PID names the program, so other programs on the
// same server are left alone; the keys are sent to it, whatever has the focus.
// Ends with the program's exit status (128 + the signal when one ended it);
// a program still running after 600 s (far above what a busy machine needs:
// only a hung program runs this long) is killed and the status is 125.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLimitSeconds = 600;
constexpr auto kRoundPause = std::chrono::milliseconds(500);
constexpr auto kKeyPause = std::chrono::milliseconds(40);

KeySym keySymOf(const std::string& name)
{
    static const struct {
        const char* name;
        KeySym sym;
    } names[] = {{"escape", XK_Escape}, {"return", XK_Return}, {"space", XK_space}, {"up", XK_Up},
                 {"down", XK_Down},     {"left", XK_Left},     {"right", XK_Right}};
    for (const auto& n : names)
        if (name == n.name)
            return n.sym;
    if (name.size() == 1)
        return KeySym(static_cast<unsigned char>(name[0]));
    return NoSymbol;
}

// A window that is gone by the time a key reaches it is no failure.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

Window windowOf(Display* display, Window parent, pid_t pid, Atom pidAtom)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            if (type == XA_CARDINAL && format == 32 && items == 1 &&
                pid_t(*reinterpret_cast<unsigned long*>(data)) == pid)
                found = children[i];
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

void sendKey(Display* display, Window window, KeyCode code, bool press, Time when)
{
    XKeyEvent event = {};
    event.type = press ? KeyPress : KeyRelease;
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    // Times that grow: a release and a press of the same key at one moment
    // would be taken for key repeat and dropped.
    event.time = when;
    event.x = event.y = event.x_root = event.y_root = 1;
    event.same_screen = True;
    event.keycode = code;
    XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
}

int statusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 125;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: x_keys ROUND -- PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    std::vector<KeySym> round;
    const std::string keys = argv[1];
    for (size_t start = 0; start <= keys.size();) {
        const size_t comma = keys.find(',', start);
        const std::string name = keys.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? keys.size() + 1 : comma + 1;
        const KeySym sym = keySymOf(name);
        if (sym == NoSymbol) {
            std::fprintf(stderr, "x_keys: unknown key %s\n", name.c_str());
            return 2;
        }
        round.push_back(sym);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_keys: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("x_keys: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execv(argv[3], argv + 3);
        std::fprintf(stderr, "x_keys: cannot start %s: %s\n", argv[3], std::strerror(errno));
        _exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
    Time when = 1;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "x_keys: the program still runs after %d s\n", kLimitSeconds);
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            XCloseDisplay(display);
            return 125;
        }
        const Window window = windowOf(display, DefaultRootWindow(display), child, pidAtom);
        if (window) {
            for (KeySym sym : round) {
                const KeyCode code = XKeysymToKeycode(display, sym);
                sendKey(display, window, code, true, when++);
                sendKey(display, window, code, false, when += 10);
                when += 10;
                XFlush(display);
                std::this_thread::sleep_for(kKeyPause);
            }
        }
        std::this_thread::sleep_for(kRoundPause);
    }
    XCloseDisplay(display);
    return statusOf(status);
}
