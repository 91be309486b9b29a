/*
 * Gives a test an X server of its own and copies its pictures into the build tree at the end, an
 * empty display name meaning that the server did not start.
 */
#include "support/window_capture.h"

#include "support/test_gaps.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>

WindowCapture::WindowCapture(std::string keptIn) : keptIn_(std::move(keptIn)) {}

WindowCapture::~WindowCapture()
{
    if (!server_.display().empty())
        keepPictures(shots_.path(), std::string(MIREL_BINARY_DIR) + "/" + keptIn_);
}

bool WindowCapture::started() const
{
    if (!server_.display().empty())
        return true;
    cannotRunHere("Xvfb does not start");
    return false;
}

std::vector<std::string> WindowCapture::environment() const
{
    return {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server_.display()};
}

void keepPictures(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::create_directories(to, error);
    for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
        const std::string name = entry.path().filename().string();
        // The process id keeps two runs from writing the same part file, and the rename inside one
        // folder puts the finished picture in place in one step.
        const std::string part = to + "/" + name + ".part-" + std::to_string(getpid());
        if (std::filesystem::copy_file(entry.path(), part, std::filesystem::copy_options::overwrite_existing, error))
            std::filesystem::rename(part, to + "/" + name, error);
    }
}
