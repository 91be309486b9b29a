/*
 * Stores data in two container formats: a document, which is one block behind a 24-byte header,
 * and an archive of named entries. Writing compresses first and scrambles second, and reading
 * undoes this in reverse. Declared sizes are checked against limits and against what the file
 * could hold before memory is allocated for them. Documents are read either whole into memory or
 * piece by piece with progress and stop callbacks. An archive keeps its entries in parallel lists
 * whose data pointers lead into the loaded block or into separately owned copies.
 */
#include "files/compressed_file.h"

#include "files/atomic_file_writer.h"
#include "files/file_scrambler.h"
#include "files/little_endian.h"
#include "files/lzma_codec.h"
#include "files/file_services.h"
#include "files/folder_walk.h"
#include "files/player_file_gate.h"
#include "files/regular_file.h"
#include "base/log.h"
#include "base/message_box.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstring>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

// A document stores all 18 bytes, the terminating 0 included. That puts its two flags at offsets
// 18 and 19 and the size at 20, which checkDocumentHeader relies on.
const char compressedFileMagic[18] = "Brevalund\xD1\xB9\xCB\xF5\xCE\xC4\xB5\xB5";

namespace {

// Reads fields from a byte range and never past its end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - position_; }
    const uint8_t* here() const { return data_ + position_; }

    bool u32(uint32_t& value)
    {
        // A refused read leaves both the position and the output untouched. Comparing with what
        // remains, instead of adding to the position, cannot overflow for a huge count.
        if (remaining() < 4)
            return false;
        value = readLe32(here());
        position_ += 4;
        return true;
    }
    bool bytes(size_t count, const uint8_t*& start)
    {
        if (remaining() < count)
            return false;
        // The result points into the range and is no copy, so it lasts only as long as the buffer
        // behind the reader.
        start = here();
        position_ += count;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Compression room for `size` input bytes: LZMA output never exceeds it.
size_t compressionRoom(size_t size)
{
    // The fixed part carries small inputs: 0 bytes get 16384 and 100 bytes get 16584. The same
    // formula bounds how long a document file may be when it is read.
    return 2 * size + 16384;
}

// A damaged container: logs the file and the fault.
void logDamaged(const char* path, const char* fault)
{
    logError("文件 %s 已损坏：%s。\n", path, fault);
}

// An existing file that may not be written is not replaced: this process
// has no write permission, or nobody has (a file its owner made read-only to
// keep it, which stays kept whoever runs the game).  A link at the name is
// no such file: the writer replaces the link, whatever it leads to.
bool isWriteProtected(const char* path)
{
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Root passes the access test even for mode 0444, which is why the write bits are looked at
    // separately.
    return access(path, W_OK) != 0 || (info.st_mode & 0222) == 0;
}

} // namespace

void deleteBuffer(char*& buffer)
{
    // The buffer must come from new char[]. Null is fine, and the caller's pointer is nulled, so a
    // second call does nothing.
    delete[] buffer;
    buffer = nullptr;
}

// --- CompressedDocument ---------------------------------------------------------

int32_t writeCompressedDocument(const void* data, int32_t size, const char* path, bool compress, bool scramble,
                                int* writeError)
{
    if (writeError)
        *writeError = 0;
    // The sign is tested before the cast, which would turn -1 into a huge number. Null data is
    // accepted only with size 0. These refusals leave writeError at 0, since no file was touched.
    if (size < 0 || uint32_t(size) > kCompressedDataLimit || (size > 0 && !data)) {
        logError("文件 %s 创建出错。\n", path);
        return -1;
    }
    std::vector<uint8_t> payload;
    if (compress) {
        payload.resize(compressionRoom(size_t(size)));
        int32_t packed = lzmaCompressBuffer(data, size_t(size), payload.data(), payload.size());
        if (packed < 0)
            return -1;
        payload.resize(size_t(packed));
    } else {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        payload.assign(bytes, bytes + size);
    }
    // Scrambling comes after compression, so a reader has to unscramble before it decodes. The
    // header stays plain, as its flags tell whether to unscramble at all.
    if (scramble)
        scrambleBuffer(payload.data(), payload.size());

    std::vector<uint8_t> header(compressedFileMagic, compressedFileMagic + sizeof compressedFileMagic);
    header.push_back(compress ? 1 : 0);
    header.push_back(scramble ? 1 : 0);
    // The size before compression is stored, because the reader allocates its output from it and
    // compares the decoded length with it.
    appendLe32(header, uint32_t(size));

    AtomicFileWriter writer;
    if (!writer.open(path) || !writer.write(header.data(), header.size()) ||
        !writer.write(payload.data(), payload.size()) || !writer.commit()) {
        logError("文件 %s 创建出错。\n", path);
        if (writeError)
            *writeError = writer.error();
        return -1;
    }
    // Counts the payload, the two flags and the size field, but not the magic: a payload of 100
    // bytes returns 106 while the file holds 124.
    return int32_t(payload.size() + 6);
}

int32_t readCompressedDocument(const char* path, char*& buffer)
{
    return readCompressedDocument(path, buffer, kCompressedDataLimit);
}

int32_t readCompressedDocument(const char* path, char*& buffer, uint32_t limit)
{
    uint32_t declared = 0;
    // No 32-bit size exceeds UINT32_MAX, so the head read always takes the whole document here.
    return readCompressedDocumentHead(path, buffer, limit, UINT32_MAX, declared);
}

int32_t readPlayerDocument(PlayerFileKind kind, const char* path, char*& buffer, uint32_t limit)
{
    // A named object keeps the pass standing until the read has returned; an unnamed temporary
    // would end at its own semicolon.
    PlayerFileRead pass(kind);
    return readCompressedDocument(path, buffer, limit);
}

namespace {

// What a document's first 24 bytes say.
struct DocumentHeader {
    bool compressed = false;
    bool scrambled = false;
    uint32_t size = 0;
};

// Checks the header at `bytes` (the first bytes of a file of `length`
// bytes, 24 of them when it has them) against the file's length and the
// limit: false (logged) when the document is refused.
bool checkDocumentHeader(const char* path, const uint8_t* bytes, uint64_t length, uint32_t limit,
                         DocumentHeader& header)
{
    // Flag bytes other than 0 and 1 are refused on purpose: no writer makes them, so they mean damage.
    if (length < sizeof compressedFileMagic || memcmp(bytes, compressedFileMagic, sizeof compressedFileMagic) != 0 ||
        length < kCompressedDocumentHeaderSize || bytes[18] > 1 || bytes[19] > 1) {
        logError("文件 %s 不是可识别的压缩文档。\n", path);
        return false;
    }
    header.compressed = bytes[18] == 1;
    header.scrambled = bytes[19] == 1;
    header.size = readLe32(bytes + 20);
    // Cannot wrap below 0: files shorter than the header were refused above.
    const uint64_t payloadLength = length - kCompressedDocumentHeaderSize;
    // Callers allocate header.size + 1 bytes after this check, so the limit is what bounds that
    // memory.
    if (header.size > std::min(limit, kCompressedDataLimit)) {
        logDamaged(path, "声明的数据大小超出上限");
        return false;
    }
    // Only a payload that is too short is refused here. Surplus bytes pass, and the piecewise read
    // looks for them when exact is set.
    if (!header.compressed && payloadLength < header.size) {
        logDamaged(path, "数据比声明的大小短");
        return false;
    }
    // Keeps a tiny file from claiming a huge output: the size must be reachable from the packed
    // length. The clamp matters where size_t has 32 bits.
    if (header.compressed && header.size > lzmaDecodedLimit(size_t(std::min<uint64_t>(payloadLength, SIZE_MAX)))) {
        logDamaged(path, "声明的数据大小超出压缩数据所能容纳的大小");
        return false;
    }
    return true;
}

// The longest file a document of at most `limit` bytes may be.
uint64_t longestDocumentFile(uint32_t limit)
{
    // A limit of 1000 gives 24 + 2000 + 16384 = 18408 bytes, which leaves room for data that
    // compression made longer.
    return kCompressedDocumentHeaderSize + compressionRoom(std::min(limit, kCompressedDataLimit));
}

} // namespace

int32_t readCompressedDocumentHead(const char* path, char*& buffer, uint32_t limit, uint32_t headLimit,
                                   uint32_t& declared)
{
    declared = 0;
    buffer = nullptr;
    char* file = nullptr;
    int32_t fileLength = 0;
    // No file longer than the packed form of `limit` bytes is read at all.
    const uint64_t longest = longestDocumentFile(limit);
    // The length comes back as int32_t, so the bound is cut to INT32_MAX before the read.
    const int32_t read = readWholeFileWithin(path, uint32_t(std::min<uint64_t>(longest, INT32_MAX)), file, &fileLength);
    if (read == kFileTooLarge) {
        logDamaged(path, "文件比声明的数据上限所能占的还大");
        return -1;
    }
    if (read != 0 || fileLength == 0) {
        deleteBuffer(file);
        writeLog("文件 %s 打开失败。\n", path);
        return -1;
    }
    uint8_t* bytes = reinterpret_cast<uint8_t*>(file);
    size_t length = size_t(fileLength);

    DocumentHeader header;
    if (!checkDocumentHeader(path, bytes, length, limit, header)) {
        deleteBuffer(file);
        return -1;
    }
    uint32_t size = header.size;
    uint8_t* payload = bytes + kCompressedDocumentHeaderSize;
    size_t payloadLength = length - kCompressedDocumentHeaderSize;
    // Done in place in the file buffer, over the whole payload even when only the head is wanted.
    if (header.scrambled)
        unscrambleBuffer(payload, payloadLength);

    declared = size;
    // Chooses the decoder, since a part needs one that may stop early. A document of 5000 bytes
    // with headLimit 24 yields 24 bytes, while declared reports 5000.
    const bool whole = size <= headLimit;
    size = std::min(size, headLimit);
    // The extra byte holds a 0, so text can be used as a C string; the cast keeps the addition
    // from wrapping in 32 bits.
    char* out = new char[size_t(size) + 1];
    out[size] = 0;
    if (header.compressed) {
        int32_t decoded = whole ? lzmaUncompressBuffer(payload, payloadLength, out, size)
                                : lzmaUncompressHead(payload, payloadLength, out, size);
        // A negative error code and a short result both differ from size, so one comparison
        // catches both.
        if (decoded != int32_t(size)) {
            deleteBuffer(out);
            deleteBuffer(file);
            logError("错误：解压%s后的数据与预估的大小不一样。\n", path);
            return -1;
        }
    } else if (size > 0) {
        memcpy(out, payload, size);
    }
    deleteBuffer(file);
    // Set only on success; every failure above leaves the caller's pointer null.
    buffer = out;
    return int32_t(size);
}

namespace {

// The bytes of a file read in order: from its descriptor on disk (closed at
// the end), or from a copy in memory (a pack set's file).
class FileBytes {
public:
    explicit FileBytes(int fd) : fd_(fd) {}
    // A copy counts as taken from the start, because the whole file was already read to make it;
    // fd_ stays -1, which selects the memory branch in read.
    explicit FileBytes(std::unique_ptr<char[]> copy, size_t length)
        : copy_(std::move(copy)), length_(length), taken_(length)
    {
    }
    ~FileBytes()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // The bytes read from the file so far.
    uint64_t taken() const { return taken_; }
    // The next `size` bytes, fewer only at the end of the file.
    size_t read(void* into, size_t size)
    {
        // At the end of the copy n is 0, the same answer the descriptor branch gives at the end of
        // a file.
        if (fd_ < 0) {
            const size_t n = std::min(size, length_ - at_);
            if (n > 0)
                memcpy(into, copy_.get() + at_, n);
            at_ += n;
            return n;
        }
        size_t got = 0;
        while (got < size) {
            // One read call may deliver less than asked, so the loop goes on until size is
            // reached. An interrupted call is repeated, while a real error ends the loop like the
            // end of the file and shows up as missing bytes.
            const ssize_t n = ::read(fd_, static_cast<char*>(into) + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        taken_ += got;
        return got;
    }

private:
    int fd_ = -1;
    std::unique_ptr<char[]> copy_;
    size_t length_ = 0;
    size_t at_ = 0;
    uint64_t taken_ = 0;
};

// The pieces a document is read in: 64 KiB, an even count so that the
// scrambled words never straddle two pieces.
constexpr size_t kDocumentPiece = size_t(64) << 10;
static_assert(kDocumentPiece % 2 == 0);

enum class DocumentOpen { Opened, Absent, TooLarge };

// The file at `path`, no longer than `longest`: opened on disk, else read
// whole from the pack set.
DocumentOpen openDocumentFile(const char* path, uint64_t longest, std::unique_ptr<FileBytes>& file, uint64_t& length)
{
    checkPlayerFileRead(path, "read");
    struct stat info;
    const LastLink link = lastLinkRuleOf(path);
    const int fd = openRegularFile(path, &info, link);
    // errno is looked at before another call can change it. A refused link ends the search: the
    // pack set's copy is not tried in its place.
    if (fd < 0 && link == LastLink::Refused && errno == ELOOP) {
        logWarning("The player's file %s is a symbolic link; it is not followed.\n", path);
        return DocumentOpen::Absent;
    }
    if (fd >= 0) {
        if (uint64_t(info.st_size) > longest) {
            logWarning("File %s holds %lld bytes, more than the %u it may have; it is not read.\n", path,
                       (long long)info.st_size, unsigned(std::min<uint64_t>(longest, INT32_MAX)));
            // No FileBytes owns the descriptor yet, so it is closed by hand; from the make_unique
            // below its destructor does that.
            close(fd);
            return DocumentOpen::TooLarge;
        }
        file = std::make_unique<FileBytes>(fd);
        length = uint64_t(info.st_size);
        return DocumentOpen::Opened;
    }
    // Not on disk (a special file is logged there): the pack set's copy.
    char* whole = nullptr;
    int32_t wholeLength = 0;
    const uint32_t bound = uint32_t(std::min<uint64_t>(longest, INT32_MAX));
    const int32_t read = readWholeFileWithin(path, bound, whole, &wholeLength);
    if (read == kFileTooLarge)
        return DocumentOpen::TooLarge;
    if (read != 0) {
        deleteBuffer(whole);
        return DocumentOpen::Absent;
    }
    // The buffer is handed over to a unique_ptr for arrays, whose delete[] matches what
    // deleteBuffer would have done.
    file = std::make_unique<FileBytes>(std::unique_ptr<char[]>(whole), size_t(wholeLength));
    length = uint64_t(wholeLength);
    return DocumentOpen::Opened;
}

} // namespace

int32_t readCompressedDocument(const char* path, char*& buffer, CompressedDocumentRead& read)
{
    // The outputs are reset before the first possible failure, so a reused read object shows
    // nothing of an earlier call.
    buffer = nullptr;
    read.declared = 0;
    read.stopped = false;
    read.holdsMore = false;
    read.fileBytesRead = 0;
    std::unique_ptr<FileBytes> file;
    // What was read, on every way out.
    struct Counted {
        CompressedDocumentRead& read;
        const std::unique_ptr<FileBytes>& file;
        // counted is declared after file and therefore destroyed before it, so the reader is still
        // alive here. A file that was never opened leaves the count at 0.
        ~Counted()
        {
            if (file)
                read.fileBytesRead = file->taken();
        }
    } counted{read, file};
    uint64_t length = 0;
    switch (openDocumentFile(path, longestDocumentFile(read.limit), file, length)) {
    case DocumentOpen::TooLarge: logDamaged(path, "文件比声明的数据上限所能占的还大"); return -1;
    case DocumentOpen::Absent: writeLog("文件 %s 打开失败。\n", path); return -1;
    case DocumentOpen::Opened: break;
    }
    // An empty file is reported as one that cannot be opened, as in readCompressedDocumentHead.
    if (length == 0) {
        writeLog("文件 %s 打开失败。\n", path);
        return -1;
    }
    // Zero-filled because length dates from the opening: if fewer bytes arrive, the rest are 0 and
    // not stack contents.
    uint8_t head[kCompressedDocumentHeaderSize] = {};
    file->read(head, sizeof head);
    DocumentHeader header;
    if (!checkDocumentHeader(path, head, length, read.limit, header))
        return -1;
    const uint64_t payloadLength = length - kCompressedDocumentHeaderSize;
    read.declared = header.size;
    const bool whole = header.size <= read.headLimit;
    const uint32_t wanted = std::min(header.size, read.headLimit);
    const auto holdsMore = [path, &read] {
        read.holdsMore = true;
        logDamaged(path, "文档之后还有多余的数据");
        return -1;
    };
    // Without compression surplus bytes show in the lengths alone, before anything is read. A
    // compressed payload tells its true end only after decoding. A head read skips the test.
    if (whole && read.exact && !header.compressed && payloadLength != header.size)
        return holdsMore();
    // The callback gets bytes as the file holds them, still scrambled, in file order: the header
    // first, then the payload.
    if (read.took)
        read.took(reinterpret_cast<const char*>(head), sizeof head);

    std::unique_ptr<char[]> out(new char[size_t(wanted) + 1]);
    out[wanted] = 0;
    std::unique_ptr<uint8_t[]> raw(new uint8_t[kDocumentPiece]);
    // A second buffer is needed only for scrambled files, where raw must survive unscrambling
    // because took is given the stored bytes.
    std::unique_ptr<uint8_t[]> plain(header.scrambled ? new uint8_t[kDocumentPiece] : nullptr);
    // A piece as read, and as the payload holds it.
    const auto nextPiece = [&](uint64_t left) -> std::span<const uint8_t> {
        // Asking for no more than what is left leaves bytes appended after the opening unread, so
        // the last check can find them.
        const size_t n = file->read(raw.get(), size_t(std::min<uint64_t>(kDocumentPiece, left)));
        if (!header.scrambled)
            return {raw.get(), n};
        unscrambleInto(raw.get(), plain.get(), n);
        return {plain.get(), n};
    };
    const auto stop = [&read] {
        read.stopped = true;
        return -1;
    };

    if (!header.compressed) {
        // A payload of 100000 bytes arrives as 65536 and then 34464. progress is asked only
        // between pieces, not after the last one.
        for (uint64_t at = 0; at < wanted;) {
            const std::span<const uint8_t> piece = nextPiece(payloadLength - at);
            if (piece.empty()) {
                logDamaged(path, "数据比声明的大小短");
                return -1;
            }
            if (read.took)
                read.took(reinterpret_cast<const char*>(raw.get()), piece.size());
            // The last piece may reach beyond a wanted head: with 100 wanted and a piece of 65536,
            // only 100 bytes are copied, though took was given the whole piece.
            memcpy(out.get() + at, piece.data(), size_t(std::min<uint64_t>(piece.size(), wanted - at)));
            at += piece.size();
            if (at < wanted && read.progress && !read.progress())
                return stop();
        }
    } else {
        // The pieces the decoder asks for; each it used up whole is the
        // document's, the last one as far as it took it.
        uint64_t given = 0;
        size_t current = 0;
        // A request for more means the previous piece was used up, so it is reported and added to
        // given now. This must come before nextPiece, which overwrites raw. On the first request
        // current is 0 and nothing is reported.
        const LzmaPieces pieces = [&]() -> std::span<const uint8_t> {
            if (read.took && current > 0)
                read.took(reinterpret_cast<const char*>(raw.get()), current);
            given += current;
            const std::span<const uint8_t> piece = nextPiece(payloadLength - given);
            current = piece.size();
            return piece;
        };
        uint64_t consumed = 0;
        const int32_t decoded = lzmaUncompressPieces(pieces, out.get(), wanted, whole, read.progress, consumed);
        // A stop asked for by progress is told apart from damage: it sets stopped and logs no
        // error.
        if (decoded == kLzmaStopped)
            return stop();
        if (decoded != int32_t(wanted)) {
            logError("错误：解压%s后的数据与预估的大小不一样。\n", path);
            return -1;
        }
        // Reports the part of the last piece the decoder used. With 70000 bytes consumed, 65536
        // were reported at the second request and the remaining 4464 follow here.
        if (read.took && consumed > given)
            read.took(reinterpret_cast<const char*>(raw.get()), size_t(consumed - given));
        // Fewer bytes consumed than the payload holds means something follows the compressed data.
        if (whole && read.exact && consumed != payloadLength)
            return holdsMore();
    }
    // The file ends where the document does: it did not grow meanwhile.
    uint8_t beyond = 0;
    if (whole && read.exact && file->read(&beyond, 1) != 0)
        return holdsMore();
    // The caller takes over an array from new char[], to be freed with deleteBuffer.
    buffer = out.release();
    return int32_t(wanted);
}

// --- CFileCompress ----------------------------------------------------------------

CFileCompress::CFileCompress() = default;

CFileCompress::~CFileCompress() = default;

int32_t CFileCompress::count() const
{
    // The four entry lists run in parallel: an index means the same entry in each, so they have to
    // grow and shrink together.
    return int32_t(entryNames.size());
}

const std::string& CFileCompress::entryName(int32_t index) const
{
    // A static string, because a reference to a local one would dangle after the return.
    static const std::string kNone;
    return index >= 0 && index < count() ? entryNames[size_t(index)] : kNone;
}

uint32_t CFileCompress::entrySize(int32_t index) const
{
    return index >= 0 && index < count() ? entrySizes[size_t(index)] : 0;
}

const char* CFileCompress::entryData(int32_t index) const
{
    // The archive keeps ownership. The pointer must not be used after the entry is replaced or the
    // archive is cleared or loaded again.
    return index >= 0 && index < count() ? entryContents[size_t(index)] : nullptr;
}

bool CFileCompress::contains(const std::string& name) const
{
    for (const std::string& entry : entryNames)
        if (entry == name)
            return true;
    return false;
}

int32_t CFileCompress::getEntry(int32_t index, std::string& name, const char*& data, uint32_t& size) const
{
    // Returns 1 for a bad index and 0 for success; on 1 the three outputs stay as they were.
    if (index < 0 || index >= count())
        return 1;
    name = entryNames[size_t(index)];
    data = entryContents[size_t(index)];
    size = entrySizes[size_t(index)];
    return 0;
}

int32_t CFileCompress::findEntry(const std::string& name, const char*& data, uint32_t& size) const
{
    // Of several entries with the same name the first wins. loadArchive does not refuse such
    // names, whereas adding an entry removes its namesakes first.
    for (size_t i = 0; i < entryNames.size(); ++i) {
        if (entryNames[i] == name) {
            data = entryContents[i];
            size = entrySizes[i];
            return 0;
        }
    }
    return 1;
}

int32_t CFileCompress::addFile(const char* path)
{
    removeEntry(path);
    char* bytes = nullptr;
    int32_t length = 0;
    if (readWholeFile(path, bytes, &length) != 0) {
        logError("文件 %s 打开失败\n", path);
        return -1;
    }
    // The whole-file buffer already ends in the 0 byte every entry carries.
    appendEntry(path, uint32_t(length), bytes, std::unique_ptr<char[]>(bytes));
    return length;
}

int32_t CFileCompress::addEntry(const std::string& name, const void* data, uint32_t size)
{
    // Copy first: the data may belong to the entry about to be removed.
    std::unique_ptr<char[]> copy(new char[size_t(size) + 1]);
    if (size > 0)
        memcpy(copy.get(), data, size);
    copy[size] = 0;
    removeEntry(name);
    // Taken before the call because argument order is unspecified: copy.get() beside
    // std::move(copy) could already yield null.
    const char* bytes = copy.get();
    appendEntry(name, size, bytes, std::move(copy));
    return int32_t(size);
}

void CFileCompress::appendEntry(std::string name, uint32_t size, const char* data, std::unique_ptr<char[]> bytes)
{
    entryNames.push_back(std::move(name));
    entrySizes.push_back(size);
    entryContents.push_back(data);
    // Owns the bytes that data points to. The slot is null for entries from a loaded archive,
    // whose bytes belong to loadedFile.
    entryCopies.push_back(std::move(bytes));
}

void CFileCompress::removeEntry(const std::string& name)
{
    // Walking backwards keeps an erase from shifting entries not yet visited, so all namesakes go
    // in one pass. Bytes inside loadedFile stay allocated until clear or the next load.
    for (size_t i = entryNames.size(); i-- > 0;) {
        if (entryNames[i] == name) {
            entryNames.erase(entryNames.begin() + ptrdiff_t(i));
            entrySizes.erase(entrySizes.begin() + ptrdiff_t(i));
            entryContents.erase(entryContents.begin() + ptrdiff_t(i));
            entryCopies.erase(entryCopies.begin() + ptrdiff_t(i));
        }
    }
}

void CFileCompress::clear()
{
    entryNames.clear();
    entrySizes.clear();
    entryContents.clear();
    entryCopies.clear();
    // Released last, after the lists that point into it are empty.
    loadedFile.reset();
}

int32_t CFileCompress::saveArchive(const char* path, bool compress, bool scramble, int* writeError) const
{
    if (writeError)
        *writeError = 0;
    // Header: flags, magic, names, sizes.  Data block: count, then each entry.
    uint64_t headerLength = 2 + 4 + kCompressedFileMagicLength + 4 + 4 + 8 * uint64_t(entryNames.size());
    // The block holds a count and then a length before each entry: sizes 10 and 20 give 4 + 14 +
    // 24 = 42. The sum is 64 bits wide, so large sizes cannot wrap past the limit test.
    uint64_t dataLength = 4;
    for (size_t i = 0; i < entryNames.size(); ++i) {
        // The loader refuses longer names, so saving one would make an archive that cannot be read
        // back.
        if (entryNames[i].size() > kCompressedNameLimit) {
            logError("压缩%s时出错：条目名 %.40s... 过长。\n", path, entryNames[i].c_str());
            return -1;
        }
        headerLength += entryNames[i].size();
        dataLength += 4 + uint64_t(entrySizes[i]);
    }
    if (dataLength > kCompressedDataLimit) {
        logError("压缩%s时出错：数据大小超出上限。\n", path);
        return -1;
    }

    std::vector<uint8_t> image;
    image.reserve(size_t(headerLength + dataLength));
    image.push_back(compress ? 1 : 0);
    image.push_back(scramble ? 1 : 0);
    appendLe32(image, uint32_t(kCompressedFileMagicLength));
    image.insert(image.end(), compressedFileMagic, compressedFileMagic + kCompressedFileMagicLength);
    appendLe32(image, uint32_t(entryNames.size()));
    for (const std::string& name : entryNames) {
        appendLe32(image, uint32_t(name.size()));
        image.insert(image.end(), name.begin(), name.end());
    }
    appendLe32(image, uint32_t(entrySizes.size()));
    for (uint32_t size : entrySizes)
        appendLe32(image, size);
    // Compares what was built with what was calculated, so a change to only one of the two layouts
    // stops before a file is written.
    if (image.size() != headerLength) {
        logError("压缩%s时出错：数据大小与预估不同。\n", path);
        return -1;
    }

    std::vector<uint8_t> block;
    block.reserve(size_t(dataLength));
    // Count and sizes appear a second time inside the block; the loader compares both sets to
    // detect damage.
    appendLe32(block, uint32_t(entryNames.size()));
    for (size_t i = 0; i < entryNames.size(); ++i) {
        appendLe32(block, entrySizes[i]);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(entryContents[i]);
        block.insert(block.end(), bytes, bytes + entrySizes[i]);
    }
    if (block.size() != dataLength) {
        logError("压缩%s时出错：数据大小与预估不同。\n", path);
        return -1;
    }

    if (compress) {
        // The room is twice the block: not zero-filled, only the packed bytes are copied.
        const size_t room = compressionRoom(block.size());
        std::unique_ptr<uint8_t[]> packed(new uint8_t[room]);
        const int32_t length = lzmaCompressBuffer(block.data(), block.size(), packed.get(), room);
        if (length < 0)
            return -1;
        image.insert(image.end(), packed.get(), packed.get() + length);
    } else {
        image.insert(image.end(), block.begin(), block.end());
    }
    // The return value is an int32_t file length, and a larger image could not be reported.
    if (image.size() > size_t(INT32_MAX)) {
        logError("压缩%s时出错：数据大小超出上限。\n", path);
        return -1;
    }
    // The two flag bytes stay plain, since the loader must read them to know whether the rest is
    // scrambled.
    if (scramble)
        scrambleBuffer(image.data() + 2, image.size() - 2);

    // Preset for the write-protected case, where the short circuit skips the writer and nothing
    // else would set a cause.
    int error = EACCES;
    if (isWriteProtected(path) || !writeFileAtomically(path, image.data(), image.size(), &error)) {
        const std::string cause = writeFailureCause(error, "存档");
        logError("文件 %s: 不能创建存档文件，%s。\n", path, cause.c_str());
        // A caller that passes writeError gets the cause and no message box, so it can tell the
        // player itself.
        if (writeError)
            *writeError = error;
        else
            showMessageBox(("不能创建存档文件，" + cause + "。").c_str(), "Error");
        return -1;
    }
    return int32_t(image.size());
}

int32_t CFileCompress::loadSlotArchive(const char* path, uint32_t slotLimit, std::string& fault)
{
    PlayerFileRead pass(PlayerFileKind::SaveSlot);
    struct stat info;
    if (!path || stat(path, &info) != 0) {
        fault = "the file does not exist";
        return -1;
    }
    // A cheap test on the file size before anything is read: a limit of 1000 lets files up to 2000
    // bytes through. Widening first keeps the doubling from wrapping.
    if (uint64_t(info.st_size) > 2 * uint64_t(slotLimit)) {
        fault = "the file holds " + std::to_string(info.st_size) + " bytes, more than twice the " +
                std::to_string(slotLimit) + " a slot of this data folder can hold";
        return -1;
    }
    // Here slotLimit applies to the unpacked data block itself; the exact reason for a refusal is
    // in the log.
    if (loadArchive(path, slotLimit) < 0) {
        fault = "not a readable save archive";
        return -1;
    }
    return 0;
}

int32_t CFileCompress::loadArchive(const char* path, uint32_t dataLimit)
{
    // A scrambled file is unscrambled piece by piece as it is read, while
    // each piece is still in the cache: whole words from the third byte on,
    // an odd last byte staying as it is.
    size_t unscrambled = 2;
    auto unscramblePieces = [&unscrambled](char* buffer, size_t readSoFar) {
        if (readSoFar < 2 || uint8_t(buffer[0]) > 1 || buffer[1] != 1)
            return;
        // Stops at a whole word: with 9 bytes read, end is 2 + 6 = 8 and byte 8 waits for its
        // partner. With 20 bytes read the next call covers 8 to 20.
        const size_t end = unscrambled + ((readSoFar - unscrambled) & ~size_t(1));
        unscrambleBuffer(buffer + unscrambled, end - unscrambled);
        unscrambled = end;
    };
    char* file = nullptr;
    int32_t fileLength = 0;
    if (readWholeFile(path, file, &fileLength, unscramblePieces) != 0)
        return -1;
    std::unique_ptr<char[]> owner(file);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(file);
    size_t length = size_t(fileLength);

    // Flag bytes other than 0 and 1 are refused on purpose: no writer makes them, so they mean damage.
    if (length < 2 || bytes[0] > 1 || bytes[1] > 1) {
        logError("%s 的格式未识别\n", path);
        return -1;
    }
    bool compressed = bytes[0] == 1;

    // From here the offsets count behind the two flags, where the bytes are already unscrambled.
    ByteReader reader(bytes + 2, length - 2);
    uint32_t magicLength = 0;
    const uint8_t* magic = nullptr;
    if (!reader.u32(magicLength) || magicLength != kCompressedFileMagicLength || !reader.bytes(magicLength, magic) ||
        memcmp(magic, compressedFileMagic, kCompressedFileMagicLength) != 0) {
        logError("%s 的格式未识别\n", path);
        return -1;
    }

    // From here on a damaged file leaves the archive empty.
    clear();
    auto refuse = [&](const char* fault) {
        clear();
        logDamaged(path, fault);
        return -1;
    };

    uint32_t nameCount = 0;
    // Each name needs at least its 4 length bytes, so 100 remaining bytes allow 25 names at most.
    // This keeps a damaged count from reserving huge memory below.
    if (!reader.u32(nameCount) || nameCount > reader.remaining() / 4)
        return refuse("名称数超出文件");
    std::vector<std::string> names;
    names.reserve(nameCount);
    for (uint32_t i = 0; i < nameCount; ++i) {
        uint32_t nameLength = 0;
        const uint8_t* name = nullptr;
        if (!reader.u32(nameLength))
            return refuse("名称表不完整");
        if (nameLength > kCompressedNameLimit)
            return refuse("名称长度超过10000");
        if (!reader.bytes(nameLength, name))
            return refuse("名称表不完整");
        // Copied out of the file buffer, which is freed on return when the archive is compressed.
        names.emplace_back(reinterpret_cast<const char*>(name), nameLength);
    }
    uint32_t sizeCount = 0;
    if (!reader.u32(sizeCount) || sizeCount > reader.remaining() / 4)
        return refuse("大小表不完整");
    if (sizeCount != nameCount)
        return refuse("名称数与大小数不一致");
    std::vector<uint32_t> sizes(sizeCount);
    uint64_t dataLength = 4;
    for (uint32_t& size : sizes) {
        // The result needs no check: the count test above proved that 4 bytes per size are
        // present.
        reader.u32(size);
        dataLength += 4 + uint64_t(size);
    }
    // The same sum as in saveArchive, tested before storage of that size is allocated.
    if (dataLength > std::min(dataLimit, kCompressedDataLimit))
        return refuse("数据大小超出上限");
    if (compressed && dataLength > lzmaDecodedLimit(reader.remaining()))
        return refuse("声明的数据大小超出压缩数据所能容纳的大小");

    // The block the entries stay in: the file itself, or the decoded bytes
    // with room for the last entry's 0 byte.
    std::unique_ptr<char[]> storage;
    uint8_t* block = nullptr;
    if (compressed) {
        storage.reset(new char[size_t(dataLength) + 1]);
        prefaultBuffer(storage.get(), size_t(dataLength));
        block = reinterpret_cast<uint8_t*>(storage.get());
        int32_t got = lzmaUncompressBuffer(reader.here(), reader.remaining(), block, size_t(dataLength));
        if (got != int32_t(dataLength)) {
            clear();
            logError("解压%s时出错：解压后的大小与预估不同\n", path);
            return -1;
        }
        block[dataLength] = 0;
    } else {
        if (reader.remaining() < dataLength)
            return refuse("数据块比各条目大小之和短");
        // The file buffer holds a 0 byte past its end, so the last entry has its 0 byte too.
        block = bytes + (reader.here() - bytes);
        // Ownership moves along with the block; otherwise owner would free the bytes the entries
        // point to. For a compressed archive it does free the packed file on return.
        storage = std::move(owner);
    }

    // dataLength is at least 4, so reading the count cannot fail.
    ByteReader entries(block, size_t(dataLength));
    uint32_t entryCount = 0;
    entries.u32(entryCount);
    if (entryCount != nameCount)
        return refuse("条目数与名称数不一致");
    std::vector<const char*> contents;
    contents.reserve(entryCount);
    int64_t total = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint32_t entryLength = 0;
        const uint8_t* entry = nullptr;
        // The order matters: the length is read, matched with the size table and only then used to
        // step over the bytes.
        if (!entries.u32(entryLength) || entryLength != sizes[i] || !entries.bytes(entryLength, entry))
            return refuse("条目长度与大小表不一致");
        contents.push_back(reinterpret_cast<const char*>(entry));
        total += entryLength;
    }
    // Each entry ends in a 0 byte: over the next entry's length, already read,
    // or past the block.
    for (uint32_t i = 0; i < entryCount; ++i)
        block[contents[i] - reinterpret_cast<const char*>(block) + sizes[i]] = 0;

    // The members are filled only now, after the last check, so a refused file leaves no
    // half-built list.
    entryNames = std::move(names);
    entrySizes = std::move(sizes);
    entryContents = std::move(contents);
    entryCopies.clear();
    // Null slots keep this list as long as the others, which removeEntry needs to erase by index.
    entryCopies.resize(entryContents.size());
    // Moving the unique_ptr does not move the bytes, so the pointers in entryContents stay valid.
    loadedFile = std::move(storage);
    // The sum of the entry sizes alone, without the length fields and the count.
    return int32_t(total);
}

// --- Whole archives -----------------------------------------------------------------

int32_t packFilesToArchive(const std::vector<std::string>& paths, const char* outputPath, bool compress)
{
    // Each path becomes the entry's name as given, and extractArchive later writes to that same
    // name. One unreadable file ends the packing before the output is touched.
    CFileCompress archive;
    for (const std::string& path : paths)
        if (archive.addFile(path.c_str()) < 0)
            return -1;
    return archive.saveArchive(outputPath, compress, true);
}

int32_t packFileToArchive(const char* path, const char* outputPath, bool compress)
{
    return packFilesToArchive({path}, outputPath, compress);
}

namespace {

// An entry name may only name a file below the working folder.
bool isSafeEntryName(const std::string& name)
{
    // System calls end a name at its first 0 byte, so a name with one inside could open a
    // different path from the one checked here.
    return name.find('\0') == std::string::npos && isPathBelowFolder(name);
}

} // namespace

int64_t extractArchive(const char* path)
{
    CFileCompress archive;
    if (archive.loadArchive(path) < 0)
        return -1;
    // All names are checked before the first write, so one bad name means that no file is
    // extracted.
    for (int32_t i = 0; i < archive.count(); ++i) {
        if (!isSafeEntryName(archive.entryName(i))) {
            logWarning("%s: the entry name %s leaves the folder; nothing extracted.\n", path,
                     archive.entryName(i).c_str());
            return -1;
        }
    }
    int64_t total = 0;
    for (int32_t i = 0; i < archive.count(); ++i) {
        const std::string& name = archive.entryName(i);
        // Each file is replaced on its own: if the third fails, the first two stay written and the
        // result is still -1.
        if (!writeFileAtomically(name, archive.entryData(i), archive.entrySize(i))) {
            logError("File %s create error!\n", name.c_str());
            return -1;
        }
        total += archive.entrySize(i);
    }
    return total;
}
