/*
 * Turns values, texts and named entries into the bytes of the game's data files and writes them
 * out. The byte builders work in memory; writeFile and writeArchive make the parent folder first
 * and then hand the bytes on. Sizes and offsets are cast to 32 bits, so a file's content must fit
 * in them.
 */
#include "files/resource_writer.h"

#include "files/compressed_file.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "files/record_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace resourcewriter {

namespace {

void makeParentFolder(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        return;
    // Folders that already exist give no error here; a real failure becomes the exception a failed
    // file creation gives.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw ZYR_Exception(ERR_CREATE, "File %s create error!", path.c_str());
}

} // namespace

std::string int16Bytes(const std::vector<int16_t>& values)
{
    std::string bytes;
    bytes.reserve(values.size() * 2);
    for (int16_t value : values) {
        // Going through uint16_t makes the shift bring in zeros: -2 is 0xFFFE and is stored as FE
        // FF.
        bytes += char(uint16_t(value) & 0xFF);
        bytes += char(uint16_t(value) >> 8);
    }
    return bytes;
}

std::string int32Bytes(const std::vector<int32_t>& values)
{
    std::string bytes;
    bytes.reserve(values.size() * 4);
    for (int32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((uint32_t(value) >> shift) & 0xFF);
    return bytes;
}

IdxGrpBytes makeIdxGrp(const std::vector<std::string>& entries)
{
    IdxGrpBytes pair;
    std::vector<int32_t> ends;
    ends.reserve(entries.size());
    for (const std::string& entry : entries) {
        pair.data += entry;
        // Entries of 3, 0 and 5 bytes give the ends 3, 3 and 8; an empty entry repeats the end
        // before it.
        ends.push_back(int32_t(pair.data.size()));
    }
    pair.index = int32Bytes(ends);
    return pair;
}

std::string toBig5(const std::string& gbk)
{
    std::vector<char> big5(gbk.size() * 2 + 1);
    gbkToTraditionalBig5(gbk.c_str(), big5.data(), big5.size());
    // The conversion back to a string stops at the first NUL in the buffer.
    return big5.data();
}

std::string encodeTalkText(const std::string& gbk)
{
    std::string stored = toBig5(gbk);
    // Added before the loop so that the terminator is inverted too and stored as 0xFF.
    stored += '\0';
    for (char& byte : stored)
        byte = char(~byte);
    return stored;
}

void setText(char* field, int width, const std::string& text)
{
    memset(field, 0, size_t(width));
    // A text as long as the field or longer fills it and leaves no NUL.
    memcpy(field, text.data(), std::min(text.size(), size_t(width)));
}

void writeFile(const std::string& path, const std::string& bytes)
{
    makeParentFolder(path);
    writeFileFromBuffer(path.c_str(), bytes.data(), uint32_t(bytes.size()));
}

void writeIdxGrp(const std::string& dataPath, const std::string& indexPath,
                 const std::vector<std::string>& entries)
{
    const IdxGrpBytes pair = makeIdxGrp(entries);
    writeFile(indexPath, pair.index);
    writeFile(dataPath, pair.data);
}

void writeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  bool compress)
{
    CFileCompress archive;
    for (const auto& [name, bytes] : entries)
        archive.addEntry(name, bytes.data(), uint32_t(bytes.size()));
    makeParentFolder(path);
    if (archive.saveArchive(path.c_str(), compress, true) < 0)
        throw ZYR_Exception(ERR_CREATE, "File %s create error!", path.c_str());
}

} // namespace resourcewriter
