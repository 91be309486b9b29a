/*
 * Loads index/data pairs into IdxGrpPair and moves whole buffers between disk files, archive
 * entries and memory. For a pair, the index becomes a checked list of end offsets; fillEntries
 * then walks that list, allocating one buffer per entry and filling it from an open file or from
 * memory. The three pair loaders begin by freeing the pair they are given, so it must be
 * default-initialised or hold an earlier load. The pair owns its buffers until freeIdxGrp. Failed
 * opens, lookups and writes are thrown as ZYR_Exception.
 */
#include "files/record_files.h"

#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/regular_file.h"
#include "base/zyr_exception.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

// unique_ptr skips its deleter when it holds null, so a failed open does not reach fclose.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Only a regular file opens: a FIFO or a device is never waited on.
File openForReading(const char* path)
{
    File file(openRegularFileStream(path));
    if (!file)
        throw ZYR_Exception(ERR_OPEN, "File %s open error!", path);
    return file;
}

// Size of an open file; a file too large for the 32-bit sizes of the formats
// counts as unreadable.
uint32_t sizeOf(FILE* file, const char* path)
{
    struct stat info;
    // The upper bound also keeps `size + 1` in newEntry from wrapping for data read from disk.
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0 || info.st_size > INT32_MAX)
        throw ZYR_Exception(ERR_OPEN, "File %s open error!", path);
    return uint32_t(info.st_size);
}

std::vector<uint8_t> readAll(const char* path)
{
    File file = openForReading(path);
    std::vector<uint8_t> bytes(sizeOf(file.get(), path));
    // An empty file is valid and gives an empty vector; fread is skipped because data() may then
    // be null.
    if (!bytes.empty() && fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw ZYR_Exception(ERR_OPEN, "File %s open error!", path);
    return bytes;
}

// The end offsets of the entries after the rules of a pair: validated, the
// trailing offsets equal to the data size dropped, and the data size appended
// as the end of the last entry.
std::vector<uint32_t> entryEnds(const uint8_t* indexBytes, uint32_t indexSize, uint32_t dataSize,
                                const char* indexName, const char* dataName)
{
    // One to three bytes left over at the end of the index do not form an offset and are ignored.
    const uint32_t words = indexSize / 4;
    std::vector<uint32_t> ends;
    ends.reserve(words + 1);
    int64_t previous = 0;
    for (uint32_t i = 0; i < words; ++i) {
        int32_t offset;
        memcpy(&offset, indexBytes + 4 * i, 4);
        // `previous` starts at 0, so a negative offset fails the first test as well.
        if (offset < previous || int64_t(offset) > int64_t(dataSize))
            throw ZYR_Exception(ERR_OPEN, "Index file %s does not fit its data file %s!", indexName,
                                dataName);
        ends.push_back(uint32_t(offset));
        previous = offset;
    }
    // With offsets 10, 25, 40, 40 and 40 data bytes, both 40s are dropped and one is appended
    // below. The ends 10, 25, 40 give entries of 10, 15 and 15 bytes.
    while (!ends.empty() && ends.back() == dataSize)
        ends.pop_back();
    ends.push_back(dataSize);
    return ends;
}

void allocatePair(IdxGrpPair& pair, int32_t count)
{
    // The () zeroes the arrays, so a load that stops halfway leaves null entries, which freeIdxGrp
    // can delete.
    pair.entries = new uint8_t*[count]();
    pair.sizes = new uint32_t[count]();
    pair.count = count;
}

uint8_t* newEntry(uint32_t size)
{
    // An entry of size 0 still gets a one-byte buffer, so it differs from an absent (null) entry.
    uint8_t* entry = new uint8_t[size + 1];
    entry[size] = 0;
    return entry;
}

// Makes an entry of each stretch of the data that `ends` closes, in order,
// filled by `fill(entry, start, size)` where it is not empty; false from
// `fill` stops there and is returned.
template <typename Fill>
bool fillEntries(IdxGrpPair& pair, const std::vector<uint32_t>& ends, Fill fill)
{
    allocatePair(pair, int32_t(ends.size()));
    uint32_t start = 0;
    for (size_t n = 0; n < ends.size(); ++n) {
        // Cannot wrap, since entryEnds refuses an end below the one before it.
        const uint32_t size = ends[n] - start;
        pair.entries[n] = newEntry(size);
        pair.sizes[n] = size;
        if (size && !fill(pair.entries[n], start, size))
            return false;
        start = ends[n];
    }
    return true;
}

} // namespace

int32_t splitIdxGrp(const uint8_t* indexBytes, uint32_t indexSize, const uint8_t* data,
                    uint32_t dataSize, IdxGrpPair& pair, const char* indexName, const char* dataName)
{
    // Freed before the index is checked, so a refused index leaves the pair empty.
    freeIdxGrp(pair);
    const std::vector<uint32_t> ends = entryEnds(indexBytes, indexSize, dataSize, indexName, dataName);
    fillEntries(pair, ends, [data](uint8_t* entry, uint32_t start, uint32_t size) {
        memcpy(entry, data + start, size);
        return true;
    });
    return 0;
}

int32_t readIdxGrp(const char* dataPath, const char* indexPath, IdxGrpPair& pair)
{
    freeIdxGrp(pair);
    const std::vector<uint8_t> index = readAll(indexPath);
    File data = openForReading(dataPath);
    const uint32_t dataSize = sizeOf(data.get(), dataPath);
    const std::vector<uint32_t> ends =
        entryEnds(index.data(), uint32_t(index.size()), dataSize, indexPath, dataPath);

    // Each entry is read straight into its own buffer, in file order.
    const bool read = fillEntries(pair, ends, [&data](uint8_t* entry, uint32_t, uint32_t size) {
        // The start offset is not needed: the stretches adjoin and empty ones take no bytes, so
        // the file position is already there.
        return fread(entry, 1, size, data.get()) == size;
    });
    if (!read) {
        freeIdxGrp(pair);
        throw ZYR_Exception(ERR_OPEN, "File %s open error!", dataPath);
    }
    return 0;
}

int32_t readIdxGrpFromArchive(const char* dataName, const char* indexName, IdxGrpPair& pair,
                              CFileCompress& archive)
{
    freeIdxGrp(pair);
    const char* data = nullptr;
    uint32_t dataSize = 0;
    if (archive.findEntry(dataName, data, dataSize) != 0)
        throw ZYR_Exception(ERR_OPEN, "File %s is not found in compressed save file!", dataName);

    const char* index = nullptr;
    uint32_t indexSize = 0;
    // `data` from the first lookup is used after this second one, so it has to stay valid across
    // both.
    if (archive.findEntry(indexName, index, indexSize) == 0)
        return splitIdxGrp(reinterpret_cast<const uint8_t*>(index), indexSize,
                           reinterpret_cast<const uint8_t*>(data), dataSize, pair, indexName, dataName);
    const std::vector<uint8_t> diskIndex = readAll(indexName);
    return splitIdxGrp(diskIndex.data(), uint32_t(diskIndex.size()), reinterpret_cast<const uint8_t*>(data),
                       dataSize, pair, indexName, dataName);
}

void freeIdxGrp(IdxGrpPair& pair)
{
    if (pair.entries)
        for (int32_t n = 0; n < pair.count; ++n)
            delete[] pair.entries[n];
    delete[] pair.entries;
    delete[] pair.sizes;
    // Resetting the members makes a second call harmless, which the loaders rely on when they free
    // an empty pair.
    pair.entries = nullptr;
    pair.sizes = nullptr;
    pair.count = 0;
}

uint32_t readFileToBuffer(const char* path, void* buffer, uint32_t limit)
{
    File file = openForReading(path);
    uint32_t size = sizeOf(file.get(), path);
    // With limit 0 nothing is clamped, so the caller's buffer must hold the whole file.
    if (limit != 0 && size > limit)
        size = limit;
    prefaultBuffer(buffer, size);
    // A short read does not throw here, unlike in readAll; the caller sees it as a smaller count.
    return uint32_t(fread(buffer, 1, size, file.get()));
}

uint32_t readArchiveEntryToBuffer(const char* entryName, void* buffer, uint32_t limit,
                                  CFileCompress& archive)
{
    const char* data = nullptr;
    uint32_t size = 0;
    if (archive.findEntry(entryName, data, size) != 0)
        throw ZYR_Exception(ERR_OPEN, "File %s is not found in compressed save file!", entryName);
    if (limit != 0 && size > limit)
        size = limit;
    if (size)
        memcpy(buffer, data, size);
    return size;
}

int32_t writeFileFromBuffer(const char* path, const void* data, uint32_t length)
{
    if (!writeFileAtomically(path, data, length))
        throw ZYR_Exception(ERR_CREATE, "File %s create error!", path);
    return int32_t(length);
}
