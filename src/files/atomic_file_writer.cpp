#include "files/atomic_file_writer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Permissions of the new file: the old file's when there is one, otherwise
// the usual ones for a new file under the current umask.
mode_t targetMode(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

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
    target_ = path;
    std::string pattern = path + ".tmp-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        failed_ = true;
        return false;
    }
    temporary_ = pattern;
    if (fchmod(fd, targetMode(path)) != 0 || !(file_ = fdopen(fd, "wb"))) {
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
    if (ok)
        temporary_.clear();
    else
        failed_ = true;
    discard();
    return ok;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size)
{
    AtomicFileWriter writer;
    return writer.open(path) && writer.write(data, size) && writer.commit();
}
