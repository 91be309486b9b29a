// Paths of game files.  The game names them with '\' and in any case
// ("save\ranger.grp"); on this system '\' becomes '/', and a path component
// that does not exist as written is matched without regard to ASCII case
// ("save\ranger.grp" finds "save/Ranger.grp").
#pragma once

#include <cstdint>
#include <string>

// The path of a game file below `folder`; components that match nothing stay
// as written.
std::string ResolveGamePath(const std::string& folder, const std::string& relative);
// True when the resolved path is a regular file.
bool GameFileExists(const std::string& folder, const std::string& relative);
// Reads a game file whole.  False (bytes empty) when it is missing, is not a
// regular file, is larger than `limit` bytes or cannot be read.
bool readGameFile(const std::string& folder, const std::string& relative, std::string& bytes, uint64_t limit);
// The same for a path already resolved.
bool readWholeFileLimited(const std::string& path, std::string& bytes, uint64_t limit);
