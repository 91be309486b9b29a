/*
 * Opens a path without blocking, looks at what the descriptor really is, and hands it on only for
 * a regular file, switched back to blocking reads; the stream version wraps the same descriptor.
 */
#include "regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int refuse(int fd, int why)
{
    // The close comes first because it may change errno, which must still hold `why` when the
    // caller looks.
    close(fd);
    errno = why;
    return -1;
}

} // namespace

int openRegularFile(const char* path, struct stat* info, LastLink link)
{
    struct stat found = {};
    if (info)
        *info = found;
    if (!path)
        return -1;
    const int fd =
        open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (link == LastLink::Refused ? O_NOFOLLOW : 0));
    if (fd < 0)
        return -1;
    if (fstat(fd, &found) != 0)
        return refuse(fd, errno);
    if (info)
        *info = found;
    if (!S_ISREG(found.st_mode))
        return refuse(fd, S_ISDIR(found.st_mode) ? EISDIR : ENXIO);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(fd, errno);
    return fd;
}

FILE* openRegularFileStream(const char* path, struct stat* info, LastLink link)
{
    const int fd = openRegularFile(path, info, link);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    // Without a stream nobody else owns the descriptor.
    if (!file)
        close(fd);
    return file;
}
