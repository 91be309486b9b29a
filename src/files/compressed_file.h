// The game's own file forms, both optionally LZMA-compressed and optionally
// scrambled with the word scrambler:
//
// CompressedDocument (one byte buffer; integers 32-bit little-endian):
//   0   18  compressedFileMagic with its terminating 0
//   18  1   compressed flag (payload is an LZMA block)
//   19  1   scrambled flag (payload, as stored, is scrambled)
//   20  4   uncompressed size S
//   24  ..  payload
//
// CompressedArchive (named entries):
//   0       1      compressed flag
//   1       1      scrambled flag (every byte from position 2 on is scrambled)
//   2       4      magic length L (17)
//   6       L      compressedFileMagic, no 0 byte
//   6 + L   4      name count N, then N x (4-byte length n, n name bytes)
//   ..      4      size count M, then M x 4-byte entry size
//   ..      ..     data block, stored or as an LZMA block: entry count K,
//                  then per entry its 4-byte length and its bytes
//
// Readers refuse damaged files (a log line names the file and the fault) and
// never read past the bytes they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// "Brevalund压缩文档" in GBK: 17 bytes (9 letters, 4 GBK characters) and a 0.
extern const char compressedFileMagic[18];
inline constexpr size_t kCompressedFileMagicLength = 17;
inline constexpr size_t kCompressedDocumentHeaderSize = 24;
// Largest uncompressed document or archive data block a reader accepts.
inline constexpr uint32_t kCompressedDataLimit = 256u << 20;
// Longest stored magic or entry name a reader accepts.
inline constexpr uint32_t kCompressedNameLimit = 10000;

// Writes a CompressedDocument through a temporary file in the target folder.
// Returns the payload length + 6, or -1 (logged) on failure, leaving any old
// file untouched; `writeError`, when given, receives why the file could not
// be written (an errno, see AtomicFileWriter::error), or 0 when the document
// failed before the writing or was written.
int32_t writeCompressedDocument(const void* data, int32_t size, const char* path, bool compress, bool scramble,
                                int* writeError = nullptr);

// Reads a CompressedDocument (disk first, then the pack set).  Returns S and a
// new buffer of S + 1 bytes whose last byte is 0, owned by the caller (free it
// with deleteBuffer); -1 and a null buffer (logged) on failure.
int32_t readCompressedDocument(const char* path, char*& buffer);
// The same for documents of at most `limit` bytes: a larger declared size is
// refused (logged) before anything is decoded.
int32_t readCompressedDocument(const char* path, char*& buffer, uint32_t limit);

// The same for a player's file of `kind`, inside a pass of its gate
// (files/player_file_gate.h).
enum class PlayerFileKind : uint8_t;
int32_t readPlayerDocument(PlayerFileKind kind, const char* path, char*& buffer, uint32_t limit);

// The first bytes of a CompressedDocument of at most `limit` bytes: at most
// `headLimit` of them are unpacked, whatever the document declares (refused
// as above).  Returns the bytes in the buffer (S + 1 bytes set aside, the
// last 0, as above) and the declared size in `declared`; -1 and a null
// buffer (logged) on failure.
int32_t readCompressedDocumentHead(const char* path, char*& buffer, uint32_t limit, uint32_t headLimit,
                                   uint32_t& declared);

// A CompressedDocument read from disk a piece at a time: no more of the file
// than the document's header and what its unpack takes, so that what lies
// after the document (or after the head asked for) is never read, and the
// caller looks at the input between the pieces.  A file that is not on disk
// is read whole from the pack set, as readCompressedDocument does.
struct CompressedDocumentRead {
    // Largest declared size accepted (never more than kCompressedDataLimit).
    uint32_t limit = kCompressedDataLimit;
    // At most this many bytes are unpacked: the document's head.
    uint32_t headLimit = UINT32_MAX;
    // A whole read refuses (logged) a file that holds more than its
    // document: bytes after its stored payload or its packed stream.
    bool exact = false;
    // Called after each piece read or unpacked (about every 64 KiB): false
    // stops the read, which then returns -1 with `stopped` and logs nothing.
    std::function<bool()> progress;
    // Receives the document's bytes as they were on disk, in order, as far
    // as the read took them: its header, then its payload (a packed one as
    // far as the unpack took it).  A whole read that succeeds has given every
    // byte of its document.
    std::function<void(const char* bytes, size_t size)> took;
    // What the read found: the declared size, whether `progress` stopped
    // it, whether an exact read found more than the document, and the bytes
    // it read from the file (a file of the pack set counts whole).
    uint32_t declared = 0;
    bool stopped = false;
    bool holdsMore = false;
    uint64_t fileBytesRead = 0;
};
// Returns the bytes unpacked into a new buffer (their count + 1 bytes, the
// last 0; free it with deleteBuffer), or -1 and a null buffer (logged unless
// stopped).
int32_t readCompressedDocument(const char* path, char*& buffer, CompressedDocumentRead& read);

// Frees a buffer made by an array allocation (readWholeFile,
// readCompressedDocument) and sets the pointer to null; null is fine.
void deleteBuffer(char*& buffer);

// The in-memory archive of named entries behind the CompressedArchive form.
// Entry names are byte strings compared exactly.  The archive owns the entry
// bytes; a pointer it returns stays valid until that entry is removed or
// replaced, or the archive is cleared, reloaded or destroyed.
class CFileCompress {
public:
    CFileCompress();
    virtual ~CFileCompress();
    CFileCompress(const CFileCompress&) = delete;
    CFileCompress& operator=(const CFileCompress&) = delete;

    int32_t count() const;
    // The name, or "" when the index is out of range.
    const std::string& entryName(int32_t index) const;
    // The size, or 0 when the index is out of range.
    uint32_t entrySize(int32_t index) const;
    // The bytes (followed by a 0 byte not counted in the size), or null when
    // the index is out of range.
    const char* entryData(int32_t index) const;
    bool contains(const std::string& name) const;
    // 0 with the entry's name, bytes and size; 1 (outputs untouched) when the
    // index is out of range.
    int32_t getEntry(int32_t index, std::string& name, const char*& data, uint32_t& size) const;
    // 0 with the first entry of that name; 1 when there is none.
    int32_t findEntry(const std::string& name, const char*& data, uint32_t& size) const;

    // Replaces the entries named `path` by the whole file (disk first, then the
    // pack set), added last.  Returns its size, or -1 (logged) when the file
    // cannot be read (the old entries of that name are gone then).
    int32_t addFile(const char* path);
    // Replaces the entries named `name` by a copy of the data, added last.
    // Returns the size.
    int32_t addEntry(const std::string& name, const void* data, uint32_t size);
    // Removes every entry with that name, keeping the others' order.
    void removeEntry(const std::string& name);
    void clear();

    // Writes the archive through a temporary file in the target folder.
    // Returns the file length, or -1 (logged) leaving any old file untouched;
    // a file that cannot be written (a read-only one too) is also told in the
    // message box "不能创建存档文件，<cause>。" (writeFailureCause), unless
    // `writeError` is given: it then receives why the file could not be
    // written (an errno value, see AtomicFileWriter::error; EACCES for a
    // read-only file), or 0 when the archive failed before the writing, and
    // the caller tells.
    int32_t saveArchive(const char* path, bool compress, bool scramble, int* writeError = nullptr) const;
    // Replaces the content with the archive in the file.  Returns the sum of
    // the entry sizes, or -1 (logged): the content is unchanged when the file
    // cannot be read or its magic differs, and empty when it is damaged.  An
    // archive whose entries declare more than `dataLimit` bytes (and never
    // more than kCompressedDataLimit) is damaged: refused before anything is
    // unpacked.
    int32_t loadArchive(const char* path, uint32_t dataLimit = kCompressedDataLimit);
    // A save slot's archive, read through the gate of the player's files
    // (files/player_file_gate.h) in a pass of its kind: a file of more than
    // twice `slotLimit` (the slot bound of the data folder,
    // slotArchiveByteLimit) is refused by its size before anything is read,
    // entries declaring more than `slotLimit` before they are unpacked.
    // 0, or -1 with why in `fault` ("the file does not exist", "the file
    // holds N bytes, more than twice the L a slot of this data folder can
    // hold", "not a readable save archive").
    int32_t loadSlotArchive(const char* path, uint32_t slotLimit, std::string& fault);

private:
    // Appends an entry whose bytes live in `bytes` (owned: null when they
    // lie in loadedFile).
    void appendEntry(std::string name, uint32_t size, const char* data, std::unique_ptr<char[]> bytes);

    std::vector<std::string> entryNames;
    std::vector<uint32_t> entrySizes;
    std::vector<const char*> entryContents;
    std::vector<std::unique_ptr<char[]>> entryCopies;
    // The loaded file (or its decompressed block): the entries read from it
    // are not copied, each is followed in place by its 0 byte.
    std::unique_ptr<char[]> loadedFile;
};

// Builds a scrambled CompressedArchive of the named files, each entry named by
// its path.  Returns the file length, or -1 when a file cannot be read or the
// archive cannot be written.
int32_t packFilesToArchive(const std::vector<std::string>& paths, const char* outputPath, bool compress);
int32_t packFileToArchive(const char* path, const char* outputPath, bool compress);

// Writes every entry of an archive to a file named by the entry's name,
// relative to the working folder (no folders are made).  Names that are
// absolute or contain ".." are refused.  Returns the total bytes written, or -1.
int64_t extractArchive(const char* path);
