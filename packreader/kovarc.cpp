// The pack reader library: opens the packs named in a list file, indexes
// their entries by name hash in one map and returns an entry's bytes by name.
// Nothing is logged and nothing is thrown across the C boundary; a damaged
// pack or list never makes a call read or write outside its buffers.
#include "kovarc.h"

#include "pak_name_hash.h"
#ifndef _WIN32
#include "regular_file.h"
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <string>
#include <sys/stat.h>

static_assert(sizeof(bool) == 1, "the exported bool is one byte");

namespace {

constexpr size_t kSharedReadBufferSize = 1048576;
constexpr size_t kNameBufferSize = 512;
constexpr size_t kListLineMax = 254;
constexpr char kPackSignature[] = "Pack.morvath";
constexpr size_t kSignatureFieldSize = 32;
constexpr uint32_t kPackVersion = 1000;
constexpr uint64_t kHeaderSize = 40;
constexpr size_t kIndexRecordSize = 12;
constexpr size_t kIndexRecordsPerRead = 1024;

struct OpenPack {
    FILE* file;
    uint64_t fileSize; // noted at open; every entry is checked against it
};

struct PackEntryRef {
    uint32_t size;
    uint32_t offset; // from the start of the pack file
    const OpenPack* pack;
};

// The library's whole state, empty at load and again after DestroyPack.
std::map<uint32_t, PackEntryRef> PackIndex; // one map for every pack: the last entry read wins
std::list<OpenPack> OpenPacks;              // a list, so that the entries' pointers stay valid
char* SharedReadBuffer = nullptr;           // kSharedReadBufferSize bytes, for every entry that fits
char* LargeReadBuffer = nullptr;            // the last entry too large for the shared buffer

uint32_t readLe32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool readWord(FILE* file, uint32_t& value)
{
    unsigned char bytes[4];
    if (fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    value = readLe32(bytes);
    return true;
}

bool seekTo(FILE* file, uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
#else
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
#endif
}

bool fileSizeOf(FILE* file, uint64_t& size)
{
#ifdef _WIN32
    struct _stati64 info;
    if (_fstati64(_fileno(file), &info) != 0)
        return false;
#else
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return false;
#endif
    size = info.st_size > 0 ? uint64_t(info.st_size) : 0;
    return true;
}

FILE* openForReading(const char* path)
{
#ifdef _WIN32
    return fopen(path, "rb");
#else
    // Regular files only, never waited on (a FIFO named as a pack would be),
    // and not inherited by the caller's child processes.
    return openRegularFileStream(path);
#endif
}

// Copies at most kNameBufferSize - 1 bytes of `text` into `out`, every byte
// 'A'-'Z' lower-cased (second bytes of double-byte characters too), and
// returns the length copied.
size_t copyLowered(const char* text, char (&out)[kNameBufferSize])
{
    size_t length = 0;
    for (; length < kNameBufferSize - 1 && text[length]; ++length) {
        char c = text[length];
        out[length] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    out[length] = '\0';
    return length;
}

// Enters the index records of a pack whose header has been read: as many as
// its count says and its file holds, up to the first short read.
void indexPack(const OpenPack& pack)
{
    uint32_t count = 0;
    if (!readWord(pack.file, count))
        return;
    uint64_t fits = pack.fileSize >= kHeaderSize ? (pack.fileSize - kHeaderSize) / kIndexRecordSize : 0;
    uint64_t left = std::min<uint64_t>(count, fits);
    unsigned char records[kIndexRecordsPerRead * kIndexRecordSize];
    while (left > 0) {
        size_t wanted = size_t(std::min<uint64_t>(left, kIndexRecordsPerRead));
        size_t got = fread(records, kIndexRecordSize, wanted, pack.file);
        for (size_t i = 0; i < got; ++i) {
            const unsigned char* record = records + i * kIndexRecordSize;
            PackIndex.insert_or_assign(readLe32(record), PackEntryRef{readLe32(record + 4), readLe32(record + 8), &pack});
        }
        if (got < wanted)
            return;
        left -= got;
    }
}

// Opens one pack of the list and enters its index.  False when the path does
// not end in ".pak" or the file is not a pack of the supported version.
bool AddPackFile(const char* path)
{
    if (!path)
        return false;
    char lowered[kNameBufferSize];
    size_t length = copyLowered(path, lowered);
    if (length < 4 || strcmp(lowered + length - 4, ".pak") != 0)
        return false;

    std::string openPath(path);
#ifndef _WIN32
    std::replace(openPath.begin(), openPath.end(), '\\', '/');
#endif
    FILE* file = openForReading(openPath.c_str());
    if (!file)
        return false;
    uint64_t fileSize = 0;
    char signature[kSignatureFieldSize + 1] = {};
    uint32_t version = 0;
    if (!fileSizeOf(file, fileSize) || fread(signature, 1, kSignatureFieldSize, file) != kSignatureFieldSize ||
        strcmp(signature, kPackSignature) != 0 || !readWord(file, version) || version != kPackVersion) {
        fclose(file);
        return false;
    }
    try {
        OpenPacks.push_back({file, fileSize});
    } catch (const std::bad_alloc&) {
        fclose(file);
        return false;
    }
    try {
        indexPack(OpenPacks.back());
    } catch (const std::bad_alloc&) {
        // The records entered so far stay: the pack is partly indexed.
    }
    return true;
}

// Reads the list file line by line and adds the pack of every non-empty line.
void addListedPacks(const char* listPath)
{
    FILE* list = openForReading(listPath);
    if (!list)
        return;
    std::string line;
    for (;;) {
        int c = getc(list);
        if (c != EOF && c != '\n') {
            line.push_back(char(c));
            if (line.size() > kListLineMax + 1) // too long even if a CR and LF follow
                break;
            continue;
        }
        if (c == '\n' && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kListLineMax)
            break;
        if (!line.empty())
            AddPackFile(line.c_str());
        if (c == EOF)
            break;
        line.clear();
    }
    fclose(list);
}

char* readEntry(const char* name, int* size)
{
    if (!name)
        return nullptr;
    delete[] LargeReadBuffer;
    LargeReadBuffer = nullptr;

    char lowered[kNameBufferSize];
    copyLowered(name, lowered);
    auto found = PackIndex.find(pakNameHash(lowered));
    if (found == PackIndex.end())
        return nullptr;
    const PackEntryRef& entry = found->second;
    if (entry.size > uint32_t(INT_MAX) || uint64_t(entry.offset) + entry.size > entry.pack->fileSize)
        return nullptr;

    char* target = SharedReadBuffer;
    if (entry.size > kSharedReadBufferSize)
        target = new (std::nothrow) char[entry.size];
    if (!target)
        return nullptr;
    FILE* file = entry.pack->file;
    clearerr(file);
    if (!seekTo(file, entry.offset) || fread(target, 1, entry.size, file) != entry.size) {
        if (target != SharedReadBuffer)
            delete[] target;
        return nullptr;
    }
    if (target != SharedReadBuffer)
        LargeReadBuffer = target;
    if (size)
        *size = int(entry.size);
    return target;
}

void freeEverything()
{
    delete[] SharedReadBuffer;
    SharedReadBuffer = nullptr;
    delete[] LargeReadBuffer;
    LargeReadBuffer = nullptr;
    PackIndex.clear();
    for (OpenPack& pack : OpenPacks)
        fclose(pack.file);
    OpenPacks.clear();
}

} // namespace

bool OpenPackFile(const char* listPath)
{
    try {
        if (listPath)
            addListedPacks(listPath);
    } catch (...) {
        // Packs added before the failure stay open.
    }
    if (!SharedReadBuffer)
        SharedReadBuffer = new (std::nothrow) char[kSharedReadBufferSize];
    return true;
}

char* GetMPtr(const char* name, int* size)
{
    try {
        return readEntry(name, size);
    } catch (...) {
        return nullptr;
    }
}

void DestroyPack(void)
{
    try {
        freeEverything();
    } catch (...) {
    }
}
