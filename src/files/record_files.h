// Record files: index/data pairs and the small whole-buffer file functions of
// the game-data and save code.
//
// An index/data pair is an index of int32 end offsets o[0], o[1], ... and a
// data file of D bytes.  Trailing offsets equal to D are dropped, leaving k;
// the pair then holds k + 1 entries: [0, o[0]), [o[j-1], o[j]) for 1 <= j < k
// and the rest [o[k-1], D).  With k = 0 (an index whose offsets all equal D,
// or an empty index) the one entry is the whole data file.  Offsets must not
// decrease and must not pass D; a pair that breaks this is refused.
#pragma once

#include <cstdint>

class CFileCompress;

// A pair in memory: one separately allocated buffer per entry (so entries can
// be handed out by pointer), and each entry's size.  Each buffer has one byte
// more than its size, holding 0.  A picture set may hold null entries (absent
// pictures) with size 0.
struct IdxGrpPair {
    int32_t count = 0;
    uint8_t** entries = nullptr;
    uint32_t* sizes = nullptr;

    // Entry n, or null when n is outside the pair or the entry is absent.
    const uint8_t* entry(int32_t n) const
    {
        return n >= 0 && n < count ? entries[n] : nullptr;
    }
    // Size of entry n; 0 outside the pair.
    uint32_t size(int32_t n) const { return n >= 0 && n < count ? sizes[n] : 0; }
};

// Reads a pair from disk: the index first, then the data file.  A file that
// cannot be opened throws ZYR_Exception 4 "File %s open error!" naming it; a
// bad index throws 4 naming both files.  `pair` is freed first.  Returns 0.
int32_t readIdxGrp(const char* dataPath, const char* indexPath, IdxGrpPair& pair);

// Reads a pair whose data file is an entry of `archive` (else ZYR_Exception 4
// "File %s is not found in compressed save file!" with the data name); the
// index is the archive's entry of that name when present, else the disk file.
// Returns 0.
int32_t readIdxGrpFromArchive(const char* dataName, const char* indexName, IdxGrpPair& pair,
                              CFileCompress& archive);

// Splits a data buffer by an index buffer into `pair` (the rules above).
// `indexName` and `dataName` name the files in the error.  Returns 0.
int32_t splitIdxGrp(const uint8_t* indexBytes, uint32_t indexSize, const uint8_t* data,
                    uint32_t dataSize, IdxGrpPair& pair, const char* indexName, const char* dataName);

// Deletes every entry and both arrays; the pair becomes empty.
void freeIdxGrp(IdxGrpPair& pair);

// Reads a disk file into the caller's buffer: the whole file when limit is 0,
// else at most `limit` bytes.  Returns the bytes read; a file that cannot be
// opened throws ZYR_Exception 4 "File %s open error!".
uint32_t readFileToBuffer(const char* path, void* buffer, uint32_t limit);

// Copies an archive entry into the caller's buffer (the whole entry when limit
// is 0, else at most `limit` bytes) and returns the bytes copied; a missing
// entry throws ZYR_Exception 4 "File %s is not found in compressed save file!".
uint32_t readArchiveEntryToBuffer(const char* entryName, void* buffer, uint32_t limit,
                                  CFileCompress& archive);

// Writes a whole disk file: the bytes go to a temporary file in the same folder,
// which is flushed and renamed over the path, so a failure leaves the old file.
// Returns `length`.  A file that cannot be created or written in full throws
// ZYR_Exception 5 "File %s create error!".
int32_t writeFileFromBuffer(const char* path, const void* data, uint32_t length);
