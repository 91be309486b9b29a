/*
 * Fills the global game data from the resource files at start and frees it again at the end.
 * loadResourceFiles runs the loaders one after another, and each writes its own tables in
 * gameData; the companion collection comes last because it is built from the companion list read
 * before it. Talk texts take a longer path: they are read from the archive, inverted bit by bit,
 * then converted from Big5 to GBK inside their own entries, in batches where possible. Some
 * failures throw ZYR_Exception, and a missing lists archive ends the program.
 */
#include "world/records/resource_loader.h"

#include "files/compressed_file.h"
#include "platform/audio.h"
#include "platform/desktop.h"
#include "files/file_services.h"
#include "base/log.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "world/records/game_data.h"
#include "files/record_files.h"
#include "files/save_format.h"
#include "world/records/record_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kTalkArchive = "resource/td.zx";
constexpr const char* kListsArchive = "resource/lists.z";
constexpr const char* kBattleFile = "resource/War.sta";

// A file's place here is its layer number: loadWorldLayers reads name n into layer n, so
// reordering the names swaps layers.
constexpr const char* kWorldLayerFiles[kWorldMapLayerCount] = {
    "resource/Earth.002", "resource/Surface.002", "resource/Building.002",
    "resource/Buildx.002", "resource/Buildy.002",
};

// The one file whose absence ends the program here: nothing is shut down.
[[noreturn]] void showMissingDataAndExit()
{
    showSystemMessage("游戏关键数据缺失", "错误");
    fflush(nullptr);
    exit(1);
}

// A picture entry too short to hold its header cannot be drawn: it becomes
// absent.  Empty entries are the usual way to leave a number unused; shorter
// non-empty ones are damaged and logged once per file.
void dropShortPictures(IdxGrpPair& pictures, const char* dataPath)
{
    int32_t damaged = 0;
    int32_t first = -1;
    for (int32_t n = 0; n < pictures.count; ++n) {
        // An empty entry that still has a buffer is freed here too, but not counted as damaged.
        // The picture count stays as it is, so later pictures keep their numbers.
        if (pictures.entries[n] && pictures.sizes[n] < kPictureHeaderSize) {
            if (pictures.sizes[n] > 0 && damaged++ == 0)
                first = n;
            delete[] pictures.entries[n];
            pictures.entries[n] = nullptr;
            pictures.sizes[n] = 0;
        }
    }
    if (damaged)
        logWarning("%s: %d picture(s) shorter than their header, the first number %d, are left out.\n", dataPath,
                 damaged, first);
}

void loadTalkArchive(GameData& data)
{
    CFileCompress archive;
    // A failed load leaves the archive empty; the reads below then name the
    // missing entry.
    archive.loadArchive(kTalkArchive);
    readIdxGrpFromArchive("resource/talk.grp", "resource/talk.idx", data.TalkTexts, archive);
    // Only the talk texts are stored inverted and in Big5; the event scripts read next are used as
    // they come.
    decodeTalkTexts(data.TalkTexts);
    readIdxGrpFromArchive("resource/Kdef.grp", "resource/Kdef.idx", data.EventScripts, archive);
}

void loadPictureSets(GameData& data)
{
    readIdxGrp("resource/mmap.grp", "resource/mmap.idx", data.WorldMapPictures);
    readIdxGrp("resource/smp", "resource/sdx", data.ScenePictures);
    readIdxGrp("resource/wmp", "resource/wdx", data.BattlePictures);
    readIdxGrp("resource/Eft.grp", "resource/Eft.idx", data.EffectPictures);
    readIdxGrp("resource/warfld.grp", "resource/warfld.idx", data.BattleFieldMaps);
    // The battle field maps are not checked, as the header rule concerns pictures only.
    dropShortPictures(data.WorldMapPictures, "resource/mmap.grp");
    dropShortPictures(data.ScenePictures, "resource/smp");
    dropShortPictures(data.BattlePictures, "resource/wmp");
    dropShortPictures(data.EffectPictures, "resource/Eft.grp");
}

void loadPalette(GameData& data)
{
    readFileToBuffer("resource/Mmap.col", data.GamePalette, sizeof data.GamePalette);
    // No entry stays all zero: 0,0,0 becomes 1,1,1, while an entry such as 0,0,5 is kept.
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
    // Owns the file's bytes from here on, so they are freed even when the allocation below throws.
    std::unique_ptr<char[]> owned(bytes);
    // Whole records only: the division drops an incomplete record at the end of the file.
    const int32_t records = length / int32_t(sizeof(BattleRecord));
    delete[] reinterpret_cast<uint8_t*>(data.BattleTable);
    // Cleared before the allocation, so that a throw there cannot leave a pointer to freed memory,
    // which releaseGameData would free again.
    data.BattleTable = nullptr;
    // The closing () zeroes the table, so the extra record reads as zeros. It is allocated as
    // bytes and therefore has to be deleted as uint8_t[], as releaseGameData does.
    uint8_t* table = new uint8_t[size_t(records + 1) * sizeof(BattleRecord)]();
    memcpy(table, bytes, size_t(records) * sizeof(BattleRecord));
    data.BattleTable = reinterpret_cast<BattleRecord*>(table);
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
    // The count follows from the bytes read, and an incomplete last record is not counted. Only
    // the counted records have their names converted.
    data.suitCount = int32_t(suitBytes / sizeof(SuitRecord));
    for (int32_t n = 0; n < data.suitCount; ++n)
        convertTextField(data.SuitTable[n].text(SuitField::Name), 20, TextDirection::Big5ToGbk);

    readArchiveEntryToBuffer("list/Comprehend.bin", data.ComprehendTable, sizeof data.ComprehendTable,
                             archive);
    // The fill has to come before the read, or it would wipe the loaded table.
    memset(data.FormationTable, 0xFF, sizeof data.FormationTable);
    readArchiveEntryToBuffer("list/match3.bin", data.FormationTable, sizeof data.FormationTable, archive);
}

// The item count of the new-game data: the items of the record set's section
// index.
void loadItemCount(GameData& data)
{
    uint8_t index[28] = {};
    const uint32_t bytes = readFileToBuffer(kSectionIndexPath, index, sizeof index);
    RecordSections sections;
    std::string fault;
    if (!parseRecordSections(index, bytes, sections, fault))
        throw ZYR_Exception(ERR_OPEN, "File %s is damaged!", kSectionIndexPath);
    // Only the count is taken here; no item record is read.
    data.itemCount = sections.count(2);
}

void rebuildCompanionCollection(GameData& data)
{
    ScriptCollection& companions = data.storyCollections.companionRoleSet;
    companions.clear();
    // Stands when no slot is 0, since a full list has no end mark. Otherwise the first 0 ends the
    // list: 5, 9, 0, 7 gives a count of 2, and 7 is not entered.
    data.companionCount = kCompanionSlots;
    for (int n = 0; n < kCompanionSlots; ++n) {
        if (data.CompanionList[n] == 0) {
            data.companionCount = n;
            break;
        }
        companions[data.CompanionList[n]] = 0;
    }
}

} // namespace

namespace {

// Flips every bit, so a stored 0x5B becomes 0xA4, and forces the last byte to NUL so that the
// entry can be read as a C string. The size must be at least 1, which both callers check. Running
// it twice on an entry would scramble the text again.
void invertTalkText(uint8_t* entry, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        entry[i] = uint8_t(~entry[i]);
    entry[size - 1] = 0;
}

// Converts the inverted-back Big5 text of an entry to GBK within the entry.
void convertTalkText(uint8_t* entry, uint32_t size)
{
    // The GBK text has as many bytes as the Big5 one; the capacity keeps it
    // inside the entry in any case.
    std::unique_ptr<char[]> converted(new char[size]);
    big5ToSimplifiedGbk(reinterpret_cast<const char*>(entry), converted.get(), size);
    memcpy(entry, converted.get(), size);
}

// Every conversion call opens its converters, which costs far more than a
// short text's bytes; so the talk texts go through in batches joined by a
// separator byte that none of them holds.  A batch that does not come back as
// exactly its texts, each fitting its entry, is converted text by text.
constexpr char kBatchSeparator = '\x1F';
constexpr size_t kBatchBytes = 64 * 1024;

// Expects entries that are already inverted and hold no separator. Nothing is written to them
// until the result has been checked, so the fallback still finds the Big5 text.
void convertTalkBatch(IdxGrpPair& texts, const std::vector<int32_t>& members)
{
    std::string joined;
    for (int32_t n : members) {
        joined += reinterpret_cast<const char*>(texts.entries[n]);
        joined += kBatchSeparator;
    }
    std::unique_ptr<char[]> converted(new char[2 * joined.size() + 1]);
    big5ToSimplifiedGbk(joined.c_str(), converted.get(), 2 * joined.size() + 1);

    std::vector<std::pair<const char*, size_t>> pieces;
    const char* at = converted.get();
    while (const char* end = strchr(at, kBatchSeparator)) {
        pieces.emplace_back(at, size_t(end - at));
        at = end + 1;
    }
    // Each text was followed by a separator, so the count must match and nothing may remain after
    // the last one.
    bool whole = pieces.size() == members.size() && *at == 0;
    // Strictly less, to leave a byte for the NUL: an entry of 12 bytes takes a text of at most 11.
    for (size_t i = 0; whole && i < members.size(); ++i)
        whole = pieces[i].second < texts.sizes[members[i]];
    if (!whole) {
        for (int32_t n : members)
            convertTalkText(texts.entries[n], texts.sizes[n]);
        return;
    }
    for (size_t i = 0; i < members.size(); ++i) {
        uint8_t* entry = texts.entries[members[i]];
        // Zeroing the whole entry first ends the text with a NUL and leaves nothing of the Big5
        // text behind a shorter one.
        memset(entry, 0, texts.sizes[members[i]]);
        memcpy(entry, pieces[i].first, pieces[i].second);
    }
}

} // namespace

// Decodes a single entry in place, without batching. It must run once per entry, because a second
// run would invert the decoded text.
void decodeTalkText(uint8_t* entry, uint32_t size)
{
    if (!entry || size == 0)
        return;
    invertTalkText(entry, size);
    convertTalkText(entry, size);
}

void decodeTalkTexts(IdxGrpPair& texts)
{
    std::vector<int32_t> batch;
    size_t batchBytes = 0;
    for (int32_t n = 0; n < texts.count; ++n) {
        uint8_t* entry = texts.entries[n];
        const uint32_t size = texts.sizes[n];
        if (!entry || size == 0)
            continue;
        invertTalkText(entry, size);
        // A separator inside a text would split it into two pieces and make the whole batch fall
        // back, so such an entry is converted alone at once.
        if (memchr(entry, kBatchSeparator, size)) {
            convertTalkText(entry, size);
            continue;
        }
        batch.push_back(n);
        // Counts entry sizes rather than text lengths. The limit is tested after adding, so a
        // batch may exceed it by part of its last entry: 60000 and then 10000 bytes go together as
        // 70000.
        batchBytes += size;
        if (batchBytes >= kBatchBytes) {
            convertTalkBatch(texts, batch);
            batch.clear();
            batchBytes = 0;
        }
    }
    // The last batch seldom reaches the limit and is converted here.
    if (!batch.empty())
        convertTalkBatch(texts, batch);
}

// The result is always 0; failures show as an exception or as the end of the program.
int32_t loadResourceFiles()
{
    GameData& data = gameData;
    loadSoundEffects();
    loadTalkArchive(data);
    loadPictureSets(data);
    loadPalette(data);
    loadWorldLayers(data);
    loadBattleTable(data);
    // Tested before loadListTables, which does not look at whether its archive loaded.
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
    // The same seven sets that loadTalkArchive and loadPictureSets fill; a set added there has to
    // be added here as well.
    for (IdxGrpPair* pair : {&data.TalkTexts, &data.EventScripts, &data.WorldMapPictures,
                             &data.ScenePictures, &data.BattlePictures, &data.EffectPictures,
                             &data.BattleFieldMaps})
        freeIdxGrp(*pair);
    delete[] reinterpret_cast<uint8_t*>(data.BattleTable);
    // With the pointer null, a later loadBattleTable or a second release deletes nothing here.
    data.BattleTable = nullptr;
    data.battleCount = 0;
    data.freeRecordTables();
    freeSoundEffects();
}
