#include "files/file_services.h"
#include "files/player_file_gate.h"

#include "files/pak_archive.h"
#include "files/regular_file.h"
#include "base/log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

std::unordered_map<std::string, bool> fileExistsCache;

bool hasPrefix(const char* path, const char* prefix)
{
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

// Outcome of reading a loose file.
enum class DiskRead { Done, Absent, Failed, TooLarge };

void logTooLarge(const char* path, int64_t size, uint32_t limit)
{
    logWarning("File %s holds %lld bytes, more than the %u it may have; it is not read.\n", path,
               (long long)size, unsigned(limit));
}

// Pieces small enough to stay in the cache until the caller has seen them.
constexpr size_t kReadPiece = 256 * 1024;


// Reads a regular file from disk into a new buffer of size + 1 bytes.  A path
// that does not open or is no regular file is absent (a FIFO, a device or a
// socket is logged, and never waited on); a file that opens but cannot be
// read whole has failed, and so has a player's file that is a link (logged);
// one larger than `limit` is not read.
DiskRead readDiskFile(const char* path, char*& buffer, int32_t& length, const ReadProgress& readSoFar,
                      uint32_t limit)
{
    struct stat info;
    const LastLink link = lastLinkRuleOf(path);
    FILE* file = openRegularFileStream(path, &info, link);
    if (!file) {
        const int error = errno;
        if (isSpecialFile(info))
            logWarning("File %s is not a regular file; it is not read.\n", path);
        if (link == LastLink::Refused && error == ELOOP) {
            logWarning("The player's file %s is a symbolic link; it is not followed.\n", path);
            return DiskRead::Failed;
        }
        return DiskRead::Absent;
    }
    if (uint64_t(info.st_size) > limit) {
        logTooLarge(path, int64_t(info.st_size), limit);
        fclose(file);
        return DiskRead::TooLarge;
    }
    if (info.st_size >= INT32_MAX) {
        logError("File %s is too large to read.\n", path);
        fclose(file);
        return DiskRead::Failed;
    }
    size_t size = size_t(info.st_size);
    char* data = new char[size + 1];
    prefaultBuffer(data, size);
    size_t got = 0;
    if (readSoFar) {
        while (got < size) {
            const size_t piece = fread(data + got, 1, std::min(kReadPiece, size - got), file);
            if (piece == 0)
                break;
            got += piece;
            readSoFar(data, got);
        }
    } else {
        got = fread(data, 1, size, file);
    }
    // The file must end where its size said: one more byte would mean it grew.
    bool whole = got == size && fgetc(file) == EOF && !ferror(file);
    fclose(file);
    if (!whole) {
        logError("File %s could not be read whole.\n", path);
        delete[] data;
        return DiskRead::Failed;
    }
    data[size] = 0;
    buffer = data;
    length = int32_t(size);
    return DiskRead::Done;
}

int32_t readFileUpTo(const char* path, uint32_t limit, char*& buffer, int32_t* length, const ReadProgress& readSoFar)
{
    buffer = nullptr;
    if (length)
        *length = 0;
    if (!path)
        return 1;

    int32_t size = 0;
    switch (readDiskFile(path, buffer, size, readSoFar, limit)) {
    case DiskRead::Done:
        if (length)
            *length = size;
        return 0;
    case DiskRead::Failed:
        return 1;
    case DiskRead::TooLarge:
        return kFileTooLarge;
    case DiskRead::Absent:
        break;
    }

    if (!PackSet)
        return 1;
    const int64_t stored = PackSet->storedSize(path);
    if (stored > int64_t(limit)) {
        logTooLarge(path, stored, limit);
        return kFileTooLarge;
    }
    const char* packed = nullptr;
    uint32_t packedSize = 0;
    if (PackSet->readFile(path, packed, packedSize) != 0)
        return 1;
    if (packedSize >= uint32_t(INT32_MAX)) {
        logError("File %s is too large to read.\n", path);
        PackSet->freeLastRead();
        return 1;
    }
    buffer = new char[size_t(packedSize) + 1];
    prefaultBuffer(buffer, packedSize);
    if (packedSize > 0)
        memcpy(buffer, packed, packedSize);
    buffer[packedSize] = 0;
    // The pack set's copy is not needed any more.
    PackSet->freeLastRead();
    if (readSoFar && packedSize > 0)
        readSoFar(buffer, packedSize);
    if (length)
        *length = int32_t(packedSize);
    return 0;
}

} // namespace

int32_t readWholeFile(const char* path, char*& buffer, int32_t* length)
{
    return readWholeFile(path, buffer, length, nullptr);
}

int32_t readWholeFileWithin(const char* path, uint32_t limit, char*& buffer, int32_t* length)
{
    return readFileUpTo(path, limit, buffer, length, nullptr);
}

int32_t readWholeFile(const char* path, char*& buffer, int32_t* length, const ReadProgress& readSoFar)
{
    return readFileUpTo(path, UINT32_MAX, buffer, length, readSoFar);
}

void prefaultBuffer(void* buffer, size_t length)
{
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kSmallest = 256 * 1024;
    if (!buffer || length < kSmallest)
        return;
    const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(buffer) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (uintptr_t(buffer) + length) & ~(pageSize - 1);
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE); // a hint: failure changes nothing
#else
    (void)buffer;
    (void)length;
#endif
}

LastLink lastLinkRuleOf(const char* path)
{
    return isPlayerFilePath(path) ? LastLink::Refused : LastLink::Followed;
}

int32_t getFileSize(const char* path)
{
    if (!path)
        return -1;
    // A player's file that is a link has no size: its read refuses it.
    struct stat info;
    const int found = lastLinkRuleOf(path) == LastLink::Refused ? lstat(path, &info) : stat(path, &info);
    if (found == 0 && S_ISREG(info.st_mode))
        return info.st_size > INT32_MAX ? -1 : int32_t(info.st_size);
    // The pack's index says (the packs' entries lie inside their files).
    const int64_t stored = PackSet ? PackSet->storedSize(path) : -1;
    return stored > INT32_MAX ? -1 : int32_t(stored);
}

bool fileExistsNow(const char* path)
{
    if (!path)
        return false;
    // As readWholeFile finds it: a regular file that opens, else the packs.
    // A player's file that is a link is there (its read refuses it).
    const LastLink link = lastLinkRuleOf(path);
    const int fd = openRegularFile(path, nullptr, link);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (link == LastLink::Refused && errno == ELOOP)
        return true;
    return PackSet && PackSet->contains(path);
}

bool fileExists(const char* path)
{
    if (!path)
        return false;
    auto cached = fileExistsCache.find(path);
    if (cached != fileExistsCache.end())
        return cached->second;
    const bool exists = fileExistsNow(path);
    if (!hasPrefix(path, "save/") && !hasPrefix(path, "replay/"))
        fileExistsCache[path] = exists;
    return exists;
}

void clearFileExistsCache()
{
    fileExistsCache.clear();
}

std::string trimText(const std::string& text)
{
    static const char kTrimmed[] = " \t\n\r#";
    size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(kTrimmed);
    return text.substr(first, last - first + 1);
}

std::vector<int32_t> parseNumberList(const std::string& text)
{
    std::vector<int32_t> numbers;
    int32_t sign = 1;
    uint32_t value = 0; // unsigned: an over-long number wraps instead of overflowing
    bool digitsSeen = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + uint32_t(c - '0');
            digitsSeen = true;
        } else if (c == '-') {
            if (sign == -1) {
                logWarning("字符串%s解析为数字失败\n", text.c_str());
                value = 0;
            } else {
                sign = -1;
            }
        } else {
            if (digitsSeen)
                numbers.push_back(int32_t(uint32_t(sign) * value));
            sign = 1;
            digitsSeen = false;
            value = 0;
        }
    }
    if (digitsSeen)
        numbers.push_back(int32_t(uint32_t(sign) * value));
    return numbers;
}
