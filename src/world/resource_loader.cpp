/*
 * Fills gameData from the data folder at start-up and gives its memory back at shutdown.
 * loadResourceFiles calls one loader per group of data, each writing into the same GameData, and
 * lets the readers' exceptions pass through to its caller. Some steps depend on earlier ones: the
 * lists archive is looked for before it is opened, and the companion collection is built from the
 * list that loadListTables has read. Big5 texts are turned into GBK right after reading, so later
 * code meets one encoding.
 */
#include "world/resource_loader.h"

#include "files/compressed_file.h"
#include "platform/audio.h"
#include "platform/file_services.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "platform/zyr_exception.h"
#include "world/game_data.h"
#include "world/record_files.h"
#include "world/record_texts.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kTalkArchive = "resource/td.zx";
constexpr const char* kListsArchive = "resource/lists.z";
constexpr const char* kBattleFile = "resource/War.sta";
constexpr const char* kItemIndexFile = "resource/Ranger.idx";

// The position here is the layer's index in WorldMapLayers, so the order must not change.
constexpr const char* kWorldLayerFiles[kWorldMapLayerCount] = {
    "resource/Earth.002", "resource/Surface.002", "resource/Building.002",
    "resource/Buildx.002", "resource/Buildy.002",
};

// Does not return: exit ends the process, so loadListTables is not reached without its archive.
void showMissingDataAndExit()
{
    writeLog("错误: 游戏关键数据缺失\n");
    exit(1);
}

// A picture entry too short to hold its header cannot be drawn: it becomes absent.
void dropShortPictures(IdxGrpPair& pictures)
{
    for (int32_t n = 0; n < pictures.count; ++n) {
        // A 7-byte entry is dropped and an 8-byte one kept. Pointer and size are cleared together,
        // so the later release does not free the entry twice.
        if (pictures.entries[n] && pictures.sizes[n] < kPictureHeaderSize) {
            delete[] pictures.entries[n];
            pictures.entries[n] = nullptr;
            pictures.sizes[n] = 0;
        }
    }
}

void loadTalkArchive(GameData& data)
{
    CFileCompress archive;
    // A failed load leaves the archive empty; the reads below then name the
    // missing entry.
    archive.loadArchive(kTalkArchive);
    readIdxGrpFromArchive("resource/talk.grp", "resource/talk.idx", data.TalkTexts, archive);
    // Must run once per load, since a second pass would invert the decoded bytes again.
    for (int32_t n = 0; n < data.TalkTexts.count; ++n)
        decodeTalkText(data.TalkTexts.entries[n], data.TalkTexts.sizes[n]);
    readIdxGrpFromArchive("resource/Kdef.grp", "resource/Kdef.idx", data.EventScripts, archive);
}

void loadPictureSets(GameData& data)
{
    readIdxGrp("resource/mmap.grp", "resource/mmap.idx", data.WorldMapPictures);
    readIdxGrp("resource/smp", "resource/sdx", data.ScenePictures);
    readIdxGrp("resource/wmp", "resource/wdx", data.BattlePictures);
    readIdxGrp("resource/Eft.grp", "resource/Eft.idx", data.EffectPictures);
    readIdxGrp("resource/warfld.grp", "resource/warfld.idx", data.BattleFieldMaps);
    // BattleFieldMaps is left out: its entries are maps, so the picture header size says nothing
    // about them.
    for (IdxGrpPair* pictures :
         {&data.WorldMapPictures, &data.ScenePictures, &data.BattlePictures, &data.EffectPictures})
        dropShortPictures(*pictures);
}

void loadPalette(GameData& data)
{
    readFileToBuffer("resource/Mmap.col", data.GamePalette, sizeof data.GamePalette);
    // A colour of 0,0,0 is raised to 1,1,1, so no entry is pure black after loading; one non-zero
    // component is enough to leave an entry as it is.
    for (auto& entry : data.GamePalette)
        if (entry[0] == 0 && entry[1] == 0 && entry[2] == 0)
            entry[0] = entry[1] = entry[2] = 1;
}

void loadWorldLayers(GameData& data)
{
    for (int layer = 0; layer < kWorldMapLayerCount; ++layer)
        readFileToBuffer(kWorldLayerFiles[layer], data.WorldMapLayers[layer],
                         sizeof data.WorldMapLayers[layer]);
}

// The battle table has room for one record more than the file holds.
void loadBattleTable(GameData& data)
{
    char* bytes = nullptr;
    int32_t length = 0;
    if (readWholeFile(kBattleFile, bytes, &length) != 0)
        throw ZYR_Exception(ERR_OPEN, "File %s open error!", kBattleFile);
    // Takes over the buffer, so it is also freed if the allocation below throws.
    std::unique_ptr<char[]> owned(bytes);
    // Rounds down, so a partial record at the end of the file is ignored.
    const int32_t records = length / int32_t(sizeof(BattleRecord));
    delete[] reinterpret_cast<uint8_t*>(data.BattleTable);
    // Cleared before the allocation, so a throw there does not leave a pointer to freed memory.
    data.BattleTable = nullptr;
    // The trailing () zeroes the block, which makes the spare record all zeros. It is allocated as
    // uint8_t[] and must be deleted as that type, as releaseGameData does.
    uint8_t* table = new uint8_t[size_t(records + 1) * sizeof(BattleRecord)]();
    memcpy(table, bytes, size_t(records) * sizeof(BattleRecord));
    data.BattleTable = reinterpret_cast<BattleRecord*>(table);
    // The spare record is not counted.
    data.battleCount = records;
}

void loadListTables(GameData& data)
{
    CFileCompress archive;
    archive.loadArchive(kListsArchive);

    readArchiveEntryToBuffer("list/leave.bin", data.CompanionList, sizeof data.CompanionList, archive);
    readArchiveEntryToBuffer("list/effect.bin", data.EffectList, sizeof data.EffectList, archive);
    readFileToBuffer("resource/neweft.idx", data.NewEffectIndex, sizeof data.NewEffectIndex);
    readFileToBuffer("resource/neweft.bin", data.NewEffectData, sizeof data.NewEffectData);
    readArchiveEntryToBuffer("list/levelup.bin", data.LevelUpList, sizeof data.LevelUpList, archive);
    readArchiveEntryToBuffer("list/match.bin", data.WeaponMatchTable, sizeof data.WeaponMatchTable, archive);
    readArchiveEntryToBuffer("list/Match2.bin", data.ArtMatchTable, sizeof data.ArtMatchTable, archive);

    memset(data.SuitTable, 0, sizeof data.SuitTable);
    const uint32_t suitBytes =
        readArchiveEntryToBuffer("list/suit.bin", data.SuitTable, sizeof data.SuitTable, archive);
    // Counts whole records by the bytes read, so the loop below converts the names of loaded suits
    // and leaves the zeroed rest alone.
    data.suitCount = int32_t(suitBytes / sizeof(SuitRecord));
    for (int32_t n = 0; n < data.suitCount; ++n)
        convertTextField(data.SuitTable[n].text(SuitField::Name), 20, TextDirection::Big5ToGbk);

    readArchiveEntryToBuffer("list/Comprehend.bin", data.ComprehendTable, sizeof data.ComprehendTable,
                             archive);
    // Prefilled with 0xFF where SuitTable gets 0, so rows that a shorter entry does not supply do
    // not look like zeros.
    memset(data.FormationTable, 0xFF, sizeof data.FormationTable);
    readArchiveEntryToBuffer("list/match3.bin", data.FormationTable, sizeof data.FormationTable, archive);
}

// The item count of the new-game data: the third offset of the record set's
// index less the second, in item records.
void loadItemCount(GameData& data)
{
    int32_t offsets[7] = {};
    const uint32_t bytes = readFileToBuffer(kItemIndexFile, offsets, sizeof offsets);
    // Three offsets are the least needed. The order test also keeps the unsigned difference below
    // from wrapping to a huge count.
    if (bytes < 3 * sizeof(int32_t) || offsets[1] < 0 || offsets[2] < offsets[1])
        throw ZYR_Exception(ERR_OPEN, "File %s is damaged!", kItemIndexFile);
    // Offsets of 1000 and 1000 + 3 * sizeof(ItemRecord) give 3 items.
    data.itemCount = uint32_t(offsets[2] - offsets[1]) / sizeof(ItemRecord);
}

void rebuildCompanionCollection(GameData& data)
{
    ScriptCollection& companions = data.storyCollections.companionRoleSet;
    companions.clear();
    // Holds for a list without a 0; otherwise the loop lowers it to the position of the first 0.
    data.companionCount = kCompanionSlots;
    for (int n = 0; n < kCompanionSlots; ++n) {
        // A 0 ends the list, and what follows is ignored: 12, 7, 0, 9 gives a count of 2 and the
        // keys 12 and 7.
        if (data.CompanionList[n] == 0) {
            data.companionCount = n;
            break;
        }
        companions[data.CompanionList[n]] = 0;
    }
}

} // namespace

void decodeTalkText(uint8_t* entry, uint32_t size)
{
    if (!entry || size == 0)
        return;
    // Each bit is flipped, so 0x5B becomes 0xA4.
    for (uint32_t i = 0; i < size; ++i)
        entry[i] = uint8_t(~entry[i]);
    // Overwrites the last byte, so the converter finds an end inside the entry even when the text
    // fills it.
    entry[size - 1] = 0;
    // The GBK text has as many bytes as the Big5 one; the capacity keeps it
    // inside the entry in any case.
    std::unique_ptr<char[]> converted(new char[size]);
    big5ToSimplifiedGbk(reinterpret_cast<const char*>(entry), converted.get(), size);
    memcpy(entry, converted.get(), size);
}

int32_t loadResourceFiles()
{
    GameData& data = gameData;
    loadSoundEffects();
    loadTalkArchive(data);
    loadPictureSets(data);
    loadPalette(data);
    loadWorldLayers(data);
    loadBattleTable(data);
    // Tested here so that a missing archive ends the program with its own log line instead of a
    // reader's exception.
    if (!fileExists(kListsArchive))
        showMissingDataAndExit();
    loadListTables(data);
    loadItemCount(data);
    rebuildCompanionCollection(data);
    return 0;
}

void releaseGameData()
{
    GameData& data = gameData;
    for (IdxGrpPair* pair : {&data.TalkTexts, &data.EventScripts, &data.WorldMapPictures,
                             &data.ScenePictures, &data.BattlePictures, &data.EffectPictures,
                             &data.BattleFieldMaps})
        freeIdxGrp(*pair);
    // The cast restores the type the block was allocated with in loadBattleTable.
    delete[] reinterpret_cast<uint8_t*>(data.BattleTable);
    data.BattleTable = nullptr;
    data.battleCount = 0;
    data.freeRecordTables();
    freeSoundEffects();
}
