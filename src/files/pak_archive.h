// Pack files: flat archives that store file bytes under a 32-bit hash of the
// file's normalised path, with no names inside, and the set of packs named by
// the list file "pak/pak.txt".
//
// Pack file layout (integers 32-bit unsigned little-endian):
//   0   32      signature field: "Pack.morvath", a 0 byte, 19 zero bytes
//   32  4       version, 1000
//   36  4       entry count N
//   40  12 x N  PakIndexEntry records
//   ..          the stored files' bytes, back to back, in index order
#pragma once

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

inline constexpr char kPakSignature[] = "Pack.morvath"; // compared with its 0 byte: 13 bytes
inline constexpr size_t kPakSignatureFieldSize = 32;
inline constexpr uint32_t kPakVersion = 1000;
inline constexpr size_t kPakHeaderSize = 40;
inline constexpr size_t kPakIndexEntrySize = 12;
// Longest pack path in the list file and longest name, in bytes.
inline constexpr size_t kPakNameMax = 999;

struct PakIndexEntry {
    uint32_t nameHash; // pakNameHash of the normalised path
    uint32_t size;     // bytes of the stored file
    uint32_t offset;   // from the start of the pack file
};

class CPakArchive {
public:
    // An empty pack set; with a list path, opens it (exceptions pass through).
    explicit CPakArchive(const char* listPath = nullptr);
    ~CPakArchive();
    CPakArchive(const CPakArchive&) = delete;
    CPakArchive& operator=(const CPakArchive&) = delete;

    // Opens every pack named in the list file, in list order.  Throws
    // ZYR_Exception 4 "Open %s error!" when the list or a pack cannot be
    // opened, 6 "%s is not a pak file!" for a wrong signature or a damaged
    // index, 6 "Version of %s is not supported!" for another version.
    // Packs opened before a failing one stay open until close.
    void open(const char* listPath);

    // True when some pack holds the normalised path.
    bool contains(const char* path) const;
    // The size of the stored file that readFile would read, -1 when no pack
    // holds it; nothing is read.
    int64_t storedSize(const char* path) const;

    // Reads a stored file from the last listed pack that holds it.  Returns 0
    // with exactly `size` bytes (no terminating 0) in the archive's own
    // buffer, valid until the next readFile or close; 1 with null and 0
    // (logged) when no pack holds it or it cannot be read.  The previous
    // read's buffer is freed first, whatever the outcome.
    int32_t readFile(const char* path, const char*& data, uint32_t& size);

    // Frees the last read buffer.
    void freeLastRead();
    // Frees the buffer, closes every pack and forgets the indexes.
    void close();

    int32_t packCount() const { return int32_t(packs_.size()); }

    // The 32-bit name hash of a pack index; 0 for null.  Only the first 256
    // bytes of the name count.  The one source of it is pak_name_hash.cpp.
    static uint32_t pakNameHash(const char* name);
    // Lower-cases ASCII capitals and turns '/' into '\\', copying the second
    // byte of each two-byte GBK character unchanged.
    static std::string normalizePakName(const char* path);
    // Writes a pack file from a pack list (one file or folder per line; empty
    // lines and lines starting with ';' skipped).  Files are stored in list
    // order, those of a folder in byte order of their paths, so one list
    // always gives the same bytes.  Returns true when the pack
    // was written; failures are logged and leave any old pack file untouched.
    static bool buildPakFile(const char* listPath, const char* pakPath);

private:
    struct Pack {
        ~Pack();
        std::string path;
        FILE* file = nullptr;
        std::vector<PakIndexEntry> entries;
        std::unordered_map<uint32_t, PakIndexEntry> index; // later entries of one hash win
    };
    // The entry of the last listed pack that holds the path, or null.
    const PakIndexEntry* findEntry(const char* path, const Pack** where) const;
    void openPack(const std::string& packPath);

    std::vector<std::unique_ptr<Pack>> packs_;
    std::unique_ptr<char[]> lastRead_;
};

// The game's one pack set: made by start-up from "pak/pak.txt", deleted by
// shutdown.  Null before start-up (the file services then read the disk only).
extern CPakArchive* PackSet;
