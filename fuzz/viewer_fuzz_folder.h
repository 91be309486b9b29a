// A private working folder for the viewer's fuzz targets, made on first use
// and removed with everything in it when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

inline const std::string& viewerFuzzFolder()
{
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "viewer-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        static std::string removeAtExit;
        removeAtExit = pattern;
        atexit([] {
            std::error_code ignored;
            fs::remove_all(removeAtExit, ignored);
        });
        return pattern;
    }();
    return folder;
}
