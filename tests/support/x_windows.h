// The windows programs show on an X server, for a test that starts a program
// and waits until it shows one (a dialog, a box) before it acts on it: a
// visible state, not a time.
#pragma once

#include <string>
#include <sys/types.h>

struct _XDisplay;

class XWindowWatch {
public:
    // Connects to the X server `display` (":N"); connected() is false when it
    // cannot.  The connection also keeps a server that resets when its last
    // client leaves from resetting between the programs the test starts.
    explicit XWindowWatch(const std::string& display);
    ~XWindowWatch();
    XWindowWatch(const XWindowWatch&) = delete;
    XWindowWatch& operator=(const XWindowWatch&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Whether process `pid` shows (maps) a window titled `title` (UTF-8, as
    // the toolkit names it in _NET_WM_NAME).
    bool shows(pid_t pid, const std::string& title) const;

private:
    _XDisplay* display_ = nullptr;
};
