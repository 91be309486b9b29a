// Opening a file for reading that never waits on it.
//
// Opening a FIFO for reading waits until a writer comes, and some devices wait
// as well: a data file, a pack, a save slot or a font named so must not freeze
// the program.  The file is opened without blocking, its kind is read from the
// open descriptor, anything but a regular file is refused, and the descriptor
// then blocks again, as reads of a regular file do.
//
// Shared with the pack reader library (a POSIX build only).
#pragma once

#include <cstdio>
#include <sys/stat.h>

// Whether the last step of the path may be a symbolic link.
enum class LastLink { Followed, Refused };

// A descriptor open for reading (close-on-exec), or -1 with errno set (EISDIR
// for a folder, ENXIO for any other kind that is no regular file, ELOOP for a
// link refused).  `info`, when given, receives the status of what was found:
// the regular file's, that of the folder or other kind refused, or st_mode 0
// when nothing opened.
int openRegularFile(const char* path, struct stat* info = nullptr, LastLink link = LastLink::Followed);

// The same as a stdio stream in mode "rb", or null.
FILE* openRegularFileStream(const char* path, struct stat* info = nullptr, LastLink link = LastLink::Followed);

// True when `info` (filled by the calls above) shows something that is
// neither a regular file nor a folder: a FIFO, a device or a socket.
inline bool isSpecialFile(const struct stat& info)
{
    return info.st_mode != 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}
