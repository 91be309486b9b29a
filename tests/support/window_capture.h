// A test that captures the game's real window: an X server of the test's own
// (where no window of another test can cover the game's), a folder for the
// pictures, and the pictures kept in the build tree for a look when the
// capture ends, also when the test fails.
#pragma once

#include "support/private_x_server.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

class WindowCapture {
public:
    // Starts the server; the pictures go to MIREL_BINARY_DIR/`keptIn` at the end.
    explicit WindowCapture(std::string keptIn);
    // Keeps the pictures (when the server ran), then ends the server and
    // removes the folder.
    ~WindowCapture();
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;

    // False, after cannotRunHere, when the server did not start: the caller
    // returns.
    bool started() const;
    // The folder the program writes its pictures to.
    const TempDir& shots() const { return shots_; }
    // The environment of a program that draws on the server: X11 video, no sound.
    std::vector<std::string> environment() const;

private:
    PrivateXServer server_;
    TempDir shots_;
    std::string keptIn_;
};

// Copies every file of the folder `from` into `to` (made if missing), each
// renamed into place, since the test may run in its program's whole run at
// the same time.  Never throws: a picture that cannot be copied is left out.
void keepPictures(const std::string& from, const std::string& to);
