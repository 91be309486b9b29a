/*
 * Each wrapper looks up the C library's own function with dlsym(RTLD_NEXT) on first use, notes the
 * call in the recorder that is alive, if there is one, and passes arguments and result through
 * unchanged. The recorder's constructor sets the shared activeRecorder and its destructor clears
 * it, so two recorders must not overlap.
 */
#include "files/call_recorder.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CallRecorder* activeRecorder = nullptr;

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string pathOf(int fd)
{
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminator, so the length it returns ends the string.
    ssize_t length = readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

} // namespace

CallRecorder::CallRecorder()
{
    activeRecorder = this;
}

CallRecorder::~CallRecorder()
{
    activeRecorder = nullptr;
}

extern "C" int fsync(int fd)
{
    static auto real = next<int (*)(int)>("fsync");
    if (activeRecorder) {
        struct stat info;
        bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        activeRecorder->calls.push_back({"fsync", pathOf(fd), folder});
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    // Renames before recording: realpath needs the new name to exist, and a failed rename is not
    // noted.
    int result = real(from, to);
    if (activeRecorder && result == 0) {
        char resolved[PATH_MAX];
        activeRecorder->calls.push_back({"rename", realpath(to, resolved) ? resolved : to});
    }
    return result;
}

extern "C" mode_t umask(mode_t mask) noexcept
{
    static auto real = next<mode_t (*)(mode_t)>("umask");
    if (activeRecorder)
        activeRecorder->calls.push_back({"umask", ""});
    return real(mask);
}
