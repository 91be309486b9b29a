/*
 * Opens the packs that a list file names, keeps a hash index in memory for each, and finds and
 * reads stored files by path; it also builds a new pack from a list of files and folders. Lookup
 * and building share the same normalising and hashing, and a path is found only if both sides
 * spell it alike after that. A lookup walks the open packs from last to first, and a read then
 * seeks in the stream of the pack that matched. One buffer holds the last file read. The builder
 * works apart from the open packs.
 */
#include "files/pak_archive.h"

#include "files/atomic_file_writer.h"
#include "files/file_services.h"
#include "files/folder_walk.h"
#include "files/regular_file.h"
#include "files/little_endian.h"
#include "base/log.h"
#include "base/zyr_exception.h"
#include "files/pak_name_hash.h"
#include "files/player_file_gate.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

CPakArchive* PackSet = nullptr;

namespace {

std::string slashesForward(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// A fixed set of characters, so the split does not depend on the locale, and a negative char needs
// no cast.
bool isListSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The white-space-separated tokens of the list file.
std::vector<std::string> listTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isListSpace(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !isListSpace(text[i]))
            ++i;
        // White space at the end of the text leaves an empty token, which this test drops: "
        // a.pak\n\tb.pak " gives "a.pak" and "b.pak".
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

struct PakListEntry {
    std::string path;
    int64_t size;
};

// The size is taken at listing time; a negative one stays in the list and makes buildPakFile give
// up later.
void addPakListEntry(std::vector<PakListEntry>& files, const std::string& path)
{
    files.push_back({path, getFileSize(path.c_str())});
}

} // namespace

CPakArchive::CPakArchive(const char* listPath)
{
    // If open throws here the destructor does not run, but packs_ is already constructed, and its
    // own destruction closes the packs opened so far.
    if (listPath)
        open(listPath);
}

CPakArchive::~CPakArchive()
{
    close();
}

uint32_t CPakArchive::pakNameHash(const char* name)
{
    // The leading :: picks the free function; without it this member would call itself without
    // end.
    return ::pakNameHash(name);
}

std::string CPakArchive::normalizePakName(const char* path)
{
    // For example "Data/Img/A.PNG" becomes "data\img\a.png".
    std::string out;
    if (!path)
        return out;
    for (size_t i = 0; path[i]; ++i) {
        uint8_t c = uint8_t(path[i]);
        // The second byte of a GBK character can have the value of a capital letter. The bytes C4
        // 41 must stay as they are; lower-casing the 41 to 61 would make another character and
        // another hash.
        if (c >= 0x80) {
            out += char(c);
            // The second byte of a GBK character is copied as it is; a lead
            // byte at the very end has none.
            if (path[i + 1])
                out += path[++i];
        } else if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if (c == '/') {
            out += '\\';
        } else {
            out += char(c);
        }
    }
    return out;
}

// Adds to the packs already open without closing them, so the packs of a second list win over
// those of the first.
void CPakArchive::open(const char* listPath)
{
    std::string list = slashesForward(listPath ? listPath : "");
    if (list.size() > kPakNameMax)
        throw ZYR_Exception(ERR_OPEN, "Open %s error!", list.substr(0, kPakNameMax).c_str());
    FILE* listFile = openRegularFileStream(list.c_str());
    if (!listFile)
        throw ZYR_Exception(ERR_OPEN, "Open %s error!", list.c_str());
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, listFile)) > 0)
        text.append(chunk, got);
    // fread gives 0 both at the end of the file and on an error, so ferror must be asked while the
    // stream is still open.
    bool readFailed = ferror(listFile) != 0;
    fclose(listFile);
    if (readFailed)
        throw ZYR_Exception(ERR_OPEN, "Open %s error!", list.c_str());

    for (const std::string& token : listTokens(text)) {
        if (token.size() > kPakNameMax) {
            logError("%s: a pack path is longer than %d bytes\n", list.c_str(), int(kPakNameMax));
            throw ZYR_Exception(ERR_OPEN, "Open %s error!", token.substr(0, kPakNameMax).c_str());
        }
        openPack(slashesForward(token));
    }
}

void CPakArchive::openPack(const std::string& packPath)
{
    // The pack joins packs_ only once its whole index has been checked, so a damaged pack never
    // becomes visible to lookups.
    auto pack = std::make_unique<Pack>();
    pack->path = packPath;
    // A folder, a FIFO or a device in its place is no pack (and never waited on).
    struct stat info;
    pack->file = openRegularFileStream(packPath.c_str(), &info);
    // No stream but a filled st_mode means that something other than a regular file lies at the
    // path.
    if (!pack->file && info.st_mode != 0)
        throw ZYR_Exception(ERR_NOT_PAK, "%s is not a pak file!", packPath.c_str());
    if (!pack->file)
        throw ZYR_Exception(ERR_OPEN, "Open %s error!", packPath.c_str());

    // On every way out below the pack is closed by its own destructor.
    uint8_t header[kPakHeaderSize];
    // The first 36 bytes settle signature and version; the count is read apart, so a file that
    // ends between them gets its own log line.
    if (fread(header, 1, kPakHeaderSize - 4, pack->file) != kPakHeaderSize - 4 ||
        memcmp(header, kPakSignature, sizeof kPakSignature) != 0)
        throw ZYR_Exception(ERR_NOT_PAK, "%s is not a pak file!", packPath.c_str());
    if (readLe32(header + kPakSignatureFieldSize) != kPakVersion)
        throw ZYR_Exception(ERR_NOT_PAK, "Version of %s is not supported!", packPath.c_str());
    if (fread(header + 36, 1, 4, pack->file) != 4) {
        logError("Pack %s ends inside its header.\n", packPath.c_str());
        throw ZYR_Exception(ERR_NOT_PAK, "%s is not a pak file!", packPath.c_str());
    }
    uint64_t fileSize = uint64_t(info.st_size);
    uint64_t count = readLe32(header + 36);
    // Checked before the vector below is sized, so a damaged count cannot ask for gigabytes. The
    // product is made in 64 bits and cannot wrap; 2 entries need 40 + 2 x 12 = 64 bytes.
    if (kPakHeaderSize + count * kPakIndexEntrySize > fileSize) {
        logError("Pack %s: its index of %llu entries runs past the end of the file.\n", packPath.c_str(),
                 (unsigned long long)count);
        throw ZYR_Exception(ERR_NOT_PAK, "%s is not a pak file!", packPath.c_str());
    }
    std::vector<uint8_t> raw(size_t(count) * kPakIndexEntrySize);
    if (!raw.empty() && fread(raw.data(), 1, raw.size(), pack->file) != raw.size()) {
        logError("Pack %s: its index cannot be read.\n", packPath.c_str());
        throw ZYR_Exception(ERR_NOT_PAK, "%s is not a pak file!", packPath.c_str());
    }
    pack->entries.resize(size_t(count));
    pack->index.reserve(size_t(count));
    for (size_t i = 0; i < count; ++i) {
        PakIndexEntry& entry = pack->entries[i];
        const uint8_t* at = raw.data() + i * kPakIndexEntrySize;
        entry = {readLe32(at), readLe32(at + 4), readLe32(at + 8)};
        // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (uint64_t(entry.offset) + entry.size > fileSize) {
            logError("Pack %s: entry %u runs past the end of the file.\n", packPath.c_str(), unsigned(i));
            throw ZYR_Exception(ERR_NOT_PAK, "%s is not a pak file!", packPath.c_str());
        }
        // Assignment replaces an earlier entry of the same hash, where emplace would keep it.
        pack->index[entry.nameHash] = entry;
    }
    packs_.push_back(std::move(pack));
}

CPakArchive::Pack::~Pack()
{
    // Null when openPack threw because the file could not be opened.
    if (file)
        fclose(file);
}

// The result points into a pack's index and stays valid until close: an index does not change
// after openPack, and packs_ holds its packs by pointer, so adding one moves none. Only hashes are
// compared, so two names with one hash cannot be told apart. `where` is set only when an entry is
// found.
const PakIndexEntry* CPakArchive::findEntry(const char* path, const Pack** where) const
{
    if (!path || strlen(path) > kPakNameMax)
        return nullptr;
    uint32_t hash = pakNameHash(normalizePakName(path).c_str());
    // The pack listed last wins.
    for (auto pack = packs_.rbegin(); pack != packs_.rend(); ++pack) {
        auto found = (*pack)->index.find(hash);
        if (found != (*pack)->index.end()) {
            if (where)
                *where = pack->get();
            return &found->second;
        }
    }
    return nullptr;
}

bool CPakArchive::contains(const char* path) const
{
    return findEntry(path, nullptr) != nullptr;
}

int64_t CPakArchive::storedSize(const char* path) const
{
    const PakIndexEntry* entry = findEntry(path, nullptr);
    // A 32-bit size is never negative in int64_t, so -1 cannot be mistaken for one.
    return entry ? int64_t(entry->size) : -1;
}

int32_t CPakArchive::readFile(const char* path, const char*& data, uint32_t& size)
{
    freeLastRead();
    data = nullptr;
    size = 0;
    const Pack* pack = nullptr;
    const PakIndexEntry* entry = findEntry(path, &pack);
    // A null or over-long path ends here too, so `path` is not null below.
    if (!entry) {
        logWarning("Error: Cannot find %s in PAK file.\n", path ? path : "(null)");
        return 1;
    }
    // A name of the player's files is read through the gate wherever its
    // bytes come from.
    checkPlayerFileRead(path, "read from the packs");
    // The spare byte is neither set nor counted in `size`. A stored file of 0 bytes passes the
    // read test below and gives a non-null pointer.
    std::unique_ptr<char[]> bytes(new char[size_t(entry->size) + 1]);
    if (fseeko(pack->file, off_t(entry->offset), SEEK_SET) != 0 ||
        fread(bytes.get(), 1, entry->size, pack->file) != entry->size) {
        logError("Error: Cannot read %s from the pack %s.\n", path, pack->path.c_str());
        return 1;
    }
    // Handed over only after a full read; on a failure `bytes` frees itself, and the caller keeps
    // null and 0.
    lastRead_ = std::move(bytes);
    data = lastRead_.get();
    size = entry->size;
    return 0;
}

void CPakArchive::freeLastRead()
{
    lastRead_.reset();
}

void CPakArchive::close()
{
    freeLastRead();
    packs_.clear();
}

bool CPakArchive::buildPakFile(const char* listPath, const char* pakPath)
{
    char* listText = nullptr;
    int32_t listLength = 0;
    if (readWholeFile(listPath, listText, &listLength) != 0) {
        logError("Open %s error.\n", listPath);
        return false;
    }
    std::string text(listText, size_t(listLength));
    delete[] listText;

    // The pack being built is never packed into itself, even when it lies in
    // a listed folder or is listed itself: its old bytes would grow the new
    // pack at every build.
    struct stat output;
    bool outputExists = stat(pakPath, &output) == 0;
    // Device and inode identify the file, so a link to the pack or another spelling of its path is
    // caught as well.
    auto add = [&](std::vector<PakListEntry>& files, const std::string& path) {
        struct stat info;
        if (outputExists && stat(path.c_str(), &info) == 0 && info.st_dev == output.st_dev &&
            info.st_ino == output.st_ino)
            return;
        addPakListEntry(files, path);
    };

    std::vector<PakListEntry> files;
    size_t start = 0;
    while (start <= text.size()) {
        // Either character ends a line, so "a\r\nb" gives "a", "" and "b", and the empty one is
        // skipped. A last line without a line end is taken up to the end of the text. Spaces
        // belong to the path here, unlike in the list that open reads.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        struct stat info;
        if (stat(line.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            for (const std::string& path : listFilesInByteOrder(line, true))
                add(files, path);
        else if (fileExists(line.c_str()))
            add(files, line);
    }

    // The index: offsets follow the header and the index, in list order, and
    // must stay within 32 bits.
    uint64_t offset = kPakHeaderSize + uint64_t(files.size()) * kPakIndexEntrySize;
    // The zero fill supplies the rest of the signature field. With two files of 10 and 5 bytes the
    // data starts at 40 + 2 x 12 = 64, and the second file at 74.
    std::vector<uint8_t> head(size_t(offset), 0);
    memcpy(head.data(), kPakSignature, sizeof kPakSignature);
    writeLe32(head.data() + kPakSignatureFieldSize, kPakVersion);
    writeLe32(head.data() + 36, uint32_t(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        const PakListEntry& file = files[i];
        // Must come before the limit test: a size of -1 cast to unsigned would wrap the sum to
        // offset - 1 and pass it.
        if (file.size < 0) {
            logError("Cannot open %s. Pak quit.\n", file.path.c_str());
            return false;
        }
        if (offset + uint64_t(file.size) > UINT32_MAX) {
            logError("Pack %s would pass 4 GiB at %s. Pak quit.\n", pakPath, file.path.c_str());
            return false;
        }
        uint8_t* at = head.data() + kPakHeaderSize + i * kPakIndexEntrySize;
        // The path is hashed as the list or the folder walk spells it, so "./data/a" and "data/a"
        // make different entries.
        writeLe32(at, pakNameHash(normalizePakName(file.path.c_str()).c_str()));
        writeLe32(at + 4, uint32_t(file.size));
        writeLe32(at + 8, uint32_t(offset));
        offset += uint64_t(file.size);
    }

    // Opened only when the index is complete; each return before commit leaves the old pack in
    // place.
    AtomicFileWriter writer;
    if (!writer.open(pakPath)) {
        logError("Cannot create %s\n", pakPath);
        return false;
    }
    if (!writer.write(head.data(), head.size())) {
        logError("Cannot write %s\n", pakPath);
        return false;
    }
    for (const PakListEntry& file : files) {
        char* bytes = nullptr;
        int32_t length = 0;
        // The index already promises file.size bytes. A file that changed its length since it was
        // listed would shift the data of those after it away from their offsets.
        if (readWholeFile(file.path.c_str(), bytes, &length) != 0 || int64_t(length) != file.size) {
            delete[] bytes;
            logError("Cannot open %s. Pak quit.\n", file.path.c_str());
            return false;
        }
        bool written = writer.write(bytes, size_t(length));
        delete[] bytes;
        if (!written) {
            logError("Cannot write %s\n", pakPath);
            return false;
        }
    }
    if (!writer.commit()) {
        logError("Cannot write %s\n", pakPath);
        return false;
    }
    writeLog("%s generated.\n", pakPath);
    return true;
}
