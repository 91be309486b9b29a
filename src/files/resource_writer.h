// Writers of the game's data files, the counterparts of the record-file
// readers: little-endian words, index/data pairs, talk texts as stored,
// record text fields, whole files and compressed archives (the record sets and
// their section index are written by files/save_format.h).  The demo-data
// builder and the tests write data folders with them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace resourcewriter {

// Little-endian bytes of int16 and int32 values.
std::string int16Bytes(const std::vector<int16_t>& values);
std::string int32Bytes(const std::vector<int32_t>& values);

// The bytes of a run of records, as the game stores them.
template <class Record>
std::string recordBytes(const std::vector<Record>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
}

// An index/data pair for these entries: the index holds the end offset of
// every entry (the last one equal to the data size), the data their bytes.
struct IdxGrpBytes {
    std::string index;
    std::string data;
};
IdxGrpBytes makeIdxGrp(const std::vector<std::string>& entries);

// GBK (simplified) to Big5 (traditional) through the engine's conversion.
std::string toBig5(const std::string& gbk);
// A talk text as stored: the GBK text converted to traditional Big5 with a
// terminating NUL, every byte inverted.
std::string encodeTalkText(const std::string& gbk);
// Copies a text into a record's text field of `width` bytes (zero-padded, cut
// at the width).
void setText(char* field, int width, const std::string& text);

// Makes the folders on the way and writes the file with writeFileFromBuffer
// (ZYR_Exception 5 when it cannot be created).
void writeFile(const std::string& path, const std::string& bytes);
void writeIdxGrp(const std::string& dataPath, const std::string& indexPath,
                 const std::vector<std::string>& entries);
// A compressed archive (scrambled, as every archive the game writes) of named
// entries; ZYR_Exception 5 when it cannot be written.
void writeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  bool compress);

} // namespace resourcewriter
