// Where a path leads once every symbolic link on its way is followed, and
// whether that lies inside a folder (the data folder: the working folder).
// Files named by data, scripts or saves from elsewhere must not reach out of
// the data folder through a link, "..", or an absolute name.
#pragma once

#include <string>

// The absolute path `path` leads to, every link followed: the file's own
// when it exists, else its folder's followed by its name (a file about to be
// made); "" when not even the folder exists, or when the path is a link that
// leads nowhere.
std::string resolvedPath(const std::string& path);

// True when `path` leads to a place below `folder` (itself resolved; the
// working folder when empty).  The folder itself is not below it.
bool leadsInsideFolder(const std::string& path, const std::string& folder = std::string());
