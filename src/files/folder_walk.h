// Recursive walk over the files of a folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Calls `visit` once for every regular file in `folder` (and, when `recursive`,
// in every folder below it), with the folder path, a '/' and the name: a FIFO,
// a socket or a device, which reading could wait on, is left out.  Names beginning
// with '.' are skipped; no order is promised.  A folder that cannot be opened
// walks nothing; a folder reached twice through symbolic links is walked once.
// A visit that throws ends the walk, with every folder it opened closed.
// With `followLinks` false no symbolic link below `folder` is followed,
// neither to a file nor to a folder (`folder` itself may be one).
void walkDirectory(const std::string& folder, const std::function<void(const std::string& path)>& visit,
                   bool recursive, bool followLinks = true);

// True when a path taken relative to a folder stays below it: not empty, not
// absolute (no leading '/'), and no step of it is "..".  Nothing else is
// checked (a name with a scheme or a NUL is the caller's business).
bool isPathBelowFolder(const std::string& path);

// The paths walkDirectory visits, sorted as byte strings: one folder always
// gives the same list, whatever order the file system keeps.
std::vector<std::string> listFilesInByteOrder(const std::string& folder, bool recursive, bool followLinks = true);
