// The check of the gate of the player's files where every read passes: in a
// build with MIREL_CHECK_PLAYER_FILES the program's own definitions of the C
// library's opens, folder listings and their kin come before the library's
// (the program is searched first for every name a library calls, too), ask
// the gate about the path and hand the call on to the definition that comes
// next: the sanitizers', or the C library's.  So the game's readers, the
// libraries it reads through (the font library's own open, the toolkit's,
// the C++ streams') and a walk that starts above save/ are all seen.
//
// What counts as a read: an open for reading (O_RDONLY or O_RDWR, and not
// O_DIRECTORY or O_PATH, which read no byte of a file), a stream opened with
// 'r' or '+', a folder listed (opendir, fdopendir, scandir).  Writes are no
// reads, and a look at a file's status neither.
//
// A re-entrancy guard lets the check's own work (the log it writes, the
// working folder it asks for) through unchecked; calls made before the
// program's static set-up is done are handed on unchecked too.
#ifdef MIREL_CHECK_PLAYER_FILES

#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS

#include "files/player_file_gate.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// What the linker is asked to keep (see src/CMakeLists.txt): this file
// holds nothing else that the program names.
extern "C" const int mirelPlayerFileInterposers = 1;

namespace {

std::atomic<bool> armed{false};
thread_local int checking = 0;

// Set up with the program's static objects, this file's last.
[[maybe_unused]] const bool armedNow = [] {
    armed.store(true);
    return true;
}();

// The definition of `name` that comes after the program's.
template <typename Function>
Function next(std::atomic<Function>& cache, const char* name)
{
    Function found = cache.load(std::memory_order_relaxed);
    if (!found) {
        found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        cache.store(found, std::memory_order_relaxed);
    }
    return found;
}

// The path an open descriptor of a folder leads to, "" when unknown.
std::string pathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

void check(const char* path, const char* how, PlayerFileUse use)
{
    if (!path || !armed.load(std::memory_order_relaxed) || checking > 0)
        return;
    ++checking;
    const int error = errno;
    checkPlayerFileRead(path, how, use);
    errno = error;
    --checking;
}

void checkAt(int folder, const char* path, const char* how, PlayerFileUse use)
{
    if (!path || path[0] == '/' || folder == AT_FDCWD) {
        check(path, how, use);
        return;
    }
    if (!armed.load(std::memory_order_relaxed) || checking > 0)
        return;
    ++checking;
    const int error = errno;
    const std::string base = pathOfDescriptor(folder);
    errno = error;
    --checking;
    if (!base.empty())
        check((base + "/" + path).c_str(), how, use);
}

bool readsFile(int flags)
{
    return (flags & O_ACCMODE) != O_WRONLY && (flags & (O_DIRECTORY | O_PATH)) == 0;
}

bool readsStream(const char* mode)
{
    return mode && (std::strchr(mode, 'r') || std::strchr(mode, '+'));
}

bool takesMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using CheckedOpenFunction = int (*)(const char*, int);
using CheckedOpenAtFunction = int (*)(int, const char*, int);
using StreamFunction = FILE* (*)(const char*, const char*);
using ReopenFunction = FILE* (*)(const char*, const char*, FILE*);
using FolderFunction = DIR* (*)(const char*);
using FolderOfFunction = DIR* (*)(int);
using ScanFunction = int (*)(const char*, dirent***, int (*)(const dirent*), int (*)(const dirent**, const dirent**));
using Scan64Function = int (*)(const char*, dirent64***, int (*)(const dirent64*),
                               int (*)(const dirent64**, const dirent64**));

std::atomic<OpenFunction> nextOpen, nextOpen64;
std::atomic<OpenAtFunction> nextOpenAt, nextOpenAt64;
std::atomic<CheckedOpenFunction> nextCheckedOpen, nextCheckedOpen64;
std::atomic<CheckedOpenAtFunction> nextCheckedOpenAt, nextCheckedOpenAt64;
std::atomic<StreamFunction> nextFopen, nextFopen64;
std::atomic<ReopenFunction> nextFreopen, nextFreopen64;
std::atomic<FolderFunction> nextOpendir;
std::atomic<FolderOfFunction> nextFdopendir;
std::atomic<ScanFunction> nextScandir;
std::atomic<Scan64Function> nextScandir64;

int openWith(std::atomic<OpenFunction>& cache, const char* name, const char* path, int flags, va_list args)
{
    const mode_t mode = takesMode(flags) ? va_arg(args, mode_t) : 0;
    if (readsFile(flags))
        check(path, "read", PlayerFileUse::File);
    return next(cache, name)(path, flags, mode);
}

int openAtWith(std::atomic<OpenAtFunction>& cache, const char* name, int folder, const char* path, int flags,
               va_list args)
{
    const mode_t mode = takesMode(flags) ? va_arg(args, mode_t) : 0;
    if (readsFile(flags))
        checkAt(folder, path, "read", PlayerFileUse::File);
    return next(cache, name)(folder, path, flags, mode);
}

} // namespace

extern "C" {

int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int folder, const char* path, int flags);
int __openat64_2(int folder, const char* path, int flags);

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openWith(nextOpen, "open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openWith(nextOpen64, "open64", path, flags, args);
    va_end(args);
    return fd;
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openAtWith(nextOpenAt, "openat", folder, path, flags, args);
    va_end(args);
    return fd;
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openAtWith(nextOpenAt64, "openat64", folder, path, flags, args);
    va_end(args);
    return fd;
}

int __open_2(const char* path, int flags)
{
    if (readsFile(flags))
        check(path, "read", PlayerFileUse::File);
    return next(nextCheckedOpen, "__open_2")(path, flags);
}

int __open64_2(const char* path, int flags)
{
    if (readsFile(flags))
        check(path, "read", PlayerFileUse::File);
    return next(nextCheckedOpen64, "__open64_2")(path, flags);
}

int __openat_2(int folder, const char* path, int flags)
{
    if (readsFile(flags))
        checkAt(folder, path, "read", PlayerFileUse::File);
    return next(nextCheckedOpenAt, "__openat_2")(folder, path, flags);
}

int __openat64_2(int folder, const char* path, int flags)
{
    if (readsFile(flags))
        checkAt(folder, path, "read", PlayerFileUse::File);
    return next(nextCheckedOpenAt64, "__openat64_2")(folder, path, flags);
}

FILE* fopen(const char* path, const char* mode)
{
    if (readsStream(mode))
        check(path, "read", PlayerFileUse::File);
    return next(nextFopen, "fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    if (readsStream(mode))
        check(path, "read", PlayerFileUse::File);
    return next(nextFopen64, "fopen64")(path, mode);
}

FILE* freopen(const char* path, const char* mode, FILE* stream)
{
    if (readsStream(mode))
        check(path, "read", PlayerFileUse::File);
    return next(nextFreopen, "freopen")(path, mode, stream);
}

FILE* freopen64(const char* path, const char* mode, FILE* stream)
{
    if (readsStream(mode))
        check(path, "read", PlayerFileUse::File);
    return next(nextFreopen64, "freopen64")(path, mode, stream);
}

DIR* opendir(const char* path)
{
    check(path, "walked", PlayerFileUse::Folder);
    return next(nextOpendir, "opendir")(path);
}

DIR* fdopendir(int fd)
{
    if (armed.load(std::memory_order_relaxed) && checking == 0) {
        ++checking;
        const int error = errno;
        const std::string path = pathOfDescriptor(fd);
        errno = error;
        --checking;
        if (!path.empty())
            check(path.c_str(), "walked", PlayerFileUse::Folder);
    }
    return next(nextFdopendir, "fdopendir")(fd);
}

int scandir(const char* path, dirent*** names, int (*keep)(const dirent*),
            int (*order)(const dirent**, const dirent**))
{
    check(path, "walked", PlayerFileUse::Folder);
    return next(nextScandir, "scandir")(path, names, keep, order);
}

int scandir64(const char* path, dirent64*** names, int (*keep)(const dirent64*),
              int (*order)(const dirent64**, const dirent64**))
{
    check(path, "walked", PlayerFileUse::Folder);
    return next(nextScandir64, "scandir64")(path, names, keep, order);
}

} // extern "C"

#endif // MIREL_CHECK_PLAYER_FILES
