#include "files/atomic_file_writer.h"

#include "base/log.h"
#include "files/data_folder.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinks = 40;

std::string dataFolder; // empty: the working folder

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Six letters or digits for a temporary name.  Never from rand(): the game's
// own random sequence must not move because a file was written.
std::string randomSuffix()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t counter = 0;
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits))
        bits = uint64_t(time(nullptr)) * 6364136223846793005u ^ uint64_t(getpid()) << 32 ^ ++counter;
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    return suffix;
}

// Creates "<path>.tmp-XXXXXX" with the permissions 0666, which the umask
// narrows: nothing process-wide is changed while other threads run.
int createTemporary(const std::string& path, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + ".tmp-" + randomSuffix();
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Flushes a folder, so that a rename inside it is on the disk.  A file system
// that cannot flush folders says EINVAL; that is no failure.
bool syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

} // namespace

void setLinkDataFolder(const std::string& folder)
{
    dataFolder = folder;
}

std::string followLinks(const std::string& path)
{
    std::string current = path;
    for (int step = 0; step < kMaxLinks; ++step) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char target[PATH_MAX];
        ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return current;
        std::string next(target, size_t(length));
        if (next[0] != '/' && current.find('/') != std::string::npos)
            next = folderOf(current) + "/" + next;
        current = next;
    }
    return current;
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::discard()
{
    if (file_) {
        fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool AtomicFileWriter::open(const std::string& path)
{
    discard();
    failed_ = false;
    target_ = followLinks(path);
    if (target_ != path && !leadsInsideFolder(target_, dataFolder)) {
        logWarning("%s leads out of the data folder (to %s); the link itself is replaced.\n", path.c_str(),
                 target_.c_str());
        target_ = path;
    }
    int fd = createTemporary(target_, temporary_);
    if (fd < 0) {
        temporary_.clear();
        failed_ = true;
        return false;
    }
    // An existing file keeps its permissions.
    struct stat old;
    bool keepMode = stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if ((keepMode && fchmod(fd, old.st_mode & 07777) != 0) || !(file_ = fdopen(fd, "wb"))) {
        if (!file_)
            ::close(fd);
        failed_ = true;
        discard();
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const void* data, size_t size)
{
    if (!file_ || failed_)
        return false;
    if (size > 0 && fwrite(data, 1, size, file_) != size)
        failed_ = true;
    return !failed_;
}

bool AtomicFileWriter::commit()
{
    if (!file_ || failed_) {
        discard();
        return false;
    }
    bool ok = fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    ok = (fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (ok)
        ok = rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        failed_ = true;
        discard();
        return false;
    }
    temporary_.clear();
    if (!syncFolder(folderOf(target_))) {
        failed_ = true;
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size)
{
    AtomicFileWriter writer;
    return writer.open(path) && writer.write(data, size) && writer.commit();
}
