// Writers of the game's start-up data files, built on the engine's own writers
// (whole-file writes, compressed archives, text encodings).  Tests, benchmarks
// and the demo-data builder describe a data folder in a DataFolderContent and
// write it with writeDataFolder, or call the single-file writers.
#pragma once

#include "world/game_data.h"
#include "world/record_layouts.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datafolder {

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

// A run-length picture of w x h with one opaque run per row, palette index
// `colour`; the bytes a picture entry holds.
std::string makePicture(int16_t width, int16_t height, uint8_t colour);

// A talk text as stored: the GBK text converted to traditional Big5 with a
// terminating NUL, every byte inverted.
std::string encodeTalkText(const std::string& gbk);
// GBK (simplified) to Big5 (traditional) through the engine's conversion.
std::string toBig5(const std::string& gbk);
// Copies a text into a record's text field of `width` bytes (zero-padded, cut
// at the width).
void setText(char* field, int width, const std::string& text);

// "resource/Ranger.idx" for a RecordSet with these record counts.
std::string rangerIndex(uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills, uint32_t shops);

// Makes the folders on the way and writes the file with writeFileFromBuffer.
void writeFile(const std::string& path, const std::string& bytes);
void writeIdxGrp(const std::string& dataPath, const std::string& indexPath,
                 const std::vector<std::string>& entries);
// A compressed archive (scrambled, as every archive the game writes) of named entries.
void writeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  bool compress);

} // namespace datafolder

// Everything the start-up load reads.  The defaults describe a small complete
// folder; a test changes what its case needs.
struct DataFolderContent {
    // Talk texts in GBK (stored inverted Big5) and raw event scripts.
    std::vector<std::string> talkTexts;
    std::vector<std::string> eventScripts;
    // Picture sets and battle-field maps: raw entries.
    std::vector<std::string> worldMapPictures;
    std::vector<std::string> scenePictures;
    std::vector<std::string> battlePictures;
    std::vector<std::string> effectPictures;
    std::vector<std::string> battleFieldMaps;
    // 768 bytes of 6-bit components.
    std::string palette;
    // The five world-map layers (460800 bytes each); empty = all zero.
    std::string worldLayers[kWorldMapLayerCount];
    std::string battleRecords;                 // "resource/War.sta"
    // List files: "list/leave.bin" as role numbers; suit names are written in
    // Big5, converted from the GBK given in the rows.
    std::vector<int16_t> companions;
    std::string effectList;
    std::string levelUpList;
    std::vector<WeaponMatchRecord> weaponMatches;
    std::vector<ArtMatchRecord> artMatches;
    std::vector<SuitRecord> suits;
    std::vector<ComprehendRecord> comprehends;
    std::vector<FormationRecord> formations;
    std::string newEffectIndex;
    std::string newEffectData;
    // "resource/Ranger.idx".
    std::string itemIndex;

    bool withListsArchive = true;
    bool compressArchives = false;

    // A small complete folder.
    static DataFolderContent small();
};

// Writes every start-up file of the content below `root`.
void writeDataFolder(const std::string& root, const DataFolderContent& content);
