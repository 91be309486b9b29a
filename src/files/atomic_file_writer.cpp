/*
 * Replaces files through a temporary neighbour and guards the folders that relative paths lead
 * through. A writer goes from open through write to commit, and the first failure is latched:
 * later writes are refused, and commit or the destructor removes the temporary. The link checks
 * compare resolved paths with one file-wide data folder, so setLinkDataFolder has to run before
 * them if that is not the working folder. Leftovers of interrupted writes are recognised purely by
 * the name pattern that createTemporary produces.
 */
#include "files/atomic_file_writer.h"

#include "base/log.h"
#include "files/data_folder.h"
#include "files/player_file_gate.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <vector>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends the walk in followLinks when links form a ring, such as a to b and b to a.
constexpr int kMaxLinks = 40;

std::string dataFolder; // empty: the working folder

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "save/R1.grp" gives "save", "/R1.grp" gives "/", and a bare "R1.grp" gives ".", so the
    // result can be opened as a folder.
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
    // GRND_NONBLOCK fails instead of waiting for an unready random source. The counter then keeps
    // two names made within the same second by one process apart.
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits))
        bits = uint64_t(time(nullptr)) * 6364136223846793005u ^ uint64_t(getpid()) << 32 ^ ++counter;
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        // sizeof counts the terminating 0 of the string, so 1 is taken off to leave 62 characters.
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
        // Only a name already taken is worth another try; another error would come back each time,
        // and errno is still set for the caller.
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

// "<file>.tmp-" and six letters or digits: the name createTemporary gives.
bool isWriterTemporaryName(const std::string& name)
{
    constexpr size_t kSuffix = 6;
    const size_t mark = name.rfind(".tmp-");
    // For "R1.grp.tmp-aB3dE9" the mark is at 6 and the size is 6 + 5 + 6 = 17. A mark at 0 would
    // mean a temporary of no file.
    if (mark == std::string::npos || mark == 0 || name.size() != mark + 5 + kSuffix)
        return false;
    return std::all_of(name.begin() + long(mark + 5), name.end(), [](char c) { return isalnum(uint8_t(c)) != 0; });
}

} // namespace

void removeStaleTemporaries(const std::string& folder, const char* what)
{
    if (folderLeadsOutOfDataFolder(folder))
        return;
    // Names are gathered first and removed after closedir, so the folder does not change while
    // readdir walks it.
    std::vector<std::string> stale;
    {
        // The player's folders (save/, replay/) are listed through their gate.
        const std::optional<PlayerFileKind> kind = playerFileKindOf(folder.c_str(), PlayerFileUse::Folder);
        std::optional<PlayerFileRead> pass;
        if (kind)
            pass.emplace(*kind);
        DIR* opened = opendir(folder.c_str());
        if (!opened)
            return;
        size_t read = 0;
        while (const dirent* entry = readdir(opened)) {
            if (++read > kStaleTemporaryEntries) {
                writeLog("The folder %s holds more than %zu names; the temporaries of interrupted writes past them "
                         "stay.\n",
                         folder.c_str(), kStaleTemporaryEntries);
                break;
            }
            const std::string path = folder + "/" + entry->d_name;
            struct stat info;
            // The name is tested first, which spares an lstat for the other entries; lstat also
            // keeps a link with a fitting name from counting as a regular file.
            if (isWriterTemporaryName(entry->d_name) && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                stale.push_back(path);
        }
        closedir(opened);
    }
    for (const std::string& path : stale) {
        if (unlink(path.c_str()) == 0)
            logWarning("The temporary file %s of an interrupted %s is removed.\n", path.c_str(), what);
        else
            logError("The temporary file %s of an interrupted %s cannot be removed: %s\n", path.c_str(), what,
                     strerror(errno));
    }
}

void setLinkDataFolder(const std::string& folder)
{
    dataFolder = folder;
}

bool folderLeadsOutOfDataFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] == '/' || folder == ".")
        return false;
    const std::string resolved = resolvedPath(folder);
    if (resolved.empty())
        return false;
    const std::string root = resolvedPath(dataFolder.empty() ? "." : dataFolder);
    // The data folder itself is allowed as well as what lies below it.
    if (resolved == root || leadsInsideFolder(resolved, dataFolder))
        return false;
    logWarning("The folder %s leads out of the data folder (to %s); it is not followed.\n", folder.c_str(),
               resolved.c_str());
    return true;
}

bool fileFolderLeadsOutOfDataFolder(const std::string& path)
{
    return folderLeadsOutOfDataFolder(folderOf(path));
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
        // A relative target counts from the folder of its link: "save/a" pointing to "b" means
        // "save/b". A link without a slash in its path lies in the working folder, so its target
        // needs no prefix.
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
    // Both members are reset, so repeated calls do nothing more; open, commit and the destructor
    // rely on that.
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
    error_ = 0;
    if (fileFolderLeadsOutOfDataFolder(path)) {
        fail(EXDEV);
        return false;
    }
    // The name itself is what gets the new file: rename replaces a link, it
    // never writes through one, wherever the link leads.
    target_ = path;
    struct stat old;
    const bool exists = lstat(path.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode))
        logWarning("%s is a link to %s; the link itself is replaced, the file it leads to is left as it is.\n",
                   path.c_str(), followLinks(path).c_str());
    // Being in the target's own folder keeps the later rename within one file system, where it
    // replaces the name in one step.
    int fd = createTemporary(target_, temporary_);
    if (fd < 0) {
        fail(errno);
        temporary_.clear();
        return false;
    }
    // An existing file keeps its permissions.
    const bool keepMode = exists && S_ISREG(old.st_mode);
    // After fdopen succeeds the stream owns fd, and discard closes both through fclose. If fchmod
    // or fdopen fails before that, fd still has to be closed by hand.
    if ((keepMode && fchmod(fd, old.st_mode & 07777) != 0) || !(file_ = fdopen(fd, "wb"))) {
        fail(errno);
        if (!file_)
            ::close(fd);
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
        fail(errno);
    return !failed_;
}

bool AtomicFileWriter::commit()
{
    if (!file_ || failed_) {
        discard();
        return false;
    }
    // fflush hands the stdio buffer to the system and fsync brings it to the disk. Renaming
    // earlier could leave the new name with incomplete contents after a power loss.
    bool ok = fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    if (!ok)
        fail(errno);
    // fclose ends the stream even when it reports an error, so file_ is nulled either way and
    // discard cannot close it twice.
    if (fclose(file_) != 0) {
        fail(errno);
        ok = false;
    }
    file_ = nullptr;
    if (ok && rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail(errno);
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    // The temporary name is gone after the rename; forgetting it keeps the destructor from
    // unlinking whatever might take that name later.
    temporary_.clear();
    if (!syncFolder(folderOf(target_))) {
        fail(errno);
        return false;
    }
    return true;
}

void AtomicFileWriter::fail(int error)
{
    // The first failure is the cause; what fails after it follows from it.
    if (!failed_)
        error_ = error != 0 ? error : EIO;
    failed_ = true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, int* error)
{
    AtomicFileWriter writer;
    const bool written = writer.open(path) && writer.write(data, size) && writer.commit();
    // A failed step ends the chain, so error() still holds its cause here; the writer's destructor
    // cleans up afterwards.
    if (error)
        *error = written ? 0 : writer.error();
    return written;
}

std::string writeFailureCause(int error, const char* what)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "磁盘空间已满";
    case EACCES:
    case EPERM:
    case EROFS:
        return std::string(what) + "文件或文件夹只读，不能写入";
    case EFBIG:
        return std::string(what) + "文件超出了文件大小的限制";
    case EXDEV:
        return std::string(what) + "文件夹指向数据文件夹以外";
    default:
        return std::string("不能写入") + what + "文件（" + strerror(error) + "）";
    }
}
