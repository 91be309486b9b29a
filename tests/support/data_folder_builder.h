// A data folder for tests and benchmarks, written with the engine's own writers
// (files/resource_writer.h): describe it in a DataFolderContent and write it
// with writeDataFolder, or call the single-file writers.
#pragma once

#include "world/records/game_data.h"
#include "files/record_layouts.h"
#include "files/resource_writer.h"
#include "files/save_format.h"
#include "support/picture_bytes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datafolder {

// The engine's writers (files/resource_writer.h) under the names the tests use.
using namespace resourcewriter;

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
    std::string sectionIndex;

    bool withListsArchive = true;
    bool compressArchives = false;

    // A small complete folder.
    static DataFolderContent small();
};

// Writes every start-up file of the content below `root`.
void writeDataFolder(const std::string& root, const DataFolderContent& content);
